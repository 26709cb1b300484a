// The left panel of the main window with 2,000 albums (1,500 own, 500
// shared by 50 friends, ten each), shown on Qt's offscreen platform over the
// fake data layer: the three album lists filled when the albums model tells
// them the list is loaded, then one own album added, renamed and deleted.
// Each step is timed with the layout and painting it causes. Several rounds,
// each on fresh modules and a fresh panel; prints the median of each step
// beside its goal.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "base/at_exit.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "bench/common/bench_report.h"
#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/frame/left_scroll_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/qt_message_pump.h"
#include "tests/gui_common/fake_data_layer.h"

namespace {

const int kRounds = 7;
const int kOwnAlbums = 1500;
const int kFriends = 50;
const int kAlbumsPerFriend = 10;

UniqueID AlbumId(int n) { return UniqueID(n + 1, 7); }

typedef std::chrono::steady_clock Clock;

// Runs |step|, then what it left for the event loop (layout, painting).
double Seconds(const std::function<void()>& step) {
  const Clock::time_point start = Clock::now();
  step();
  QCoreApplication::sendPostedEvents();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

AlbumRecord Album(int n, int type, int64 owner, const std::wstring& shared_from) {
  AlbumRecord album;
  album.id = AlbumId(n);
  album.name = L"相册 " + std::to_wstring(n);
  album.type = static_cast<Protobuf::CollectionType>(type);
  album.ownerId = owner;
  album.sharedFrom = shared_from;
  return album;
}

std::list<AlbumRecord> AllAlbums() {
  std::list<AlbumRecord> albums;
  // Own albums, every tenth one shared.
  for (int n = 0; n < kOwnAlbums; ++n) albums.push_back(Album(n, n % 10 == 0 ? 1 : 0, 0, L""));
  // Friends' albums, interleaved as a synchronisation brings them.
  for (int i = 0; i < kFriends * kAlbumsPerFriend; ++i) {
    const int friend_index = i % kFriends;
    albums.push_back(
        Album(kOwnAlbums + i, 10, 1000 + friend_index, L"朋友 " + std::to_wstring(friend_index)));
  }
  return albums;
}

int RowCount(TreeViewItem* item) {
  int count = item->child_count();
  for (int i = 0; i < item->child_count(); ++i) count += RowCount(item->GetChild(i));
  return count;
}

struct Figures {
  double refill = 0;
  double add = 0;
  double rename = 0;
  double deletion = 0;
  bool rows_ok = true;
};

Figures RunRound() {
  base::AtExitManager exit_manager;
  QtUiThread ui;
  gui_test::FakeDataLayer fake;
  ProgramRoot::Options options;
  options.data_layer = &fake;
  ProgramRoot root(options);
  GuiDataManager* manager = root.modules();
  manager->InitModules();
  AlbumsModel* albums = manager->GetAlbumsModel();
  const std::list<AlbumRecord> all = AllAlbums();
  Figures figures;
  {
    LeftScrollView panel(root.page_context());
    panel.resize(200, 700);
    panel.show();
    QCoreApplication::sendPostedEvents();
    LeftView* view = panel.left_view();
    auto rows = [view](int kind) { return RowCount(view->album_list(kind)->tree()->GetRoot()); };

    // The lists are empty until the model holds the albums; its loaded
    // notice fills them.
    figures.refill = Seconds([&]() { albums->OnAllAlbums(all); });
    const bool filled = rows(ALBUM_LIST_MINE) == kOwnAlbums &&
                        rows(ALBUM_LIST_FRIENDS) == kFriends * (1 + kAlbumsPerFriend);

    const int added = kOwnAlbums + kFriends * kAlbumsPerFriend;
    figures.add = Seconds([&]() { albums->OnAlbumAdded(Album(added, 0, 0, L"")); });
    const bool has_added = rows(ALBUM_LIST_MINE) == kOwnAlbums + 1;
    figures.rename = Seconds([&]() { albums->RenameAlbum(AlbumId(added), L"新名字"); });
    TreeViewItem* row = view->album_list(ALBUM_LIST_MINE)->FindAlbumRow(AlbumId(added));
    const bool renamed = row && row->text() == QStringLiteral("新名字");
    figures.deletion = Seconds([&]() { albums->OnAlbumDeleted(AlbumId(added)); });
    figures.rows_ok = filled && has_added && renamed && rows(ALBUM_LIST_MINE) == kOwnAlbums;
    fake.download_face_photo.Clear();
  }
  manager->ShutdownModules();
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Print(const char* step, double seconds, double goal_seconds) {
  std::printf("  %-52s %9.3f ms   goal < %5.1f ms   %s\n", step, seconds * 1e3, goal_seconds * 1e3,
              seconds < goal_seconds ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at the start: %s\n", bench_report::LoadAverage().c_str());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  base::AtExitManager at_exit;
  // The data folder the proxy works out lies in an empty temporary folder.
  FilePath app_data;
  if (!file_util::CreateNewTempDirectory("gui_window_bench", &app_data)) return 1;
  PathService::Override(base::DIR_LOCAL_APP_DATA, app_data);

  std::vector<Figures> rounds;
  for (int round = 0; round < kRounds; ++round) rounds.push_back(RunRound());
  auto median = [&rounds](double Figures::*field) {
    std::vector<double> values;
    for (const Figures& figures : rounds) values.push_back(figures.*field);
    return Median(values);
  };
  const bool rows_ok =
      std::all_of(rounds.begin(), rounds.end(), [](const Figures& f) { return f.rows_ok; });

  std::printf(
      "The left panel with %d albums (%d own, %d shared by %d friends), median of %d "
      "rounds:\n",
      kOwnAlbums + kFriends * kAlbumsPerFriend, kOwnAlbums, kFriends * kAlbumsPerFriend, kFriends,
      kRounds);
  Print("Refill of the three lists (loaded notice, layout)", median(&Figures::refill), 0.100);
  Print("one album added", median(&Figures::add), 0.002);
  Print("one album renamed", median(&Figures::rename), 0.002);
  Print("one album deleted", median(&Figures::deletion), 0.002);
  std::printf("  the rows are what the model holds: %s\n", rows_ok ? "yes" : "NO");

  PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
  file_util::Delete(app_data, true);
  std::printf("load average at the end: %s\n", bench_report::LoadAverage().c_str());
  return rows_ok ? 0 : 1;
}
