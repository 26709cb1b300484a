// The fake data layer keeps the data layer's rules that GUI code relies on:
// answers come on the asking loop, later; a newer request of a one-callback
// kind deletes the waiting callback; kept callbacks take every answer; a
// dropped callback is never run; events reach observers in order.

#include "base/weak_ptr.h"
#include "tests/common/ui_loop_test.h"
#include "tests/gui_common/gui_test.h"

namespace gui_test {
namespace {

using data_layer_test::Recorder;
using data_layer_test::RecordInto;

// Its Log belongs to the test and outlives the callback that fills it, so runs and deleted can
// still be read once the callback is gone.
typedef Recorder<bool, scoped_refptr<Protobuf::SpaceInfo>> SpaceRecorder;

class FakeDataLayerSelfTest : public FakeDataLayerTest {};

TEST_F(FakeDataLayerSelfTest, AnswersFollowTheDataLayersRules) {
  // One answer, on the asking loop, after the call returned.
  SpaceRecorder::Log first;
  SpaceRecorder::Log second;
  // This request gets index 0 of get_space_info and the next one index 1; the Answer calls below
  // name requests by these indices.
  fake()->GetSpaceInfoUI(42, RecordInto<bool, scoped_refptr<Protobuf::SpaceInfo>>(&first));
  // A fake that answered inside the call would already have left a run here.
  EXPECT_TRUE(first.runs.empty());
  // A newer request of the kind deletes the waiting callback unrun.
  fake()->GetSpaceInfoUI(42, RecordInto<bool, scoped_refptr<Protobuf::SpaceInfo>>(&second));
  EXPECT_TRUE(first.deleted);
  // The replaced request keeps its index, so answering 0 returns false and the newer request is
  // still found at 1.
  EXPECT_FALSE(fake()->get_space_info.Answer(0, true, scoped_refptr<Protobuf::SpaceInfo>()));
  EXPECT_TRUE(fake()->get_space_info.Answer(1, true, scoped_refptr<Protobuf::SpaceInfo>()));
  EXPECT_TRUE(first.runs.empty());
  EXPECT_EQ(1u, second.runs.size());
  EXPECT_FALSE(fake()->get_space_info.Answer(1, true, scoped_refptr<Protobuf::SpaceInfo>()))
      << "answered once only";

  // Kept callbacks take every answer until replaced.
  typedef Recorder<scoped_refptr<PushNotificationList>> PushRecorder;
  PushRecorder::Log pushes;
  // The recorder lives as long as some copy of the lambda does, so pushes.deleted turns true when
  // the last copy is let go.
  fake()->StartPushMessages([recorder = std::make_shared<PushRecorder>(&pushes)](
                                scoped_refptr<PushNotificationList> list) { recorder->Run(list); },
                            nullptr);
  scoped_refptr<PushNotificationList> list(new PushNotificationList);
  fake()->start_push_messages.AnswerLast(list);
  // The second answer goes to the same callback, so two runs show that the first one did not use
  // it up.
  fake()->start_push_messages.AnswerLast(list);
  EXPECT_EQ(2u, pushes.runs.size());
  fake()->start_push_messages.Clear();
  EXPECT_TRUE(pushes.deleted);

  // Dropped: deleted, never run.
  typedef Recorder<scoped_refptr<Protobuf::CollectionList>> AlbumsRecorder;
  AlbumsRecorder::Log albums;
  fake()->GetAllAlbums(RecordInto<scoped_refptr<Protobuf::CollectionList>>(&albums));
  // The dropped request cannot be answered afterwards: Answer for the same index returns false and
  // the log stays without runs.
  fake()->get_all_albums.Drop(0);
  EXPECT_TRUE(albums.deleted);
  EXPECT_FALSE(fake()->get_all_albums.Answer(0, scoped_refptr<Protobuf::CollectionList>()));
  EXPECT_TRUE(albums.runs.empty());
}

// Writes its name and the album's id into a list that several listeners share, so one list shows
// the order between observers as well as between events.
class Listener : public Brindle::DataEventObserver {
 public:
  Listener(std::vector<std::string>* heard, std::string name) : heard_(heard), name_(name) {}
  void OnAlbumDeleted(const UniqueID& album) override {
    heard_->push_back(name_ + " " + ArgText(album));
  }

 private:
  // Not owned; the list must outlive the listener.
  std::vector<std::string>* heard_;
  std::string name_;
};

TEST_F(FakeDataLayerSelfTest, EventsReachObserversInOrderOnTheLoop) {
  std::vector<std::string> heard;
  Listener a(&heard, "a");
  Listener b(&heard, "b");
  fake()->AddObserver(&a);
  fake()->AddObserver(&b);
  // Nothing here runs the loop by hand; both events are expected to have arrived by the time heard
  // is compared.
  fake()->Raise(&Brindle::DataEventObserver::OnAlbumDeleted, UniqueID(5, 0));
  fake()->RemoveObserver(&a);
  // With a removed, 6 reaches b alone, which gives the single entry "b 6".
  fake()->Raise(&Brindle::DataEventObserver::OnAlbumDeleted, UniqueID(6, 0));
  // Both listeners are locals, so they must be off the fixture's data layer before this body ends.
  fake()->RemoveObserver(&b);
  EXPECT_EQ(std::vector<std::string>({"a 5", "b 5", "b 6"}), heard);
  // The log holds the registrations but not the raised events.
  EXPECT_EQ(
      std::vector<std::string>({"AddObserver(data events)", "AddObserver(data events)",
                                "RemoveObserver(data events)", "RemoveObserver(data events)"}),
      fake()->log());
}

// Stands for one place that invitations come from. It keeps the answer's text and ignores success
// and code, so the test tells answers apart by their text.
class Inviter : public Brindle::InviteObserver {
 public:
  explicit Inviter(Brindle::InviteID id) : id_(id) {}
  void OnInviteFriend(bool success, int code, const std::string& text) override {
    answers.push_back(text);
  }
  Brindle::InviteID GetInviteID() override { return id_; }
  std::vector<std::string> answers;

 private:
  Brindle::InviteID id_;
};

TEST_F(FakeDataLayerSelfTest, InvitationsGoToTheFirstObserverOfTheirPlace) {
  Inviter home(Brindle::INVITE_FROM_HOME_TASKS);
  Inviter contacts(Brindle::INVITE_FROM_CONTACTS);
  // Shares its place with contacts but is added after it, so the answer must pass it by.
  Inviter contacts_too(Brindle::INVITE_FROM_CONTACTS);
  fake()->AddInviteObserver(&home);
  fake()->AddInviteObserver(&contacts);
  fake()->AddInviteObserver(&contacts_too);
  fake()->InviteFriendUI(Brindle::INVITE_FROM_CONTACTS);
  EXPECT_TRUE(fake()->AnswerInvite(Brindle::INVITE_FROM_CONTACTS, true, 0, "https://i"));
  // No observer was added for the share dialog, so there is nobody to answer and the call returns
  // false.
  EXPECT_FALSE(fake()->AnswerInvite(Brindle::INVITE_FROM_SHARE_DIALOG, true, 0, "https://j"));
  EXPECT_TRUE(home.answers.empty());
  EXPECT_EQ(std::vector<std::string>({"https://i"}), contacts.answers);
  EXPECT_TRUE(contacts_too.answers.empty());
}

TEST_F(FakeDataLayerSelfTest, SettingsKeepTheirKinds) {
  scoped_refptr<SettingsStore> system = fake()->CreateConfiguration(false);
  scoped_refptr<SettingsStore> user = fake()->CreateConfiguration(true);
  system->SetValue("window_x", 5);
  // The same key with another type in the other store: a fake with one shared store would lose the
  // 5 here.
  user->SetValue("window_x", L"五");
  int32 number = 0;
  std::wstring text;
  EXPECT_TRUE(system->GetValue("window_x", &number));
  EXPECT_EQ(5, number);
  // A number is not turned into text: reading with the wrong type returns false, although the key
  // is there.
  EXPECT_FALSE(system->GetValue("window_x", &text));
  EXPECT_TRUE(user->GetValue("window_x", &text));
  EXPECT_EQ(L"五", text);
  // Compares the objects themselves, since two stores with equal contents would not keep a value
  // written through the other.
  EXPECT_EQ(system.get(), fake()->CreateConfiguration(false).get()) << "one store per kind";
}

}  // namespace
}  // namespace gui_test
