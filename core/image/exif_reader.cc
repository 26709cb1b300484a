/*
 * Reads image size, EXIF entries, raw info and thumbnail from JPEG, PNG and raw data behind one
 * reader interface. For JPEG, libjpeg reads the header and calls OnExifMarker for APP1 segments;
 * this copies the segment and hands its TIFF part to ParseExifBlock, which moves the parsed
 * entries into the reader. Reading PNG data gives the size alone, and raw data goes through the
 * raw decoder's handle. The Read and ReadFile methods start with Clear, so nothing of an earlier
 * image remains. Results belong to the reader and last until the next read or its destruction.
 */
#include "core/image/exif_reader.h"

#include <limits.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include <jpeglib.h>

#include "base/file_util.h"
#include "base/logging.h"
#include "core/image/image_codec.h"
#include "core/image/raw_decode.h"

namespace Exif {

namespace {

// ---------------------------------------------------------------------------
// libjpeg plumbing. An error jumps back to the setjmp of the guarded call
// that is running; between the two only libjpeg's own frames and the marker
// processor's byte reading (which holds no C++ objects) are left.

struct JpegErrorManager {
  // Must stay the first member: libjpeg holds a pointer to it, and JpegErrorExit casts that
  // pointer back to the whole struct.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg requires that this handler does not return; the jump makes GuardedReadHeader answer -1.
void JpegErrorExit(j_common_ptr cinfo) {
  JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  longjmp(err->jump, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void JpegQuietMessage(j_common_ptr) {}

// What the APP1 processor needs; freed by the reader after the header read.
static_assert(std::is_same_v<boolean, int>, "OnExifMarker answers libjpeg's boolean");

struct JpegReadState {
  ExifReader* reader;
  unsigned char* segment;  // malloc'd
  // An EXIF block was taken: values and thumbnail come from that one, later
  // EXIF segments are skipped.
  bool exif_taken;
};

// libjpeg calls the source's hooks without testing for null, so even those with nothing to do need
// a function.
void InitSourceNoop(j_decompress_ptr) {}
void TermSourceNoop(j_decompress_ptr) {}

// The memory source has all the data from the start; asking for more means
// the data ended.
boolean FillMemoryInput(j_decompress_ptr) { return FALSE; }

void SkipMemoryInput(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  size_t skip = static_cast<size_t>(num_bytes);
  // A skip past the end is cut to what is left. The next read then finds the buffer empty, and
  // FillMemoryInput reports the end of the data.
  if (skip > src->bytes_in_buffer) skip = src->bytes_in_buffer;
  src->next_input_byte += skip;
  src->bytes_in_buffer -= skip;
}

// |data| and |src| are only pointed to, so both must live until the decompressor is destroyed.
void InitMemorySource(j_decompress_ptr cinfo, jpeg_source_mgr* src, const unsigned char* data,
                      size_t length) {
  src->init_source = &InitSourceNoop;
  src->fill_input_buffer = &FillMemoryInput;
  src->skip_input_data = &SkipMemoryInput;
  src->resync_to_restart = &jpeg_resync_to_restart;
  src->term_source = &TermSourceNoop;
  src->next_input_byte = data;
  src->bytes_in_buffer = length;
  cinfo->src = src;
}

// Copies |count| bytes from the source, refilling it as needed. False when
// the data ended first.
bool ReadSourceBytes(j_decompress_ptr cinfo, unsigned char* out, size_t count) {
  jpeg_source_mgr* src = cinfo->src;
  while (count > 0) {
    if (src->bytes_in_buffer == 0) {
      if (!(*src->fill_input_buffer)(cinfo)) return false;
      // A refill that reports success but brings no bytes would otherwise loop forever.
      if (src->bytes_in_buffer == 0) return false;
    }
    size_t n = src->bytes_in_buffer < count ? src->bytes_in_buffer : count;
    // A null |out| skips the bytes instead of copying them.
    if (out) {
      memcpy(out, src->next_input_byte, n);
      out += n;
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
    count -= n;
  }
  return true;
}

// Reads one APP1 segment into state->segment. Returns the segment's length
// (without the two length bytes), or -1 when the data ended or the length
// field is impossible. Segments shorter than an EXIF prefix plus a TIFF
// header's byte order are skipped (returned as 0).
long ReadExifMarker(j_decompress_ptr cinfo, JpegReadState* state) {
  unsigned char head[2];
  if (!ReadSourceBytes(cinfo, head, 2)) return -1;
  // The length is big-endian and includes its own two bytes: 00 10 means 16, leaving a body of 14.
  long length = (static_cast<long>(head[0]) << 8) | head[1];
  if (length < 2) return -1;
  long body = length - 2;
  if (length < 8) return ReadSourceBytes(cinfo, nullptr, static_cast<size_t>(body)) ? 0 : -1;
  // The state holds one segment at a time, so the buffer of an earlier APP1 segment goes before
  // the next is read.
  free(state->segment);
  state->segment = static_cast<unsigned char*>(malloc(static_cast<size_t>(body)));
  // Without memory the segment is still skipped, so libjpeg finds the next marker and the image
  // size can be read.
  if (!state->segment) return ReadSourceBytes(cinfo, nullptr, static_cast<size_t>(body)) ? 0 : -1;
  if (!ReadSourceBytes(cinfo, state->segment, static_cast<size_t>(body))) return -1;
  return body;
}

// The whole header read under one setjmp; answers jpeg_read_header's result
// or -1 after an error.
__attribute__((noinline)) int GuardedReadHeader(jpeg_decompress_struct* cinfo,
                                                JpegErrorManager* err, JpegReadState* state,
                                                jpeg_source_mgr* memory_source,
                                                const unsigned char* data, size_t length,
                                                FILE* file) {
  // Set before the first libjpeg call, since creating the decompressor can already fail. What
  // needs cleaning up lives in the caller and is reached by pointer, so it outlasts the jump.
  if (setjmp(err->jump)) return -1;
  jpeg_create_decompress(cinfo);
  cinfo->client_data = state;
  if (file) {
    jpeg_stdio_src(cinfo, file);
  } else {
    InitMemorySource(cinfo, memory_source, data, length);
  }
  // Has to come between creating the decompressor, which sets up the marker reader, and reading
  // the header, which runs the processor.
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, &JpegExif::OnExifMarker);
  // TRUE makes a stream that holds tables but no image an error.
  return jpeg_read_header(cinfo, TRUE);
}

}  // namespace

// ---------------------------------------------------------------------------

ExifReader::ExifReader()
    : m_entries(nullptr), m_rawInfo(nullptr), m_wantThumbnail(false), m_width(0), m_height(0) {}

ExifReader::~ExifReader() { Clear(); }

// The thumbnail wish is not reset here; the read methods store it right after this call.
void ExifReader::Clear() {
  DeleteExifIfd(m_entries);
  m_entries = nullptr;
  delete[] m_rawInfo;
  m_rawInfo = nullptr;
  m_thumbnail.clear();
  m_width = 0;
  m_height = 0;
}

void ExifReader::SetEntries(ExifIfd* entries) {
  // Setting the chain already held must not free it.
  if (entries == m_entries) return;
  DeleteExifIfd(m_entries);
  m_entries = entries;
}

void ExifReader::SetThumbnail(const unsigned char* data, size_t length) {
  if (data && length) {
    m_thumbnail.assign(reinterpret_cast<const char*>(data), length);
  } else {
    m_thumbnail.clear();
  }
}

bool IsExifSegment(const unsigned char* buffer, size_t size) {
  // A segment too short for the prefix and a TIFF header is simply not EXIF.
  if (!buffer || size <= EXIF_PREFIX_SIZE + 8) return false;
  // Compares "Exif" and the NUL after it, five bytes in all.
  return memcmp(buffer, "Exif\0", 5) == 0;
}

bool ParseExifBlock(const unsigned char* tiff, size_t length, ExifReader* reader) {
  if (!tiff || !length || !reader) return false;
  ExifParser parser(length, tiff);
  // On failure the reader keeps what it had, because nothing is set before this point.
  if (!parser.Parse()) return false;
  reader->SetEntries(parser.ReleaseEntries());
  // The thumbnail comes from this block or from none.
  reader->SetThumbnail(nullptr, 0);
  if (reader->want_thumbnail()) {
    // The first IFD of the chain that leads to a thumbnail wins. The search goes through the
    // parser, which still knows the block's size although it has given up the entries; offsets
    // count from |tiff|, and SetThumbnail copies the bytes.
    for (const ExifIfd* ifd = reader->entries(); ifd; ifd = ifd->next) {
      size_t offset = 0;
      size_t size = 0;
      if (parser.FindThumbnail(ifd, &offset, &size)) {
        reader->SetThumbnail(tiff + offset, size);
        break;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------

int JpegExif::OnExifMarker(jpeg_decompress_struct* cinfo) {
  CHECK(cinfo && cinfo->client_data);
  if (!cinfo || !cinfo->client_data) return FALSE;
  JpegReadState* state = static_cast<JpegReadState*>(cinfo->client_data);
  CHECK(state);
  long body = ReadExifMarker(cinfo, state);
  // FALSE tells libjpeg that data is missing. jpeg_read_header then does not answer
  // JPEG_HEADER_OK, and the whole read fails.
  if (body < 0) return FALSE;
  // No libjpeg call follows, so nothing can jump over the parser's objects.
  if (body > 0 && IsExifSegment(state->segment, static_cast<size_t>(body))) {
    // IsExifSegment has shown the body to be longer than the prefix, so this cannot wrap.
    const size_t tiff_size = static_cast<size_t>(body) - EXIF_PREFIX_SIZE;
    if (state->exif_taken) {
      LOG(WARNING) << "A second EXIF segment (" << tiff_size << " bytes) is ignored.";
    } else {
      // Stays false when the block has no valid TIFF header, so a later EXIF segment still gets
      // its chance. A bad block does not fail the read; the image size is still wanted.
      state->exif_taken =
          ParseExifBlock(state->segment + EXIF_PREFIX_SIZE, tiff_size, state->reader);
    }
  }
  return TRUE;
}

JpegExif::JpegExif() = default;
JpegExif::~JpegExif() = default;

namespace {

bool ReadJpegHeader(JpegExif* reader, const unsigned char* data, size_t length, FILE* file,
                    int32* width, int32* height) {
  jpeg_decompress_struct cinfo;
  // With the struct zeroed, jpeg_destroy_decompress below also works when creation failed before
  // libjpeg had a memory manager.
  memset(&cinfo, 0, sizeof(cinfo));
  JpegErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = &JpegErrorExit;
  err.pub.output_message = &JpegQuietMessage;
  jpeg_source_mgr memory_source;
  memset(&memory_source, 0, sizeof(memory_source));
  JpegReadState state = {reader, nullptr, false};
  int rc = GuardedReadHeader(&cinfo, &err, &state, &memory_source, data, length, file);
  // An error (-1) and data that ended early both count as failure, and the size is then left at
  // the 0 set by Clear.
  bool ok = rc == JPEG_HEADER_OK;
  if (ok) {
    *width = static_cast<int32>(cinfo.image_width);
    *height = static_cast<int32>(cinfo.image_height);
  }
  jpeg_destroy_decompress(&cinfo);
  // Freed here and not in the marker processor, because an error jump would pass over any cleanup
  // there.
  free(state.segment);
  return ok;
}

}  // namespace

bool JpegExif::Read(const unsigned char* data, size_t length, bool want_thumbnail) {
  Clear();
  m_wantThumbnail = want_thumbnail;
  if (!data || length == 0) return false;
  return ReadJpegHeader(this, data, length, nullptr, &m_width, &m_height);
}

bool JpegExif::ReadFile(const FilePath& path, bool want_thumbnail) {
  Clear();
  m_wantThumbnail = want_thumbnail;
  FILE* file = fopen(path.value().c_str(), "rb");
  if (!file) return false;
  bool ok = ReadJpegHeader(this, nullptr, 0, file, &m_width, &m_height);
  fclose(file);
  return ok;
}

// ---------------------------------------------------------------------------

PngExif::PngExif() = default;
PngExif::~PngExif() = default;

bool PngExif::Read(const unsigned char* data, size_t length, bool want_thumbnail) {
  Clear();
  m_wantThumbnail = want_thumbnail;
  int32 width = 0;
  int32 height = 0;
  if (!image_codec::CheckPngComplete(data, length, &width, &height)) return false;
  m_width = width;
  m_height = height;
  return true;
}

bool PngExif::ReadFile(const FilePath& path, bool want_thumbnail) {
  Clear();
  m_wantThumbnail = want_thumbnail;
  return false;
}

// ---------------------------------------------------------------------------

RawExif::RawExif() = default;
RawExif::~RawExif() = default;

bool RawExif::Read(const unsigned char* data, size_t length, bool want_thumbnail) {
  Clear();
  m_wantThumbnail = want_thumbnail;
  // The decoder takes the length as an int, so larger data is refused before the cast.
  if (!data || length == 0 || length > static_cast<size_t>(INT_MAX)) return false;
  void* handle = nullptr;
  InitRawDecode(&handle);
  bool ok = false;
  // 0 means success here.
  if (RawDecodeHead(handle, data, static_cast<int>(length)) == 0) {
    int width = 0;
    int height = 0;
    int format = 0;
    int other = 0;
    GetRawDecPara(handle, &width, &height, &format, &other);
    m_width = width;
    m_height = height;
    m_rawInfo = new unsigned char[kRawInfoSize];
    GetRawInfo(handle, m_rawInfo, kRawInfoSize);
    if (want_thumbnail) {
      unsigned char* thumb = nullptr;
      int thumb_size = 0;
      GetThumbnail(handle, thumb, thumb_size);
      // The bytes are copied into the reader before the handle is closed below.
      if (thumb && thumb_size > 0) SetThumbnail(thumb, static_cast<size_t>(thumb_size));
    }
    ok = true;
  }
  // Runs whether or not the head was decoded, so the handle is released on both paths.
  CloseRawDecode(handle);
  return ok;
}

bool RawExif::ReadFile(const FilePath& path, bool want_thumbnail) {
  Clear();
  m_wantThumbnail = want_thumbnail;
  int64 size = 0;
  if (!file_util::PathExists(path) || !file_util::GetFileSize(path, &size)) return false;
  // Judged before loading, so a file too large for Read is not pulled into memory first.
  if (size <= 0 || size > INT_MAX) return false;
  std::string contents;
  if (!file_util::ReadFileToString(path, &contents) || contents.empty()) return false;
  return Read(reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
              want_thumbnail);
}

// ---------------------------------------------------------------------------

ExifReader* CreateExifReader(ImageType type) {
  switch (type) {
    case IMAGE_TYPE_JPEG: return new JpegExif;
    case IMAGE_TYPE_PNG: return new PngExif;
    case IMAGE_TYPE_RAW: return new RawExif;
    default: return nullptr;
  }
}

}  // namespace Exif
