#ifndef BRINDLE_DATA_CONFIGURATION_MODEL_H_
#define BRINDLE_DATA_CONFIGURATION_MODEL_H_

#include <string>

#include "brindle/data/data_module.h"
#include "brindle/data/settings_data.h"

class DataLayer;

// Key/value settings through one of the data layer's settings stores: the
// system's (window placement, export folder) or the signed-in user's. Before
// Init and after Shutdown there is no store: reads answer false and leave
// the value as it was, writes are ignored.
class ConfigurationModel : public DataModule {
 public:
  explicit ConfigurationModel(bool user);

  // The data layer the stores come from (not owned; it outlives the
  // module): given once by GuiDataManager before the first Init.
  void Connect(DataLayer* layer) { layer_ = layer; }
  // Takes a new store, releasing an earlier one (none without a layer).
  bool Init() override;
  void Shutdown() override;

  // Wait for the store; true when the key exists.
  bool GetInt(const char* name, int* value);
  bool GetString(const char* name, std::wstring* value);
  // Queued to the store; return at once.
  void SetInt(const char* name, int value);
  // Stores 1 for true, 0 for false (read back with GetInt).
  void SetBool(const char* name, bool value);
  void SetString(const char* name, const std::wstring& value);

  bool user() const { return user_; }

 protected:
  ~ConfigurationModel() override;

 private:
  scoped_refptr<SettingsStore> store_;
  const bool user_;
  DataLayer* layer_ = nullptr;
};

#endif  // BRINDLE_DATA_CONFIGURATION_MODEL_H_
