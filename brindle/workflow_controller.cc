/*
 * Provides the process's single controller, reached through GetInstance, which refreshes contact
 * views, looks up page addresses, stores the window placement and decides whether the window may
 * close. When transfers are running, RequestClose shows a question and returns false; CloseAnswer
 * later hands the reply to OnCloseConfirmed, which may end the UI loop. The state shared between
 * those calls is logout_pending_.
 */
#include "brindle/workflow_controller.h"

#include "base/logging.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/json_config_file.h"

// Window placement and the close question.
#include <QRect>
#include <QWidget>

#include "base/message_loop.h"
#include "brindle/data/configuration_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/brindle_thread.h"

// The contacts page.
#include "brindle/gui/contact/contact_page.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"

namespace {

const wchar_t kVersion[] = L"0.7.9.0";
const wchar_t kPageAddressesFile[] = L"data/config.json";

// A plain pointer that owns nothing: the constructor sets it and the destructor clears it.
WorkflowController* static_instance_ = nullptr;

}  // namespace

WorkflowController::WorkflowController() {
  // A second controller stops the program while the first is alive; once that one is destroyed,
  // another can be made.
  CHECK(!static_instance_);
  static_instance_ = this;
}

WorkflowController::~WorkflowController() {
  if (static_instance_ == this) static_instance_ = nullptr;
}

// static
WorkflowController* WorkflowController::GetInstance() {
  CHECK(static_instance_);
  return static_instance_;
}

// static
std::wstring WorkflowController::GetVersion() { return kVersion; }

// The dynamic_cast gives null for a null view as well as for a view of another type, and the
// reload is then skipped.
void WorkflowController::OnRefresh() {
  GuiDataManager::GetInstance()->GetDailyUpdateModel()->NotifyObservers();
  // --- Contacts page ---
  if (auto* contacts = dynamic_cast<ContactPage*>(ViewRegistry::GetView(VIEW_ID_CONTACT_PAGE)))
    contacts->ReloadContacts();
}

bool WorkflowController::LoadConfig() {
  // Made once and kept even if loaded() is false, so later calls do not make another.
  if (!page_addresses_) page_addresses_ = std::make_unique<JsonConfigFile>(kPageAddressesFile);
  return page_addresses_->loaded();
}

bool WorkflowController::GetConfigString(const std::string& key, std::wstring* value) {
  // LoadConfig has to come first because it creates page_addresses_. If it answers false,
  // GetString is not called and value is left untouched.
  return LoadConfig() && page_addresses_->GetString(key, value);
}

// --- Window placement and the close question ---

namespace {

// Saving and loading share these keys; after a rename, a placement stored under the old name is no
// longer found.
const char kWindowX[] = "window_x";
const char kWindowY[] = "window_y";
const char kWindowWidth[] = "window_width";
const char kWindowHeight[] = "window_height";
const char kWindowMaximized[] = "window_maximized";

// The close question's answer; keeps the controller alive while the question
// is shown.
class CloseAnswer : public MainUIHub::ConfirmCallback {
 public:
  explicit CloseAnswer(WorkflowController* controller) : controller_(controller) {}
  void RunWithParams(const Tuple<bool>& params) override {
    controller_->OnCloseConfirmed(params.a);
  }

 private:
  scoped_refptr<WorkflowController> controller_;
};

}  // namespace

void WorkflowController::SaveWindowPlacement() {
  MainUIHub* hub = MainUIHub::GetInstance();
  QWidget* window = hub->GetMainWindowHandle();
  ConfigurationModel* settings = GuiDataManager::GetInstance()->GetConfigurationModel();
  if (!window || !settings) return;
  // Qt's geometry() leaves out the window frame. An inner area of 1200 by 800 at (100, 80) is
  // stored as 100, 80, 1200 and 800.
  const QRect bounds = window->geometry();
  settings->SetInt(kWindowX, bounds.x());
  settings->SetInt(kWindowY, bounds.y());
  settings->SetInt(kWindowWidth, bounds.width());
  settings->SetInt(kWindowHeight, bounds.height());
  settings->SetBool(kWindowMaximized, hub->IsMainWindowMaximized());
}

// Either pointer may be null and is then skipped. Without a settings model the rectangle is (0, 0,
// 0, 0) and maximized is false.
void WorkflowController::LoadWindowPlacement(QRect* rect, bool* maximized) {
  ConfigurationModel* settings = GuiDataManager::GetInstance()->GetConfigurationModel();
  if (rect) {
    int x = 0, y = 0, width = 0, height = 0;
    if (settings) {
      settings->GetInt(kWindowX, &x);
      settings->GetInt(kWindowY, &y);
      settings->GetInt(kWindowWidth, &width);
      settings->GetInt(kWindowHeight, &height);
    }
    *rect = QRect(x, y, width, height);
  }
  if (maximized) {
    int value = 0;
    if (settings) settings->GetInt(kWindowMaximized, &value);
    *maximized = value != 0;
  }
}

bool WorkflowController::RequestClose(bool logout, bool force) {
  DataProxy* proxy = GuiDataManager::GetInstance()->GetDataProxy();
  // Any one of these is enough to close without asking; the transfers are only queried once a
  // proxy is known to exist.
  if (force || logout_pending_ || !proxy || !proxy->HasPendingTransfers()) {
    SaveWindowPlacement();
    logout_pending_ = false;
    return true;
  }
  // Remembered here because the answer brings back only yes or no.
  logout_pending_ = logout;
  MainUIHub::GetInstance()->ShowConfirm(UiText(IDS_QUIT_CONFIRM_TITLE),
                                        UiText(IDS_QUIT_CONFIRM_TEXT), new CloseAnswer(this));
  return false;
}

void WorkflowController::OnCloseConfirmed(bool result) {
  // Every answer ends the question, so the next close asks again.
  const bool logout = logout_pending_;
  logout_pending_ = false;
  if (!result) return;
  // A confirmed log-out: the log-out itself is added with the top bar's
  // log-out command. A confirmed quit keeps the window placement and ends
  // the loop.
  if (logout) return;
  // RequestClose returned false without saving when it asked, so a confirmed quit has to store the
  // placement here.
  SaveWindowPlacement();
  QuitUiLoop();
}

void WorkflowController::QuitUiLoop() {
  // Runs as a later task on the UI thread, so the code that asked for the quit can finish first.
  BrindleThread::PostTask(BrindleThread::UI, FROM_HERE, new MessageLoop::QuitTask());
}
