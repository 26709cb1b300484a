#ifndef BRINDLE_GUI_FRAME_LEFT_SCROLL_VIEW_H_
#define BRINDLE_GUI_FRAME_LEFT_SCROLL_VIEW_H_

#include <map>
#include <string>
#include <vector>

#include "base/basictypes.h"
#include "brindle/data/albums.h"
#include "brindle/data/data_proxy.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/frame/left_view_album_item.h"
#include "brindle/gui/frame/left_view_item.h"
#include "brindle/gui/frame/main_ui_interfaces.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/view_registry.h"
#include "core/runtime/unique_id.h"

class AlbumSectionHeader;
class LeftScrollView;
class QLabel;

// The contents of the left panel: nine entries from "首页" to the closing
// separator, the highlight following every navigation, and the task entry's
// upload and export counters.
class LeftView : public ScrollContentsView,
                 public LeftViewItemListener,
                 public PageNavigatorObserver,
                 public DataProxyObserver,
                 public AlbumSyncObserver {
 public:
  LeftView(const PageContext& context, LeftScrollView* scroll_view);
  ~LeftView() override;

  // LeftViewItemListener.
  void SelectItem(LeftViewItem* item) override;
  // PageNavigatorObserver.
  void OnNavigate(const std::string& page_id, const NavigationParams* params) override;
  // DataProxyObserver: uploads and exports waiting.
  void OnUploadCount(int count) override;
  void OnDownloadCount(int count) override;
  // AlbumSyncObserver: the line under the album lists.
  void OnAlbumSyncChanged() override;

  QSize GetPreferredSize() const override;
  void Layout() override;

  const std::vector<QWidget*>& entries() const { return entries_; }
  LeftViewItem* current_item() const { return current_; }
  LeftViewItem* task_item() const { return task_item_; }
  AlbumSectionHeader* album_header() const { return album_header_; }
  LeftViewAlbumItem* album_list(int kind) const { return album_lists_[kind]; }
  // Says that the albums are on their way (until the first synchronisation
  // completed) or wait for the service; hidden otherwise.
  QLabel* sync_notice() const { return sync_notice_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void AddEntry(QWidget* entry, const std::string& page_id);
  // The width the entries take: the viewport's.
  int EntryWidth() const;

  const PageContext context_;
  std::vector<QWidget*> entries_;
  std::multimap<std::string, LeftViewItem*> page_map_;
  LeftViewItem* current_ = nullptr;
  LeftViewItem* task_item_ = nullptr;
  AlbumSectionHeader* album_header_ = nullptr;
  LeftViewAlbumItem* album_lists_[3] = {nullptr, nullptr, nullptr};
  QLabel* sync_notice_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(LeftView);
};

// The left column of the main window (view id 12): the scrolling panel of
// navigation entries on a tiled background.
class LeftScrollView : public ExtensiveScrollView, public AlbumPanelInterface {
 public:
  // |context|: the navigator the entries follow and open, the albums and
  // transfers they show, and the hub an album opens in.
  explicit LeftScrollView(const PageContext& context, QWidget* parent = nullptr);
  ~LeftScrollView() override;

  LeftView* left_view() const { return left_view_; }

  // AlbumPanelInterface: the photo viewer asks for the album after |album|
  // (before it when |previous|): the album lists are asked in panel order
  // (backwards for |previous|) and the first answer is opened in the photo
  // detail on its first photo. Nothing happens without an answer.
  void OpenAdjacentAlbum(const UniqueID& album, bool previous) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PageContext context_;
  LeftView* left_view_;
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(LeftScrollView);
};

#endif  // BRINDLE_GUI_FRAME_LEFT_SCROLL_VIEW_H_
