// A photo turned in the program and exported through the signed-in data
// layer (the photo cache, the photo provider and the loopback fake
// service): the file written carries the turn as its EXIF orientation.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/image/photo_file_info.h"
#include "core/transfer/photo_exporter.h"
#include "tests/image/test_images.h"
#include "tests/library/library_test_util.h"

namespace library_test {
namespace {

class ExportTurnServiceTest : public LibraryTest {};

TEST_F(ExportTurnServiceTest, ATurnedPhotoIsExportedWithItsOrientation) {
  const FilePath out = temp_dir_.Append("out");
  ASSERT_TRUE(file_util::CreateDirectory(out));
  const std::string jpeg = image_test::MakeJpeg(120, 80);
  const std::string shared_path = "shared/9";
  CacheAlbum(9, "Turned", -1, 0, shared_path);
  library_->AddAlbum(IdBytes(9), "Turned", shared_path);
  struct Case {
    int64 id;
    const char* name;
    int32 orientation;  // 0: never turned
  } cases[] = {{91, "turned.jpg", 6}, {92, "upright.jpg", 0}};
  for (const Case& c : cases) {
    fake::FakePhoto photo;
    photo.id = IdBytes(c.id);
    photo.name = c.name;
    photo.thumbnail = "thumbnail";
    photo.display = "display";
    photo.original = jpeg;
    photo.key = std::string(16, 'k');
    scoped_refptr<Protobuf::Photo> record(new Protobuf::Photo);
    record->set_id(photo.id);
    record->set_name(photo.name);
    record->set_shared_path(shared_path);
    // The turn as the photo view records it.
    if (c.orientation) record->set_orientation(c.orientation);
    cache()->UpdatePhoto(record);
    cache()->AppendPhotoToCollection(Id(9), Id(c.id), nullptr);
    library_->AddPhoto(IdBytes(9), photo);
  }

  Brindle::PhotoExporter::GetInstance()->ExportAlbum(Id(9), out);
  RunUntil([&] { return hub_.ExportCount(Brindle::EXPORT_SAVED) == 2; });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written;
    ASSERT_TRUE(file_util::ReadFileToString(out.Append("Turned").Append(c.name), &written));
    if (!c.orientation) {
      EXPECT_TRUE(written == jpeg) << "an unturned photo is written as the service holds it";
      continue;
    }
    PhotoFileInfo info;
    ASSERT_TRUE(ReadPhotoFileInfo(reinterpret_cast<const unsigned char*>(written.data()),
                                  written.size(), &info));
    ASSERT_TRUE(info.photo);
    EXPECT_EQ(c.orientation, info.photo->orientation());
    EXPECT_EQ(120, info.width);
    EXPECT_EQ(80, info.height);
  }
}

}  // namespace
}  // namespace library_test
