/*
 * Construction and destruction do no work, and GetInstance asks the manager registry on each call.
 */
#include "core/PhotoProvider.h"

#include "core/ManagerRegistry.h"

namespace Brindle {

PhotoProvider::PhotoProvider() {}

PhotoProvider::~PhotoProvider() {}

// static
PhotoProvider* PhotoProvider::GetInstance() {
  return ManagerRegistry::GetInstance()->GetPhotoProvider();
}

}  // namespace Brindle
