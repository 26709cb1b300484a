// The workflow controller on the fake GUI data layer: start and stop of the
// data modules, the first album event's work, log-out, the close question,
// the once-per-process update check.

#include "brindle/shell/workflow_controller.h"

#include <memory>
#include <vector>

#include <QWidget>

#include "base/utf_string_conversions.h"
#include "brindle/data/albums.h"
#include "brindle/data/contacts_model.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/notification_model.h"
#include "brindle/data/push_message_model.h"
#include "brindle/gui/controls/app_modal_dialog.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "core/account/notification.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/stand_in_main_window.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/shell_app/controller_test.h"

namespace {

using workflow_test::TestController;
using workflow_test::WorkflowControllerTest;

TEST_F(WorkflowControllerTest, FirstAlbumEventAfterEachInitRefreshesOnce) {
  controller_->Init();
  EXPECT_EQ(1u, LogCount("Start("));
  AlbumsModel* albums = root()->modules()->GetAlbumsModel();

  // Every kind of first album event triggers the work; later ones do not.
  std::list<AlbumRecord> records(2);
  records.front().id = UniqueID(11, 0);
  records.back().id = UniqueID(12, 0);
  albums->OnAllAlbums(records);
  albums->OnAllAlbums(records);
  controller_->OnAlbumAdded(UniqueID(1, 0));
  controller_->OnAlbumShareCountChanged(UniqueID(1, 0));
  RunPending();
  EXPECT_TRUE(controller_->albums_handled());
  EXPECT_EQ(1u, LogCount("StartSync"));
  EXPECT_EQ(1u, LogCount("StartPushMessages"));
  // Each album's photo list is asked for once.
  EXPECT_EQ(2u, LogCount("GetAlbumPhotoList"));

  // A log-out starts everything afresh: one more of each.
  controller_->Logout(true);
  EXPECT_FALSE(controller_->albums_handled());
  EXPECT_EQ(1u, LogCount("Stop"));
  RunPending();
  EXPECT_EQ(2u, LogCount("Start("));
  root()->modules()->GetAlbumsModel()->OnAllAlbums({});
  controller_->OnAlbumImported(UniqueID(2, 0));
  RunPending();
  EXPECT_EQ(2u, LogCount("StartSync"));
  EXPECT_EQ(2u, LogCount("StartPushMessages"));
}

TEST_F(WorkflowControllerTest, ObservesOnlyBetweenInitAndShutdown) {
  controller_->Init();
  controller_->Shutdown();
  // Album events after the shut-down reach no controller.
  root()->modules()->GetAlbumsModel()->OnAllAlbums({});
  RunPending();
  EXPECT_FALSE(controller_->albums_handled());
  EXPECT_EQ(0u, LogCount("StartSync"));
  // Init again after a shut-down observes again, once (adding an observer
  // twice would be a failed check).
  const int checks = logging::GetCheckFailureCount();
  controller_->Init();
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
  root()->modules()->GetAlbumsModel()->OnAllAlbums({});
  RunPending();
  EXPECT_EQ(1u, LogCount("StartSync"));
}

// What the news rows would read at each refresh: the hub's answers for
// user 5 (may be added, name).
class NewsProbe : public DailyUpdateObserver {
 public:
  explicit NewsProbe(MainUIHub* hub) : hub_(hub) {}
  void OnUpdates(const scoped_refptr<PushNotificationList>& updates) override {}
  void OnRefresh() override {
    seen.push_back((hub_->CanAddContact(5) ? "can add " : "contact ") +
                   WideToUTF8(hub_->GetContactName(5)));
  }
  std::vector<std::string> seen;

 private:
  MainUIHub* hub_;
};

// A contact list from a synchronisation is the contacts model's before the
// news rows are refreshed, so that they read the new list; no contacts page
// is made or reloaded for them.
TEST_F(WorkflowControllerTest, ContactsArriveBeforeTheNewsRefresh) {
  controller_->Init();
  fake()->current_user_id = 7;
  NewsProbe probe(root()->hub());
  DailyUpdateModel* news = root()->modules()->GetDailyUpdateModel();
  news->AddObserver(&probe);
  fake()->Raise(&Brindle::DataEventObserver::OnContactList,
                gui_test::ContactList({{5, "a@x.cn", "A"}}));
  RunPending();
  news->RemoveObserver(&probe);
  EXPECT_EQ(std::vector<std::string>{"contact A"}, probe.seen) << "the news saw the old list";
  EXPECT_EQ(nullptr, root()->navigator()->GetPage(kContactPageId));
}

// A contact renamed, refused its new name, deleted or added reaches the news
// rows (and every view asking the hub) at once, without a synchronisation.
TEST_F(WorkflowControllerTest, EveryContactChangeRefreshesTheNews) {
  controller_->Init();
  fake()->current_user_id = 7;
  fake()->Raise(&Brindle::DataEventObserver::OnContactList,
                gui_test::ContactList({{5, "a@x.cn", "A"}}));
  RunPending();
  NewsProbe probe(root()->hub());
  DailyUpdateModel* news = root()->modules()->GetDailyUpdateModel();
  news->AddObserver(&probe);
  ContactsModel* contacts = root()->modules()->GetContactsModel();

  scoped_refptr<Protobuf::Contact> listed = contacts->FindContact(5);
  ASSERT_TRUE(listed);
  scoped_refptr<Protobuf::Contact> stored(new Protobuf::Contact(*listed));
  scoped_refptr<Protobuf::Contact> sent(new Protobuf::Contact(*listed));
  sent->set_memo("B");
  listed->set_memo("B");
  contacts->ModifyContact(listed);
  fake()->Raise(&Brindle::OperationResultObserver::OnModifyContactError, sent, stored);
  RunPending();
  contacts->DeleteContact(contacts->FindContact(5));
  contacts->AddContact(5);
  ASSERT_EQ(1u, fake()->add_new_contact.size());
  ASSERT_TRUE(fake()->add_new_contact.AnswerLast(sent));
  news->RemoveObserver(&probe);
  EXPECT_EQ((std::vector<std::string>{"contact B", "contact A", "can add ", "contact B"}),
            probe.seen);
  EXPECT_EQ(1u, fake()->modify_new_contact.size());
  EXPECT_EQ(1u, fake()->delete_new_contact.size());
}

TEST_F(WorkflowControllerTest, WaitingPushMessagesStartASync) {
  controller_->Init();
  controller_->OnNotificationsPending();
  EXPECT_EQ(1u, LogCount("StartSync"));
}

TEST_F(WorkflowControllerTest, UpdateCheckRunsOncePerProcessAfterTheDelay) {
  EXPECT_EQ(15000, controller_->update_check_delay_ms());
  controller_->set_update_check_delay_ms(0);
  controller_->Init();
  controller_->InitMainUI();
  RunPending();
  EXPECT_EQ(1, controller_->update_checks);
  ASSERT_EQ(1u, windows_made_.size());
  EXPECT_FALSE(windows_made_[0]);

  // Log-outs and further calls schedule nothing more.
  controller_->Logout(true);
  RunPending();
  controller_->DelayedInitialize();
  RunPending();
  EXPECT_EQ(1, controller_->update_checks);
  ASSERT_EQ(2u, windows_made_.size());
  EXPECT_TRUE(windows_made_[1]);
}

TEST_F(WorkflowControllerTest, InstalledUpdateIsToldOnlyOnSuccess) {
  AppModalDialogQueue* queue = root()->dialogs();
  auto shown = [queue] { return (queue->active_dialog() ? 1u : 0u) + queue->waiting_count(); };
  controller_->OnCheckNewVersion(false);
  controller_->OnDownloadNewVersion(false);
  controller_->OnInstallNewVersion(false);
  EXPECT_EQ(0u, shown());
  controller_->OnInstallNewVersion(true);
  EXPECT_EQ(1u, shown());
}

TEST_F(WorkflowControllerTest, CloseQuestionWhileTransfersRun) {
  controller_->Init();
  controller_->InitMainUI();
  RunPending();
  ASSERT_TRUE(window());
  ConstrainedDialogStack* dialogs = ConstrainedDialogStack::Of(window()->client_view());
  ASSERT_TRUE(dialogs);

  // Without transfers: no question, the program may quit.
  EXPECT_TRUE(controller_->RequestClose(false, false));
  EXPECT_TRUE(dialogs->hosts().empty());

  // With transfers: asked; Cancel keeps running.
  fake()->has_transfer_tasks_result = true;
  EXPECT_FALSE(controller_->RequestClose(false, false));
  EXPECT_EQ(1u, dialogs->hosts().size());
  root()->hub()->CloseDialog();
  RunPending();
  EXPECT_EQ(0, controller_->quits);
  EXPECT_FALSE(controller_->logout_pending());

  // Forced (a termination signal): no question.
  EXPECT_TRUE(controller_->RequestClose(false, true));

  // OK quits.
  EXPECT_FALSE(controller_->RequestClose(false, false));
  controller_->OnCloseConfirmed(true);
  EXPECT_EQ(1, controller_->quits);
}

TEST_F(WorkflowControllerTest, ConfirmedLogoutRecreatesTheWindowInTheSameLoop) {
  controller_->Init();
  controller_->InitMainUI();
  RunPending();
  fake()->has_transfer_tasks_result = true;

  controller_->Logout(false);
  EXPECT_TRUE(controller_->logout_pending());
  EXPECT_EQ(0u, LogCount("Stop"));
  controller_->OnCloseConfirmed(true);
  EXPECT_EQ(1u, LogCount("Stop"));
  RunPending();
  EXPECT_EQ(0, controller_->quits);
  ASSERT_EQ(2u, windows_made_.size());
  EXPECT_TRUE(windows_made_[1]);
  EXPECT_EQ(2u, LogCount("Start("));
}

// A forced log-out (no question) still keeps where the window was: the
// placement is written before the data layer and its settings store stop.
TEST_F(WorkflowControllerTest, AForcedLogoutKeepsTheWindowPlacement) {
  controller_->Init();
  controller_->InitMainUI();
  RunPending();
  fake()->user_settings()->Clear();
  fake()->system_settings()->Clear();

  controller_->Logout(true);
  EXPECT_TRUE(fake()->user_settings()->Has("window_x") ||
              fake()->system_settings()->Has("window_x"));
  RunPending();
  EXPECT_EQ(0, controller_->quits);
}

TEST_F(WorkflowControllerTest, KeepsTheStripView) {
  controller_->Init();
  QWidget strip, other;
  {
    ScopedViewRegistration strip_registration(root()->views(), VIEW_ID_THUMBNAIL_STRIP, &strip);
    ScopedViewRegistration other_registration(root()->views(), VIEW_ID_TOP_BAR, &other);
    EXPECT_EQ(&strip, controller_->thumbnail_strip_view());
  }
  EXPECT_EQ(nullptr, controller_->thumbnail_strip_view());
}

TEST_F(WorkflowControllerTest, ImportReportShowsTheRegisteredNotice) {
  controller_->Init();
  controller_->InitMainUI();
  RunPending();
  ConstrainedDialogStack* dialogs = ConstrainedDialogStack::Of(window()->client_view());
  ASSERT_TRUE(dialogs);
  scoped_refptr<RefusedFileList> refused(new RefusedFileList());

  // No maker: nothing shown.
  root()->makers()->SetUnsupportedFilesView(nullptr);
  controller_->OnImportReport(3, 1, refused);
  EXPECT_TRUE(dialogs->hosts().empty());

  int made = 0;
  root()->makers()->SetUnsupportedFilesView(
      [&made](int32 asked, int32 imported, const scoped_refptr<RefusedFileList>&) -> QWidget* {
        EXPECT_EQ(3, asked);
        EXPECT_EQ(1, imported);
        ++made;
        QWidget* notice = new QWidget();
        notice->resize(100, 50);
        return notice;
      });
  controller_->OnImportReport(3, 1, refused);
  EXPECT_EQ(1, made);
  EXPECT_EQ(1u, dialogs->hosts().size());

  // After a granted close no report is shown any more.
  EXPECT_TRUE(controller_->RequestClose(false, false));
  root()->modules()->GetNotificationModel()->NotifyImportReport(3, 1, refused);
  RunPending();
  EXPECT_EQ(1, made);
  root()->makers()->SetUnsupportedFilesView(nullptr);
}

}  // namespace
