// Imports photos into the cache the way the importer commits each one (the
// album made by the import, the photo's rows, the flush, its thumbnail and
// display copy) and prints how many it has told imported, until it is
// killed. The test kills it at a random moment and checks what it left.
//
//   disk_import_child <user folder>

#include <cstdio>
#include <string>

#include "base/logging.h"
#include "core/cache/cache_manager.h"
#include "core/proto/ClientExtend.pb.h"
#include "core/proto/Protobuf.pb.h"
#include "core/runtime/brindle_thread.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: disk_import_child <user folder>\n");
    return 2;
  }
  logging::SetLogToStderr(false);
  const FilePath folder(argv[1]);
  BrindleThread db_thread(BrindleThread::DB);
  if (!db_thread.Start()) return 1;
  cache::CacheManager manager(folder, folder.Append("data"));
  const std::string display(200 * 1024, 'd');
  for (int64 i = 0;; ++i) {
    const UniqueID album(i / 10, 1);
    if (i % 10 == 0) {
      scoped_refptr<Protobuf::Collection> collection(new Protobuf::Collection);
      collection->set_id(album.ToBytes());
      collection->set_name("导入 " + std::to_string(i / 10));
      collection->SetExtension(Protobuf::CollectionExtend::not_upload, true);
      manager.AppendCollection(collection, nullptr);
    }
    const UniqueID id(i, 2);
    scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
    photo->set_id(id.ToBytes());
    photo->set_name(std::to_string(i) + ".jpg");
    photo->SetExtension(Protobuf::PhotoExtend::not_upload, true);
    manager.AppendPhoto(album, id, photo, FilePath("/pictures/" + std::to_string(i) + ".jpg"),
                        nullptr);
    if (!manager.Flush()) return 1;
    manager.SetPhotoThumbnail(id, new base::RefCountedString(std::string(16 * 1024, 't')));
    manager.SetPhotoDisplay(id, new base::RefCountedString(display));
    printf("%lld\n", static_cast<long long>(i + 1));
    fflush(stdout);
  }
}
