#ifndef BRINDLE_DATA_DATA_SERVICES_H_
#define BRINDLE_DATA_DATA_SERVICES_H_

class DataManagerContext;
namespace Brindle {
class ManagerRegistry;
}

// What the program's data layer (RealDataLayer) works through: the holder of
// the data layer's managers and the data layer's root (threads, folders,
// provider settings). Both are filled by whoever builds the layer (the
// shell's start-up; tests through their fixture) and neither may be null.
//
// The layer asks the registry for a manager at each call and keeps none: the
// registry deletes the per-user managers at every shut-down and makes them
// anew on the next use.
//
// Lifetime: the registry and the root must outlive the layer built over them
// and every call made through it. The shell builds them inside its exit
// manager's scope and keeps the layer for a shorter scope within it; a test
// builds its layer after its exit manager and lets go of it before.
struct DataServices {
  Brindle::ManagerRegistry* registry = nullptr;
  DataManagerContext* context = nullptr;
};

#endif  // BRINDLE_DATA_DATA_SERVICES_H_
