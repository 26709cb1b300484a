// libFuzzer target for the image-package reader. The input's first two bytes
// choose the header length and the size of the pieces the body is fed in;
// the rest is the body. The reader must never read outside the piece it is
// given, never claim more bytes than it was given, always advance until it
// ends, and take nothing after the package's end.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/net/image_package_parser.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/common/fuzz_support.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLogging();
  if (size < 2) return 0;
  const size_t body_size = size - 2;
  // Header lengths around the body's size, negative ones included.
  int32_t header_length = static_cast<int32_t>(static_cast<int8_t>(data[0]));
  if (header_length >= 0) header_length = static_cast<int32_t>(data[0] % (body_size + 1));
  size_t piece = 1 + data[1] % 64;

  // Each piece is a copy of its own so that ASan sees reads past it.
  ImagePackageParser parser(header_length);
  size_t offset = 2;
  int64_t sector_bytes = 0;
  while (offset < size) {
    size_t n = std::min(piece, size - offset);
    std::string copy(reinterpret_cast<const char*>(data + offset), n);
    const char* chunk = n ? copy.data() : nullptr;
    size_t done = 0;
    int idle = 0;
    do {
      ImagePackage::Status before = parser.status();
      size_t used = parser.Parse(chunk + done, n - done);
      Check(used <= n - done);
      ImagePackage::Status after = parser.status();
      if (after == ImagePackage::STA_SERTOR_READING ||
          after == ImagePackage::STA_SERTOR_COMPLETED) {
        sector_bytes += static_cast<int64_t>(used);
        Check(parser.current_sector() != nullptr);
        Check(parser.position() <= parser.sector_length());
        // Touch every byte the step consumed, as the client does.
        volatile char sink = 0;
        for (size_t i = 0; i < used; ++i) sink = sink ^ chunk[done + i];
        (void)sink;
      }
      // Once the package has ended it takes nothing more.
      if (before == ImagePackage::STA_PACKAGE_END) Check(used == 0);
      // A step that consumes nothing must move the state on.
      if (used == 0 && after == before && !parser.IsEnded()) Check(++idle < 2);
      if (used) idle = 0;
      done += used;
    } while (done < n && !parser.IsEnded());
    if (parser.IsEnded()) break;
    offset += n;
  }
  int guard = 0;
  while (parser.HasPendingEmptySectors()) {
    Check(parser.Parse(nullptr, 0) == 0);
    Check(++guard < 1000000);
  }
  if (parser.IsComplete()) {
    int64_t total = 0;
    for (int i = 0; i < parser.sector_count(); ++i)
      total += parser.header()->sector_list(i).length();
    Check(total == sector_bytes);
  }
  (void)parser.sector_name();
  (void)parser.sector_class_name();
  return 0;
}
