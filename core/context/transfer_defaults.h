#ifndef CORE_CONTEXT_TRANSFER_DEFAULTS_H_
#define CORE_CONTEXT_TRANSFER_DEFAULTS_H_

namespace Brindle {

class ImportCache;
class PhotoExportSource;

// The program's import cache: forwards to the photo cache of the signed-in
// user and to the photo provider (does nothing while they are not there).
ImportCache* GetDefaultImportCache();

// The program's export source: the photo provider and the signed-in user's
// photo cache.
PhotoExportSource* GetDefaultExportSource();

}  // namespace Brindle

#endif  // CORE_CONTEXT_TRANSFER_DEFAULTS_H_
