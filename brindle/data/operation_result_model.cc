#include "brindle/data/operation_result_model.h"

#include "brindle/data/data_layer.h"

OperationResultModel::OperationResultModel() : observing_(false) {}

OperationResultModel::~OperationResultModel() {}

bool OperationResultModel::Init() {
  if (!observing_) DataLayer::Current()->AddObserver(this);
  observing_ = true;
  return true;
}

void OperationResultModel::Shutdown() {
  if (observing_) DataLayer::Current()->RemoveObserver(this);
  observing_ = false;
}
