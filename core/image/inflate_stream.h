#ifndef CORE_IMAGE_INFLATE_STREAM_H_
#define CORE_IMAGE_INFLATE_STREAM_H_

// A zlib stream inflated as it comes and as it goes: its input pulled from
// a Source a piece at a time, its output pushed to a Sink a piece at a time,
// through one buffer holding the last 32 KB (the window matches reach back
// into) and the piece being made. It takes that buffer and its code tables,
// whatever the stream.
//
// The rules are zlib's, so that a stream it takes or refuses is one zlib
// takes or refuses, and the bytes it writes before refusing one are the
// bytes zlib gives before its error: the header (method 8, a window of at
// most 32 KB, no preset dictionary, its check), the stored, fixed and
// dynamic blocks, code sets neither over-subscribed nor incomplete (save a
// single code of one bit), no length or distance code past the table, no
// distance back past the start of the output or the window the header
// states. The Adler-32 at the end is read, not checked: where the stream is
// carried in a container with its own CRCs (a PNG) it would be a second pass
// over everything inflated.

#include <stddef.h>

#include "base/basictypes.h"

namespace image_codec {

class InflateStream {
 public:
  // Where the compressed bytes come from.
  class Source {
   public:
    virtual ~Source() = default;
    // The next piece of the stream (may be empty); false when there is no
    // more. Once false, never asked again.
    virtual bool Next(const uint8** data, size_t* size) = 0;
  };

  // Where the inflated bytes go.
  class Sink {
   public:
    virtual ~Sink() = default;
    // The next |size| bytes of output (valid during the call only); false
    // stops the inflating.
    virtual bool Write(const uint8* data, size_t size) = 0;
  };

  enum class Result {
    kDone,       // the stream ended, its check read
    kStopped,    // the sink stopped it
    kCutShort,   // the input ended first
    kMalformed,  // the stream breaks its format
  };

  // Inflates the stream of |source| into |sink|. Every byte inflated before
  // the stream ends, breaks off or turns malformed has been written.
  static Result Inflate(Source* source, Sink* sink);
};

}  // namespace image_codec

#endif  // CORE_IMAGE_INFLATE_STREAM_H_
