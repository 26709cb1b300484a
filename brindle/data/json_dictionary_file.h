#ifndef BRINDLE_DATA_JSON_DICTIONARY_FILE_H_
#define BRINDLE_DATA_JSON_DICTIONARY_FILE_H_

#include <memory>
#include <nlohmann/json.hpp>

#include "base/file_path.h"

// The top-level object of the JSON file at |path| (trailing commas
// accepted), or null when the file cannot be read, is no regular file, does
// not parse or holds another kind of value.
std::unique_ptr<nlohmann::json> ReadJsonDictionaryFile(const FilePath& path);

#endif  // BRINDLE_DATA_JSON_DICTIONARY_FILE_H_
