#ifndef BRINDLE_DATA_DATA_MODULE_H_
#define BRINDLE_DATA_DATA_MODULE_H_

#include "base/ref_counted.h"

// A GUI data module: one of the UI-thread objects between the pages and the
// data layer, owned (one reference) by GuiDataManager, which alone creates
// them and runs Init and Shutdown in its fixed orders. A module may ask the
// manager for other modules in Init, never in its constructor. After
// Shutdown a module holds no other module and no data; a later Init starts
// it afresh (log-out and log-in in one process).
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
