#ifndef CORE_CONTEXT_DATA_LAYER_PARTS_H_
#define CORE_CONTEXT_DATA_LAYER_PARTS_H_

class DailyUpdateManager;
class PushMessageManager;

namespace Brindle {

class EventNotification;
class InviteManager;
class ManagerRegistry;
class UserSession;

// What DataManagerContext and ManagerRegistry ask of the data layer's owner
// (core/context/data_layer_owner.h, which implements it and outlives both):
// its parts, the signed-in user's session, and a session's start and end.
class DataLayerParts {
 public:
  virtual EventNotification* hub() = 0;
  virtual PushMessageManager* push() = 0;
  virtual DailyUpdateManager* daily() = 0;
  virtual InviteManager* invite() = 0;
  virtual ManagerRegistry* registry() = 0;
  // Null between a stop and the next start. Any thread.
  virtual UserSession* session() const = 0;
  // UI thread.
  virtual void BeginSession() = 0;
  virtual void EndSession(bool keep) = 0;

 protected:
  virtual ~DataLayerParts() {}
};

}  // namespace Brindle

#endif  // CORE_CONTEXT_DATA_LAYER_PARTS_H_
