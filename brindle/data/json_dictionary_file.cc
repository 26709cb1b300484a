#include "brindle/data/json_dictionary_file.h"

#include <string>

#include "base/file_util.h"
#include "base/json_reader.h"

std::unique_ptr<nlohmann::json> ReadJsonDictionaryFile(const FilePath& path) {
  std::string text;
  // A regular file only: a FIFO or a device under a settings file's name
  // must neither hold up the reader nor be read without end.
  if (path.empty() || !file_util::ReadRegularFileToString(path, &text)) return nullptr;
  std::optional<nlohmann::json> value = base::JSONReader::Read(text);
  if (!value || !value->is_object()) return nullptr;
  return std::make_unique<nlohmann::json>(std::move(*value));
}
