/*
 * Turns a photo list into the bytes of a drag between albums and back, and decides what a drop
 * asks for. Writer and reader share one layout: two little-endian 32-bit numbers, the message,
 * zero padding. GetPhotoDropMove builds on the reader, so it acts only on ids that have passed the
 * reader's checks.
 */
#include "core/library/protobuf_clipboard_format.h"

#include <climits>
#include <cstdint>

const char kProtobufClipboardFormat[] = "application/vnd.google.protobuf";

namespace {

void AppendUint32(uint32_t v, std::string* out) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t ReadUint32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

const char* GetProtobufClipboardFormat() { return kProtobufClipboardFormat; }

std::string WritePhotoDragData(const Protobuf::CollectionPhotoList& list) {
  std::string message;
  if (!Protobuf::SerializeMessage(list, &message)) return std::string();
  // Keeps the length within the int32 the reader casts it to, with room for up to 3 padding bytes
  // and the 4 of the length field.
  if (message.size() > static_cast<size_t>(INT32_MAX) - 8) return std::string();
  // Rounds up to a multiple of 4: a 5-byte message takes 8 bytes, so the payload size is 12 and
  // the whole data 16.
  size_t padded = (message.size() + 3) & ~static_cast<size_t>(3);
  std::string out;
  out.reserve(8 + padded);
  AppendUint32(static_cast<uint32_t>(4 + padded), &out);
  AppendUint32(static_cast<uint32_t>(message.size()), &out);
  out.append(message);
  out.append(padded - message.size(), '\0');
  return out;
}

bool ReadPhotoDragData(const void* data, size_t size, Protobuf::CollectionPhotoList* list) {
  if (!list) return false;
  list->Clear();
  if (!data || size < 8) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  uint64_t payload_size = ReadUint32(bytes);
  int32_t length = static_cast<int32_t>(ReadUint32(bytes + 4));
  // |size| is at least 8 here, so size - 4 cannot wrap; the lower bound of 4 does the same for
  // payload_size - 4 below.
  if (payload_size < 4 || payload_size > size - 4) return false;
  if (length < 0 || static_cast<uint64_t>(length) > payload_size - 4) return false;
  if (!Protobuf::ParseMessagePartial(list, bytes + 8, static_cast<size_t>(length))) {
    list->Clear();
    return false;
  }
  bool ids_ok = list->has_collection_id() && UniqueID::IsWireForm(list->collection_id());
  for (int i = 0; ids_ok && i < list->photo_ids_size(); ++i)
    ids_ok = UniqueID::IsWireForm(list->photo_ids(i));
  if (!ids_ok) {
    list->Clear();
    return false;
  }
  return true;
}

bool ReadPhotoDragData(const std::string& data, Protobuf::CollectionPhotoList* list) {
  return ReadPhotoDragData(data.data(), data.size(), list);
}

bool GetPhotoDropMove(const std::string& data, const UniqueID& target_album, UniqueID* source_album,
                      Protobuf::IdList* photo_ids) {
  Protobuf::CollectionPhotoList list;
  if (!ReadPhotoDragData(data, &list)) return false;
  UniqueID source = UniqueID::FromBytes(list.collection_id());
  // Decided before either output is written, so a refused drop leaves both as they were.
  if (source == target_album || list.photo_ids_size() == 0) return false;
  if (source_album) *source_album = source;
  if (photo_ids) {
    photo_ids->Clear();
    for (const std::string& id : list.photo_ids()) photo_ids->add_id(id);
  }
  return true;
}
