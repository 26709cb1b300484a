#ifndef CORE_RUNTIME_UNIQUE_ID_H_
#define CORE_RUNTIME_UNIQUE_ID_H_

#include <cstddef>
#include <ostream>
#include <string>

#include "base/basictypes.h"

// The identifier of every photo, album, event, queue task and user record the
// data layer handles: two signed 64-bit halves.
//
// Special values: both halves -1 (all bits set) is the unset id, the value of
// an id never given one and of a failed conversion; both halves 0 is the null
// id. Neither is valid.
//
// External forms:
//   wire form   16 bytes, |high| then |low|, each most significant byte first
//               (every bytes id field of the Protobuf messages);
//   hex form    the wire form as 32 upper-case hex digits (request paths);
//   file id     a kind letter, then |low| and (only when |high| is not 0)
//               |high| as upper-case hex bytes, least significant byte first;
//   columns     two INT64 columns: the one ending in 1 holds |low|, the one
//               ending in 2 holds |high| (id1/id2, photoid1/photoid2, ...).
struct UniqueID {
  int64 low;
  int64 high;

  // The unset id.
  UniqueID() : low(-1), high(-1) {}
  UniqueID(int64 low_half, int64 high_half) : low(low_half), high(high_half) {}

  static UniqueID Unset() { return UniqueID(); }
  static UniqueID Null() { return UniqueID(0, 0); }

  // The id from its two database columns (the one ending in 1, then 2).
  static UniqueID FromColumns(int64 id1, int64 id2) { return UniqueID(id1, id2); }
  int64 id1() const { return low; }
  int64 id2() const { return high; }

  // The id whose wire form is the first 16 bytes of |bytes|; the unset id
  // when fewer than 16 bytes are given. Bytes after the 16th are ignored.
  // Callers that take ids from outside and need exactly 16 bytes check the
  // length themselves (see IsWireForm).
  static UniqueID FromBytes(const std::string& bytes);
  static UniqueID FromBytes(const void* bytes, size_t size);

  // True when |bytes| is exactly one wire-form id.
  static bool IsWireForm(const std::string& bytes) { return bytes.size() == 16; }

  // The 16-byte wire form (inverse of FromBytes).
  std::string ToBytes() const;

  // The wire form as 32 upper-case hexadecimal digits.
  std::string ToHexString() const;
  // Parses exactly 32 hexadecimal digits (either case); anything else gives
  // the unset id.
  static UniqueID FromHexString(const std::string& hex);

  // The file-repository name: |kind| followed by the hex bytes of |low| and,
  // when |high| is not 0, of |high|, each least significant byte first.
  // 17 or 33 characters.
  std::string ToFileId(char kind) const;
  // Reads the characters after the kind letter of a file id: 16 hex digits
  // give |low| with |high| 0, 32 give both halves; any other length or a
  // character that is no hex digit gives the unset id.
  static UniqueID FromFileId(const std::string& file_id);

  // A new id from the 16 bytes of a GUID as they lie in memory: bytes 0-7
  // little-endian give |low|, bytes 8-15 little-endian give |high|.
  static UniqueID FromGuidBytes(const unsigned char guid[16]);
  // A new id made from a freshly generated GUID; the unset id when no GUID
  // could be generated.
  static UniqueID Generate();

  bool IsUnset() const { return low == -1 && high == -1; }
  bool IsNull() const { return low == 0 && high == 0; }
  // Neither the unset nor the null id.
  bool IsValid() const { return !IsUnset() && !IsNull(); }

  bool operator==(const UniqueID& other) const { return low == other.low && high == other.high; }
  bool operator!=(const UniqueID& other) const { return !(*this == other); }
  // Orders by |high|, then by |low|, both as signed integers.
  bool operator<(const UniqueID& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
  bool operator>(const UniqueID& other) const { return other < *this; }
  bool operator<=(const UniqueID& other) const { return !(other < *this); }
  bool operator>=(const UniqueID& other) const { return !(*this < other); }
};

// Prints the hex form (for logs and test failures).
std::ostream& operator<<(std::ostream& out, const UniqueID& id);

#endif  // CORE_RUNTIME_UNIQUE_ID_H_
