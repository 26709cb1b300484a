#ifndef BASE_JSON_WRITER_H_
#define BASE_JSON_WRITER_H_

// JSON writing over nlohmann::json. Output is UTF-8 and non-ASCII characters
// are written as they are (not as \u escapes). Invalid UTF-8 inside a string
// is written as U+FFFD rather than failing.

#include <string>

#include <nlohmann/json.hpp>

namespace base {

class JSONWriter {
 public:
  // Compact ({"a":1}) or, when |pretty_print|, indented by three spaces
  // with one member per line.
  static std::string Write(const nlohmann::json& value, bool pretty_print = false);
  static void Write(const nlohmann::json& value, bool pretty_print, std::string* json);
};

}  // namespace base

#endif  // BASE_JSON_WRITER_H_
