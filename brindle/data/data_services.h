#ifndef BRINDLE_DATA_DATA_SERVICES_H_
#define BRINDLE_DATA_DATA_SERVICES_H_

class DataManagerContext;
class WSWrapper;
namespace Brindle {
class ManagerRegistry;
}

// What the program's data layer (RealDataLayer) works through: the registry
// of the data layer's managers, the data layer's root (threads, folders,
// provider settings), both its owner's (core/context/data_layer_owner.h), and
// the service's request factory (for the requests the layer starts itself,
// the contacts' face photos). All are filled by whoever builds the layer (the
// program root; tests through their fixture) and none may be null.
//
// The layer asks the registry for a manager at each call and keeps none: the
// per-user managers are the signed-in user's session's, ended at every
// shut-down and made anew at the next start.
//
// Lifetime: the owner must outlive the layer built over it and every call
// made through it; the program root declares it first.
struct DataServices {
  Brindle::ManagerRegistry* registry = nullptr;
  DataManagerContext* context = nullptr;
  WSWrapper* transport = nullptr;
};

#endif  // BRINDLE_DATA_DATA_SERVICES_H_
