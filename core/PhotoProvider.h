#ifndef CORE_PHOTOPROVIDER_H_
#define CORE_PHOTOPROVIDER_H_

#include "base/basictypes.h"

namespace Brindle {

// The asynchronous photo, album and contact API of the GUI. It keeps no
// state; the registry holds the one instance.
class PhotoProvider {
 public:
  PhotoProvider();
  ~PhotoProvider();

  static PhotoProvider* GetInstance();

 private:
  DISALLOW_COPY_AND_ASSIGN(PhotoProvider);
};

}  // namespace Brindle

#endif  // CORE_PHOTOPROVIDER_H_
