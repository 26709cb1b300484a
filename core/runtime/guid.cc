#include "core/runtime/guid.h"

#include <cstring>

#include <openssl/rand.h>

bool CreateGuid(unsigned char* guid) {
  if (!guid) return false;
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof(bytes)) != 1) return false;
  // Data3 is stored little-endian, so its version nibble is the high half of
  // byte 7; the variant bits (10xx) are the top of byte 8. Both keep the
  // result away from the all-zero and all-0xFF values.
  bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::memcpy(guid, bytes, sizeof(bytes));
  return true;
}
