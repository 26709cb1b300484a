#ifndef BRINDLE_DATA_GUI_DATA_MANAGER_H_
#define BRINDLE_DATA_GUI_DATA_MANAGER_H_

#include "base/basictypes.h"
#include "base/ref_counted.h"

class AlbumsModel;
class ConfigurationModel;
class DailyUpdateModel;
class DataProxy;
class NewContactsModel;
class NewbieTaskModel;
class NotificationModel;
class OperationResultModel;
class PhotosModel;
class PushMessageModel;
class SpaceInfoModel;
class ThumbCache;
class UserProfileModel;
template <typename Type>
struct DefaultSingletonTraits;

// The process-wide owner of the GUI data modules: exactly one of each, made
// by the constructor and handed there the modules each works with (a module
// never looks the manager up), started by InitModules and stopped by
// ShutdownModules in fixed orders. The getters hand modules out without a reference. UI
// thread only, except GetInstance.
class GuiDataManager {
 public:
  // Makes the modules of a manager; tests hand in modules of their own.
  class ModuleFactory {
   public:
    virtual ~ModuleFactory() {}
    virtual NotificationModel* CreateNotificationModel();
    virtual AlbumsModel* CreateAlbumsModel();
    virtual PhotosModel* CreatePhotosModel();
    virtual ThumbCache* CreateThumbCache();
    virtual DataProxy* CreateDataProxy();
    virtual OperationResultModel* CreateOperationResultModel();
    virtual DailyUpdateModel* CreateDailyUpdateModel();
    virtual NewbieTaskModel* CreateNewbieTaskModel();
    virtual UserProfileModel* CreateUserProfileModel();
    virtual NewContactsModel* CreateNewContactsModel();
    virtual SpaceInfoModel* CreateSpaceInfoModel();
    virtual PushMessageModel* CreatePushMessageModel();
    virtual ConfigurationModel* CreateConfigurationModel(bool user);
  };

  // Made by the first call (concurrent first callers get the same one);
  // destroyed by the exit-time registry.
  static GuiDataManager* GetInstance();
  // The manager when one was made and is not destroyed yet, else null.
  static GuiDataManager* GetIfExists();
  // The next manager made takes its modules from |factory| (not owned; null:
  // the program's own modules).
  static void SetModuleFactoryForTesting(ModuleFactory* factory);

  NotificationModel* GetNotificationModel() const;
  AlbumsModel* GetAlbumsModel() const;
  PhotosModel* GetPhotosModel() const;
  ThumbCache* GetThumbCache() const;
  DataProxy* GetDataProxy() const;
  DailyUpdateModel* GetDailyUpdateModel() const;
  NewbieTaskModel* GetNewbieTaskModel() const;
  UserProfileModel* GetUserProfileModel() const;
  NewContactsModel* GetNewContactsModel() const;
  SpaceInfoModel* GetSpaceInfoModel() const;
  PushMessageModel* GetPushMessageModel() const;
  OperationResultModel* GetOperationResultModel() const;
  // The system settings.
  ConfigurationModel* GetConfigurationModel() const;

  // Starts every module (the data proxy, first, starts the data layer), then
  // configures the thumbnail cache. Always true.
  bool InitModules();
  // Stops every module (the data proxy stops the data layer).
  void ShutdownModules();

 private:
  friend struct DefaultSingletonTraits<GuiDataManager>;

  GuiDataManager();
  // Hands every module the others it works with.
  void ConnectModules();
  // Releases the modules in the reverse of the members' order.
  ~GuiDataManager();

  scoped_refptr<NotificationModel> notification_;
  scoped_refptr<AlbumsModel> albums_;
  scoped_refptr<PhotosModel> photos_;
  scoped_refptr<ThumbCache> thumbnails_;
  scoped_refptr<DataProxy> proxy_;
  scoped_refptr<OperationResultModel> operation_results_;
  scoped_refptr<DailyUpdateModel> daily_updates_;
  scoped_refptr<NewbieTaskModel> newbie_tasks_;
  scoped_refptr<UserProfileModel> user_profile_;
  scoped_refptr<NewContactsModel> new_contacts_;
  scoped_refptr<SpaceInfoModel> space_info_;
  scoped_refptr<PushMessageModel> push_messages_;
  scoped_refptr<ConfigurationModel> system_configuration_;
  scoped_refptr<ConfigurationModel> user_configuration_;

  DISALLOW_COPY_AND_ASSIGN(GuiDataManager);
};

#endif  // BRINDLE_DATA_GUI_DATA_MANAGER_H_
