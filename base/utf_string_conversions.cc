/*
 * Converts text between UTF-8, UTF-16 and wide strings one code point at a time. A reader decodes
 * at a position that it advances itself, an appender encodes the result, and a loop, mostly the
 * one in Convert, pairs the two until the source is used up. Readers hand on either a valid code
 * point or U+FFFD, so the appenders check nothing. The functions that return a string drop the
 * flag telling of replacements, and the pointer-and-length overloads return it.
 */
#include "base/utf_string_conversions.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsValidCodePoint(uint32_t cp) { return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

// Reads one code point from |src| at |*pos|. On ill-formed input advances
// past the maximal ill-formed part, stores U+FFFD and returns false.
bool ReadUTF8(std::string_view src, size_t* pos, char32_t* out) {
  const size_t n = src.size();
  size_t i = *pos;
  // Read without a bounds check: callers must make sure that |*pos| is below the size.
  const uint8_t b0 = static_cast<uint8_t>(src[i]);
  if (b0 < 0x80) {
    *out = b0;
    *pos = i + 1;
    return true;
  }

  int need;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  uint32_t cp;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; the lowest
  // two-byte form, C2 80, is U+0080.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // The narrowed second byte makes E0 A0 80 (U+0800) the first three-byte form, and ED 9F BF
    // (U+D7FF) the last one before the surrogates.
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    *out = kReplacementCharacter;
    *pos = i + 1;
    return false;
  }

  size_t j = i + 1;
  for (int k = 0; k < need; ++k, ++j) {
    if (j >= n) {
      *out = kReplacementCharacter;
      *pos = j;
      return false;
    }
    const uint8_t c = static_cast<uint8_t>(src[j]);
    const uint8_t min = (k == 0) ? lo : 0x80;
    const uint8_t max = (k == 0) ? hi : 0xBF;
    // The offending byte is not consumed, since it may start the next character: E2 82 41 gives
    // one U+FFFD and then "A". |j| is already past the lead byte, so the position still advances.
    if (c < min || c > max) {
      *out = kReplacementCharacter;
      *pos = j;
      return false;
    }
    // Each continuation byte adds six bits: for E2 82 AC, |cp| goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  *out = cp;
  *pos = j;
  return true;
}

void AppendUTF8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUTF16(char32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
  } else {
    // The offset leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, which gives D83D
    // and DE00.
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Reads one code point of UTF-16; a lone surrogate gives U+FFFD.
bool ReadUTF16(std::u16string_view src, size_t* pos, char32_t* out) {
  const char16_t c = src[*pos];
  ++*pos;
  if (c < 0xD800 || c > 0xDFFF) {
    *out = c;
    return true;
  }
  // A low surrogate in first place, or a high one at the end of the text, falls through to the
  // replacement. Only one unit is then consumed, so whatever follows is read on its own.
  if (c <= 0xDBFF && *pos < src.size()) {
    const char16_t low = src[*pos];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++*pos;
      *out = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (low - 0xDC00);
      return true;
    }
  }
  *out = kReplacementCharacter;
  return false;
}

bool ReadWide(std::wstring_view src, size_t* pos, char32_t* out) {
  // wchar_t may be signed; as unsigned, a negative value becomes huge and fails the range check.
  const uint32_t cp = static_cast<uint32_t>(src[*pos]);
  ++*pos;
  if (!IsValidCodePoint(cp)) {
    *out = kReplacementCharacter;
    return false;
  }
  *out = cp;
  return true;
}

void AppendWide(char32_t cp, std::wstring* out) { out->push_back(static_cast<wchar_t>(cp)); }

// Decodes |src| code point by code point with |read| and encodes each with
// |append|; false when anything had to be replaced.
template <class Source, class Output, class Reader, class Appender>
bool Convert(Source src, Output* output, Reader read, Appender append) {
  // |src| must not view the buffer of |output|, which is cleared here before the source is read.
  output->clear();
  // Enough when decoding UTF-8, where no byte yields more than one unit. Towards UTF-8 the string
  // may still grow, as U+20AC takes three bytes.
  output->reserve(src.size());
  bool valid = true;
  size_t pos = 0;
  char32_t cp;
  while (pos < src.size()) {
    // &= runs the reader even after an earlier failure; a short-circuiting && would skip it, and
    // |pos| would stop advancing.
    valid &= read(src, &pos, &cp);
    append(cp, output);
  }
  return valid;
}

bool ConvertUTF8ToWide(std::string_view src, std::wstring* output) {
  return Convert(src, output, ReadUTF8, AppendWide);
}

bool ConvertWideToUTF8(std::wstring_view src, std::string* output) {
  return Convert(src, output, ReadWide, AppendUTF8);
}

bool ConvertUTF8ToUTF16(std::string_view src, std::u16string* output) {
  return Convert(src, output, ReadUTF8, AppendUTF16);
}

bool ConvertUTF16ToUTF8(std::u16string_view src, std::string* output) {
  return Convert(src, output, ReadUTF16, AppendUTF8);
}

}  // namespace

std::wstring UTF8ToWide(std::string_view utf8) {
  std::wstring out;
  ConvertUTF8ToWide(utf8, &out);
  return out;
}

std::string WideToUTF8(std::wstring_view wide) {
  std::string out;
  ConvertWideToUTF8(wide, &out);
  return out;
}

std::u16string UTF8ToUTF16(std::string_view utf8) {
  std::u16string out;
  ConvertUTF8ToUTF16(utf8, &out);
  return out;
}

std::string UTF16ToUTF8(std::u16string_view utf16) {
  std::string out;
  ConvertUTF16ToUTF8(utf16, &out);
  return out;
}

std::u16string WideToUTF16(std::wstring_view wide) {
  std::u16string out;
  out.reserve(wide.size());
  size_t pos = 0;
  char32_t cp;
  while (pos < wide.size()) {
    ReadWide(wide, &pos, &cp);
    AppendUTF16(cp, &out);
  }
  return out;
}

std::wstring UTF16ToWide(std::u16string_view utf16) {
  std::wstring out;
  out.reserve(utf16.size());
  size_t pos = 0;
  char32_t cp;
  while (pos < utf16.size()) {
    ReadUTF16(utf16, &pos, &cp);
    out.push_back(static_cast<wchar_t>(cp));
  }
  return out;
}

// In these overloads |src_len| counts elements, not bytes. No terminator is needed, and embedded
// zeros are converted like other characters.
bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output) {
  return ConvertUTF8ToWide(std::string_view(src, src_len), output);
}

bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output) {
  return ConvertWideToUTF8(std::wstring_view(src, src_len), output);
}

bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output) {
  return ConvertUTF8ToUTF16(std::string_view(src, src_len), output);
}

bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output) {
  return ConvertUTF16ToUTF8(std::u16string_view(src, src_len), output);
}

std::u16string ASCIIToUTF16(std::string_view ascii) {
  std::u16string out;
  out.reserve(ascii.size());
  for (char c : ascii) {
    // Where char is signed, a byte such as 0xE9 would be negative and pass the test below without
    // this cast.
    const uint8_t b = static_cast<uint8_t>(c);
    out.push_back(b < 0x80 ? static_cast<char16_t>(b)
                           : static_cast<char16_t>(kReplacementCharacter));
  }
  return out;
}

std::wstring ASCIIToWide(std::string_view ascii) {
  std::wstring out;
  out.reserve(ascii.size());
  for (char c : ascii) {
    const uint8_t b = static_cast<uint8_t>(c);
    out.push_back(b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kReplacementCharacter));
  }
  return out;
}

// Goes by the reader's result and not by the code point, so a U+FFFD properly encoded in the text
// (EF BF BD) counts as well-formed. An empty string does too.
bool IsStringUTF8(std::string_view str) {
  size_t pos = 0;
  char32_t cp;
  while (pos < str.size()) {
    if (!ReadUTF8(str, &pos, &cp)) return false;
  }
  return true;
}

bool IsStringASCII(std::string_view str) {
  for (char c : str) {
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}
