// Small readers of request text that the fake's handlers share.

#ifndef TESTS_FAKE_SERVICE_HANDLER_UTIL_H_
#define TESTS_FAKE_SERVICE_HANDLER_UTIL_H_

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fake {

// A whole decimal integer; false for "" or anything with other characters.
inline bool ParseInt64(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (!end || *end != '\0') return false;
  *value = parsed;
  return true;
}

// Two hex digits (either case) a byte; false for an odd length or any
// other character.
inline bool HexToBytes(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
      return false;
    bytes->push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
  return true;
}

// Upper-case hex, two digits a byte (ids in paths).
inline std::string BytesToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_HANDLER_UTIL_H_
