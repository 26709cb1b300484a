#ifndef BRINDLE_DATA_REAL_DATA_LAYER_H_
#define BRINDLE_DATA_REAL_DATA_LAYER_H_

#include "brindle/data/data_layer.h"
#include "brindle/data/data_services.h"

// The program's data layer: every call goes, unchanged, to the manager that
// |services| hold for it. Keeps nothing but |services|.
//
// The program root builds the program's one (brindle/shell/program_root.h)
// over the data layer's own services; a test root without a layer of its
// own does the same. |services| must outlive the layer and every call made
// through it (data_services.h).
class RealDataLayer : public DataLayer {
 public:
  explicit RealDataLayer(const DataServices& services);
  ~RealDataLayer() override;

  DATA_LAYER_OVERRIDES

 private:
  Brindle::ManagerRegistry* registry() const { return services_.registry; }

  const DataServices services_;

  DISALLOW_COPY_AND_ASSIGN(RealDataLayer);
};

#endif  // BRINDLE_DATA_REAL_DATA_LAYER_H_
