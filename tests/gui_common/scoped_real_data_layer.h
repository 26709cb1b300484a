// The program's data layer for a test: built over the process's manager
// registry and data-layer root, and installed for the helper's lifetime.
//
// The registry and the root are singletons of the exit manager that is
// current when the helper is made: make the helper after the test's exit
// manager and let go of it before that exit manager ends.

#ifndef TESTS_GUI_COMMON_SCOPED_REAL_DATA_LAYER_H_
#define TESTS_GUI_COMMON_SCOPED_REAL_DATA_LAYER_H_

#include "base/basictypes.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/real_data_layer.h"
#include "core/DataManagerContext.h"
#include "core/ManagerRegistry.h"

namespace gui_test {

class ScopedRealDataLayer {
 public:
  ScopedRealDataLayer()
      : layer_(DataServices{Brindle::ManagerRegistry::GetInstance(),
                            DataManagerContext::GetInstance()}),
        installed_(&layer_) {}

  RealDataLayer* layer() { return &layer_; }

 private:
  RealDataLayer layer_;
  ScopedDataLayer installed_;

  DISALLOW_COPY_AND_ASSIGN(ScopedRealDataLayer);
};

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_SCOPED_REAL_DATA_LAYER_H_
