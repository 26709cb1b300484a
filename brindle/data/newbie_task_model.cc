#include "brindle/data/newbie_task_model.h"

NewbieTaskModel::NewbieTaskModel() {}
NewbieTaskModel::~NewbieTaskModel() {}

bool NewbieTaskModel::Init() { return true; }
void NewbieTaskModel::Shutdown() {}

void NewbieTaskModel::OnTasks(const std::vector<std::wstring>& tasks) {}
