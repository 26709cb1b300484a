/*
 * Serializes JSON values through nlohmann's dump, where an indent of -1 selects the compact form.
 */
#include "base/json_writer.h"

namespace base {

std::string JSONWriter::Write(const nlohmann::json& value, bool pretty_print) {
  return value.dump(pretty_print ? 3 : -1, ' ', /*ensure_ascii=*/false,
                    nlohmann::json::error_handler_t::replace);
}

void JSONWriter::Write(const nlohmann::json& value, bool pretty_print, std::string* json) {
  // A null |json| skips the serialization.
  if (json) *json = Write(value, pretty_print);
}

}  // namespace base
