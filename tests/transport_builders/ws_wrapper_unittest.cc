// The request builders of WSWrapper: method, URL, header text, load flags,
// body and transfer key of every operation of the service protocol.

#include "core/net/ws_wrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/at_exit.h"
#include "base/base64.h"
#include "base/file_path.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/once_closure.h"
#include "core/net/gurl.h"
#include "core/net/io_thread.h"
#include "core/net/load_flags.h"
#include "core/net/transfer_encryptor.h"
#include "core/net/url_request_status.h"
#include "core/proto/message_ref.h"
#include "core/runtime/instance_slot.h"
#include "core/transfer/photo_import_job.h"
#include "tests/fake_service/fake_service.h"

namespace {

// Checks the requests that WSWrapper builds, first by looking into the client objects and then by
// sending them to a fake service. Rows() is the shared table: a row holds a builder call and what
// its request must look like. CheckRows() compares the rows with the built clients, while
// CheckRowsOnTheWire() sends them and compares what arrived. The second fixture extends the first,
// so its SetUp() has to run the base SetUp() before it points the wrapper at the fake service's
// roots. Further tests cover key changes, escaping, missing input, reply caps and use from several
// threads.
const char kHttpRoot[] = "http://photos.example.test/brindle/";
const char kHttpsRoot[] = "https://photos.example.test/brindle/";
// The header constants hold one header per line, joined by "\n" with no newline at the end.
// CheckRows() compares the text exactly, so even the space after "Accept:" and the lack of one
// after "Content-Type:" matter there.
const char kA[] = "Accept: image/package,application/vnd.google.protobuf,*/*";
const char kAP[] =
    "Accept: image/package,application/vnd.google.protobuf,*/*\n"
    "Content-Type:application/vnd.google.protobuf";
const char kAJ[] =
    "Accept: image/package,application/vnd.google.protobuf,*/*\n"
    "Content-Type:image/jpeg";
const char kT[] = "Accept: text/plain";

// High half bytes 01..08, low half bytes 09..10.
const UniqueID kIdA(0x090A0B0C0D0E0F10LL, 0x0102030405060708LL);
const char kIdAHex[] = "0102030405060708090A0B0C0D0E0F10";
// The constructor takes the low half first, but the text form starts with the high half: (1, 2)
// prints as ...02 followed by ...01. Two unequal halves make a swap show up in the URL checks.
const UniqueID kIdB(1, 2);
const char kIdBHex[] = "00000000000000020000000000000001";

// Gives the Base64 text that SetTransferKey() accepts. Sixteen bytes encode to 24 characters, the
// last two being "=" padding, which is why a test below can cut the text to 22 characters to lose
// just the padding.
std::string Key16(char fill) { return base::Base64Encode(std::string(16, fill)); }

// Says which of a client's two body slots must be filled, the upload message or the upload data.
// CheckRows() also requires the unused slot to be empty.
enum class Body { kNone, kMessage, kBytes };

// One builder call together with the request expected from it. Many of the build functions capture
// the fixture's this pointer, so a row must not be used after its fixture is gone.
struct Row {
  const char* name;
  std::function<WSWrapper::ClientRef(WSWrapper*)> build;
  const char* method;
  // The spelling that GURL gives back from spec(), not the text passed in: a space appears as %20
  // and non-ASCII text as percent-encoded UTF-8.
  std::string url;  // canonical
  std::string headers;
  int load_flags;
  Body body;
  std::string body_detail;  // message type name or the bytes
  bool keyed;               // shares the factory's transfer key
};

class WSWrapperTest : public ::testing::Test {
 protected:
  // Fills in the fields that the rows' URLs depend on, such as the photo's id for
  // "photo/metadata/" and the contact's two ids and memo. The other messages may stay empty,
  // because the table checks their type and the wire test compares whatever they serialize to.
  void SetUp() override {
    wrapper_ = &own_wrapper_;
    wrapper_->SetBaseURL(kHttpRoot, kHttpsRoot);

    account_ = new Protobuf::Account;
    account_->set_login_id("user@example.com");
    user_ = new Protobuf::User;
    ids_ = new Protobuf::IdList;
    ids_->add_id(kIdA.ToBytes());
    photo_ = new Protobuf::Photo;
    photo_->set_id(kIdA.ToBytes());
    collection_ = new Protobuf::Collection;
    photo_list_ = new Protobuf::CollectionPhotoList;
    share_ = new Protobuf::ShareToList;
    decline_ = new Protobuf::IdList;
    // The two ids differ in value and sign, so a builder that mixed them up or dropped a minus
    // sign would give another URL: userId=5 and contactId=-6.
    contact_.set_ownerid(5);
    contact_.set_contractid(-6);
    // Covers non-ASCII text, a space and an ampersand in one value. AddContact must turn it into
    // contactName=%E8%80%81%E7%8E%8B%20%26%20co, so that the "&" does not start a new query value.
    contact_.set_memo("\xE8\x80\x81\xE7\x8E\x8B & co");  // "老王 & co"
  }

  // Builds the table afresh on each call. No client exists until a row's build function runs, so a
  // key or root set on the wrapper beforehand takes effect. The expected URLs use the fixed
  // example roots even in the wire test, which strips them off again.
  std::vector<Row> Rows() {
    const std::string H = kHttpRoot;
    const std::string S = kHttpsRoot;
    const std::string A = kIdAHex;
    const std::string B = kIdBHex;
    const int P = net::LOAD_ENABLE_UPLOAD_PROGRESS;
    // A photo's upload requests may go twice: the service keeps its state.
    const int PS = P | net::LOAD_SAFE_TO_REPEAT;
    // Arguments are chosen to force escaping or to hit edge values. Login's "1.0 beta" must become
    // version=1.0%20beta, and an empty share path still yields "?path=". GetHeadPortrait leaves
    // out the query for user 0 but keeps it for -5, so zero alone is the case without a userId.
    return {
        {"Login", [this](WSWrapper* w) { return w->Login(L"1.0 beta", account_.get()); }, "PUT",
         S + "login?version=1.0%20beta", kAP, 0, Body::kMessage, "Protobuf.Account", false},
        {"UpdateUserProfile", [this](WSWrapper* w) { return w->UpdateUserProfile(user_.get()); },
         "PUT", H + "updateUserProfile", kAP, 0, Body::kMessage, "Protobuf.User", true},
        {"GetUserInfo", [](WSWrapper* w) { return w->GetUserInfo(L"a&b@c.com", L"mail"); }, "GET",
         H + "userinfo?loginname=a%26b@c.com&type=mail", kAP, 0, Body::kNone, "", true},
        {"UploadHeadPortrait",
         [](WSWrapper* w) { return w->UploadHeadPortrait("PNGDATA", L"u=1", L"qq"); }, "PUT",
         H + "uploadHeadPortrait?loginId=u%3D1&sourceType=qq", kAP, 0, Body::kBytes, "PNGDATA",
         true},
        {"GetHeadPortrait", [](WSWrapper* w) { return w->GetHeadPortrait(77); }, "GET",
         H + "getHeadPortrait?userId=77", kAP, 0, Body::kNone, "", true},
        {"GetHeadPortrait(0)", [](WSWrapper* w) { return w->GetHeadPortrait(0); }, "GET",
         H + "getHeadPortrait", kAP, 0, Body::kNone, "", true},
        {"GetHeadPortrait(-5)", [](WSWrapper* w) { return w->GetHeadPortrait(-5); }, "GET",
         H + "getHeadPortrait?userId=-5", kAP, 0, Body::kNone, "", true},
        {"GetSpaceInfo", [](WSWrapper* w) { return w->GetSpaceInfo(-1); }, "GET",
         H + "users/default/spaceinfo?ownerId=-1", kAP, 0, Body::kNone, "", true},
        {"ModifyPassword",
         [](WSWrapper* w) { return w->ModifyPassword(L"u@x", L"mail", L"o/d", L"n+w"); }, "PUT",
         S + "modifyPassword?loginId=u@x&sourceType=mail&oldPassword=o%2Fd&newPassword=n%2Bw", kAP,
         0, Body::kNone, "", false},
        {"VerifyEmail",
         [](WSWrapper* w) { return w->VerifyEmail(L"id", L"t", L"e@x.com", L"12 34"); }, "POST",
         H + "emailVerification?loginId=id&sourceType=t&email=e@x.com&verifyCode=12%2034", kAP, 0,
         Body::kNone, "", true},
        {"SendMail", [](WSWrapper* w) { return w->SendMail(L"e#x"); }, "POST",
         H + "sendmail?email=e%23x", kAP, 0, Body::kNone, "", true},
        {"GetTgsToken", [](WSWrapper* w) { return w->GetTgsToken(); }, "POST", H + "token/tgs", kAP,
         0, Body::kNone, "", true},
        {"GetEventPhotoIds", [](WSWrapper* w) { return w->GetEventPhotoIds(kIdA, "p&q=r"); }, "GET",
         H + "event/photoIds/" + A + "?path=p%26q%3Dr", kA, 0, Body::kNone, "", true},
        {"GetAlbums", [](WSWrapper* w) { return w->GetAlbums(); }, "GET", H + "albums", kA, 0,
         Body::kNone, "", true},
        {"GetAlbumPhotos", [](WSWrapper* w) { return w->GetAlbumPhotos(kIdB, ""); }, "GET",
         H + "album/photos/" + B + "?path=", kA, 0, Body::kNone, "", true},
        {"GetExternalAlbums", [](WSWrapper* w) { return w->GetExternalAlbums(); }, "GET",
         H + "albums?isExternal=1", kA, 0, Body::kNone, "", true},
        {"GetAlbumSharers", [](WSWrapper* w) { return w->GetAlbumSharers(kIdA); }, "GET",
         H + "album/sharers/" + A, kA, 0, Body::kNone, "", true},
        {"GetSharedAlbumSharers",
         [](WSWrapper* w) { return w->GetSharedAlbumSharers(kIdA, L"\u5171\u4eab/x"); }, "GET",
         H + "album/sharers/" + A + "?path=%E5%85%B1%E4%BA%AB%2Fx", kA, 0, Body::kNone, "", true},
        {"GetChangedPhotos", [](WSWrapper* w) { return w->GetChangedPhotos(-1); }, "GET",
         H + "photos/?sincedate=-1", kA, 0, Body::kNone, "", true},
        {"GetChangedExternalPhotos",
         [](WSWrapper* w) { return w->GetChangedExternalPhotos(1234567890123LL); }, "GET",
         H + "photos/?isExternal=1&sincedate=1234567890123", kA, 0, Body::kNone, "", true},
        {"GetPhotoMetadata",
         [this](WSWrapper* w) { return w->GetPhotoMetadata(ids_.get(), "s:1"); }, "PUT",
         H + "photo/metadata?path=s%3A1", kAP, P, Body::kMessage, "Protobuf.IdList", true},
        {"UpdatePhoto", [this](WSWrapper* w) { return w->UpdatePhoto(photo_.get()); }, "PUT",
         H + "photo", kAP, P, Body::kMessage, "Protobuf.Photo", true},
        {"GetThumbnails", [this](WSWrapper* w) { return w->GetThumbnails(ids_.get(), "a b"); },
         "PUT", H + "thumbnails?path=a%20b", kAP, P, Body::kMessage, "Protobuf.IdList", true},
        {"GetPhotoDisplay", [](WSWrapper* w) { return w->GetPhotoDisplay(kIdA, "x?y"); }, "GET",
         H + "photo/dispay/" + A + "?path=x%3Fy", kA, 0, Body::kNone, "", true},
        {"GetPhotoOriginal", [](WSWrapper* w) { return w->GetPhotoOriginal(kIdA, "50%"); }, "GET",
         H + "photo/oringal/" + A + "?path=50%25", kA, 0, Body::kNone, "", true},
        {"CreateEvent", [this](WSWrapper* w) { return w->CreateEvent(collection_.get()); }, "POST",
         H + "event", kAP, 0, Body::kMessage, "Protobuf.Collection", true},
        {"CreateAlbum", [this](WSWrapper* w) { return w->CreateAlbum(collection_.get()); }, "POST",
         H + "album", kAP, 0, Body::kMessage, "Protobuf.Collection", true},
        {"ChangeAlbum", [this](WSWrapper* w) { return w->ChangeAlbum(collection_.get()); }, "PUT",
         H + "album", kAP, 0, Body::kMessage, "Protobuf.Collection", true},
        {"DeleteAlbum", [](WSWrapper* w) { return w->DeleteAlbum(kIdA); }, "DELETE",
         H + "album/" + A, kA, 0, Body::kNone, "", true},
        {"DeclineAlbums", [this](WSWrapper* w) { return w->DeclineAlbums(decline_.get()); }, "PUT",
         H + "albums/declining", kAP, 0, Body::kMessage, "Protobuf.IdList", true},
        {"DeleteAlbumPhotos",
         [this](WSWrapper* w) { return w->DeleteAlbumPhotos(photo_list_.get()); }, "PUT",
         H + "album/photos/deleting", kAP, 0, Body::kMessage, "Protobuf.CollectionPhotoList", true},
        {"MoveAlbumPhotos",
         [this](WSWrapper* w) { return w->MoveAlbumPhotos(kIdA, kIdB, ids_.get()); }, "PUT",
         H + "album/photos/moving?from=" + A + "&to=" + B, kAP, 0, Body::kMessage,
         "Protobuf.IdList", true},
        {"UploadPhotoMetadata",
         [this](WSWrapper* w) { return w->UploadPhotoMetadata(photo_.get()); }, "POST",
         H + "photo/metadata/" + A, kAP, PS, Body::kMessage, "Protobuf.Photo", true},
        {"UploadPhotoThumbnail",
         [this](WSWrapper* w) { return w->UploadPhotoThumbnail(&thumbnail_, kIdA); }, "POST",
         H + "photo/thumbnail/" + A, kAJ, PS, Body::kBytes, "thumb", false},
        {"UploadPhotoDisplay",
         [this](WSWrapper* w) { return w->UploadPhotoDisplay(&display_, kIdA); }, "POST",
         H + "photo/display/" + A, kAJ, PS, Body::kBytes, "display", false},
        {"UploadPhotoOriginalPart",
         [](WSWrapper* w) {
           // The four numbers differ so that their order in the header can be checked. Arguments
           // 0, 7, 524288, 3 must come out as "original-parts:0|524288|7|3": the second and third
           // change places.
           return w->UploadPhotoOriginalPart("image/x-raw", kIdA, 0, 7, 524288, 3, "part");
         },
         "POST", H + "photo/original/" + A,
         std::string(kA) + "\nContent-Type:image/x-raw\noriginal-parts:0|524288|7|3", PS,
         Body::kBytes, "part", false},
        {"AddAlbumSharers", [this](WSWrapper* w) { return w->AddAlbumSharers(share_.get()); },
         "PUT", H + "album/sharers/adding", kAP, 0, Body::kMessage, "Protobuf.ShareToList", true},
        {"DeleteAlbumSharers", [this](WSWrapper* w) { return w->DeleteAlbumSharers(share_.get()); },
         "PUT", H + "album/sharers/deleting", kAP, 0, Body::kMessage, "Protobuf.ShareToList", true},
        {"SearchUsers",
         [](WSWrapper* w) { return w->SearchUsers("\xE5\xBC\xA0 \xE4\xB8\x89&x"); },  // "张 三&x"
         "GET", H + "users?keyword=%E5%BC%A0%20%E4%B8%89%26x", kA, 0, Body::kNone, "", true},
        {"GetHomeLog", [](WSWrapper* w) { return w->GetHomeLog(20, 18446744073709551615ULL, 0); },
         "GET", H + "homelog/getByTime?count=20&startTime=18446744073709551615&endTime=0", kT, 0,
         Body::kNone, "", true},
        {"GetUserTasks", [](WSWrapper* w) { return w->GetUserTasks(); }, "GET",
         H + "users/default/task", kT, 0, Body::kNone, "", true},
        {"GetUserRss", [](WSWrapper* w) { return w->GetUserRss(); }, "GET", H + "userrss/test", kT,
         0, Body::kNone, "", true},
        {"AddContact", [this](WSWrapper* w) { return w->AddContact(contact_); }, "POST",
         H + "users/default/contacts?userId=5&contactId=-6&contactName=%E8%80%81%E7%8E%8B%20%26%20co",
         kA, 0, Body::kNone, "", true},
        {"DeleteContact", [this](WSWrapper* w) { return w->DeleteContact(contact_); }, "DELETE",
         H + "users/default/contacts?ownerId=5&contactId=-6", kA, 0, Body::kNone, "", true},
        {"ModifyContact", [this](WSWrapper* w) { return w->ModifyContact(contact_); }, "PUT",
         H + "users/default/contacts", kAP, 0, Body::kMessage, "Protobuf.Contact", true},
        {"GetContacts", [this](WSWrapper* w) { return w->GetContacts(contact_); }, "GET",
         H + "users/default/contacts?ownerId=5", kA, 0, Body::kNone, "", true},
        {"CheckUpdate", [](WSWrapper* w) { return w->CheckUpdate("2.0.1"); }, "GET",
         H + "update?version=2.0.1", kT, 0, Body::kNone, "", true},
        {"DownloadUrl",
         [](WSWrapper* w) { return w->DownloadUrl("https://cdn.example.test/a/b.exe?x=1"); }, "GET",
         "https://cdn.example.test/a/b.exe?x=1", kA, 0, Body::kNone, "", true},
    };
  }

  // Runs each row against the wrapper in its present state. expected_key is compared as a pointer,
  // so the caller must pass the wrapper's current key object and keep it alive; a different object
  // with equal bytes would fail. Pass null when no key is installed.
  void CheckRows(TransferEncryptor* expected_key) {
    for (const Row& row : Rows()) {
      SCOPED_TRACE(row.name);
      WSWrapper::ClientRef client = row.build(wrapper_);
      // A failed ASSERT leaves this helper at once and skips the remaining rows, but it does not
      // stop the calling test. It is needed here because the lines below use the client.
      ASSERT_TRUE(client.get());
      const Transfer::ResourceLoaderBridge::RequestInfo& info = client->request_info();
      EXPECT_EQ(row.method, info.method);
      EXPECT_TRUE(info.url.is_valid());
      EXPECT_EQ(row.url, info.url.spec());
      EXPECT_EQ(row.headers, info.headers);
      EXPECT_EQ(row.load_flags, info.load_flags);
      EXPECT_TRUE(info.first_party_for_cookies.is_empty());
      EXPECT_TRUE(info.referrer.is_empty());
      switch (row.body) {
        case Body::kNone:
          EXPECT_EQ(nullptr, client->upload_message());
          EXPECT_TRUE(client->upload_data().empty());
          break;
        case Body::kMessage:
          ASSERT_NE(nullptr, client->upload_message());
          // Compares the type name and not the contents; the wire test compares the serialized
          // bytes.
          EXPECT_EQ(row.body_detail, client->upload_message()->GetDescriptor()->full_name());
          EXPECT_TRUE(client->upload_data().empty());
          break;
        case Body::kBytes:
          EXPECT_EQ(nullptr, client->upload_message());
          EXPECT_EQ(row.body_detail, client->upload_data());
          break;
      }
      // A row that is not keyed must have a null key even while the factory holds one. Without a
      // key in the factory both branches expect null.
      EXPECT_EQ(row.keyed ? expected_key : nullptr, client->transfer_key());
    }
  }

  // Declared first, so it is constructed before the wrapper and the messages and destroyed after
  // them. Exit callbacks registered during a test therefore run once the other members are gone.
  base::AtExitManager exit_manager_;
  WSWrapper own_wrapper_;  // a fresh factory for every test
  WSWrapper* wrapper_ = nullptr;
  scoped_refptr<Protobuf::Account> account_;
  scoped_refptr<Protobuf::User> user_;
  scoped_refptr<Protobuf::IdList> ids_;
  scoped_refptr<Protobuf::Photo> photo_;
  scoped_refptr<Protobuf::Collection> collection_;
  scoped_refptr<Protobuf::CollectionPhotoList> photo_list_;
  scoped_refptr<Protobuf::ShareToList> share_;
  scoped_refptr<Protobuf::IdList> decline_;
  // Held by value, unlike the reference-counted messages above, because the contact builders take
  // the contact itself rather than a pointer to it.
  Protobuf::Contact contact_;
  // The picture builders take these strings by address, so they are members that last as long as
  // the fixture.
  std::string thumbnail_ = "thumb";
  std::string display_ = "display";
};

TEST_F(WSWrapperTest, EveryBuilderWithoutATransferKey) {
  // The set drops repeated names, so a name written twice in place of another would give 45.
  // Rows() has 48 entries for these 46 operations, because GetHeadPortrait appears with 77, 0 and
  // -5.
  EXPECT_EQ(46u, std::set<std::string>({"Login",
                                        "UpdateUserProfile",
                                        "GetUserInfo",
                                        "UploadHeadPortrait",
                                        "GetHeadPortrait",
                                        "GetSpaceInfo",
                                        "ModifyPassword",
                                        "VerifyEmail",
                                        "SendMail",
                                        "GetTgsToken",
                                        "GetEventPhotoIds",
                                        "GetAlbums",
                                        "GetAlbumPhotos",
                                        "GetExternalAlbums",
                                        "GetAlbumSharers",
                                        "GetSharedAlbumSharers",
                                        "GetChangedPhotos",
                                        "GetChangedExternalPhotos",
                                        "GetPhotoMetadata",
                                        "UpdatePhoto",
                                        "GetThumbnails",
                                        "GetPhotoDisplay",
                                        "GetPhotoOriginal",
                                        "CreateEvent",
                                        "CreateAlbum",
                                        "ChangeAlbum",
                                        "DeleteAlbum",
                                        "DeclineAlbums",
                                        "DeleteAlbumPhotos",
                                        "MoveAlbumPhotos",
                                        "UploadPhotoMetadata",
                                        "UploadPhotoThumbnail",
                                        "UploadPhotoDisplay",
                                        "UploadPhotoOriginalPart",
                                        "AddAlbumSharers",
                                        "DeleteAlbumSharers",
                                        "SearchUsers",
                                        "GetHomeLog",
                                        "GetUserTasks",
                                        "GetUserRss",
                                        "AddContact",
                                        "DeleteContact",
                                        "ModifyContact",
                                        "GetContacts",
                                        "CheckUpdate",
                                        "DownloadUrl"})
                     .size());
  // A new factory starts without a key. This has to hold before CheckRows(nullptr) can say
  // anything about the keyed rows.
  EXPECT_EQ(nullptr, wrapper_->transfer_key().get());
  CheckRows(nullptr);
}

TEST_F(WSWrapperTest, EveryBuilderWithATransferKey) {
  ASSERT_TRUE(wrapper_->SetTransferKey(Key16('k')));
  // Keeps a reference for the whole test, so the raw pointer given to CheckRows() stays valid
  // while the clients are compared with it.
  scoped_refptr<TransferEncryptor> key = wrapper_->transfer_key();
  ASSERT_TRUE(key.get());
  EXPECT_EQ(std::string(16, 'k'), key->GetRawKey());
  // The log-in, the password change and the picture and part uploads still
  // travel without a key.
  CheckRows(key.get());
}

// Photo data, pictures and files are bulk transfers with a pace of their
// own; what a photo download may deliver has a cap that still takes the
// largest original an import uploads.
TEST_F(WSWrapperTest, TransferKindsAndReplyCaps) {
  // The entries must match Row::name letter for letter, including the "(0)" and "(-5)" variants. A
  // row whose name is not found here is expected to be a message transfer, as the photo metadata
  // operations are.
  const std::set<std::string> bulk = {
      "UploadHeadPortrait", "GetHeadPortrait",         "GetHeadPortrait(0)", "GetHeadPortrait(-5)",
      "GetThumbnails",      "GetPhotoDisplay",         "GetPhotoOriginal",   "UploadPhotoThumbnail",
      "UploadPhotoDisplay", "UploadPhotoOriginalPart", "DownloadUrl"};
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    WSWrapper::ClientRef client = row.build(wrapper_);
    EXPECT_EQ(bulk.count(row.name) ? net::BULK_TRANSFER : net::MESSAGE_TRANSFER,
              client->request_info().transfer_kind);
    const std::string name = row.name;
    const int64 cap = client->max_reply_bytes();
    if (name == "GetPhotoDisplay" || name == "GetPhotoOriginal") {
      // The cap must leave more than 1 MiB above the largest file an import accepts, yet stay
      // below twice that size. Changing the import limit moves both bounds with it.
      EXPECT_GT(cap, Brindle::kMaxImportFileSize + 1024 * 1024);
      EXPECT_LT(cap, 2 * Brindle::kMaxImportFileSize);
    } else if (name == "GetThumbnails") {
      // Here the request asks for a single photo, and even then the cap must exceed what the
      // package header alone may take.
      EXPECT_GT(cap, Transfer::WSClient::kMaxPackageHeaderBytes);
    } else {
      // The remaining rows share one exact cap, DownloadUrl among them although it is a bulk
      // transfer: the transfer kind does not decide the cap.
      EXPECT_EQ(Transfer::WSClient::kMaxKeptReplyBytes, cap);
    }
  }
  // A thumbnail package has room for every photo asked for.
  scoped_refptr<Protobuf::IdList> many(new Protobuf::IdList);
  // Uses i + 1 to give 500 distinct ids, with low halves 1 to 500.
  for (int i = 0; i < 500; ++i) many->add_id(UniqueID(i + 1, 1).ToBytes());
  // 500 ids are compared with the single id in ids_. If the cap were a fixed part plus a share per
  // photo, 500 shares plus the fixed part would have to beat 100 times the sum for one photo, so
  // the share must be more than about a quarter of the fixed part.
  EXPECT_GT(wrapper_->GetThumbnails(many.get(), "")->max_reply_bytes(),
            wrapper_->GetThumbnails(ids_.get(), "")->max_reply_bytes() * 100);
}

TEST_F(WSWrapperTest, MessageBodiesAreTheCallersOrACopy) {
  // Pointer equality shows that the client refers to the caller's own message. A later change to
  // that message is therefore visible through the client too.
  EXPECT_EQ(ids_.get(), wrapper_->GetThumbnails(ids_.get(), "")->upload_message());
  EXPECT_EQ(account_.get(), wrapper_->Login(L"1", account_.get())->upload_message());
  // The contact is lent for the call only: the body is a copy of it.
  WSWrapper::ClientRef client = wrapper_->ModifyContact(contact_);
  // Has to be an ASSERT, since the comparison below dereferences the pointer.
  ASSERT_NE(nullptr, client->upload_message());
  EXPECT_NE(static_cast<google::protobuf::Message*>(&contact_), client->upload_message());
  // The partial form serializes without checking for required fields, so a contact with just a few
  // fields set can still be compared.
  EXPECT_EQ(contact_.SerializePartialAsString(),
            client->upload_message()->SerializePartialAsString());
}

// The function escapes the characters that would end or split a query value, and "%" itself, so
// that "%26" becomes "%2526" and decodes back to "%26" rather than to "&". Spaces, quotes, angle
// brackets and non-ASCII bytes pass through unchanged; the URL class encodes a space later, as the
// "a b" to "a%20b" row for GetThumbnails shows.
TEST_F(WSWrapperTest, EscapeQueryValue) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a%b&c", "a%25b%26c"},
      {"x=1/2+3", "x%3D1%2F2%2B3"},
      {"a b", "a b"},
      {"?#:", "%3F%23%3A"},
      {"%26", "%2526"},
      {"", ""},
      {"\xE5\xBC\xA0<\"'>", "\xE5\xBC\xA0<\"'>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, EscapeQueryValue(c.in)) << c.in;
}

TEST_F(WSWrapperTest, SharePathsCannotAddQueryValues) {
  // A share path holding "&", "=" and "#" stays one value in all six
  // builders that take one.
  const std::string path = "a&b=c#d";
  const std::string escaped = "?path=a%26b%3Dc%23d";
  std::vector<WSWrapper::ClientRef> clients = {
      wrapper_->GetEventPhotoIds(kIdA, path),       wrapper_->GetAlbumPhotos(kIdA, path),
      wrapper_->GetPhotoMetadata(ids_.get(), path), wrapper_->GetThumbnails(ids_.get(), path),
      wrapper_->GetPhotoDisplay(kIdA, path),        wrapper_->GetPhotoOriginal(kIdA, path)};
  for (const WSWrapper::ClientRef& client : clients) {
    const GURL& url = client->request_info().url;
    SCOPED_TRACE(url.spec());
    // query() returns the text without its leading "?", hence the substr(1).
    EXPECT_EQ(escaped.substr(1), url.query());
    // An unescaped "#" would end the query there and turn the "d" into a fragment, which the query
    // comparison alone would report less clearly.
    EXPECT_FALSE(url.has_ref());
  }
}

TEST_F(WSWrapperTest, SetTransferKeyAcceptsOnlyBase64Of16Bytes) {
  ASSERT_TRUE(wrapper_->SetTransferKey(Key16('a')));
  // Holding this reference keeps the first key object alive to the end of the test. Its address
  // cannot be reused by a later key, so the pointer comparisons below are reliable.
  scoped_refptr<TransferEncryptor> first = wrapper_->transfer_key();
  WSWrapper::ClientRef before = wrapper_->GetAlbums();

  // Covers decoded lengths one below and one above 16, empty text, characters outside the
  // alphabet, and a correct key spoiled by a trailing newline or by lost padding.
  const std::string bad_keys[] = {
      base::Base64Encode(std::string(15, 'b')),
      base::Base64Encode(std::string(17, 'b')),
      "",
      "not base64!",
      Key16('b') + "\n",
      Key16('b').substr(0, 22),  // padding missing
  };
  for (const std::string& bad : bad_keys) {
    SCOPED_TRACE(bad);
    // A refused key must change nothing: the factory keeps the old key object, and a client built
    // right after the refusal still carries it.
    EXPECT_FALSE(wrapper_->SetTransferKey(bad));
    EXPECT_EQ(first.get(), wrapper_->transfer_key().get());
    EXPECT_EQ(first.get(), wrapper_->GetAlbums()->transfer_key());
  }

  ASSERT_TRUE(wrapper_->SetTransferKey(Key16('c')));
  EXPECT_NE(first.get(), wrapper_->transfer_key().get());
  EXPECT_EQ(std::string(16, 'c'), wrapper_->transfer_key()->GetRawKey());
  // Clients built earlier keep the key they were built with.
  EXPECT_EQ(first.get(), before->transfer_key());
  // Installing a key puts a new object in place and leaves the old one untouched, so the older
  // client still holds sixteen "a" bytes and not the "c" ones.
  EXPECT_EQ(std::string(16, 'a'), before->transfer_key()->GetRawKey());
}

TEST_F(WSWrapperTest, TransferIVGoesIntoNewKeys) {
  // Set before the key, because the test expects the key made afterwards to take this IV with it.
  wrapper_->SetTransferIV("1234567890123456");
  ASSERT_TRUE(wrapper_->SetTransferKey(Key16('k')));
  EXPECT_EQ("1234567890123456", wrapper_->transfer_key()->iv());
}

// Takes a complete URL and adds no root to it. A refused scheme or unreadable text does not give a
// null client: the caller gets a GET client whose URL is invalid, and sending that one fails, as
// the wire test shows.
TEST_F(WSWrapperTest, DownloadUrlFetchesOnlyHttpAndHttps) {
  EXPECT_EQ("http://a.test/x", wrapper_->DownloadUrl("http://a.test/x")->request_info().url.spec());
  for (const char* url :
       {"file:///etc/passwd", "ftp://a.test/x", "javascript:alert(1)", "not a url", ""}) {
    SCOPED_TRACE(url);
    WSWrapper::ClientRef client = wrapper_->DownloadUrl(url);
    ASSERT_TRUE(client.get());
    EXPECT_FALSE(client->request_info().url.is_valid());
    EXPECT_EQ("GET", client->request_info().method);
  }
}

TEST_F(WSWrapperTest, MissingUploadBytesAreReportedAndBuiltAnyway) {
  // Taken before the four builders run, so that the check below counts their failures alone and
  // not earlier ones.
  int checks = logging::GetCheckFailureCount();
  WSWrapper::ClientRef thumb = wrapper_->UploadPhotoThumbnail(nullptr, kIdA);
  std::string empty;
  WSWrapper::ClientRef display = wrapper_->UploadPhotoDisplay(&empty, kIdA);
  WSWrapper::ClientRef part = wrapper_->UploadPhotoOriginalPart("image/jpeg", kIdA, 1, 2, 3, 4, "");
  WSWrapper::ClientRef metadata = wrapper_->UploadPhotoMetadata(nullptr);
  // One failed check per builder: a null thumbnail, an empty display picture, an empty part and a
  // null photo. All four still have to return a client.
  EXPECT_EQ(checks + 4, logging::GetCheckFailureCount());
  EXPECT_EQ(std::string(kHttpRoot) + "photo/thumbnail/" + kIdAHex,
            thumb->request_info().url.spec());
  // A null photo has no id to append, so the URL stops after "photo/metadata/".
  EXPECT_EQ(std::string(kHttpRoot) + "photo/metadata/", metadata->request_info().url.spec());
  EXPECT_TRUE(display->upload_data().empty());
  EXPECT_EQ(nullptr, metadata->upload_message());
}

TEST_F(WSWrapperTest, RootsAreSetOnce) {
  EXPECT_EQ(kHttpRoot, wrapper_->http_root());
  EXPECT_EQ(kHttpsRoot, wrapper_->https_root());
  // A second call replaces both roots for clients built afterwards. The wire fixture depends on
  // this, because the base SetUp() has already set the example roots by the time it sets its own.
  wrapper_->SetBaseURL("http://127.0.0.1:8080/b/", "https://127.0.0.1:8443/b/");
  EXPECT_EQ("http://127.0.0.1:8080/b/albums", wrapper_->GetAlbums()->request_info().url.spec());
  EXPECT_EQ("https://127.0.0.1:8443/b/login?version=1",
            wrapper_->Login(L"1", account_.get())->request_info().url.spec());
}

// The accessor makes nothing: every thread reads the factory its owner put
// in the slot, and none once the owner took it back.
TEST_F(WSWrapperTest, GetInstanceAnswersTheOwnersFactoryOnEveryThread) {
  // Asks for the instance from eight threads at once. Each thread writes its own element of a
  // vector that is not resized, so no lock is needed, and the joins come before the results are
  // returned.
  const auto seen_on_threads = [] {
    std::vector<WSWrapper*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&seen, i] { seen[i] = WSWrapper::GetInstance(); });
    for (std::thread& thread : threads) thread.join();
    return seen;
  };
  InstanceSlot<WSWrapper>::Set(&own_wrapper_);
  for (WSWrapper* instance : seen_on_threads()) EXPECT_EQ(&own_wrapper_, instance);
  // Cleared inside the test because own_wrapper_ is destroyed with the fixture, and the slot
  // should not outlast it with that pointer.
  InstanceSlot<WSWrapper>::Clear(&own_wrapper_);
  for (WSWrapper* instance : seen_on_threads()) EXPECT_EQ(nullptr, instance);
}

TEST_F(WSWrapperTest, KeyChangesWhileOtherThreadsBuild) {
  // Installed before the thread starts, so the builder has no moment at which a null key would be
  // legitimate.
  ASSERT_TRUE(wrapper_->SetTransferKey(Key16('0')));
  std::thread builder([this] {
    for (int i = 0; i < 200; ++i) {
      WSWrapper::ClientRef client = wrapper_->GetAlbums();
      ASSERT_NE(nullptr, client->transfer_key());
      EXPECT_EQ(16u, client->transfer_key()->GetRawKey().size());
    }
  });
  // Cycles through the letters: i = 25 gives "z" and i = 26 starts again at "a". Every round
  // installs a valid key, so the builder must see a whole 16-byte key whichever one it catches.
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(wrapper_->SetTransferKey(Key16(static_cast<char>('a' + i % 26))));
  // The thread uses the fixture through its captured this pointer, so it must finish before the
  // test returns.
  builder.join();
}

// The same table on the wire: each request is sent through the transport to
// the fake service, which must receive the row's method, path, query,
// headers and body (enciphered under the transfer key where the row has
// one).
class WaitingDelegate final : public Transfer::WSResponseDelegate,
                              public base::RefCountedThreadSafe<WaitingDelegate> {
 public:
  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override {
    got_response_ = true;
  }
  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override {
    // Takes a reference so that the reply can be read after the callback has ended. If several
    // messages arrive, the last one stays.
    message_ = message;
  }
  // Records the outcome before quitting, since Send() reads the flags as soon as its loop returns.
  // It quits the current thread's loop, so it must be called on the thread that Send() is running
  // on.
  void OnCompletedRequest(const net::URLRequestStatus& status, const std::string&,
                          const base::Time&) override {
    success_ = status.is_success();
    completed_ = true;
    MessageLoop::current()->Quit();
  }
  bool completed_ = false;
  bool success_ = false;
  bool got_response_ = false;
  scoped_refptr<google::protobuf::Message> message_;

 private:
  friend class base::RefCountedThreadSafe<WaitingDelegate>;
  // Private, so that the reference count alone can delete the object; the friend declaration above
  // gives the base class access to it.
  ~WaitingDelegate() {}
};

class WSWrapperWireTest : public WSWrapperTest {
 protected:
  void SetUp() override {
    // Comes first because it sets wrapper_ and the example roots. Run later, it would overwrite
    // the service's roots set at the end.
    WSWrapperTest::SetUp();
    // The service has to be running before its roots and its CA bundle path are used below. If a
    // fatal check fails in SetUp(), the test body is skipped but TearDown() still runs.
    ASSERT_TRUE(service_.Start());
    // Every operation without a handler of the service's own gets "0"; the
    // log is what the tests read.
    service_.AddHandler(
        "", "", [](const fake::FakeRequest&) { return fake::FakeResponse::Text(200, "0"); });
    ASSERT_TRUE(file_util::CreateNewTempDirectory("ws_wrapper_wire", &data_folder_));
    Transfer::InitializeNetwork();
    Transfer::InitializeRequestContext(data_folder_, FilePath(service_.ca_bundle_path()));
    wrapper_->SetBaseURL(service_.http_root(), service_.https_root());
  }
  void TearDown() override {
    // Undoes SetUp() in reverse: the request context goes before the service it talks to and
    // before the data folder it was given.
    Transfer::ShutdownRequestContext();
    service_.Stop();
    file_util::Delete(data_folder_, true);
  }

  // Runs the client to its completion on this thread's loop.
  bool Send(const WSWrapper::ClientRef& client,
            scoped_refptr<WaitingDelegate> delegate = new WaitingDelegate) {
    // Sends one client and reports whether it fully succeeded. The result is false when Start()
    // refuses, when the request fails, when no response arrives, or when the guard ends the loop
    // after 60000 ms. Pass a delegate of your own to read the message or tell these cases apart.
    if (!client->Start(delegate.get())) return false;
    // A guard against a transport that never completes; not a timing test.
    loop_.PostDelayedTask(
        FROM_HERE, [] { MessageLoop::current()->Quit(); }, 60000);
    loop_.Run();
    return delegate->completed_ && delegate->success_ && delegate->got_response_;
  }

  // Sends the rows one by one and compares what the service received. raw_key is the 16 raw bytes,
  // not the Base64 text, and must match the key installed in the wrapper; an empty string means
  // that none is installed.
  void CheckRowsOnTheWire(const std::string& raw_key) {
    for (const Row& row : Rows()) {
      if (std::string(row.name) == "DownloadUrl") continue;  // not under a root
      SCOPED_TRACE(row.name);
      WSWrapper::ClientRef client = row.build(wrapper_);
      std::string body_plain;
      if (row.body == Body::kMessage)
        body_plain = client->upload_message()->SerializePartialAsString();
      else if (row.body == Body::kBytes)
        body_plain = row.body_detail;
      // Empties the log so that the count of one below belongs to this row. A request sent twice
      // would show up as two.
      service_.ClearRequests();
      ASSERT_TRUE(Send(client));
      std::vector<fake::FakeRequest> got = service_.requests();
      ASSERT_EQ(1u, got.size());
      const fake::FakeRequest& request = got[0];

      // rfind() with position 0 can match at the start only, which makes this a prefix test.
      const bool https = row.url.rfind(kHttpsRoot, 0) == 0;
      EXPECT_EQ(https, request.tls);
      std::string relative = row.url.substr(std::string(https ? kHttpsRoot : kHttpRoot).size());
      // The service logs path and query separately and without the "?", so it is put back when
      // there is a query or when the row expects a "?". For Login both sides become
      // "login?version=1.0%20beta".
      std::string target =
          request.path + (request.raw_query.empty() && relative.find('?') == std::string::npos
                              ? ""
                              : "?" + request.raw_query);
      EXPECT_EQ(relative, target);
      EXPECT_EQ(row.method, request.method);

      // Each header line of the row arrives as a header of its own.
      size_t start = 0;
      // Splits the header text at newlines and each line at its first colon, then drops leading
      // spaces from the value, so "Accept: text/plain" is looked up as "Accept" with the value
      // "text/plain". After the last line start is one past the size, which ends the loop.
      while (start < row.headers.size()) {
        size_t end = row.headers.find('\n', start);
        if (end == std::string::npos) end = row.headers.size();
        std::string line = row.headers.substr(start, end - start);
        size_t colon = line.find(':');
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        EXPECT_EQ(value, request.Header(line.substr(0, colon))) << line;
        start = end + 1;
      }

      std::string body = request.body;
      // Deciphers the body only if a key is in use, the row is keyed and there is a body. Unkeyed
      // uploads are compared as they arrived, so one that had been enciphered by mistake would
      // fail below.
      if (!raw_key.empty() && row.keyed && !body.empty()) {
        std::string plain;
        ASSERT_TRUE(service_.Decrypt(raw_key, body, &plain));
        body = plain;
      }
      // Compares with EXPECT_TRUE and prints the size, which keeps raw body bytes out of a failure
      // message.
      EXPECT_TRUE(body == body_plain) << body.size() << " bytes";
    }
  }

  fake::FakeService service_;
  FilePath data_folder_;
  MessageLoop loop_;
};

TEST_F(WSWrapperWireTest, EveryBuilderReachesTheServiceAsBuilt) {
  CheckRowsOnTheWire(std::string());
}

TEST_F(WSWrapperWireTest, KeyedBodiesTravelEnciphered) {
  ASSERT_TRUE(wrapper_->SetTransferKey(Key16('k')));
  CheckRowsOnTheWire(std::string(16, 'k'));
}

TEST_F(WSWrapperWireTest, LogInInstallsTheKeyOfLaterRequests) {
  fake::FakeAccount account;
  account.login_id = "user@example.com";
  account.password = "secret1";
  account.user_id = 42;
  service_.AddAccount(account);
  // Gives this user a real task list in place of the "0" that the catch-all handler would return.
  service_.SetUserTasks(42, "[{\"status\":true}]");

  scoped_refptr<Protobuf::Account> asked(new Protobuf::Account);
  asked->set_login_id("user@example.com");
  asked->set_password("secret1");
  scoped_refptr<WaitingDelegate> login(new WaitingDelegate);
  ASSERT_TRUE(Send(wrapper_->Login(L"1.0", asked.get()), login));
  ASSERT_TRUE(login->message_.get());
  // Must come before the static_cast below, which does not check the type itself.
  ASSERT_EQ("Protobuf.Account", login->message_->GetDescriptor()->full_name());
  const auto* reply = static_cast<const Protobuf::Account*>(login->message_.get());
  EXPECT_EQ(42, reply->user_id());
  // The reply's encrypt_key goes in unchanged, so the service has to send it as Base64 text of 16
  // bytes. The next line compares the decoded key with the raw bytes the service keeps for user
  // 42.
  ASSERT_TRUE(wrapper_->SetTransferKey(reply->encrypt_key()));
  EXPECT_EQ(service_.UserKey(42), wrapper_->transfer_key()->GetRawKey());

  // The task list comes enciphered under the new key.
  WSWrapper::ClientRef tasks = wrapper_->GetUserTasks();
  // Both switches are set before sending: one keeps the reply bytes for GetResponseData(), the
  // other has them deciphered, so the comparison below can be made with plain JSON.
  tasks->SetKeepRawData(true);
  tasks->SetDecryptRawData(true);
  ASSERT_TRUE(Send(tasks));
  EXPECT_EQ("[{\"status\":true}]", tasks->GetResponseData());
}

TEST_F(WSWrapperWireTest, DownloadUrlReachesTheService) {
  // The root is written out here because DownloadUrl adds none. The service logs paths relative to
  // its root, hence the plain "large" below.
  WSWrapper::ClientRef client = wrapper_->DownloadUrl(service_.https_root() + "large?size=10");
  ASSERT_TRUE(Send(client));
  EXPECT_EQ("large", service_.LastRequest().path);

  // A refused URL completes as a failure without reaching any server.
  service_.ClearRequests();
  // A delegate of its own is needed, because Send() returns false for several reasons. The flags
  // show that this request did complete, without success and without a response.
  scoped_refptr<WaitingDelegate> refused(new WaitingDelegate);
  EXPECT_FALSE(Send(wrapper_->DownloadUrl("file:///etc/passwd"), refused));
  EXPECT_TRUE(refused->completed_);
  EXPECT_FALSE(refused->success_);
  EXPECT_FALSE(refused->got_response_);
  EXPECT_TRUE(service_.requests().empty());
}

}  // namespace
