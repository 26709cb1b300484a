// The program's version, the one copy of it: sent with the update check,
// written into crash records, passed to the crash reporter and shown by the
// about box and the login view. Kept at the lowest layer of brindle/ so
// every layer above reads this copy.

#ifndef BRINDLE_DATA_BRINDLE_VERSION_H_
#define BRINDLE_DATA_BRINDLE_VERSION_H_

#include <string>

namespace brindle {

constexpr char kVersion[] = "0.7.9.0";

// The same as a wide string, for the pages.
inline std::wstring VersionString() {
  return std::wstring(kVersion, kVersion + sizeof(kVersion) - 1);
}

}  // namespace brindle

#endif  // BRINDLE_DATA_BRINDLE_VERSION_H_
