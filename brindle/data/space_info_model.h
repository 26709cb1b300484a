#ifndef BRINDLE_DATA_SPACE_INFO_MODEL_H_
#define BRINDLE_DATA_SPACE_INFO_MODEL_H_

#include "base/basictypes.h"
#include "brindle/data/data_module.h"

// The space-information module: the account's storage figures in bytes.
class SpaceInfoModel : public DataModule {
 public:
  SpaceInfoModel();

  bool Init() override;
  void Shutdown() override;

  virtual void OnSpaceInfo(int64 total, int64 used);

 protected:
  ~SpaceInfoModel() override;
};

#endif  // BRINDLE_DATA_SPACE_INFO_MODEL_H_
