// Writes through the photo cache against the same rows written by plain
// SQLite, and reading an album's photo ids through the cache's DB thread.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/logging.h"
#include "base/waitable_event.h"
#include "core/CacheManager.h"
#include "core/PhotoDB.h"
#include "core/brindle_thread.h"
#include "core/cache_db_task.h"
#include "core/proto/Protobuf.pb.h"
#include "core/sql/statement.h"
#include "core/sql/transaction.h"

namespace {

namespace fs = std::filesystem;
const int kRows = 10000;
const char kInsertPhoto[] =
    "INSERT INTO photos VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, "
    "?, ?, ?, ?, ?, ?)";

scoped_refptr<Protobuf::Photo> MakePhoto(int i) {
  scoped_refptr<Protobuf::Photo> photo(new Protobuf::Photo);
  photo->set_id(UniqueID(i, 42).ToBytes());
  photo->set_lastmodify(1000 + i);
  photo->set_name("IMG_" + std::to_string(i) + ".JPG");
  photo->set_md5(std::string(16, static_cast<char>(i)));
  photo->set_width(4000);
  photo->set_height(3000);
  photo->set_make("Make");
  photo->set_model("Model");
  photo->set_originaldatatime(1600000000 + i);
  return photo;
}

fs::path FreshFolder(const char* name) {
  fs::path folder = fs::temp_directory_path() / (std::string("brindle_bench_") + name);
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  return folder;
}

struct DBThread {
  DBThread() : thread(BrindleThread::DB) { thread.Start(); }
  BrindleThread thread;
};

// Runs |body| on the DB thread, where the manager's work runs, and waits.
void RunOnDB(std::function<void()> body) {
  base::WaitableEvent done(true, false);
  BrindleThread::PostTask(BrindleThread::DB, FROM_HERE, [&] {
    body();
    done.Signal();
  });
  done.Wait();
}

void BM_CacheQueuedPhotoWrites(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_ERROR);
  DBThread db_thread;
  for (auto _ : state) {
    state.PauseTiming();
    fs::path folder = FreshFolder("cache");
    auto manager = std::make_unique<cache::CacheManager>(FilePath(folder.string()),
                                                         FilePath((folder / "data").string()));
    RunOnDB([&] { manager->EnsureDB(); });
    state.ResumeTiming();
    RunOnDB([&] {
      for (int i = 0; i < kRows; ++i) {
        scoped_refptr<Protobuf::Photo> photo = MakePhoto(i);
        sql::Statement* statement = manager->NewWriteStatement(kInsertPhoto);
        cache::BindPhoto(photo.get(), statement);
        cache::DBTask* task = new cache::DBTask(statement);
        task->AddPending(UniqueID(i, 42), photo);
        manager->PushTask(task);
      }
    });
    // Wait until every batch (the immediate ones and the last) is committed.
    RunOnDB([&] { manager->RunTasks(); });
    state.PauseTiming();
    RunOnDB([&] { manager.reset(); });  // Its scheduled batch run goes with it.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CacheQueuedPhotoWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSQLitePhotoWrites(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::path folder = FreshFolder("plain");
    PhotoDB db;
    db.InitAt(FilePath((folder / "photo.db").string()));
    state.ResumeTiming();
    sql::Transaction transaction(&db.db());
    transaction.Begin();
    sql::Statement statement(db.db().GetUniqueStatement(kInsertPhoto));
    for (int i = 0; i < kRows; ++i) {
      scoped_refptr<Protobuf::Photo> photo = MakePhoto(i);
      statement.Reset(true);
      cache::BindPhoto(photo.get(), &statement);
      statement.Run();
    }
    transaction.Commit();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainSQLitePhotoWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlbumPhotoIdsFromCache(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_ERROR);
  DBThread db_thread;
  fs::path folder = FreshFolder("album");
  cache::CacheManager manager(FilePath(folder.string()), FilePath((folder / "data").string()));
  UniqueID album(7, 7);
  RunOnDB([&] {
    manager.EnsureDB();
    sql::Connection& db = manager.photo_db()->db();
    sql::Transaction transaction(&db);
    transaction.Begin();
    sql::Statement insert(
        db.GetUniqueStatement("INSERT INTO collectionPhotoPairs VALUES(?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
      insert.Reset(true);
      insert.BindInt64(0, album.low);
      insert.BindInt64(1, album.high);
      insert.BindInt64(2, i);
      insert.BindInt64(3, 42);
      insert.Run();
    }
    transaction.Commit();
  });
  size_t ids = 0;
  for (auto _ : state) {
    RunOnDB([&] {
      sql::Statement query(manager.photo_db()->db().GetCachedStatement(
          SQL_FROM_HERE,
          "SELECT photoid1, photoid2 FROM collectionPhotoPairs WHERE collectionid1=? AND "
          "collectionid2=?"));
      query.BindInt64(0, album.low);
      query.BindInt64(1, album.high);
      std::string bytes;
      ids = 0;
      while (query.Step()) {
        bytes += UniqueID(query.ColumnInt64(0), query.ColumnInt64(1)).ToBytes();
        ++ids;
      }
      benchmark::DoNotOptimize(bytes);
    });
  }
  state.counters["ids"] = static_cast<double>(ids);
}
BENCHMARK(BM_AlbumPhotoIdsFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Prints the ratio of the cache's write time to plain SQLite's after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.benchmark_name().find("BM_CacheQueuedPhotoWrites") == 0)
        cache_ = run.GetAdjustedRealTime();
      if (run.benchmark_name().find("BM_PlainSQLitePhotoWrites") == 0)
        plain_ = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (cache_ > 0 && plain_ > 0)
      printf("cache/plain SQLite write time ratio: %.2f (goal: at most 1.5)\n", cache_ / plain_);
  }

 private:
  double cache_ = 0;
  double plain_ = 0;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
