/*
 * Holds a list of task names fetched through the proxy on demand. GetTasks hands out what is held
 * and may send a request; OnTasks later replaces the list and tells the observers. Shutdown drops
 * the observers too, so they have to register again afterwards.
 */
#include "brindle/data/newbie_task_model.h"

#include "brindle/data/data_proxy.h"

NewbieTaskModel::NewbieTaskModel() : requested_(false), loaded_(false), proxy_(nullptr) {}
NewbieTaskModel::~NewbieTaskModel() {}

void NewbieTaskModel::Connect(DataProxy* proxy) { connected_proxy_ = proxy; }

bool NewbieTaskModel::Init() {
  requested_ = false;
  loaded_ = false;
  proxy_ = connected_proxy_;
  return true;
}

void NewbieTaskModel::Shutdown() {
  tasks_.clear();
  observers_.Clear();
  proxy_ = nullptr;
}

void NewbieTaskModel::AddObserver(NewbieTaskObserver* observer) {
  observers_.AddObserver(observer);
}

void NewbieTaskModel::RemoveObserver(NewbieTaskObserver* observer) {
  observers_.RemoveObserver(observer);
}

bool NewbieTaskModel::GetTasks(std::vector<std::wstring>* tasks, bool refresh) {
  if (loaded_ && tasks) *tasks = tasks_;
  // A refresh asks even while a request is outstanding; a plain call then sends nothing.
  if (refresh || (!loaded_ && !requested_)) {
    // While loaded, the old list stays readable until the new one arrives.
    requested_ = true;
    if (proxy_) proxy_->RequestNewbieTasks();
  }
  // Still true for a refresh of a loaded list, with the old names in |tasks|.
  return loaded_;
}

void NewbieTaskModel::OnTasks(const std::vector<std::wstring>& tasks) {
  requested_ = false;
  loaded_ = true;
  tasks_ = tasks;
  FOR_EACH_OBSERVER(NewbieTaskObserver, observers_, OnTasks(&tasks_));
}
