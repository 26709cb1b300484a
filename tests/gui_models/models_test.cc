/*
 * Builds the albums, lists and notifications that the model tests feed in, and turns what comes
 * out into lines of text that a test can compare. Each observer call on ModelEvents goes through
 * Add into lines_, which Take hands over and empties. Failed checks go another way: while a
 * CheckLog lives, the log handler KeepCheck writes them to the shared g_checks. The ModelsTest
 * fixture starts the modules over a fake data layer, and its Load helpers first make a model ask,
 * then answer that request.
 */
#include "tests/gui_models/models_test.h"

#include <mutex>

#include "base/logging.h"
#include "base/utf_string_conversions.h"

namespace gui_test {

namespace {

// Guards both the pointer g_checks and the lines behind it, since a check can fail on a thread
// other than the test's.
std::mutex g_checks_lock;
// Owned by the living CheckLog and null without one. There is a single buffer, so one CheckLog may
// exist at a time.
Lines* g_checks = nullptr;

// Cuts a log message down to file name and failure: "[0101/120000:FATAL:model.cc(57)] Check
// failed: x" becomes "model.cc: Check failed: x". The line number is dropped, so expected texts
// survive edits to the checked file. Messages without a failed check or a parenthesis are ignored.
void KeepCheck(int severity, const std::string& message) {
  size_t text = message.find("Check failed: ");
  size_t paren = message.find('(');
  if (text == std::string::npos || paren == std::string::npos) return;
  // The last colon before the parenthesis ends the log prefix. With no colon, rfind gives npos,
  // and adding 1 wraps to 0, so the name starts at the beginning of the message.
  size_t file = message.rfind(':', paren) + 1;
  std::string line = message.substr(file, paren - file) + ": " + message.substr(text);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  std::lock_guard<std::mutex> lock(g_checks_lock);
  if (g_checks) g_checks->push_back(line);
}

// Goes through an IdList so that the ids read the same as in other id list arguments. A null list
// gives the same text as an empty one.
std::string IdsText(const std::list<UniqueID>* ids) {
  scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
  if (ids) {
    for (const UniqueID& id : *ids) list->add_id(id.ToBytes());
  }
  return ArgText(list);
}

}  // namespace

scoped_refptr<Protobuf::Collection> Collection(int64 n, const std::string& name,
                                               Protobuf::CollectionType type, int64 cover) {
  scoped_refptr<Protobuf::Collection> album(new Protobuf::Collection);
  album->set_id(Id(n).ToBytes());
  album->set_name(name);
  album->set_type(type);
  album->set_shared_path("share/" + std::to_string(n));
  // A cover of 0 means none: the field stays unset rather than holding the id of photo 0.
  if (cover) album->set_face_photoid(Id(cover).ToBytes());
  return album;
}

scoped_refptr<Protobuf::CollectionList> CollectionList(
    std::initializer_list<scoped_refptr<Protobuf::Collection> > albums) {
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  // Copies each message into the list, so a later change to an album does not reach a list already
  // built. Null entries are not allowed.
  for (const scoped_refptr<Protobuf::Collection>& album : albums) *list->add_collection() = *album;
  return list;
}

scoped_refptr<PushNotification> Login() {
  scoped_refptr<PushNotification> login(new PushNotification);
  login->event = PUSH_EVENT_LOGIN;
  return login;
}

scoped_refptr<PushNotification> Novice() {
  scoped_refptr<PushNotification> novice(new PushNotification);
  novice->event = PUSH_EVENT_NOVICE;
  return novice;
}

// Sharing and revoking use the same derived type, which NotificationText relies on when it casts
// by event.
scoped_refptr<PushNotification> Share(const UniqueID& album, bool revoke) {
  scoped_refptr<SharedAlbumNotification> share(new SharedAlbumNotification);
  share->event = revoke ? PUSH_EVENT_REVOKE : PUSH_EVENT_SHARE;
  share->album_id = album;
  return share;
}

scoped_refptr<PushNotification> AddedAsContact(int64 owner, const std::string& login) {
  scoped_refptr<ContactNotification> contact(new ContactNotification);
  contact->event = PUSH_EVENT_ADDED_AS_CONTACT;
  contact->owner_id = owner;
  contact->owner_login_id = UTF8ToWide(login);
  return contact;
}

scoped_refptr<PushNotificationList> NotificationList(
    std::initializer_list<scoped_refptr<PushNotification> > notifications) {
  scoped_refptr<PushNotificationList> list(new PushNotificationList);
  for (const scoped_refptr<PushNotification>& notification : notifications) list->Add(notification);
  return list;
}

std::string NotificationText(const PushNotification& notification) {
  switch (notification.event) {
    case PUSH_EVENT_LOGIN: return "login";
    case PUSH_EVENT_NOVICE: return "novice";
    case PUSH_EVENT_SHARE:
    case PUSH_EVENT_REVOKE:
      // The event alone selects the cast, so a notification with one of these events must really
      // be a SharedAlbumNotification; the contact case below has the same rule for
      // ContactNotification.
      return std::string(notification.event == PUSH_EVENT_SHARE ? "share " : "revoke ") +
             ArgText(static_cast<const SharedAlbumNotification&>(notification).album_id);
    case PUSH_EVENT_ADDED_AS_CONTACT:
      return "contact " +
             std::to_string(static_cast<const ContactNotification&>(notification).owner_id);
    default: return "other";
  }
}

Lines NotificationTexts(const scoped_refptr<PushNotificationList>& list) {
  Lines texts;
  // A null list gives no lines, just as an empty one does.
  if (list) {
    for (const scoped_refptr<PushNotification>& notification : list->list())
      texts.push_back(NotificationText(*notification));
  }
  return texts;
}

CheckLog::CheckLog() {
  {
    std::lock_guard<std::mutex> lock(g_checks_lock);
    g_checks = new Lines;
  }
  // Set after the buffer exists, so that the first message handled has somewhere to go.
  logging::SetLogMessageHandler(&KeepCheck);
}

CheckLog::~CheckLog() {
  // The handler goes first, then the buffer. A KeepCheck call already under way either gets the
  // lock before the delete or finds null and drops its line.
  logging::SetLogMessageHandler(nullptr);
  std::lock_guard<std::mutex> lock(g_checks_lock);
  delete g_checks;
  g_checks = nullptr;
}

// Swaps the lines out under the lock, so each failure is returned once and the next call starts
// from empty. Needs a living CheckLog.
Lines CheckLog::Take() {
  std::lock_guard<std::mutex> lock(g_checks_lock);
  Lines taken;
  taken.swap(*g_checks);
  return taken;
}

// Looks nothing up: it notes the album, repeats included and in call order, and answers with
// whatever the test put in had_cover.
bool CoverCache::RemoveAlbumThumbnail(const UniqueID& album) {
  dropped.push_back(album);
  return had_cover;
}

ModelEvents::ModelEvents(GuiDataManager* modules) : modules_(modules) {
  GuiDataManager* manager = modules_;
  manager->GetAlbumsModel()->AddObserver(this);
  // The albums model keeps its album photo observers apart from its plain ones, so this object
  // registers with it twice and must also leave twice.
  manager->GetAlbumsModel()->AddAlbumPhotosObserver(this);
  manager->GetPhotosModel()->AddObserver(this);
  manager->GetNotificationModel()->AddObserver(this);
  manager->GetUserProfileModel()->AddObserver(this);
  manager->GetNewContactsModel()->AddObserver(this);
  manager->GetDailyUpdateModel()->AddObserver(this);
  manager->GetNewbieTaskModel()->AddObserver(this);
  manager->GetSpaceInfoModel()->AddObserver(this);
  manager->GetPushMessageModel()->AddObserver(this);
}

// Mirrors the constructor: a registration added there needs its removal here, or a model would
// keep a pointer to a dead observer. The models are fetched again from the manager, which must
// therefore outlive this object.
ModelEvents::~ModelEvents() {
  GuiDataManager* manager = modules_;
  manager->GetAlbumsModel()->RemoveObserver(this);
  manager->GetAlbumsModel()->RemoveAlbumPhotosObserver(this);
  manager->GetPhotosModel()->RemoveObserver(this);
  manager->GetNotificationModel()->RemoveObserver(this);
  manager->GetUserProfileModel()->RemoveObserver(this);
  manager->GetNewContactsModel()->RemoveObserver(this);
  manager->GetDailyUpdateModel()->RemoveObserver(this);
  manager->GetNewbieTaskModel()->RemoveObserver(this);
  manager->GetSpaceInfoModel()->RemoveObserver(this);
  manager->GetPushMessageModel()->RemoveObserver(this);
}

Lines ModelEvents::Take() {
  Lines taken;
  taken.swap(lines_);
  return taken;
}

void ModelEvents::OnAlbumsLoaded() { Add("OnAlbumsLoaded"); }
void ModelEvents::OnAlbumAdded(UniqueID album) { Add("OnAlbumAdded", album); }
void ModelEvents::OnAlbumImported(UniqueID album) { Add("OnAlbumImported", album); }
void ModelEvents::OnAlbumDeleted(const UniqueID& album) { Add("OnAlbumDeleted", album); }
void ModelEvents::OnAlbumChanged(const UniqueID& album) { Add("OnAlbumChanged", album); }
void ModelEvents::OnAlbumShareCountChanged(const UniqueID& album) {
  Add("OnAlbumShareCountChanged", album);
}
void ModelEvents::OnAlbumPhotosLoaded(UniqueID album, const std::list<UniqueID>* photos) {
  Add("OnAlbumPhotosLoaded", album, IdsText(photos));
}
void ModelEvents::OnAlbumPhotoAdded(const UniqueID& album, const UniqueID& photo) {
  Add("OnAlbumPhotoAdded", album, photo);
}
void ModelEvents::OnAlbumPhotoRemoved(const UniqueID& album, const UniqueID& photo) {
  Add("OnAlbumPhotoRemoved", album, photo);
}
void ModelEvents::OnPhotoRemovedEverywhere(const UniqueID& photo) {
  Add("OnPhotoRemovedEverywhere", photo);
}
void ModelEvents::OnAlbumShareToChanged(const UniqueID& album) {
  Add("OnAlbumShareToChanged", album);
}
void ModelEvents::OnPhotoAdded(const PhotoRecord& record) {
  Add("OnPhotoAdded", record.id, record.orientation);
}
void ModelEvents::OnPhotoUpdated(const UniqueID& photo) { Add("OnPhotoUpdated", photo); }
void ModelEvents::OnPhotoOrientationChanged(const UniqueID& photo) {
  Add("OnPhotoOrientationChanged", photo);
}
void ModelEvents::OnImportReport(int32 asked, int32 imported,
                                 const scoped_refptr<RefusedFileList>& refused) {
  // Refused files are joined as path:reason with ";" between them, so reasons 2 and 5 give two
  // entries ending in ":2" and ":5". No refusals leave an empty text, but the list itself must not
  // be null.
  std::string files;
  for (const RefusedFile& file : refused->data) {
    files += (files.empty() ? "" : ";") + ArgText(file.path) + ":" + std::to_string(file.reason);
  }
  Add("OnImportReport", asked, imported, files);
}
void ModelEvents::OnUploadProgress(const UniqueID& album, const UniqueID& photo, int32 percent) {
  Add("OnUploadProgress", album, photo, percent);
}
void ModelEvents::OnAccount(const std::wstring& account_type, const std::wstring& login_id,
                            int64 user_id) {
  Add("OnAccount", account_type, login_id, user_id);
}
void ModelEvents::OnProfile(const std::wstring& display_name, const std::wstring& email,
                            const std::wstring& mobile, bool male) {
  Add("OnProfile", display_name, email, mobile, male);
}
void ModelEvents::OnNewContacts(const std::vector<NewContactRecord>* contacts) {
  // Records just the number of contacts, so a test that cares about their contents has to ask the
  // model.
  Add("OnNewContacts", static_cast<int>(contacts->size()));
}
void ModelEvents::OnUpdates(const scoped_refptr<PushNotificationList>& updates) {
  // Joins the texts into one argument: a login followed by a novice notification reads "login;
  // novice".
  std::string texts;
  for (const std::string& text : NotificationTexts(updates))
    texts += (texts.empty() ? "" : "; ") + text;
  Add("OnUpdates", texts);
}
void ModelEvents::OnRefresh() { Add("OnRefresh"); }
void ModelEvents::OnTasks(const std::vector<std::wstring>* tasks) {
  Add("OnTasks", static_cast<int>(tasks->size()));
}
void ModelEvents::OnSpaceInfoChanged(int64 total, int64 used) {
  Add("OnSpaceInfoChanged", total, used);
}
void ModelEvents::OnNotificationsPending() { Add("OnNotificationsPending"); }
void ModelEvents::OnNotificationReady(const scoped_refptr<PushNotification>& notification) {
  Add("OnNotificationReady", NotificationText(*notification));
}

void ModelsTest::SetUp() {
  FakeDataLayerTest::SetUp();
  // The factory must be in the root's options before InitModules starts the modules.
  root_options().modules = &factory_;
  manager()->InitModules();
  // Drops the calls made during start-up, so a test's log begins with its own.
  fake()->ClearLog();
}

void ModelsTest::TearDown() {
  // A test may have stopped the data layer itself; the modules are shut down here just when it
  // still runs, and before the base class takes its parts away.
  if (fake()->running()) manager()->ShutdownModules();
  FakeDataLayerTest::TearDown();
}

void ModelsTest::LoadAlbums(std::initializer_list<scoped_refptr<Protobuf::Collection> > list) {
  // Asking makes the model send the request that AnswerLast then answers; the null says the ids
  // are not wanted here. A failed assertion leaves just this helper, so callers need
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  albums()->GetAllAlbumIds(nullptr);
  ASSERT_TRUE(fake()->get_all_albums.AnswerLast(CollectionList(list)));
}

void ModelsTest::LoadPhotos(int64 album, const std::vector<int64>& photos) {
  albums()->GetAlbumPhotoIds(Id(album), nullptr);
  // The answer carries the album's id along with the photos, and it must be the album asked for
  // above.
  ASSERT_TRUE(fake()->get_album_photo_list.AnswerLast(Id(album), IdList(photos)));
}

// Reads the ids straight from the album's record, in the record's order, without asking for the
// photo list as LoadPhotos does. An unknown album gives an empty string.
std::string ModelsTest::PhotoIdsOf(int64 album) {
  const AlbumRecord* record = albums()->FindAlbum(Id(album));
  if (!record) return "";
  scoped_refptr<Protobuf::IdList> list(new Protobuf::IdList);
  for (const UniqueID& id : record->GetPhotoIdVector()) list->add_id(id.ToBytes());
  return ArgText(list);
}

}  // namespace gui_test
