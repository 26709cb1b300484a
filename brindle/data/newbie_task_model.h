#ifndef BRINDLE_DATA_NEWBIE_TASK_MODEL_H_
#define BRINDLE_DATA_NEWBIE_TASK_MODEL_H_

#include <string>
#include <vector>

#include "base/observer_list.h"
#include "brindle/data/data_module.h"

class DataProxy;

// Told when the first-use task list arrived.
class NewbieTaskObserver {
 public:
  virtual void OnTasks(const std::vector<std::wstring>* tasks) = 0;

 protected:
  virtual ~NewbieTaskObserver() {}
};

// The first-use task module: the names of the tasks the service reports as
// done. Asked for on first demand and on every refresh.
class NewbieTaskModel : public DataModule {
 public:
  NewbieTaskModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(DataProxy* proxy);
  // Keeps the data proxy; nothing is asked or loaded.
  bool Init() override;
  // Empties the tasks and the observer list.
  void Shutdown() override;

  void AddObserver(NewbieTaskObserver* observer);
  void RemoveObserver(NewbieTaskObserver* observer);

  // True (|tasks| filled when given) once the list arrived. Asks for it
  // when |refresh| is set or when it is neither here nor asked for.
  bool GetTasks(std::vector<std::wstring>* tasks, bool refresh);
  virtual void OnTasks(const std::vector<std::wstring>& tasks);

 protected:
  ~NewbieTaskModel() override;

 private:
  ObserverList<NewbieTaskObserver> observers_;
  bool requested_;
  bool loaded_;
  std::vector<std::wstring> tasks_;
  DataProxy* proxy_;
  // Given by Connect.
  DataProxy* connected_proxy_ = nullptr;
};

#endif  // BRINDLE_DATA_NEWBIE_TASK_MODEL_H_
