/*
 * Checks the image-package reader and builder against each other and against hand-made bad input.
 * BuildBody turns a list of sector definitions into one body, a serialized header followed
 * directly by the sector bytes, and reports the header's length, which the reader must be told
 * before it sees a byte. Read feeds such a body to a fresh parser in pieces and records what came
 * out, so that tests can compare one way of cutting with another. The malformed-header cases skip
 * the builder and serialize the header themselves. The last tests drive the builder directly and
 * look at what reached the sink.
 */
#include <string>
#include <vector>

#include "base/logging.h"
#include "core/net/image_package_build.h"
#include "core/net/image_package_parser.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"

namespace {

const char kMessageType[] = "application/vnd.google.protobuf";

// Stands in for the transport that would send the package. Bytes collect in |body|, while a file
// range is only noted in |files| and the file is never opened, so |body| does not grow by the
// range's length.
class StringSink : public Transfer::ImagePackageBuildDelegate {
 public:
  void AppendBytes(const char* data, int length) override { body.append(data, length); }
  void AppendFileRange(const FilePath& path, int length, const base::Time& expected) override {
    // The three arguments are joined into one comparable string, for example
    // "/tmp/photo.jpg:1234:99" for 1234 bytes and an internal time value of 99.
    files.push_back(path.value() + ":" + std::to_string(length) + ":" +
                    std::to_string(expected.ToInternalValue()));
  }
  std::string body;
  std::vector<std::string> files;
};

// One sector to build. An empty |content_type| leaves that field unset in the header, and
// kMessageType adds a class name as well.
struct SectorDef {
  std::string name;
  std::string content_type;
  std::string bytes;
};

// Builds a package body; |header_length| receives H.
std::string BuildBody(const std::vector<SectorDef>& sectors, int32* header_length) {
  scoped_refptr<ImagePackageSource> source(new ImagePackageSource);
  for (const SectorDef& def : sectors) {
    Protobuf::PackageSector sector;
    sector.set_name(def.name);
    // The length goes in as 0 and is not the final one: by the time the package is built, "abc"
    // has length 3 in the header, as OneByteStringSector checks.
    sector.set_length(0);
    if (!def.content_type.empty()) sector.set_content_type(def.content_type);
    if (def.content_type == kMessageType) sector.set_class_name("Protobuf.PhotoEncryptKeyList");
    EXPECT_TRUE(source->AppendBytes(sector, def.bytes));
  }
  StringSink sink;
  EXPECT_TRUE(ImagePackageBuild::Build(source.get(), &sink));
  *header_length = static_cast<int32>(source->header_length());
  return sink.body;
}

// What a reader learns from a body: per sector, its name and bytes, in order;
// the parser's end state.
struct Walk {
  // An entry is made when a sector is first seen reading or completed, so an empty sector still
  // appears, with "" as its bytes.
  std::vector<std::pair<std::string, std::string>> sectors;
  bool error = false;
  bool complete = false;
  int64 surplus = 0;
  // Counts the Parse calls made while feeding the body. The calls that drain trailing empty
  // sectors are not included.
  int steps = 0;
};

// Feeds |body| in pieces of at most |piece| bytes (0: whole) and acts on the
// states the way the web-service client does.
Walk Read(const std::string& body, int32 header_length, size_t piece) {
  Walk walk;
  ImagePackageParser parser(header_length);
  // True while the next reading or completed state belongs to a sector that has no entry yet. It
  // is cleared when the entry is made and set again when the sector completes, so neighbours with
  // equal names would still get separate entries.
  bool announce = true;
  std::string current;
  // Runs after each Parse call with exactly the bytes that call consumed. The state must be read
  // before the next call, since a sector's end may be visible for one step only.
  auto act = [&](const char* data, size_t n) {
    switch (parser.status()) {
      case ImagePackage::STA_SERTOR_READING:
      case ImagePackage::STA_SERTOR_COMPLETED:
        if (announce) {
          walk.sectors.emplace_back(parser.sector_name(), std::string());
          announce = false;
        }
        walk.sectors.back().second.append(data, n);
        if (parser.status() == ImagePackage::STA_SERTOR_COMPLETED) announce = true;
        break;
      default: break;
    }
  };
  size_t offset = 0;
  // A body of 300 bytes with |piece| 7 is fed as 42 pieces of 7 and a last one of 6.
  if (piece == 0) piece = body.size() ? body.size() : 1;
  // The body of the loop runs at least once, so an empty body still reaches the parser as one call
  // with zero bytes.
  do {
    size_t size = std::min(piece, body.size() - offset);
    const char* data = body.data() + offset;
    size_t done = 0;
    // One piece may need several calls, because Parse can stop at a change of state and return
    // less than it was offered. A call may also return 0 and still have moved the state on.
    do {
      size_t n = parser.Parse(data + done, size - done);
      EXPECT_LE(n, size - done);
      ++walk.steps;
      EXPECT_LT(walk.steps, 100000) << "reader does not advance";
      // A gtest ASSERT needs a function that returns void, so the limit is checked with EXPECT and
      // followed by an explicit return. Without it a reader that stands still would hang the test.
      if (walk.steps >= 100000) return walk;
      act(data + done, n);
      done += n;
    } while (done < size && !parser.IsEnded());
    offset += size;
  } while (offset < body.size() && !parser.IsEnded());
  // End of body: announce empty sectors that follow the last byte.
  while (parser.HasPendingEmptySectors()) {
    EXPECT_EQ(0u, parser.Parse(nullptr, 0));
    act(nullptr, 0);
  }
  // The end state is read after the trailing empty sectors are drained, since a package with such
  // sectors pending does not count as complete.
  walk.error = parser.status() == ImagePackage::STA_ERROR;
  walk.complete = parser.IsComplete();
  walk.surplus = parser.surplus_bytes();
  return walk;
}

std::vector<SectorDef> SampleSectors() {
  // The first literal is split because a hex escape takes every hex digit after it, and "abc"
  // would become part of \x03. The lengths 5 and 7 are given outright; the second literal holds a
  // NUL, where a plain C string would end. The empty sector stands between two that have bytes,
  // and the 300-byte one is longer than the split pieces used below.
  return {{"keys", kMessageType,
           std::string("\x0a\x03"
                       "abc",
                       5)},
          {"0001", "image/jpeg", std::string("\xff\xd8\x00\x01\x02\xff\xd9", 7)},
          {"empty", "image/jpeg", ""},
          {"0002", "image/jpeg", std::string(300, 'j')}};
}

TEST(ImagePackageParserTest, WholeAndSplitBodiesGiveTheSameSectors) {
  int32 h = 0;
  std::vector<SectorDef> defs = SampleSectors();
  std::string body = BuildBody(defs, &h);
  ASSERT_GT(h, 0);

  Walk whole = Read(body, h, 0);
  ASSERT_FALSE(whole.error);
  EXPECT_TRUE(whole.complete);
  ASSERT_EQ(defs.size(), whole.sectors.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    EXPECT_EQ(defs[i].name, whole.sectors[i].first);
    EXPECT_EQ(defs[i].bytes, whole.sectors[i].second);
  }
  // With pieces of at most 17 bytes the 300-byte sector always spans many pieces, and with 1 byte
  // each the header arrives split as well. Comparing the pairs covers names, bytes and order at
  // once.
  for (size_t piece = 1; piece <= 17; ++piece) {
    Walk split = Read(body, h, piece);
    EXPECT_EQ(whole.sectors, split.sectors) << "pieces of " << piece;
    EXPECT_TRUE(split.complete) << piece;
  }
}

// Has its own feeding loop because Read cuts pieces of equal size and cannot place a single cut at
// a chosen byte. The cuts at 0 and at the body's size make one of the two parts empty, which gives
// the parser a zero-length call.
TEST(ImagePackageParserTest, SplitAtEveryByteInTwoPieces) {
  int32 h = 0;
  std::string body = BuildBody(SampleSectors(), &h);
  Walk whole = Read(body, h, 0);
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    // Two pieces: [0, cut) and [cut, end), fed by one parser.
    ImagePackageParser parser(h);
    std::vector<std::pair<std::string, std::string>> sectors;
    bool announce = true;
    for (int part = 0; part < 2; ++part) {
      size_t begin = part == 0 ? 0 : cut;
      size_t end = part == 0 ? cut : body.size();
      size_t done = begin;
      int guard = 0;
      do {
        size_t n = parser.Parse(body.data() + done, end - done);
        ImagePackage::Status st = parser.status();
        if (st == ImagePackage::STA_SERTOR_READING || st == ImagePackage::STA_SERTOR_COMPLETED) {
          if (announce) sectors.emplace_back(parser.sector_name(), "");
          // Reading leaves this false so that later bytes join the same entry; completion sets it
          // true for the next sector. A sector that completes in a single call goes through both
          // lines in one pass.
          announce = st == ImagePackage::STA_SERTOR_COMPLETED;
          sectors.back().second.append(body.data() + done, n);
        }
        done += n;
        ASSERT_LT(++guard, 1000);
      } while (done < end && !parser.IsEnded());
    }
    while (parser.HasPendingEmptySectors()) {
      parser.Parse(nullptr, 0);
      // An empty sector passes through a begin state and a completed state in separate calls.
      // Adding the entry at completion alone gives it one entry, not two.
      if (parser.status() == ImagePackage::STA_SERTOR_COMPLETED)
        sectors.emplace_back(parser.sector_name(), "");
    }
    EXPECT_EQ(whole.sectors, sectors) << "cut at " << cut;
  }
}

// Traces the states for sectors of 0, 2, 0 and 0 bytes. The first call is offered the whole body
// yet takes exactly the header and stops at the beginning of "a".
TEST(ImagePackageParserTest, EmptySectorsBeginAndCompleteWithoutBytes) {
  int32 h = 0;
  std::string body = BuildBody({{"a", "", ""}, {"b", "", "xy"}, {"c", "", ""}, {"d", "", ""}}, &h);
  ImagePackageParser parser(h);
  EXPECT_EQ(static_cast<size_t>(h), parser.Parse(body.data(), body.size()));
  EXPECT_EQ(ImagePackage::STA_SERTOR_BEGIN, parser.status());
  EXPECT_EQ("a", parser.sector_name());
  const char* rest = body.data() + h;
  // The same two bytes are offered until someone takes them: this call completes "a" with 0 bytes,
  // the next begins "b" with 0, and the third gives both bytes to "b".
  EXPECT_EQ(0u, parser.Parse(rest, 2));
  EXPECT_EQ(ImagePackage::STA_SERTOR_COMPLETED, parser.status());
  EXPECT_EQ(0u, parser.Parse(rest, 2));
  EXPECT_EQ(ImagePackage::STA_SERTOR_BEGIN, parser.status());
  EXPECT_EQ("b", parser.sector_name());
  EXPECT_EQ(2u, parser.Parse(rest, 2));
  EXPECT_EQ(ImagePackage::STA_SERTOR_COMPLETED, parser.status());
  // Every body byte is used by now, but "c" and "d" have not been announced. A caller that stops
  // when the bytes run out would miss them.
  EXPECT_FALSE(parser.IsComplete());
  EXPECT_TRUE(parser.HasPendingEmptySectors());

  Walk walk = Read(body, h, 1);
  ASSERT_EQ(4u, walk.sectors.size());
  EXPECT_EQ("d", walk.sectors[3].first);
  EXPECT_TRUE(walk.complete);
}

// The log handler is a plain function and can carry no state, so it finds its target here. Null
// means that nothing is captured.
std::vector<std::string>* g_warnings = nullptr;

void CaptureWarnings(int severity, const std::string& message) {
  if (g_warnings && severity == logging::LOG_WARNING) g_warnings->push_back(message);
}

// A reply that keeps sending after its last sector: the reader stops at the
// package's end, refuses the rest and says so once, however it is fed.
TEST(ImagePackageParserTest, BytesAfterTheLastSectorAreRefusedOnce) {
  int32 h = 0;
  std::vector<SectorDef> defs = SampleSectors();
  std::string body = BuildBody(defs, &h);
  Walk clean = Read(body, h, 0);
  std::vector<std::string> warnings;
  g_warnings = &warnings;
  logging::SetLogMessageHandler(&CaptureWarnings);
  // Compared at the end to show that surplus bytes cause a warning but no failed check.
  const int checks = logging::GetCheckFailureCount();
  for (size_t piece : {0u, 1u, 7u}) {
    SCOPED_TRACE(piece);
    warnings.clear();
    Walk walk = Read(body + std::string(100000, 's'), h, piece);
    EXPECT_EQ(clean.sectors, walk.sectors);
    // Only a lower bound, because Read stops offering bytes once the parser has ended. How much
    // surplus the parser gets to see therefore depends on the piece size.
    EXPECT_GT(walk.surplus, 0);
    EXPECT_TRUE(walk.complete);
    EXPECT_FALSE(walk.error);
    // The body was not walked to its end: a handful of steps past the header.
    EXPECT_LT(walk.steps, static_cast<int>(body.size()) + 20);
    EXPECT_EQ(1u, warnings.size());
  }
  // Fed again after the end, the parser takes nothing and says nothing more.
  warnings.clear();
  ImagePackageParser parser(h);
  size_t done = 0;
  int guard = 0;
  // No surplus is offered here. Once the bytes are used up, a further call with zero bytes can
  // still be needed to step from the last sector to the package's end.
  while (!parser.IsEnded() && ++guard < 1000)
    done += parser.Parse(body.data() + done, body.size() - done);
  ASSERT_EQ(ImagePackage::STA_PACKAGE_END, parser.status());
  EXPECT_EQ(body.size(), done);
  EXPECT_EQ(0u, warnings.size());
  // Each refused call adds its 3 bytes to the surplus, so 1000 calls give 3000, with a single
  // warning for all of them.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(0u, parser.Parse("xyz", 3));
  EXPECT_EQ(3000, parser.surplus_bytes());
  EXPECT_EQ(1u, warnings.size());
  EXPECT_EQ(checks, logging::GetCheckFailureCount());
  // The handler and the pointer are taken back before |warnings|, a local, goes out of scope.
  logging::SetLogMessageHandler(nullptr);
  g_warnings = nullptr;
}

TEST(ImagePackageParserTest, HeaderWithoutSectors) {
  int32 h = 0;
  std::string body = BuildBody({}, &h);
  Walk walk = Read(body, h, 0);
  EXPECT_FALSE(walk.error);
  EXPECT_TRUE(walk.complete);
  EXPECT_TRUE(walk.sectors.empty());
}

std::string Serialize(const Protobuf::PackageHeader& header) {
  std::string s;
  // The partial form does not insist on required fields, which lets the tests write headers that
  // lack some.
  header.SerializePartialToString(&s);
  return s;
}

TEST(ImagePackageParserTest, MalformedHeaders) {
  Protobuf::PackageHeader negative;
  negative.set_package_id("1");
  negative.set_number_sectors(1);
  negative.add_sector_list()->set_name("x");
  negative.mutable_sector_list(0)->set_length(-5);

  // Starts from the header above but gets a valid length, so that the absent name is the one thing
  // wrong with it.
  Protobuf::PackageHeader no_name = negative;
  no_name.mutable_sector_list(0)->clear_name();
  no_name.mutable_sector_list(0)->set_length(3);

  Protobuf::PackageHeader no_id;
  no_id.set_number_sectors(0);

  struct Case {
    const char* what;
    std::string header;
    int32 header_length;
  } cases[] = {
      {"header length 0", "", 0},
      {"negative header length", "", -1},
      {"not a header", std::string("\xff\xff\xff\xff\xff", 5), 5},
      {"negative sector length", Serialize(negative), 0},
      {"sector without name", Serialize(no_name), 0},
      {"no package id", Serialize(no_id), 0},
  };
  for (Case& c : cases) {
    // 0 stands for "use the real size". The first case has an empty header and so keeps 0, while
    // -1 and 5 pass through unchanged.
    if (c.header_length == 0) c.header_length = static_cast<int32>(c.header.size());
    std::string body = c.header + "abcdef";
    for (size_t piece : {0u, 1u}) {
      Walk walk = Read(body, c.header_length, piece);
      EXPECT_TRUE(walk.error) << c.what;
      EXPECT_FALSE(walk.complete) << c.what;
      EXPECT_TRUE(walk.sectors.empty()) << c.what;
    }
    // A single call with everything must already end in the error state, also for lengths 0 and
    // -1, where there is no header to wait for.
    ImagePackageParser parser(c.header_length);
    parser.Parse(body.data(), body.size());
    EXPECT_EQ(ImagePackage::STA_ERROR, parser.status()) << c.what;
    // In the error state nothing more is consumed.
    EXPECT_EQ(0u, parser.Parse(body.data(), body.size()));
    EXPECT_EQ(nullptr, parser.current_sector());
    EXPECT_EQ("", parser.sector_name());
  }
}

TEST(ImagePackageParserTest, TruncatedBodiesAreNotComplete) {
  int32 h = 0;
  std::string body = BuildBody({{"a", "", "12345"}, {"b", "", "678"}}, &h);
  // The sectors hold 5 and 3 bytes, so the cuts fall before and inside the header, right after it,
  // inside "a", exactly between "a" and "b", and one byte short of the end. None is an error,
  // since the missing bytes could still arrive.
  size_t cuts[] = {0,
                   1,
                   static_cast<size_t>(h) - 1,
                   static_cast<size_t>(h),
                   static_cast<size_t>(h) + 2,
                   static_cast<size_t>(h) + 5,
                   body.size() - 1};
  for (size_t cut : cuts) {
    Walk walk = Read(body.substr(0, cut), h, 0);
    EXPECT_FALSE(walk.complete) << cut;
    EXPECT_FALSE(walk.error) << cut;
  }
  EXPECT_TRUE(Read(body, h, 0).complete);
}

TEST(ImagePackageParserTest, AccessorsOutsideTheListAreSafe) {
  int32 h = 0;
  std::string body = BuildBody({{"only", "image/png", "xyz"}}, &h);
  ImagePackageParser parser(h);
  // Before the header has been read there is no list to look into, and the accessors answer null,
  // "" and 0.
  EXPECT_EQ(nullptr, parser.header());
  EXPECT_EQ("", parser.sector_name());
  EXPECT_EQ(0, parser.sector_length());
  size_t done = 0;
  while (done < body.size()) done += parser.Parse(body.data() + done, body.size() - done);
  parser.Parse(nullptr, 0);  // past the last sector
  // The index now equals the number of sectors, one past the last valid entry, so the accessors
  // must check it before they touch the list.
  EXPECT_EQ(1, parser.current_sector_index());
  EXPECT_EQ(nullptr, parser.current_sector());
  EXPECT_EQ("", parser.sector_content_type());
  EXPECT_EQ("", parser.sector_class_name());
  EXPECT_TRUE(parser.IsComplete());
}

TEST(ImagePackageBuildTest, OneByteStringSector) {
  scoped_refptr<ImagePackageSource> source(new ImagePackageSource);
  Protobuf::PackageSector sector;
  sector.set_name("s");
  sector.set_length(0);
  ASSERT_TRUE(source->AppendBytes(sector, "abc"));
  StringSink sink;
  ASSERT_TRUE(ImagePackageBuild::Build(source.get(), &sink));
  uint32 h = source->header_length();
  ASSERT_EQ(h + 3, sink.body.size());
  EXPECT_EQ("abc", sink.body.substr(h));
  Protobuf::PackageHeader header;
  ASSERT_TRUE(header.ParseFromString(sink.body.substr(0, h)));
  // The test set neither the package id nor the sector count; both were filled in on the way from
  // source to sink.
  EXPECT_EQ("1", header.package_id());
  EXPECT_EQ(1, header.number_sectors());
  EXPECT_EQ(3, header.sector_list(0).length());
}

TEST(ImagePackageBuildTest, FileRangesGoToTheSink) {
  scoped_refptr<ImagePackageSource> source(new ImagePackageSource);
  Protobuf::PackageSector sector;
  sector.set_name("f");
  sector.set_length(0);
  ASSERT_TRUE(source->AppendBytes(sector, "ab"));
  ASSERT_TRUE(source->AppendFileRange(sector, FilePath("/tmp/photo.jpg"), 1234,
                                      base::Time::FromInternalValue(99)));
  // A negative length is refused and must leave the source as it was: the count checked below is
  // 2, not 3.
  EXPECT_FALSE(source->AppendFileRange(sector, FilePath("/tmp/x"), -1, base::Time()));
  StringSink sink;
  ASSERT_TRUE(ImagePackageBuild::Build(source.get(), &sink));
  EXPECT_EQ(source->header_length() + 2, sink.body.size());
  ASSERT_EQ(1u, sink.files.size());
  EXPECT_EQ("/tmp/photo.jpg:1234:99", sink.files[0]);
  EXPECT_EQ(2, source->header().number_sectors());
}

// Each case starts from a valid one-sector source and then breaks the agreement between the
// header's list and the sources, or removes a name.
TEST(ImagePackageBuildTest, RefusedSources) {
  struct Case {
    const char* what;
    void (*spoil)(ImagePackageSource*);
  } cases[] = {
      {"more sectors than sources",
       [](ImagePackageSource* s) {
         Protobuf::PackageSector* extra = s->mutable_header()->add_sector_list();
         extra->set_name("extra");
         extra->set_length(0);
       }},
      {"more sources than sectors",
       [](ImagePackageSource* s) { s->mutable_sources()->emplace_back(); }},
      {"length differs from source",
       [](ImagePackageSource* s) { s->mutable_header()->mutable_sector_list(0)->set_length(2); }},
      {"sector without name",
       [](ImagePackageSource* s) { s->mutable_header()->mutable_sector_list(0)->clear_name(); }},
  };
  for (const Case& c : cases) {
    scoped_refptr<ImagePackageSource> source(new ImagePackageSource);
    Protobuf::PackageSector sector;
    sector.set_name("s");
    sector.set_length(0);
    ASSERT_TRUE(source->AppendBytes(sector, "abc"));
    c.spoil(source.get());
    StringSink sink;
    EXPECT_FALSE(ImagePackageBuild::Build(source.get(), &sink)) << c.what;
    // A refusal must come before the first write, or the receiver would already hold the start of
    // a package that never ends.
    EXPECT_EQ("", sink.body) << c.what;
    EXPECT_TRUE(sink.files.empty()) << c.what;
  }
}

}  // namespace
