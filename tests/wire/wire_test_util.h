#ifndef TESTS_WIRE_WIRE_TEST_UTIL_H_
#define TESTS_WIRE_WIRE_TEST_UTIL_H_

// Hand-made protocol-buffer encodings, so tests do not depend on the
// library to produce the bytes they feed it.

#include <cstdint>
#include <string>

namespace wire_test {

inline std::string Varint(uint64_t v) {
  std::string out;
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
  return out;
}

inline std::string VarintField(int number, uint64_t value) {
  return Varint(static_cast<uint64_t>(number) << 3) + Varint(value);
}

inline std::string BytesField(int number, const std::string& bytes) {
  return Varint((static_cast<uint64_t>(number) << 3) | 2) + Varint(bytes.size()) + bytes;
}

inline std::string Bytes16(unsigned char fill) { return std::string(16, static_cast<char>(fill)); }

}  // namespace wire_test

#endif  // TESTS_WIRE_WIRE_TEST_UTIL_H_
