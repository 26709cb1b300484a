#ifndef BRINDLE_DATA_SETTINGS_DATA_H_
#define BRINDLE_DATA_SETTINGS_DATA_H_

// The data layer's settings area: the system's and the signed-in user's
// settings stores and the service's root.
// UI thread; callbacks are taken over as DataLayer (data_layer.h) describes.

#include <string>

#include "base/basictypes.h"
#include "base/ref_counted.h"

// A key/value settings store: the system's (computer-wide) or the signed-in
// user's. Reads wait for the store; writes are queued and return at once.
class SettingsStore : public base::RefCountedThreadSafe<SettingsStore> {
 public:
  // True when the key was found; |value| is untouched otherwise.
  virtual bool GetValue(const char* key, int32* value) = 0;
  virtual bool GetValue(const char* key, std::wstring* value) = 0;
  virtual void SetValue(const char* key, int32 value) = 0;
  virtual void SetValue(const char* key, const std::wstring& value) = 0;

 protected:
  friend class base::RefCountedThreadSafe<SettingsStore>;
  virtual ~SettingsStore() {}
};

class SettingsData {
 public:
  virtual ~SettingsData() {}

  // A new handle on the signed-in user's settings (|user|) or the system's.
  virtual scoped_refptr<SettingsStore> CreateConfiguration(bool user) = 0;

  // The service's root without scheme ("host[:port]/path/"), from the data
  // layer's provider settings; the invitation handling checks addresses
  // against it.
  virtual std::string GetServerPath() = 0;
};

// Declares every SettingsData operation as an override, for a class that
// implements them all (the program's data layer and the tests' fake): an
// operation added to the class above is added here too, once for both.
#define SETTINGS_DATA_OVERRIDES                                         \
  scoped_refptr<SettingsStore> CreateConfiguration(bool user) override; \
  std::string GetServerPath() override;

#endif  // BRINDLE_DATA_SETTINGS_DATA_H_
