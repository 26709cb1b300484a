/*
 * Answers a page's requests for data models, views and shell commands by passing them on to the
 * objects behind its context. PageDataDoor forwards to the owner of the data modules, and
 * PageContext does the same for the view registry and the hub. No answer is stored here, so a call
 * gives what the owner returns at that moment. Where the owner is missing the result is null,
 * which lets an empty context be queried without a crash.
 */
#include "brindle/gui/frame/page_context.h"

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/view_registry.h"

DataLayer* PageDataDoor::layer() const { return modules_ ? modules_->data_layer() : nullptr; }

AlbumsModel* PageDataDoor::albums() const {
  return modules_ ? modules_->GetAlbumsModel() : nullptr;
}
PhotosModel* PageDataDoor::photos() const {
  return modules_ ? modules_->GetPhotosModel() : nullptr;
}
ThumbCache* PageDataDoor::thumbnails() const {
  return modules_ ? modules_->GetThumbCache() : nullptr;
}
DataProxy* PageDataDoor::proxy() const { return modules_ ? modules_->GetDataProxy() : nullptr; }
OperationResultModel* PageDataDoor::operation_results() const {
  return modules_ ? modules_->GetOperationResultModel() : nullptr;
}
NotificationModel* PageDataDoor::notifications() const {
  return modules_ ? modules_->GetNotificationModel() : nullptr;
}
DailyUpdateModel* PageDataDoor::daily_updates() const {
  return modules_ ? modules_->GetDailyUpdateModel() : nullptr;
}
NewbieTaskModel* PageDataDoor::newbie_tasks() const {
  return modules_ ? modules_->GetNewbieTaskModel() : nullptr;
}
UserProfileModel* PageDataDoor::user_profile() const {
  return modules_ ? modules_->GetUserProfileModel() : nullptr;
}
NewContactsModel* PageDataDoor::new_contacts() const {
  return modules_ ? modules_->GetNewContactsModel() : nullptr;
}
ContactsModel* PageDataDoor::contacts() const {
  return modules_ ? modules_->GetContactsModel() : nullptr;
}
SpaceInfoModel* PageDataDoor::space_info() const {
  return modules_ ? modules_->GetSpaceInfoModel() : nullptr;
}
PushMessageModel* PageDataDoor::push_messages() const {
  return modules_ ? modules_->GetPushMessageModel() : nullptr;
}
ConfigurationModel* PageDataDoor::configuration() const {
  return modules_ ? modules_->GetConfigurationModel() : nullptr;
}

QWidget* PageContext::view(int id) const { return views_ ? views_->GetView(id) : nullptr; }

// Null has two sources: no hub, or a hub whose own commands() is null. The hub is asked again on
// each call, so a controller set after the context was copied is still reached.
ShellCommands* PageContext::commands() const { return hub_ ? hub_->commands() : nullptr; }
