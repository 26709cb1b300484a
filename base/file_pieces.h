#ifndef BASE_FILE_PIECES_H_
#define BASE_FILE_PIECES_H_

#include <stddef.h>

#include <functional>

#include "base/file_path.h"

namespace file_util {

// Reads a regular file as ReadRegularFileToString (base/file_util.h) does,
// but hands its bytes on as they come, in order, in pieces of at most
// |piece_size| bytes that live only for the call: |begin| first hears the
// size the file promises, then |piece| each piece. True when every byte
// promised was handed on, no more; on false what was handed on is to be
// dropped. Nothing is filled before it is read into.
bool ReadRegularFileInPieces(const FilePath& path, size_t piece_size,
                             const std::function<void(size_t size)>& begin,
                             const std::function<void(const char* bytes, size_t length)>& piece);

}  // namespace file_util

#endif  // BASE_FILE_PIECES_H_
