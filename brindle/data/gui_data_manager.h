#ifndef BRINDLE_DATA_GUI_DATA_MANAGER_H_
#define BRINDLE_DATA_GUI_DATA_MANAGER_H_

#include "base/basictypes.h"
#include "base/ref_counted.h"

class AlbumsModel;
class ConfigurationModel;
class ContactsModel;
class DailyUpdateModel;
class DataLayer;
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

// The owner of the GUI data modules: exactly one of each, made by the
// constructor and handed there the data layer and the modules each works
// with (a module never looks the manager or the layer up), started by
// InitModules and stopped by ShutdownModules in fixed orders. The getters
// hand modules out without a reference. The program root owns the
// program's one (brindle/shell/program_root.h). UI thread only.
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
    virtual ContactsModel* CreateContactsModel();
    virtual SpaceInfoModel* CreateSpaceInfoModel();
    virtual PushMessageModel* CreatePushMessageModel();
    virtual ConfigurationModel* CreateConfigurationModel(bool user);
  };

  // The modules work through |layer| (not owned; it outlives the manager)
  // and are made by |factory| (not owned, used during the construction only;
  // null: the program's own modules, tests hand in theirs).
  explicit GuiDataManager(DataLayer* layer, ModuleFactory* factory = nullptr);
  // Releases the modules in the reverse of the members' order.
  ~GuiDataManager();

  // The data layer the modules were handed.
  DataLayer* data_layer() const { return layer_; }

  NotificationModel* GetNotificationModel() const;
  AlbumsModel* GetAlbumsModel() const;
  PhotosModel* GetPhotosModel() const;
  ThumbCache* GetThumbCache() const;
  DataProxy* GetDataProxy() const;
  DailyUpdateModel* GetDailyUpdateModel() const;
  NewbieTaskModel* GetNewbieTaskModel() const;
  UserProfileModel* GetUserProfileModel() const;
  NewContactsModel* GetNewContactsModel() const;
  // The user's contacts, for every view that names or offers to add one.
  ContactsModel* GetContactsModel() const;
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
  // Hands every module the data layer and the others it works with.
  void ConnectModules();

  DataLayer* const layer_;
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
  scoped_refptr<ContactsModel> contacts_;
  scoped_refptr<SpaceInfoModel> space_info_;
  scoped_refptr<PushMessageModel> push_messages_;
  scoped_refptr<ConfigurationModel> system_configuration_;
  scoped_refptr<ConfigurationModel> user_configuration_;

  DISALLOW_COPY_AND_ASSIGN(GuiDataManager);
};

#endif  // BRINDLE_DATA_GUI_DATA_MANAGER_H_
