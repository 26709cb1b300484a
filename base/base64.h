#ifndef BASE_BASE64_H_
#define BASE_BASE64_H_

// Base64 with the standard alphabet (RFC 4648, section 4) and '=' padding.
//
// Decoding is strict: the length must be a multiple of four, only the
// alphabet is accepted (no white space, no URL-safe characters), padding may
// only end the text (one or two '='), and the unused low bits of the last
// character must be zero, so every byte string has exactly one accepted
// encoding.

#include <string>
#include <string_view>

namespace base {

// Always succeeds; returns true for symmetry with Chromium-style callers.
bool Base64Encode(std::string_view input, std::string* output);
std::string Base64Encode(std::string_view input);

// On failure returns false and leaves |*output| unchanged.
bool Base64Decode(std::string_view input, std::string* output);

}  // namespace base

#endif  // BASE_BASE64_H_
