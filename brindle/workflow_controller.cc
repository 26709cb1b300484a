#include "brindle/workflow_controller.h"

#include "base/logging.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/json_config_file.h"

namespace {

const wchar_t kVersion[] = L"0.7.9.0";
const wchar_t kPageAddressesFile[] = L"data/config.json";

WorkflowController* static_instance_ = nullptr;

}  // namespace

WorkflowController::WorkflowController() {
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

void WorkflowController::OnRefresh() {
  GuiDataManager::GetInstance()->GetDailyUpdateModel()->NotifyObservers();
}

bool WorkflowController::LoadConfig() {
  if (!page_addresses_) page_addresses_ = std::make_unique<JsonConfigFile>(kPageAddressesFile);
  return page_addresses_->loaded();
}

bool WorkflowController::GetConfigString(const std::string& key, std::wstring* value) {
  return LoadConfig() && page_addresses_->GetString(key, value);
}
