/*
 * Builds the GUI's data modules, connects them to one another and to the data layer, and starts
 * and stops them as one set. The constructor makes them through a factory, then ConnectModules
 * hands each the raw pointers it works with. InitModules and ShutdownModules are separate calls
 * for the owner to make, each with an order of its own. The manager holds one counted reference to
 * each module until it is destroyed.
 */
#include "brindle/data/gui_data_manager.h"

#include "brindle/data/albums.h"
#include "brindle/data/configuration_model.h"
#include "brindle/data/contacts_model.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/new_contacts_model.h"
#include "brindle/data/newbie_task_model.h"
#include "brindle/data/notification_model.h"
#include "brindle/data/operation_result_model.h"
#include "brindle/data/photos.h"
#include "brindle/data/push_message_model.h"
#include "brindle/data/space_info_model.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/data/user_profile_model.h"

namespace {

// Passed in this order to ThumbCache::Configure; a swap would still compile.
const int32 kThumbnailLimit = 500;
const int32 kThumbnailSlack = 50;

}  // namespace

// Each Create method returns a bare new object, and the manager's member takes a counted reference
// to it. An override must not return null: ConnectModules calls into every module unchecked.
NotificationModel* GuiDataManager::ModuleFactory::CreateNotificationModel() {
  return new NotificationModel;
}
AlbumsModel* GuiDataManager::ModuleFactory::CreateAlbumsModel() { return new AlbumsModel; }
PhotosModel* GuiDataManager::ModuleFactory::CreatePhotosModel() { return new PhotosModel; }
ThumbCache* GuiDataManager::ModuleFactory::CreateThumbCache() { return new ThumbCache; }
DataProxy* GuiDataManager::ModuleFactory::CreateDataProxy() { return new DataProxy; }
OperationResultModel* GuiDataManager::ModuleFactory::CreateOperationResultModel() {
  return new OperationResultModel;
}
DailyUpdateModel* GuiDataManager::ModuleFactory::CreateDailyUpdateModel() {
  return new DailyUpdateModel;
}
NewbieTaskModel* GuiDataManager::ModuleFactory::CreateNewbieTaskModel() {
  return new NewbieTaskModel;
}
UserProfileModel* GuiDataManager::ModuleFactory::CreateUserProfileModel() {
  return new UserProfileModel;
}
NewContactsModel* GuiDataManager::ModuleFactory::CreateNewContactsModel() {
  return new NewContactsModel;
}
ContactsModel* GuiDataManager::ModuleFactory::CreateContactsModel() { return new ContactsModel; }
SpaceInfoModel* GuiDataManager::ModuleFactory::CreateSpaceInfoModel() { return new SpaceInfoModel; }
PushMessageModel* GuiDataManager::ModuleFactory::CreatePushMessageModel() {
  return new PushMessageModel;
}
// The constructor asks twice: with false for the system settings, with true for the user's.
ConfigurationModel* GuiDataManager::ModuleFactory::CreateConfigurationModel(bool user) {
  return new ConfigurationModel(user);
}

GuiDataManager::GuiDataManager(DataLayer* layer, ModuleFactory* factory) : layer_(layer) {
  // The fallback factory lives on the stack until the constructor ends, so |factory| must not be
  // kept in a member.
  ModuleFactory program_modules;
  if (!factory) factory = &program_modules;
  proxy_ = factory->CreateDataProxy();
  operation_results_ = factory->CreateOperationResultModel();
  notification_ = factory->CreateNotificationModel();
  thumbnails_ = factory->CreateThumbCache();
  daily_updates_ = factory->CreateDailyUpdateModel();
  newbie_tasks_ = factory->CreateNewbieTaskModel();
  albums_ = factory->CreateAlbumsModel();
  photos_ = factory->CreatePhotosModel();
  user_profile_ = factory->CreateUserProfileModel();
  new_contacts_ = factory->CreateNewContactsModel();
  contacts_ = factory->CreateContactsModel();
  space_info_ = factory->CreateSpaceInfoModel();
  push_messages_ = factory->CreatePushMessageModel();
  system_configuration_ = factory->CreateConfigurationModel(false);
  user_configuration_ = factory->CreateConfigurationModel(true);
  // Only now does every pointer exist: albums_ needs notification_ and notification_ needs
  // albums_, so no order of creation could serve both.
  ConnectModules();
}

void GuiDataManager::ConnectModules() {
  // The proxy gets the layer and ten receivers in one struct. The operation results, the contacts
  // and both configurations are not among them and are handed the layer directly below; the
  // thumbnail cache is a receiver and gets the layer too.
  DataProxy::Receivers receivers;
  receivers.layer = layer_;
  receivers.notification = notification_.get();
  receivers.thumbnails = thumbnails_.get();
  receivers.user_profile = user_profile_.get();
  receivers.new_contacts = new_contacts_.get();
  receivers.space_info = space_info_.get();
  receivers.daily_updates = daily_updates_.get();
  receivers.newbie_tasks = newbie_tasks_.get();
  receivers.push_messages = push_messages_.get();
  receivers.albums = albums_.get();
  receivers.photos = photos_.get();
  proxy_->Connect(receivers);
  operation_results_->Connect(layer_, albums_.get());
  system_configuration_->Connect(layer_);
  user_configuration_->Connect(layer_);
  notification_->Connect(albums_.get());
  thumbnails_->Connect(albums_.get(), photos_.get(), proxy_.get(), layer_);
  daily_updates_->Connect(proxy_.get(), albums_.get());
  newbie_tasks_->Connect(proxy_.get());
  albums_->Connect(notification_.get(), proxy_.get(), photos_.get(), thumbnails_.get());
  photos_->Connect(proxy_.get());
  user_profile_->Connect(proxy_.get());
  new_contacts_->Connect(proxy_.get());
  contacts_->Connect(layer_, notification_.get());
  space_info_->Connect(proxy_.get());
  push_messages_->Connect(albums_.get(), new_contacts_.get(), proxy_.get());
}

// Defined here because releasing a scoped_refptr needs the complete module types, which the header
// only forward-declares. It does not call ShutdownModules.
GuiDataManager::~GuiDataManager() {}

NotificationModel* GuiDataManager::GetNotificationModel() const { return notification_.get(); }
AlbumsModel* GuiDataManager::GetAlbumsModel() const { return albums_.get(); }
PhotosModel* GuiDataManager::GetPhotosModel() const { return photos_.get(); }
ThumbCache* GuiDataManager::GetThumbCache() const { return thumbnails_.get(); }
DataProxy* GuiDataManager::GetDataProxy() const { return proxy_.get(); }
DailyUpdateModel* GuiDataManager::GetDailyUpdateModel() const { return daily_updates_.get(); }
NewbieTaskModel* GuiDataManager::GetNewbieTaskModel() const { return newbie_tasks_.get(); }
UserProfileModel* GuiDataManager::GetUserProfileModel() const { return user_profile_.get(); }
NewContactsModel* GuiDataManager::GetNewContactsModel() const { return new_contacts_.get(); }
ContactsModel* GuiDataManager::GetContactsModel() const { return contacts_.get(); }
SpaceInfoModel* GuiDataManager::GetSpaceInfoModel() const { return space_info_.get(); }
PushMessageModel* GuiDataManager::GetPushMessageModel() const { return push_messages_.get(); }

OperationResultModel* GuiDataManager::GetOperationResultModel() const {
  return operation_results_.get();
}
// The model made with false; the user's one has no getter.
ConfigurationModel* GuiDataManager::GetConfigurationModel() const {
  return system_configuration_.get();
}

// Albums start last, when the four modules they were connected to (notification, proxy, photos,
// thumbnails) have all run Init. The reverse cannot hold as well: notification_ and thumbnails_
// start before the albums_ they point to.
bool GuiDataManager::InitModules() {
  proxy_->Init();
  operation_results_->Init();
  user_configuration_->Init();
  system_configuration_->Init();
  notification_->Init();
  photos_->Init();
  thumbnails_->Init();
  user_profile_->Init();
  new_contacts_->Init();
  contacts_->Init();
  space_info_->Init();
  daily_updates_->Init();
  newbie_tasks_->Init();
  push_messages_->Init();
  albums_->Init();
  thumbnails_->Configure(kThumbnailLimit, kThumbnailSlack);
  return true;
}

// Not the mirror of InitModules. The configurations stop before the proxy takes the data layer
// down; the modules after it run their Shutdown over a stopped layer. notification_ comes last,
// after albums_ and contacts_, which were both handed it. The modules stay allocated, so the
// getters still return them afterwards.
void GuiDataManager::ShutdownModules() {
  system_configuration_->Shutdown();
  user_configuration_->Shutdown();
  proxy_->Shutdown();
  photos_->Shutdown();
  albums_->Shutdown();
  push_messages_->Shutdown();
  newbie_tasks_->Shutdown();
  daily_updates_->Shutdown();
  space_info_->Shutdown();
  contacts_->Shutdown();
  new_contacts_->Shutdown();
  user_profile_->Shutdown();
  operation_results_->Shutdown();
  thumbnails_->Shutdown();
  notification_->Shutdown();
}
