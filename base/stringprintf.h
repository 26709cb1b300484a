#ifndef BASE_STRINGPRINTF_H_
#define BASE_STRINGPRINTF_H_

// printf-style formatting into std::string. Uses the C library's printf, so
// "%f" follows the process locale's decimal point; format numbers that are
// written to files or the wire with base/string_number_conversions.h.

#include <cstdarg>
#include <string>

namespace base {

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringPrintV(const char* format, va_list ap) __attribute__((format(printf, 1, 0)));
// Replaces |*dst| with the formatted text.
const std::string& SStringPrintf(std::string* dst, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Appends the formatted text to |*dst|.
void StringAppendF(std::string* dst, const char* format, ...) __attribute__((format(printf, 2, 3)));
void StringAppendV(std::string* dst, const char* format, va_list ap)
    __attribute__((format(printf, 2, 0)));

}  // namespace base

#endif  // BASE_STRINGPRINTF_H_
