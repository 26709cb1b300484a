#ifndef TESTS_GUI_PHOTO_PHOTO_DETAIL_TEST_UTIL_H_
#define TESTS_GUI_PHOTO_PHOTO_DETAIL_TEST_UTIL_H_

#include <initializer_list>
#include <string>

#include <QColor>
#include <QImage>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/wire_messages.h"

namespace photo_test {

inline UniqueID Id(int64 n) { return UniqueID(n, 0); }

// The program's GUI data modules over the fake data layer.
class PhotoDetailTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    GuiDataManager::GetInstance()->InitModules();
    fake()->ClearLog();
  }
  void TearDown() override {
    if (fake()->running()) GuiDataManager::GetInstance()->ShutdownModules();
    FakeDataLayerTest::TearDown();
  }
};

// Puts photo `n` (4000 x 3000 in the wire helper) into the photos model.
inline void AddPhotoRecord(int64 n, int orientation = 1, const std::string& comment = "") {
  scoped_refptr<Protobuf::Photo> photo = gui_test::Photo(n, orientation);
  if (!comment.empty()) photo->set_comment(comment);
  GuiDataManager::GetInstance()->GetPhotosModel()->AddPhoto(PhotoRecordFromPhoto(*photo));
}

// Loads albums `album` (of `type`) into the albums model with photos `ids`.
inline void LoadAlbum(gui_test::FakeDataLayer* fake, int64 album, Protobuf::CollectionType type,
                      std::initializer_list<int64> ids) {
  AlbumsModel* albums = GuiDataManager::GetInstance()->GetAlbumsModel();
  albums->GetAllAlbumIds(nullptr);
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  Protobuf::Collection* collection = list->add_collection();
  collection->set_name("album");
  collection->set_id(Id(album).ToBytes());
  collection->set_type(type);
  collection->set_photo_count(static_cast<int>(ids.size()));
  fake->get_all_albums.AnswerLast(list);
  albums->GetAlbumPhotoIds(Id(album), nullptr);
  fake->get_album_photo_list.AnswerLast(Id(album), gui_test::IdList(std::vector<int64>(ids)));
}

inline QImage Picture(int width, int height, QColor colour = Qt::red) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

}  // namespace photo_test

#endif  // TESTS_GUI_PHOTO_PHOTO_DETAIL_TEST_UTIL_H_
