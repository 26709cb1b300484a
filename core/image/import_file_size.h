#ifndef CORE_IMAGE_IMPORT_FILE_SIZE_H_
#define CORE_IMAGE_IMPORT_FILE_SIZE_H_

#include "base/basictypes.h"

namespace Brindle {

// The largest file an import or an upload reads (50 MiB); the cache and the
// transport size their own caps by it.
inline constexpr int64 kMaxImportFileSize = 52428800;

}  // namespace Brindle

#endif  // CORE_IMAGE_IMPORT_FILE_SIZE_H_
