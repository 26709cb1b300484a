#ifndef BRINDLE_DATA_OPERATION_RESULT_MODEL_H_
#define BRINDLE_DATA_OPERATION_RESULT_MODEL_H_

#include "brindle/data/data_module.h"
#include "core/EventNotification.h"

// Listens to the data layer's operation results from Init to Shutdown; it
// does nothing with them.
class OperationResultModel : public DataModule, public Brindle::OperationResultObserver {
 public:
  OperationResultModel();

  bool Init() override;
  void Shutdown() override;

 protected:
  ~OperationResultModel() override;

 private:
  bool observing_;
};

#endif  // BRINDLE_DATA_OPERATION_RESULT_MODEL_H_
