#ifndef TESTS_GUI_WINDOW_WINDOW_TEST_UTIL_H_
#define TESTS_GUI_WINDOW_WINDOW_TEST_UTIL_H_

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QWidget>

#include "brindle/gui/controls/tree/tree_view.h"
#include "brindle/gui/controls/tree/tree_view_item.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "core/library/protobuf_clipboard_format.h"
#include "core/runtime/unique_id.h"
#include "gtest/gtest.h"

namespace window_test {

// A page that shows nothing.
class BlankPage : public QWidget, public AppPage {
 public:
  QWidget* GetView() override { return this; }
};

// A page host that shows nothing.
class NullHost : public QWidget, public PageHost {
 public:
  void ShowPageView(QWidget* view) override {}
  void HidePageView(QWidget* view) override {}
};

// Records navigations as "page [command] [album] [owner]".
class NavigationRecorder : public PageNavigatorObserver {
 public:
  void OnNavigate(const std::string& page_id, const NavigationParams* params) override {
    std::string line = page_id;
    if (!params->command().empty()) line += " " + params->command();
    UniqueID album;
    if (params->GetUniqueID(kAlbumParamKey, &album)) line += " " + std::to_string(album.low);
    std::wstring owner;
    if (params->GetString(kOwnerParamKey, &owner))
      line += " " + QString::fromStdWString(owner).toStdString();
    pages.push_back(line);
  }
  std::vector<std::string> pages;
};

// Where |row| is in its tree view (its row's first pixel line).
inline QPoint PointOf(TreeView* view, TreeViewItem* row) {
  for (int y = 0; y < 2000; ++y) {
    int part = 0;
    if (view->GetItemAt(QPoint(20, y), &part) == row) return QPoint(20, y);
  }
  ADD_FAILURE() << "row not found";
  return QPoint(-1, -1);
}

// A drag of photos over a tree and its drop, as Qt delivers them: whether
// each step was accepted and with which action.
struct DragOutcome {
  bool entered = false;
  bool moved = false;
  Qt::DropAction move_action = Qt::IgnoreAction;
  bool dropped = false;
  Qt::DropAction drop_action = Qt::IgnoreAction;
};

inline DragOutcome DragOnto(TreeView* view, TreeViewItem* row, const QMimeData* data) {
  DragOutcome outcome;
  const QPoint point = PointOf(view, row);
  const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
  QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &enter);
  outcome.entered = enter.isAccepted();
  if (!outcome.entered) return outcome;
  QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &move);
  outcome.moved = move.isAccepted();
  outcome.move_action = move.dropAction();
  QDropEvent drop(QPointF(point), actions, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &drop);
  outcome.dropped = drop.isAccepted();
  outcome.drop_action = drop.dropAction();
  return outcome;
}

// The drag data of the photo lists: |photos| taken from album |source|.
inline void SetPhotoDragData(const UniqueID& source, const std::vector<UniqueID>& photos,
                             QMimeData* data) {
  Protobuf::CollectionPhotoList list;
  list.set_collection_id(source.ToBytes());
  for (const UniqueID& photo : photos) list.add_photo_ids(photo.ToBytes());
  data->setData(QString::fromLatin1(GetProtobufClipboardFormat()),
                QByteArray::fromStdString(WritePhotoDragData(list)));
}

}  // namespace window_test

#endif  // TESTS_GUI_WINDOW_WINDOW_TEST_UTIL_H_
