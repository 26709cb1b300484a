/*
 * Passes named settings between callers and the store that Init takes from the data layer. Each
 * access checks store_ first, so calls outside Init and Shutdown are harmless.
 */
#include "brindle/data/configuration_model.h"

#include "brindle/data/data_layer.h"

ConfigurationModel::ConfigurationModel(bool user) : user_(user) {}
ConfigurationModel::~ConfigurationModel() {}

bool ConfigurationModel::Init() {
  // Without a layer Init still answers true, and the module runs with no store.
  store_ = layer_ ? layer_->CreateConfiguration(user_) : nullptr;
  return true;
}

void ConfigurationModel::Shutdown() { store_ = nullptr; }

bool ConfigurationModel::GetInt(const char* name, int* value) {
  if (!store_) return false;
  // Read into a local so that a failed read leaves the caller's value untouched.
  int32 read = 0;
  if (!store_->GetValue(name, &read)) return false;
  *value = read;
  return true;
}

bool ConfigurationModel::GetString(const char* name, std::wstring* value) {
  return store_ && store_->GetValue(name, value);
}

void ConfigurationModel::SetInt(const char* name, int value) {
  if (store_) store_->SetValue(name, static_cast<int32>(value));
}

void ConfigurationModel::SetBool(const char* name, bool value) { SetInt(name, value ? 1 : 0); }

void ConfigurationModel::SetString(const char* name, const std::wstring& value) {
  if (store_) store_->SetValue(name, value);
}
