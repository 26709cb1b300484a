/*
 * Converts bytes to Base64 text and back by moving bits through an integer, 24 at a time when
 * encoding and 6 at a time when decoding. Both directions rest on one alphabet string, from which
 * the reverse table is built at compile time. The decoder works on a local string and hands it
 * over only after the last check.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace base {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet, '=' among them, map to -1, so one sign test refuses them.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr std::array<int8_t, 256> kDecodeTable = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view input) {
  std::string out;
  out.reserve((input.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= input.size(); i += 3) {
    // The casts stop a negative char from setting high bits. "Man" gives 0x4D616E, cut into 19,
    // 22, 5 and 46: "TWFu".
    const uint32_t n = (static_cast<uint8_t>(input[i]) << 16) |
                       (static_cast<uint8_t>(input[i + 1]) << 8) |
                       static_cast<uint8_t>(input[i + 2]);
    out.push_back(kAlphabet[(n >> 18) & 0x3F]);
    out.push_back(kAlphabet[(n >> 12) & 0x3F]);
    out.push_back(kAlphabet[(n >> 6) & 0x3F]);
    out.push_back(kAlphabet[n & 0x3F]);
  }
  const size_t rest = input.size() - i;
  // One byte fills 8 of 12 bits: "M" becomes 19 and 16, so "TQ==".
  if (rest == 1) {
    const uint32_t n = static_cast<uint8_t>(input[i]) << 16;
    out.push_back(kAlphabet[(n >> 18) & 0x3F]);
    out.push_back(kAlphabet[(n >> 12) & 0x3F]);
    out.append("==");
  } else if (rest == 2) {
    const uint32_t n =
        (static_cast<uint8_t>(input[i]) << 16) | (static_cast<uint8_t>(input[i + 1]) << 8);
    out.push_back(kAlphabet[(n >> 18) & 0x3F]);
    out.push_back(kAlphabet[(n >> 12) & 0x3F]);
    out.push_back(kAlphabet[(n >> 6) & 0x3F]);
    out.push_back('=');
  }
  return out;
}

bool Base64Encode(std::string_view input, std::string* output) {
  if (!output) return false;
  *output = Base64Encode(input);
  return true;
}

bool Base64Decode(std::string_view input, std::string* output) {
  if (input.size() % 4 != 0) return false;
  size_t padding = 0;
  if (!input.empty() && input.back() == '=') {
    padding = (input.size() >= 2 && input[input.size() - 2] == '=') ? 2 : 1;
  }
  const size_t data_chars = input.size() - padding;

  std::string decoded;
  decoded.reserve(input.size() / 4 * 3);
  uint32_t accumulator = 0;
  int bits = 0;
  for (size_t i = 0; i < data_chars; ++i) {
    const int8_t value = kDecodeTable[static_cast<uint8_t>(input[i])];
    if (value < 0) return false;  // includes '=' before the end
    // Old bits may shift off the top; at most the low 12 are still needed.
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      decoded.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
    }
  }
  // Two padding characters leave 4 spare bits, one leaves 2; they must be 0.
  if (bits > 0 && (accumulator & ((1u << bits) - 1)) != 0) return false;
  // A null |output| makes this a pure validity check.
  if (output) output->swap(decoded);
  return true;
}

}  // namespace base
