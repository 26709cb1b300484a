#ifndef BRINDLE_DATA_DATA_SERVICES_H_
#define BRINDLE_DATA_DATA_SERVICES_H_

class DataManagerContext;
class WSWrapper;
namespace Brindle {
class ManagerRegistry;
}

// What the program's data layer (RealDataLayer) works through: the holder of
// the data layer's managers, the data layer's root (threads, folders,
// provider settings) and the service's request factory (for the requests the
// layer starts itself, the contacts' face photos). All are filled by whoever
// builds the layer (the shell's start-up; tests through their fixture) and
// none may be null.
//
// The layer asks the registry for a manager at each call and keeps none: the
// registry deletes the per-user managers at every shut-down and makes them
// anew on the next use.
//
// Lifetime: the registry, the root and the factory must outlive the layer built over them
// and every call made through it. The shell builds them inside its exit
// manager's scope and keeps the layer for a shorter scope within it; a test
// builds its layer after its exit manager and lets go of it before.
struct DataServices {
  Brindle::ManagerRegistry* registry = nullptr;
  DataManagerContext* context = nullptr;
  WSWrapper* transport = nullptr;
};

#endif  // BRINDLE_DATA_DATA_SERVICES_H_
