/*
 * Converts ids between their two 64-bit halves and the external forms: wire bytes, hex text, file
 * ids and GUID memory. Wire and hex forms put |high| first with big-endian bytes, while file ids
 * and GUIDs put |low| first with little-endian bytes, so the readers and writers must stay paired.
 * Input that cannot be converted yields the unset id.
 */
#include "core/runtime/unique_id.h"

#include <cstdint>

#include "core/runtime/guid.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads 8 bytes, most significant first.
int64 ReadBigEndian(const unsigned char* p) {
  // Accumulating unsigned keeps the shifts well defined when the top bit is set; the cast at the
  // end restores the sign.
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return static_cast<int64>(v);
}

// Reads 8 bytes, least significant first.
int64 ReadLittleEndian(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64>(v);
}

void AppendBigEndian(int64 value, std::string* out) {
  uint64_t v = static_cast<uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8)
    out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

void AppendHexLittleEndian(int64 value, std::string* out) {
  uint64_t v = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) {
    unsigned byte = (v >> (8 * i)) & 0xFF;
    out->push_back(kHexDigits[byte >> 4]);
    out->push_back(kHexDigits[byte & 0xF]);
  }
}

// Decodes |count| bytes of hex text at |hex|; false on a non-hex character.
bool DecodeHex(const char* hex, size_t count, unsigned char* out) {
  for (size_t i = 0; i < count; ++i) {
    int hi = HexValue(hex[2 * i]);
    int lo = HexValue(hex[2 * i + 1]);
    // Checked before combining, since -1 would corrupt the byte. On failure |out| may be partly
    // written, so callers discard it.
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>((hi << 4) | lo);
  }
  return true;
}

}  // namespace

UniqueID UniqueID::FromBytes(const std::string& bytes) {
  return FromBytes(bytes.data(), bytes.size());
}

UniqueID UniqueID::FromBytes(const void* bytes, size_t size) {
  UniqueID id;
  if (!bytes || size < 16) return id;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  id.high = ReadBigEndian(p);
  id.low = ReadBigEndian(p + 8);
  return id;
}

std::string UniqueID::ToBytes() const {
  std::string out;
  out.reserve(16);
  AppendBigEndian(high, &out);
  AppendBigEndian(low, &out);
  return out;
}

std::string UniqueID::ToHexString() const {
  std::string bytes = ToBytes();
  std::string out;
  out.reserve(32);
  for (unsigned char c : bytes) {
    out.push_back(kHexDigits[c >> 4]);
    out.push_back(kHexDigits[c & 0xF]);
  }
  return out;
}

UniqueID UniqueID::FromHexString(const std::string& hex) {
  unsigned char bytes[16];
  if (hex.size() != 32 || !DecodeHex(hex.data(), 16, bytes)) return UniqueID();
  return FromBytes(bytes, sizeof(bytes));
}

std::string UniqueID::ToFileId(char kind) const {
  std::string out(1, kind);
  AppendHexLittleEndian(low, &out);
  // Leaving out a zero |high| gives the short name: low 1, high 0 and kind 'P' become
  // P0100000000000000, 17 characters.
  if (high != 0) AppendHexLittleEndian(high, &out);
  return out;
}

UniqueID UniqueID::FromFileId(const std::string& file_id) {
  if (file_id.size() != 17 && file_id.size() != 33) return UniqueID();
  unsigned char bytes[16] = {};
  // 17 characters give 8 bytes and 33 give 16. The kind letter is skipped without being checked.
  size_t count = (file_id.size() - 1) / 2;
  if (!DecodeHex(file_id.data() + 1, count, bytes)) return UniqueID();
  return UniqueID(ReadLittleEndian(bytes), count == 16 ? ReadLittleEndian(bytes + 8) : 0);
}

UniqueID UniqueID::FromGuidBytes(const unsigned char guid[16]) {
  return UniqueID(ReadLittleEndian(guid), ReadLittleEndian(guid + 8));
}

UniqueID UniqueID::Generate() {
  unsigned char guid[16];
  // CreateGuid fixes bits in bytes 7 and 8, so a generated id has a positive |low| and a nonzero
  // |high|. It is therefore valid, and its file id has 33 characters.
  if (!CreateGuid(guid)) return UniqueID();
  return FromGuidBytes(guid);
}

std::ostream& operator<<(std::ostream& out, const UniqueID& id) { return out << id.ToHexString(); }
