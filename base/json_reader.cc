/*
 * Parses text into nlohmann::json values and reads typed members out of them. Both Read overloads
 * go through one pass that blanks trailing commas and measures nesting, then the depth check, then
 * the library's strict parser, whose exceptions end here as a false or empty result. On the access
 * side, each JSONGet* function finds the member first and hands it to the matching type check. No
 * state is kept between calls.
 */
#include "base/json_reader.h"

#include <limits>

namespace base {

namespace {

// Deeper nesting is refused: it only comes from damaged or hostile input and
// the recursive writers would need stack for it.
constexpr int kMaxNestingDepth = 200;

bool IsJsonWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Trailing commas are replaced by a space so that error positions still
// point into the caller's text. Also measures the nesting depth.
std::string StripTrailingCommas(std::string_view json, int* max_depth) {
  // Edits happen in a copy of equal length, so every index in |out| is also an index into |json|.
  // For "[1, ]" the comma at index 2 becomes a space and the bracket stays at index 4.
  std::string out(json);
  bool in_string = false;
  bool escaped = false;
  char last_significant = 0;  // last non-white-space character outside strings
  int depth = 0;
  *max_depth = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (in_string) {
      // The flag covers exactly one character. In "\\" the second backslash clears it, so the
      // quote after it closes the string; after \" the string goes on.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        // The closing quote stands for the whole string, so a comma after it counts as following a
        // value.
        last_significant = '"';
      }
      continue;
    }
    if (IsJsonWhitespace(c)) continue;
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (c == '[' || c == '{') {
      ++depth;
      // The peak is kept, not the total: "[[1],[2]]" measures 2.
      if (depth > *max_depth) *max_depth = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',') {
      size_t next = i + 1;
      while (next < out.size() && IsJsonWhitespace(out[next])) ++next;
      // Both conditions are needed. In "[1,,]" the first comma is followed by another comma and
      // the second does not follow a value, so both stay and the parser reports the error.
      const bool before_close = next < out.size() && (out[next] == '}' || out[next] == ']');
      // Only a comma that follows a value: "[,]", "[1,,]" and {"a":,} stay errors.
      const bool after_value = last_significant != 0 && last_significant != '[' &&
                               last_significant != '{' && last_significant != ',' &&
                               last_significant != ':';
      if (before_close && after_value) {
        out[i] = ' ';
        continue;  // last_significant stays the value before the comma
      }
    }
    last_significant = c;
  }
  return out;
}

// Range-checked conversion without rounding or wrapping; fractions match neither branch and are
// refused. |out| may be null to test only whether the value fits.
template <typename Int>
bool JsonToInteger(const nlohmann::json& value, Int* out) {
  // Must come first, because is_number_integer() is also true for unsigned values and reading a
  // large one as int64 would turn it negative. The parser stores non-negative integers as
  // unsigned, so 3000000000 read as int is refused here, being above 2147483647.
  if (value.is_number_unsigned()) {
    const uint64 v = value.get<uint64>();
    if (v > static_cast<uint64>(std::numeric_limits<Int>::max())) return false;
    if (out) *out = static_cast<Int>(v);
    return true;
  }
  if (value.is_number_integer()) {
    const int64 v = value.get<int64>();
    // An unsigned target needs only the sign test: casting the uint64 maximum to int64 would give
    // -1 and make the upper bound refuse every non-negative value.
    if constexpr (std::numeric_limits<Int>::is_signed) {
      if (v < static_cast<int64>(std::numeric_limits<Int>::min()) ||
          v > static_cast<int64>(std::numeric_limits<Int>::max()))
        return false;
    } else {
      if (v < 0) return false;
    }
    if (out) *out = static_cast<Int>(v);
    return true;
  }
  return false;
}

// The result points into |dict| and is good only while that member stays in place. A member
// holding JSON null is still found; the type checks refuse it afterwards.
const nlohmann::json* FindMember(const nlohmann::json& dict, std::string_view key) {
  if (!dict.is_object()) return nullptr;
  auto it = dict.find(std::string(key));
  if (it == dict.end()) return nullptr;
  return &*it;
}

}  // namespace

// static
std::string JSONReader::RemoveTrailingCommas(std::string_view json) {
  int depth = 0;
  return StripTrailingCommas(json, &depth);
}

// static
std::optional<nlohmann::json> JSONReader::Read(std::string_view json, std::string* error_message) {
  int depth = 0;
  std::string text = StripTrailingCommas(json, &depth);
  // Checked before parsing, so no deeply nested value is ever built. A depth of exactly 200 is
  // still accepted.
  if (depth > kMaxNestingDepth) {
    if (error_message) *error_message = "JSON nested too deeply";
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    if (error_message) *error_message = e.what();
  }
  return std::nullopt;
}

// static
bool JSONReader::Read(std::string_view json, nlohmann::json* value, std::string* error_message) {
  std::optional<nlohmann::json> result = Read(json, error_message);
  if (!result) return false;
  // With a null |value| the call only tests whether the text parses.
  if (value) *value = std::move(*result);
  return true;
}

bool JSONAsInt(const nlohmann::json& value, int* out) { return JsonToInteger(value, out); }
bool JSONAsInt64(const nlohmann::json& value, int64* out) { return JsonToInteger(value, out); }
bool JSONAsUint64(const nlohmann::json& value, uint64* out) { return JsonToInteger(value, out); }

// Large integers can lose precision here: 9007199254740993 comes out as 9007199254740992.
bool JSONAsDouble(const nlohmann::json& value, double* out) {
  if (!value.is_number()) return false;
  if (out) *out = value.get<double>();
  return true;
}

bool JSONAsString(const nlohmann::json& value, std::string* out) {
  if (!value.is_string()) return false;
  if (out) *out = value.get_ref<const std::string&>();
  return true;
}

bool JSONAsBool(const nlohmann::json& value, bool* out) {
  if (!value.is_boolean()) return false;
  if (out) *out = value.get<bool>();
  return true;
}

bool JSONGetInt(const nlohmann::json& dict, std::string_view key, int* out) {
  const nlohmann::json* member = FindMember(dict, key);
  return member && JSONAsInt(*member, out);
}

bool JSONGetInt64(const nlohmann::json& dict, std::string_view key, int64* out) {
  const nlohmann::json* member = FindMember(dict, key);
  return member && JSONAsInt64(*member, out);
}

bool JSONGetUint64(const nlohmann::json& dict, std::string_view key, uint64* out) {
  const nlohmann::json* member = FindMember(dict, key);
  return member && JSONAsUint64(*member, out);
}

bool JSONGetDouble(const nlohmann::json& dict, std::string_view key, double* out) {
  const nlohmann::json* member = FindMember(dict, key);
  return member && JSONAsDouble(*member, out);
}

bool JSONGetString(const nlohmann::json& dict, std::string_view key, std::string* out) {
  const nlohmann::json* member = FindMember(dict, key);
  return member && JSONAsString(*member, out);
}

bool JSONGetBool(const nlohmann::json& dict, std::string_view key, bool* out) {
  const nlohmann::json* member = FindMember(dict, key);
  return member && JSONAsBool(*member, out);
}

const nlohmann::json* JSONGetDict(const nlohmann::json& dict, std::string_view key) {
  // An empty object is returned as a non-null pointer, so callers can tell it from a missing
  // member.
  const nlohmann::json* member = FindMember(dict, key);
  return (member && member->is_object()) ? member : nullptr;
}

const nlohmann::json* JSONGetList(const nlohmann::json& dict, std::string_view key) {
  const nlohmann::json* member = FindMember(dict, key);
  return (member && member->is_array()) ? member : nullptr;
}

}  // namespace base
