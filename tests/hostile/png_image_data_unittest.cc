// A PNG's image data read by our own inflater and unfiltering gives the
// pixels libpng gives, for every colour type, depth and filter, and the
// same verdict on damaged files: whole pictures taken whatever is missing
// after them, cut or broken ones refused as before.

#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <png.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/image/image_codec.h"
#include "core/image/image_codec_internal.h"

namespace {

using image_codec::DecodeFailure;
using image_codec::internal::PngInflater;

// Gathers the decoded rows, one after another, in a single vector that two decodes can be compared
// by. Begin has to come before the first Row, because Row copies as many pixels as the width Begin
// was told.
class RecordingConsumer : public image_codec::RowConsumer {
 public:
  explicit RecordingConsumer(int32 need = 0) : need_(need) {}
  void NeedSize(int32 width, int32 height, int32* need_width, int32* need_height) override {
    // At 0 both outputs keep the values the decoder put there; a positive value asks for a square
    // of that side.
    if (need_ > 0) {
      *need_width = need_;
      *need_height = need_;
    }
  }
  bool Begin(int32 width, int32 height) override {
    width_ = width;
    return true;
  }
  bool Row(const uint32* pixels) override {
    pixels_.insert(pixels_.end(), pixels, pixels + width_);
    return true;
  }
  const std::vector<uint32>& pixels() const { return pixels_; }

 private:
  const int32 need_;
  int32 width_ = 0;
  std::vector<uint32> pixels_;
};

// The result of one decode. The pixels count only when ok is set: after a failure they are
// whatever rows came before it.
struct Decoded {
  bool ok = false;
  // Set by the decoder; the tests use it to make sure that the own inflater really did the work.
  bool inflated_here = false;
  DecodeFailure why = DecodeFailure::kNone;
  std::vector<uint32> pixels;
};

Decoded Decode(const std::string& png, PngInflater inflater, int32 need = 0) {
  RecordingConsumer consumer(need);
  Decoded d;
  d.ok = image_codec::internal::DecodePngRowsWith(
      reinterpret_cast<const unsigned char*>(png.data()), png.size(), &consumer, &d.why, inflater,
      &d.inflated_here);
  d.pixels = consumer.pixels();
  return d;
}

// Decodes the file once each way and compares the verdict, the reason for a refusal and, for a
// picture taken, every pixel. The ASSERTs leave only this helper, so a caller's loop goes on to
// its next file.
void ExpectSameAsLibpng(const std::string& png, int32 need = 0) {
  const Decoded ours = Decode(png, PngInflater::kOwn, need);
  const Decoded reference = Decode(png, PngInflater::kLibpng, need);
  ASSERT_EQ(ours.ok, reference.ok);
  ASSERT_EQ(ours.why, reference.why);
  if (reference.ok) {
    ASSERT_EQ(ours.pixels.size(), reference.pixels.size());
    ASSERT_TRUE(ours.pixels == reference.pixels);
  }
}

// The write callback of libpng: its io pointer is the string that MakePng handed to
// png_set_write_fn, and each call adds the next piece of the file.
void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void NoFlush(png_structp) {}

// What MakePng is to write. The fields from transparency on have defaults, so a short initializer
// gives a plain, non-interlaced picture of 67 by 41.
struct PngSpec {
  const char* name;
  int color_type;
  int depth;
  int filters;  // PNG_FILTER_*
  // Writes a tRNS chunk: a list of alphas for a palette, one transparent colour for gray or RGB.
  // PNG forbids the chunk for colour types with an alpha channel, so it must stay false there.
  bool transparency = false;
  bool gamma = false;
  int width = 67;
  int height = 41;
  bool interlaced = false;
  size_t idat_size = 512;  // the most image data a chunk holds
};

// A picture of gradients, noise and flat areas, so that every filter and
// every kind of deflate symbol is met.
std::string MakePng(const PngSpec& spec) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, &Append, &NoFlush);
  png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.color_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, spec.filters);
  // libpng emits an IDAT chunk whenever this buffer fills, so 512 spreads the stream over several
  // chunks, while 1 << 20 keeps a small picture in one.
  png_set_compression_buffer_size(png, spec.idat_size);
  const int max_value = (1 << spec.depth) - 1;
  if (spec.color_type == PNG_COLOR_TYPE_PALETTE) {
    // A full palette, so that each index the rows can hold has an entry: depth 2 gives 4 colours.
    // The products wrap at a byte, as in 7 * 37 = 259, stored as 3.
    std::vector<png_color> palette(1 << spec.depth);
    for (size_t i = 0; i < palette.size(); ++i) {
      palette[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                    static_cast<png_byte>(i * 101)};
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (spec.transparency) {
      // From depth 2 on, the list is shorter than the palette: 3 alphas for 4 colours, 129 for
      // 256. Entries without an alpha are opaque by the PNG rules, so both sorts of entry occur.
      std::vector<png_byte> alpha(palette.size() / 2 + 1);
      for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<png_byte>(i * 53);
      png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
  } else if (spec.transparency) {
    png_color_16 colour = {};
    colour.gray = static_cast<png_uint_16>(max_value / 3);
    colour.red = colour.green = colour.blue = static_cast<png_uint_16>(max_value / 3);
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  if (spec.gamma) png_set_gAMA(png, info, 1.0);
  png_write_info(png, info);
  const int channels =
      spec.color_type == PNG_COLOR_TYPE_GRAY || spec.color_type == PNG_COLOR_TYPE_PALETTE ? 1
      : spec.color_type == PNG_COLOR_TYPE_GRAY_ALPHA                                      ? 2
      : spec.color_type == PNG_COLOR_TYPE_RGB                                             ? 3
                                                                                          : 4;
  // Rounded up to whole bytes: 13 pixels of 1 bit make (13 + 7) / 8 = 2 bytes, the last of them
  // only partly used.
  const size_t row_bytes = (static_cast<size_t>(spec.width) * channels * spec.depth + 7) / 8;
  // The seed depends on the spec alone, so the same spec gives the same file each time. The tests
  // rely on it where they call MakePng twice for one picture.
  std::mt19937 random(spec.width * 31 + spec.depth);
  std::vector<png_byte> row(row_bytes);
  // With interlace handling on, libpng wants the full-size picture once for each of the seven
  // passes and picks out the pixels of that pass itself. The noise differs from pass to pass,
  // which does no harm: each pixel is stored in one pass only.
  const int passes = spec.interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < spec.height; ++y) {
      for (size_t i = 0; i < row_bytes; ++i) {
        // Bands of eight rows: 0 to 7 a gradient, 8 to 15 noise, 16 to 23 flat, then the gradient
        // again from row 24.
        const int band = (y / 8) % 3;
        row[i] = band == 0   ? static_cast<png_byte>(i * 3 + y)
                 : band == 1 ? static_cast<png_byte>(random())
                             : static_cast<png_byte>(y * 17);
      }
      // The transparent colour itself here and there.
      if (spec.transparency && spec.depth >= 8 && y % 5 == 0 && spec.color_type != 3) {
        memset(row.data(), 0, row_bytes / 2);
        for (size_t i = 0; i + spec.depth / 8 <= row_bytes / 2; i += spec.depth / 8) {
          row[i + spec.depth / 8 - 1] = static_cast<png_byte>(max_value / 3);
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The first five ask for a single filter in every row; the last lets libpng choose one row by row,
// so that filters can change within a picture.
const int kAllFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                           PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};

// Builds eleven specs for each of the fifteen layouts: six filter choices, one with gamma (and
// tRNS where allowed), three interlaced sizes, and the gamma one interlaced. The specs keep the
// name pointers, which stay valid after the local table is gone because they point to string
// literals.
std::vector<PngSpec> EveryKind() {
  struct Layout {
    const char* name;
    int color_type;
    int depth;
  };
  // The colour types are PNG's own numbers: 0 gray, 2 RGB, 3 palette, 4 gray with alpha, 6 RGB
  // with alpha. Only the depths that PNG allows for each type are listed.
  const Layout layouts[] = {
      {"gray1", 0, 1},         {"gray2", 0, 2},    {"gray4", 0, 4},    {"gray8", 0, 8},
      {"gray16", 0, 16},       {"palette1", 3, 1}, {"palette2", 3, 2}, {"palette4", 3, 4},
      {"palette8", 3, 8},      {"rgb8", 2, 8},     {"rgb16", 2, 16},   {"gray_alpha8", 4, 8},
      {"gray_alpha16", 4, 16}, {"rgba8", 6, 8},    {"rgba16", 6, 16},
  };
  std::vector<PngSpec> specs;
  for (const Layout& layout : layouts) {
    for (int filters : kAllFilters) {
      specs.push_back({layout.name, layout.color_type, layout.depth, filters});
    }
    PngSpec special = {layout.name, layout.color_type, layout.depth, PNG_ALL_FILTERS};
    // Types 4 and 6 carry alpha in their pixels and may not have a tRNS chunk.
    special.transparency =
        layout.color_type == 0 || layout.color_type == 2 || layout.color_type == 3;
    special.gamma = true;
    specs.push_back(special);
    // Interlaced: seven passes, each unfiltered on its own; odd sizes
    // leave passes of a few pixels, or none.
    for (const auto& [width, height] : {std::pair{67, 41}, std::pair{5, 3}, std::pair{1, 9}}) {
      // At 1 by 9, passes 2, 4 and 6 are empty, as they start at columns 4, 2 and 1; at 5 by 3
      // pass 3 is, as it starts at row 4.
      PngSpec interlaced = {layout.name, layout.color_type, layout.depth, PNG_ALL_FILTERS};
      interlaced.width = width;
      interlaced.height = height;
      interlaced.interlaced = true;
      specs.push_back(interlaced);
    }
    PngSpec interlaced_special = special;
    interlaced_special.interlaced = true;
    specs.push_back(interlaced_special);
  }
  return specs;
}

TEST(PngImageDataTest, PixelsAsLibpngGivesThemForEveryKind) {
  for (const PngSpec& spec : EveryKind()) {
    SCOPED_TRACE(testing::Message()
                 << spec.name << " filters " << spec.filters << (spec.transparency ? " tRNS" : "")
                 << (spec.gamma ? " gAMA" : "") << (spec.interlaced ? " interlaced " : " ")
                 << spec.width << "x" << spec.height);
    const std::string png = MakePng(spec);
    // Were the picture inflated by libpng after all, the comparison below would only set libpng
    // against itself.
    EXPECT_TRUE(Decode(png, PngInflater::kOwn).inflated_here);
    ExpectSameAsLibpng(png);
    // Averaged to a smaller size on the way.
    ExpectSameAsLibpng(png, 20);
  }
  // One image data chunk for the whole stream; widths that leave partial
  // bytes; a single row and column.
  for (PngSpec spec :
       {PngSpec{"one chunk", 2, 8, PNG_ALL_FILTERS, false, false, 300, 200, false, 1 << 20},
        PngSpec{"odd width", 0, 1, PNG_ALL_FILTERS, false, false, 13, 7},
        PngSpec{"one pixel", 6, 16, PNG_ALL_FILTERS, false, false, 1, 1},
        PngSpec{"interlaced", 6, 8, PNG_ALL_FILTERS, false, false, 33, 21, true},
        PngSpec{"interlaced, one chunk", 2, 16, PNG_ALL_FILTERS, false, false, 300, 200, true,
                1 << 20}}) {
    SCOPED_TRACE(spec.name);
    const Decoded ours = Decode(MakePng(spec), PngInflater::kOwn);
    // Checked on its own, since the comparison below also passes when both ways refuse the
    // picture.
    EXPECT_TRUE(ours.ok);
    EXPECT_TRUE(ours.inflated_here);
    ExpectSameAsLibpng(MakePng(spec));
  }
}

// A chunk without its length and CRC, which Build works out again; a test can thus change the data
// and still get a sound chunk, or ask for a wrong CRC.
struct Chunk {
  std::string type;
  std::string data;
  bool bad_crc = false;
};

// Splits a file written by MakePng. The walk starts after the 8-byte signature, and each chunk
// takes 12 bytes beside its data (length, type, CRC): the 13-byte header chunk fills 25 bytes, so
// the next starts at 33.
std::vector<Chunk> Chunks(const std::string& png) {
  std::vector<Chunk> chunks;
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(png.data() + pos);
    const uint32_t length = (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    chunks.push_back({png.substr(pos + 4, 4), png.substr(pos + 8, length)});
    pos += 12 + length;
  }
  return chunks;
}

// The reverse of Chunks: a sound file split and built again comes out byte for byte the same.
// Lengths and CRCs are written high byte first.
std::string Build(const std::vector<Chunk>& chunks) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  for (const Chunk& c : chunks) {
    const uint32_t length = static_cast<uint32_t>(c.data.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(length >> shift));
    // The CRC covers the type and the data but not the length.
    const std::string body = c.type + c.data;
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    // One flipped bit is enough to make the stored CRC differ from the computed one.
    if (c.bad_crc) crc ^= 1;
    out += body;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(crc >> shift));
  }
  return out;
}

// The chunks up to the last image data chunk, and the index of that one.
size_t LastImageData(const std::vector<Chunk>& chunks) {
  // Stays 0, the index of the header chunk, if there is no image data.
  size_t last = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].type == "IDAT") last = i;
  }
  return last;
}

// The verdicts on a picture whose image data, or what follows it, is
// damaged or missing.
void ExpectDamageJudgedAsLibpng(const PngSpec& spec) {
  const std::string png = MakePng(spec);
  const std::vector<Chunk> chunks = Chunks(png);
  const size_t last = LastImageData(chunks);
  // Ends with the last image data chunk, so the end chunk is left out and each case adds what
  // should follow.
  const std::vector<Chunk> picture(chunks.begin(), chunks.begin() + last + 1);
  // The stream without its last bytes (its check, or more), the chunks
  // still sound.
  auto without_stream_end = [&](size_t bytes) {
    std::vector<Chunk> c = picture;
    std::string all;
    for (const Chunk& chunk : c) {
      // Chunk borders mean nothing to the zlib stream: the data of all IDAT chunks joined together
      // is the stream.
      if (chunk.type == "IDAT") all += chunk.data;
    }
    size_t first = 0;
    while (c[first].type != "IDAT") ++first;
    // Drops every old image data chunk; the shortened stream then goes into a single new one with
    // a right CRC. Cutting 4 bytes removes just the Adler-32 check, cutting 60 takes coded rows as
    // well.
    c.resize(first);
    c.push_back({"IDAT", all.substr(0, all.size() - bytes)});
    return c;
  };
  // The stream flushed after its last row and left there: no last block,
  // no check.
  std::vector<Chunk> without_last_block = without_stream_end(0);
  std::string check;
  {
    std::string& stream = without_last_block.back().data;
    // The Adler-32 that ends a zlib stream. Later cases send it in a chunk of its own after the
    // stream cut by 4 bytes, which together make the whole stream again.
    check = stream.substr(stream.size() - 4);
    // Room for the filtered rows with their filter bytes: 41 rows of 1 + 67 * 3 bytes are 8282 for
    // the plain RGB picture. With too little room uncompress returns an error and the ASSERT stops
    // here.
    std::string rows(1 << 20, '\0');
    uLongf rows_size = rows.size();
    ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(rows.data()), &rows_size,
                               reinterpret_cast<const Bytef*>(stream.data()), stream.size()));
    z_stream z = {};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    // The 64 spare bytes leave room for the empty block a sync flush adds, beyond the bound for
    // the data.
    std::string flushed(deflateBound(&z, rows_size) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(rows.data());
    z.avail_in = static_cast<uInt>(rows_size);
    z.next_out = reinterpret_cast<Bytef*>(flushed.data());
    z.avail_out = static_cast<uInt>(flushed.size());
    // A sync flush puts out all the input so far and ends on a byte border, but marks no block as
    // last and writes no check.
    ASSERT_EQ(Z_OK, deflate(&z, Z_SYNC_FLUSH));
    flushed.resize(flushed.size() - z.avail_out);
    deflateEnd(&z);
    // The reference leads into without_last_block, so this swaps the data of its only image data
    // chunk.
    stream = flushed;
  }
  // Takes the chunks by value, so the picture the cases share is not changed by what one of them
  // adds.
  auto with = [](std::vector<Chunk> c, std::vector<Chunk> more) {
    c.insert(c.end(), more.begin(), more.end());
    return Build(c);
  };
  const Chunk iend = {"IEND", ""};
  // A keyword, a zero byte and the text. The length, 7 + 1 + 5 = 13, is given because the string
  // would otherwise end at the zero.
  const Chunk text = {"tEXt", std::string("Comment\0hello", 13)};
  struct Case {
    const char* name;
    std::string file;
    // The verdict expected of libpng itself, to which the own reader is then held.
    bool ok;
  };
  std::vector<Chunk> bad_idat = chunks;
  bad_idat[last].bad_crc = true;
  std::vector<Chunk> bad_first_idat = chunks;
  // Only the first image data chunk is marked. The noise rows alone are far more than 512 bytes,
  // so this is a different chunk from the last one above.
  for (Chunk& c : bad_first_idat) {
    if (c.type == "IDAT") {
      c.bad_crc = true;
      break;
    }
  }
  // The first letter of a chunk type decides how an unknown one is treated: small means ancillary
  // and may be skipped, a capital means critical. In the raw headers near the end the length comes
  // first: 0x007A1201 is 8000001, and 0x80000000 is one more than the largest length PNG allows.
  // Only 20 bytes follow each of those headers, so the chunks are cut short too.
  const Case cases[] = {
      {"whole", png, true},
      {"no end chunk", Build(picture), true},
      {"end chunk damaged", with(picture, {{"IEND", "", true}}), false},
      {"end chunk cut", Build(picture) + std::string("\0\0\0\0IEN", 7), true},
      {"text after the data", with(picture, {text, iend}), true},
      {"damaged text after the data", with(picture, {{"tEXt", "x", true}, iend}), true},
      {"unknown ancillary after the data", with(picture, {{"quXx", "abc"}, iend}), true},
      {"unknown critical after the data", with(picture, {{"QUXX", "abc"}, iend}), false},
      {"a second header after the data", with(picture, {chunks[0], iend}), false},
      {"a palette after the data", with(picture, {{"PLTE", std::string(3, 'a')}, iend}), true},
      {"image data after other chunks", with(picture, {text, chunks[last], iend}), false},
      {"empty image data after other chunks", with(picture, {text, {"IDAT", ""}, iend}), false},
      {"image data after other chunks, cut",
       with(picture, {text}) + std::string("\0\0\0\x10IDAT", 8), false},
      // The first chunk's header after the data is read as the data's end:
      // its name and length are judged only once it is whole.
      {"garbage after the data", Build(picture) + "garbage!and more", true},
      {"garbage after a chunk after the data", with(picture, {text}) + "garbage!and more", false},
      {"garbage after the end", png + "garbage!and more", true},
      {"last image data damaged", Build(bad_idat), false},
      {"first image data damaged", Build(bad_first_idat), false},
      // Every row is in: the stream's end adds nothing to the picture,
      // whatever follows it.
      {"stream without its check, end chunk after", with(without_stream_end(4), {iend}), true},
      {"stream without its check, nothing after", Build(without_stream_end(4)), true},
      {"stream without its check, text after", with(without_stream_end(4), {text, iend}), true},
      {"stream without its check, garbage after", Build(without_stream_end(4)) + "garbage!", true},
      {"stream without its check, end chunk damaged",
       with(without_stream_end(4), {{"IEND", "", true}}), false},
      {"stream without its check, unknown critical after",
       with(without_stream_end(4), {{"QUXX", "abc"}, iend}), false},
      {"stream without its check, image data after other chunks",
       with(without_stream_end(4), {text, {"IDAT", "abcd"}, iend}), false},
      {"stream without its last block, end chunk after", with(without_last_block, {iend}), true},
      {"stream without its last block, nothing after", Build(without_last_block), true},
      {"stream without its check, the check alone after",
       with(without_stream_end(4), {{"IDAT", check}, iend}), true},
      {"stream without its check, the check alone after, damaged",
       with(without_stream_end(4), {{"IDAT", check, true}, iend}), false},
      {"stream cut", Build(without_stream_end(60)), false},
      {"stream cut, end chunk after", with(without_stream_end(60), {iend}), false},
      {"a length past 31 bits after the data",
       Build(picture) + std::string("\x80\0\0\0tEXt", 8) + std::string(20, 'a'), false},
      {"an ancillary chunk over 8 MB first after the data",
       Build(picture) + std::string("\0\x7a\x12\x01tEXt", 8) + std::string(20, 'a'), true},
      {"an ancillary chunk over 8 MB second after the data",
       with(picture, {text}) + std::string("\0\x7a\x12\x01tEXt", 8) + std::string(20, 'a'), true},
      {"a length past 31 bits second after the data",
       with(picture, {text}) + std::string("\x80\0\0\0tEXt", 8) + std::string(20, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is checked against libpng first, so a wrong expectation shows apart from a
    // difference between the two readers.
    EXPECT_EQ(Decode(c.file, PngInflater::kLibpng).ok, c.ok);
    // Holds for refused files as well: the own inflater must reach the verdict itself and not hand
    // the file over.
    EXPECT_TRUE(Decode(c.file, PngInflater::kOwn).inflated_here);
    ExpectSameAsLibpng(c.file);
  }
}

TEST(PngImageDataTest, DamagedFilesJudgedAsLibpngJudgesThem) {
  for (const PngSpec& spec :
       {PngSpec{"rgb8", 2, 8, PNG_ALL_FILTERS},
        PngSpec{"rgb8 interlaced", 2, 8, PNG_ALL_FILTERS, false, false, 67, 41, true}}) {
    SCOPED_TRACE(spec.name);
    ExpectDamageJudgedAsLibpng(spec);
  }
}

// The verdict and pixels of |damaged|, a |whole| picture cut or changed,
// as libpng gives them; save that where every row is in but libpng asks
// for more of the stream after them (its last bits, or its end), the
// picture is taken, and then it is the whole file's.
void ExpectSameAsLibpngOrWhole(const std::string& damaged, const Decoded& whole) {
  // The leeway goes one way only. A file that libpng takes and the own reader refuses still fails,
  // in the full comparison below.
  const Decoded ours = Decode(damaged, PngInflater::kOwn);
  if (ours.ok && !Decode(damaged, PngInflater::kLibpng).ok) {
    // Damage that changed a pixel can't pass here, because the rows must equal those of the
    // undamaged file.
    EXPECT_TRUE(ours.pixels == whole.pixels);
    return;
  }
  ExpectSameAsLibpng(damaged);
}

// The file cut at every few bytes, and bytes changed in the image data
// (with the chunks' CRCs made right, so that the stream's own rules judge
// it): the same verdict, and the same pixels when taken.
TEST(PngImageDataTest, CutAndCorruptedFilesAsLibpng) {
  for (const PngSpec& spec :
       {PngSpec{"rgba16", 6, 16, PNG_ALL_FILTERS}, PngSpec{"palette2", 3, 2, PNG_ALL_FILTERS},
        PngSpec{"gray8 interlaced", 0, 8, PNG_ALL_FILTERS, false, false, 40, 30, true},
        PngSpec{"palette4 interlaced", 3, 4, PNG_ALL_FILTERS, false, false, 37, 23, true},
        PngSpec{"rgba16 interlaced", 6, 16, PNG_ALL_FILTERS, false, false, 29, 19, true}}) {
    SCOPED_TRACE(spec.name);
    const std::string png = MakePng(spec);
    // The undamaged picture, decoded by libpng, is the measure for each damaged file the own
    // reader takes and libpng refuses.
    const Decoded whole = Decode(png, PngInflater::kLibpng);
    ASSERT_TRUE(whole.ok);
    // The step keeps it to at most 150 cuts whatever the size: a file of 3000 bytes is cut at
    // every 21st byte, 143 times. The first cut leaves an empty file.
    for (size_t cut = 0; cut < png.size(); cut += 1 + png.size() / 150) {
      SCOPED_TRACE(cut);
      ExpectSameAsLibpngOrWhole(png.substr(0, cut), whole);
    }
    // A fixed seed repeats the same damage in each run, so a failing trial can be found again by
    // its number.
    std::mt19937 random(5);
    std::vector<Chunk> chunks = Chunks(png);
    for (int trial = 0; trial < 200; ++trial) {
      // Each trial starts from the sound chunks, so no more than one byte differs from the whole
      // file.
      std::vector<Chunk> damaged = chunks;
      std::vector<size_t> image_data;
      for (size_t i = 0; i < damaged.size(); ++i) {
        // Empty chunks have no byte to change and would make the remainder below a division by
        // zero.
        if (damaged[i].type == "IDAT" && !damaged[i].data.empty()) image_data.push_back(i);
      }
      const size_t index = image_data[random() % image_data.size()];
      Chunk& chunk = damaged[index];
      // The stream's header is left alone: zlib honours the window it states
      // only as far as libpng's row-sized calls make it.
      const size_t first = index == image_data[0] ? 2 : 0;
      // A first chunk of two bytes or fewer holds nothing but the stream's header; the trial is
      // skipped, as the range to draw from would be empty.
      if (chunk.data.size() <= first) continue;
      const size_t at = first + random() % (chunk.data.size() - first);
      // Odd trials put in a random byte, which may happen to be the old one; even trials flip one
      // bit, which always changes it.
      if (trial % 2) {
        chunk.data[at] = static_cast<char>(random());
      } else {
        chunk.data[at] ^= static_cast<char>(1 << (random() % 8));
      }
      SCOPED_TRACE(trial);
      ExpectSameAsLibpngOrWhole(Build(damaged), whole);
    }
  }
}

}  // namespace
