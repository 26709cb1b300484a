#ifndef BRINDLE_DATA_DATA_MODULE_H_
#define BRINDLE_DATA_DATA_MODULE_H_

#include "base/ref_counted.h"

// A GUI data module: one of the UI-thread objects between the pages and the
// data layer, owned (one reference) by GuiDataManager, which alone creates
// them, hands each the modules it works with (a typed Connect, before the
// first Init) and runs Init and Shutdown in its fixed orders. A module takes
// up its collaborators in Init and never looks the manager up. After
// Shutdown a module uses no other module and holds no data; a later Init
// starts it afresh (log-out and log-in in one process).
class DataModule : public base::RefCountedThreadSafe<DataModule> {
 public:
  DataModule() {}

  // The result is not examined.
  virtual bool Init() = 0;
  virtual void Shutdown() = 0;

 protected:
  friend class base::RefCountedThreadSafe<DataModule>;
  virtual ~DataModule() {}

 private:
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;
};

#endif  // BRINDLE_DATA_DATA_MODULE_H_
