#ifndef BRINDLE_DATA_PUSH_MESSAGE_MODEL_H_
#define BRINDLE_DATA_PUSH_MESSAGE_MODEL_H_

#include "brindle/data/data_module.h"
#include "core/notification.h"

// The push-message module: push notifications for the message bar.
class PushMessageModel : public DataModule {
 public:
  PushMessageModel();

  bool Init() override;
  void Shutdown() override;

  virtual void OnPushMessages(const scoped_refptr<PushNotificationList>& messages);

 protected:
  ~PushMessageModel() override;
};

#endif  // BRINDLE_DATA_PUSH_MESSAGE_MODEL_H_
