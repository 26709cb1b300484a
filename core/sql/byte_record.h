#ifndef CORE_SQL_BYTE_RECORD_H_
#define CORE_SQL_BYTE_RECORD_H_

// Numbers and byte strings written to and read from a record of bytes
// (little-endian, lengths before bytes), for the files the data layer keeps
// for itself. The Take functions consume from the front of |in| and answer
// false, leaving |in| as it is, when it holds too few bytes.

#include <string>
#include <string_view>

#include "base/basictypes.h"

namespace byte_record {

inline void PutU32(std::string* out, uint32 value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline void PutU64(std::string* out, uint64 value) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline void PutBytes(std::string* out, std::string_view bytes) {
  PutU32(out, static_cast<uint32>(bytes.size()));
  out->append(bytes.data(), bytes.size());
}

inline bool TakeU32(std::string_view* in, uint32* value) {
  if (in->size() < 4) return false;
  uint32 result = 0;
  for (int i = 0; i < 4; ++i)
    result |= static_cast<uint32>(static_cast<uint8>((*in)[i])) << (8 * i);
  in->remove_prefix(4);
  *value = result;
  return true;
}

inline bool TakeU64(std::string_view* in, uint64* value) {
  if (in->size() < 8) return false;
  uint64 result = 0;
  for (int i = 0; i < 8; ++i)
    result |= static_cast<uint64>(static_cast<uint8>((*in)[i])) << (8 * i);
  in->remove_prefix(8);
  *value = result;
  return true;
}

inline bool TakeBytes(std::string_view* in, std::string_view* bytes) {
  std::string_view rest = *in;
  uint32 size = 0;
  if (!TakeU32(&rest, &size) || rest.size() < size) return false;
  *bytes = rest.substr(0, size);
  rest.remove_prefix(size);
  *in = rest;
  return true;
}

}  // namespace byte_record

#endif  // CORE_SQL_BYTE_RECORD_H_
