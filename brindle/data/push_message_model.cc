#include "brindle/data/push_message_model.h"

PushMessageModel::PushMessageModel() {}
PushMessageModel::~PushMessageModel() {}

bool PushMessageModel::Init() { return true; }
void PushMessageModel::Shutdown() {}

void PushMessageModel::OnPushMessages(const scoped_refptr<PushNotificationList>& messages) {}
