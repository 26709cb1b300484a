/*
 * Answers string lookups from a JSON file that the first call opens.
 */
#include "brindle/shell/service_settings.h"

#include "brindle/shell/json_config_file.h"

namespace {

const wchar_t kSettingsFile[] = L"data/config.json";

}  // namespace

ServiceSettings::ServiceSettings() {}

ServiceSettings::~ServiceSettings() {}

bool ServiceSettings::Load() {
  // Kept even when loading failed, so a failure is not retried.
  if (!file_) file_ = std::make_unique<JsonConfigFile>(kSettingsFile);
  return file_->loaded();
}

bool ServiceSettings::GetString(const std::string& key, std::wstring* value) {
  return Load() && file_->GetString(key, value);
}
