#ifndef BASE_JSON_READER_H_
#define BASE_JSON_READER_H_

// JSON reading over nlohmann::json.
//
// The reader accepts what the program's own files allow beyond strict JSON:
// a trailing comma before a closing '}' or ']' ({"a": 1,} and [1, 2,]).
// Commas inside strings are never touched. "[,]", "{,}" and "[1,,]" stay
// errors. Input must be UTF-8; a leading UTF-8 byte-order mark is skipped.
//
// Numbers keep their kind: "1" and "-1" are integers, "1.0", "1e3" and
// integers beyond 64 bits are fractions (floats). The JSONGet* helpers below
// enforce that: JSONGetInt refuses 1.5 and 1.0 and values out of range.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/basictypes.h"

namespace base {

class JSONReader {
 public:
  // Parses |json|. On failure returns nullopt and, when |error_message| is
  // given, stores a description of the error in it.
  static std::optional<nlohmann::json> Read(std::string_view json,
                                            std::string* error_message = nullptr);
  // The same with an out parameter; |*value| is unchanged on failure.
  static bool Read(std::string_view json, nlohmann::json* value,
                   std::string* error_message = nullptr);

  // |json| with every comma that stands (after optional white space) before
  // '}' or ']' and follows a value, outside strings, replaced by a space (so
  // error positions stay valid). Exposed for tests.
  static std::string RemoveTrailingCommas(std::string_view json);
};

// Typed access to a member of a JSON object. Each returns false, leaving
// |*out| unchanged, when |dict| is not an object, the key is missing or the
// member is of another type.
bool JSONGetInt(const nlohmann::json& dict, std::string_view key, int* out);
bool JSONGetInt64(const nlohmann::json& dict, std::string_view key, int64* out);
bool JSONGetUint64(const nlohmann::json& dict, std::string_view key, uint64* out);
// Integers are accepted as doubles too.
bool JSONGetDouble(const nlohmann::json& dict, std::string_view key, double* out);
bool JSONGetString(const nlohmann::json& dict, std::string_view key, std::string* out);
bool JSONGetBool(const nlohmann::json& dict, std::string_view key, bool* out);
// The member when it is an object (JSONGetDict) or an array (JSONGetList);
// null otherwise.
const nlohmann::json* JSONGetDict(const nlohmann::json& dict, std::string_view key);
const nlohmann::json* JSONGetList(const nlohmann::json& dict, std::string_view key);

// The same checks on a value itself.
bool JSONAsInt(const nlohmann::json& value, int* out);
bool JSONAsInt64(const nlohmann::json& value, int64* out);
bool JSONAsUint64(const nlohmann::json& value, uint64* out);
bool JSONAsDouble(const nlohmann::json& value, double* out);
bool JSONAsString(const nlohmann::json& value, std::string* out);
bool JSONAsBool(const nlohmann::json& value, bool* out);

}  // namespace base

#endif  // BASE_JSON_READER_H_
