#ifndef BASE_UTF_STRING_CONVERSIONS_H_
#define BASE_UTF_STRING_CONVERSIONS_H_

// Conversions between UTF-8 (std::string), UTF-16 (std::u16string) and wide
// text (std::wstring, UTF-32 on Linux where wchar_t is 32 bits).
//
// Invalid input never fails a conversion: every ill-formed sequence (bad lead
// byte, missing or bad continuation byte, overlong form, surrogate, code
// point above U+10FFFF, lone UTF-16 surrogate) becomes one U+FFFD per
// maximal ill-formed part and the text after it is kept. The overloads that
// return bool do the same and return false when anything was replaced.

#include <cstddef>
#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 here");

std::wstring UTF8ToWide(std::string_view utf8);
std::string WideToUTF8(std::wstring_view wide);
std::u16string UTF8ToUTF16(std::string_view utf8);
std::string UTF16ToUTF8(std::u16string_view utf16);
std::u16string WideToUTF16(std::wstring_view wide);
std::wstring UTF16ToWide(std::u16string_view utf16);

bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output);
bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output);
bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output);
bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output);

// |ascii| must be 7-bit; other bytes become U+FFFD.
std::u16string ASCIIToUTF16(std::string_view ascii);
std::wstring ASCIIToWide(std::string_view ascii);

// Whether |str| is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsStringUTF8(std::string_view str);
// Whether every byte is below 0x80.
bool IsStringASCII(std::string_view str);

#endif  // BASE_UTF_STRING_CONVERSIONS_H_
