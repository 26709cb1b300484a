#include "core/image/exif_text.h"

#include "base/utf_string_conversions.h"

namespace {

// Control characters (C0, DEL, C1) and the characters that change the
// direction of the text around them.
bool LeftOut(wchar_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool Blank(wchar_t c) { return c == '\t' || c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

}  // namespace

std::string CleanExifText(const std::string& value) {
  const size_t end = value.find('\0');
  // Ill-formed UTF-8 comes back as U+FFFD.
  const std::wstring text =
      UTF8ToWide(std::string_view(value.data(), end == std::string::npos ? value.size() : end));
  std::string out;
  for (wchar_t c : text) {
    if (Blank(c)) {
      c = L' ';
    } else if (LeftOut(c)) {
      continue;
    }
    const std::string character = WideToUTF8(std::wstring_view(&c, 1));
    if (out.size() + character.size() > kMaxExifTextBytes) break;
    out += character;
  }
  return out;
}
