#ifndef BRINDLE_DATA_DAILY_UPDATE_MODEL_H_
#define BRINDLE_DATA_DAILY_UPDATE_MODEL_H_

#include "brindle/data/data_module.h"
#include "core/notification.h"

// The daily-update module: the home page's activity log.
class DailyUpdateModel : public DataModule {
 public:
  DailyUpdateModel();

  bool Init() override;
  void Shutdown() override;

  virtual void OnUpdates(const scoped_refptr<PushNotificationList>& updates);
  // Tells the observers to read the log again.
  virtual void NotifyObservers();

 protected:
  ~DailyUpdateModel() override;
};

#endif  // BRINDLE_DATA_DAILY_UPDATE_MODEL_H_
