#ifndef BRINDLE_DATA_NEWBIE_TASK_MODEL_H_
#define BRINDLE_DATA_NEWBIE_TASK_MODEL_H_

#include <string>
#include <vector>

#include "brindle/data/data_module.h"

// The first-use task module: the names of the tasks the user has open.
class NewbieTaskModel : public DataModule {
 public:
  NewbieTaskModel();

  bool Init() override;
  void Shutdown() override;

  virtual void OnTasks(const std::vector<std::wstring>& tasks);

 protected:
  ~NewbieTaskModel() override;
};

#endif  // BRINDLE_DATA_NEWBIE_TASK_MODEL_H_
