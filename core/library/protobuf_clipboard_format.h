#ifndef CORE_LIBRARY_PROTOBUF_CLIPBOARD_FORMAT_H_
#define CORE_LIBRARY_PROTOBUF_CLIPBOARD_FORMAT_H_

// Drag and drop of photos between albums. The drag data is stored under the
// format (MIME type) "application/vnd.google.protobuf" and holds a pickle:
//
//   offset 0  uint32 LE  payload size (4 + n rounded up to a multiple of 4)
//   offset 4  int32 LE   n, the length of the message bytes
//   offset 8  n bytes    a serialised Protobuf::CollectionPhotoList
//                        (collection_id = source album, photo_ids = photos)
//   then zero bytes up to a multiple of 4.

#include <cstddef>
#include <string>

#include "core/proto/message_ref.h"
#include "core/runtime/unique_id.h"

extern const char kProtobufClipboardFormat[];

// The drag-and-drop format name; the same pointer on every call.
const char* GetProtobufClipboardFormat();

// The drag data for |list|; empty when the message cannot be serialised.
std::string WritePhotoDragData(const Protobuf::CollectionPhotoList& list);

// Reads drag data. Returns false, leaving |list| cleared, when the pickle is
// short or inconsistent, the message bytes do not parse, or the album id or
// any photo id is not exactly 16 bytes. Never reads outside |data|.
bool ReadPhotoDragData(const void* data, size_t size, Protobuf::CollectionPhotoList* list);
bool ReadPhotoDragData(const std::string& data, Protobuf::CollectionPhotoList* list);

// What a drop of |data| onto the album |target_album| asks for: true, with the
// source album and the dragged photos in order, when photos are to be moved
// from another album; false when the data is unreadable, holds no photos or
// comes from |target_album| itself (such a drop changes nothing).
bool GetPhotoDropMove(const std::string& data, const UniqueID& target_album, UniqueID* source_album,
                      Protobuf::IdList* photo_ids);

#endif  // CORE_LIBRARY_PROTOBUF_CLIPBOARD_FORMAT_H_
