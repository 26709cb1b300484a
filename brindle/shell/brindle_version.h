// The program's version: sent with the update check, written into crash
// records and passed to the crash reporter.

#ifndef BRINDLE_SHELL_BRINDLE_VERSION_H_
#define BRINDLE_SHELL_BRINDLE_VERSION_H_

namespace brindle {

constexpr char kVersion[] = "0.7.9.0";

}  // namespace brindle

#endif  // BRINDLE_SHELL_BRINDLE_VERSION_H_
