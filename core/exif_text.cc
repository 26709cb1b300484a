#include "core/exif_text.h"

#include <stdint.h>

namespace {

const uint32_t kReplacement = 0xFFFD;

// Decodes the UTF-8 character at |*at| and moves past it; a sequence that
// is no UTF-8 (a stray or missing continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF) gives U+FFFD for its first byte.
uint32_t NextCharacter(const std::string& text, size_t* at) {
  const unsigned char lead = static_cast<unsigned char>(text[*at]);
  ++*at;
  if (lead < 0x80) return lead;
  int more = 0;
  uint32_t value = 0;
  uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    value = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    value = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    value = lead & 0x07;
    least = 0x10000;
  } else {
    return kReplacement;
  }
  if (*at + more > text.size()) return kReplacement;
  for (int i = 0; i < more; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[*at + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    value = value << 6 | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacement;
  }
  *at += more;
  return value;
}

// Control characters (C0, DEL, C1) and the characters that change the
// direction of the text around them.
bool LeftOut(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool Blank(uint32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string CleanExifText(const std::string& value) {
  const size_t end = value.find('\0');
  const std::string text = end == std::string::npos ? value : value.substr(0, end);
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    uint32_t c = NextCharacter(text, &at);
    if (Blank(c)) {
      c = ' ';
    } else if (LeftOut(c)) {
      continue;
    }
    std::string character;
    AppendUtf8(c, &character);
    if (out.size() + character.size() > kMaxExifTextBytes) break;
    out += character;
  }
  return out;
}
