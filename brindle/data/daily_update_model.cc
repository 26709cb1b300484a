#include "brindle/data/daily_update_model.h"

DailyUpdateModel::DailyUpdateModel() {}
DailyUpdateModel::~DailyUpdateModel() {}

bool DailyUpdateModel::Init() { return true; }
void DailyUpdateModel::Shutdown() {}

void DailyUpdateModel::OnUpdates(const scoped_refptr<PushNotificationList>& updates) {}
void DailyUpdateModel::NotifyObservers() {}
