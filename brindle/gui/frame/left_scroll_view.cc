/*
 * Builds the navigation column and keeps its highlight, counters and album notice in step with the
 * navigator, the transfers and the albums. Entries are stacked from the top in the order they were
 * added, and hidden ones take no space. A selection goes through SelectItem to the navigator, and
 * OnNavigate then finds the entry for the page, so pages opened from elsewhere move the highlight
 * too. The scroll view around it paints the background and passes the search for a neighbouring
 * album from list to list.
 */
#include "brindle/gui/frame/left_scroll_view.h"

#include <iterator>

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "brindle/data/albums.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/frame/waiting_texts.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/gui/view_ids.h"

namespace {

// The notice's indent under the album lists' titles, and the space above
// and below its line.
const int kSyncNoticeIndent = 30;
const int kSyncNoticePadding = 4;

// Folds a missing theme, a failed lookup and an empty bitmap into one null, so callers test a
// single pointer.
const QImage* ImageOf(BrindleThemeProvider* theme, const ThemeImage& image) {
  const QImage* bitmap = theme ? theme->GetImage(image) : nullptr;
  return bitmap && !bitmap->isNull() ? bitmap : nullptr;
}

}  // namespace

// --- LeftView ---------------------------------------------------------------------

LeftView::LeftView(const PageContext& context, LeftScrollView* scroll_view) : context_(context) {
  scroll_view->SetContents(this);
  context_.navigator()->AddObserver(this);

  AddEntry(new LeftViewItem(*context_.theme(), this, kLeftPanelHomeIcon,
                            UiText(IDS_LEFT_PANEL_HOME), kHomePageId),
           kHomePageId);
  AddEntry(new LeftViewItem(*context_.theme(), this, kLeftPanelContactsIcon,
                            UiText(IDS_LEFT_PANEL_CONTACTS), kContactPageId),
           kContactPageId);
  task_item_ = new LeftViewItem(*context_.theme(), this, kLeftPanelTasksIcon,
                                UiText(IDS_LEFT_PANEL_TASKS), kTaskPageId);
  AddEntry(task_item_, kTaskPageId);
  // An empty page id keeps an entry out of page_map_, so no navigation can highlight it.
  AddEntry(new LeftViewSeparator(*context_.theme()), std::string());
  album_header_ = new AlbumSectionHeader(*context_.theme(), this, kLeftPanelAlbumsIcon,
                                         UiText(IDS_LEFT_PANEL_ALBUMS));
  AddEntry(album_header_, std::string());
  // Two lists share one page id; MatchesNavigation tells them apart by the navigation's command.
  const struct {
    int kind;
    UiTextId title;
    const char* page_id;
  } lists[] = {{ALBUM_LIST_MINE, IDS_LEFT_PANEL_MY_ALBUMS, kMyAlbumsPageId},
               {ALBUM_LIST_OTHER, IDS_LEFT_PANEL_OTHER_ALBUMS, kShareAlbumsPageId},
               {ALBUM_LIST_FRIENDS, IDS_LEFT_PANEL_FRIEND_ALBUMS, kShareAlbumsPageId}};
  for (const auto& list : lists) {
    LeftViewAlbumItem* item = new LeftViewAlbumItem(context_, this, list.kind, UiText(list.title),
                                                    list.page_id, album_header_);
    // The kind is the index here, so the ALBUM_LIST_ values must stay within the three elements of
    // the array.
    album_lists_[list.kind] = item;
    item->setObjectName(QStringLiteral("left.albums.%1").arg(list.kind));
    AddEntry(item, list.page_id);
    // The photos page can show an album of any of the lists, so each list is entered under that
    // page as well and decides by the album's type.
    page_map_.emplace(kPhotosPageId, item);
    album_header_->AddGovernedItem(item);
    // AddEntry has just made the item visible, which undoes the hiding an empty "other" list did
    // in its constructor; this call hides it again.
    item->UpdateVisibility();
  }
  sync_notice_ = NewPlainLabel(*context_.theme(), this, QString(), kLeftPanelNoticeTextColor);
  sync_notice_->setObjectName(QStringLiteral("left.albums.sync"));
  sync_notice_->setIndent(kSyncNoticeIndent);
  sync_notice_->setContentsMargins(0, kSyncNoticePadding, 0, kSyncNoticePadding);
  AddEntry(sync_notice_, std::string());
  AddEntry(new LeftViewSeparator(*context_.theme()), std::string());

  // Registered after the entries are made, because the callbacks use task_item_ and sync_notice_
  // without a null test.
  if (DataProxy* proxy = context_.data().proxy()) proxy->observers().AddObserver(this);
  if (AlbumsModel* albums = context_.data().albums()) albums->AddSyncObserver(this);
  // Brings the notice to the present state, which no callback would report; AddEntry left the
  // label visible, so this also hides it when there is nothing to say.
  OnAlbumSyncChanged();
}

LeftView::~LeftView() {
  if (AlbumsModel* albums = context_.data().albums()) albums->RemoveSyncObserver(this);
  if (DataProxy* proxy = context_.data().proxy()) proxy->observers().RemoveObserver(this);
  // The navigator outlives the window's panes (the program root ends the
  // hub, with the window, first).
  if (PageNavigator* navigator = context_.navigator()) navigator->RemoveObserver(this);
}

void LeftView::AddEntry(QWidget* entry, const std::string& page_id) {
  // Qt hides a widget when its parent changes, hence the explicit show that follows.
  entry->setParent(this);
  entry->setVisible(true);
  entries_.push_back(entry);
  // A name set beforehand wins. The album lists rely on this, since two of them share a page id
  // and would otherwise get the same name.
  if (!page_id.empty() && entry->objectName().isEmpty())
    entry->setObjectName(QString::fromStdString("left." + page_id));
  if (!page_id.empty())
    if (LeftViewItem* item = dynamic_cast<LeftViewItem*>(entry)) page_map_.emplace(page_id, item);
}

void LeftView::SelectItem(LeftViewItem* item) {
  if (item == current_) return;
  if (current_) current_->SetSelected(false);
  // Set before navigating, so that OnNavigate finds this item current already and leaves the
  // highlight alone.
  current_ = item;
  context_.navigator()->NavigateTo(item->page_id());
}

void LeftView::OnNavigate(const std::string& page_id, const NavigationParams* params) {
  // Entries with an equal key come in the order they were inserted, so the lists are asked as
  // mine, other, friends. The order matters: the friends' list accepts every visit to the shared
  // albums page and would take the other list's visits if asked first.
  auto range = page_map_.equal_range(page_id);
  for (auto it = range.first; it != range.second; ++it) {
    LeftViewItem* item = it->second;
    // Asking has an effect: an album list that matches also selects the album's row. The current
    // item is therefore asked before the early return below, and going from one album to another
    // in the same list still moves the row selection.
    if (!item->MatchesNavigation(page_id, params)) continue;
    if (item == current_) return;
    if (current_) current_->SetSelected(false);
    current_ = item;
    return;
  }
  // No entry stands for this page, so nothing stays highlighted.
  if (current_) current_->SetSelected(false);
  current_ = nullptr;
}

void LeftView::OnUploadCount(int count) { task_item_->SetUploadCount(count); }

void LeftView::OnDownloadCount(int count) { task_item_->SetExportCount(count); }

void LeftView::OnAlbumSyncChanged() {
  // A list still empty once synced says so.
  for (LeftViewAlbumItem* list : album_lists_)
    if (list) list->UpdateVisibility();
  AlbumsModel* albums = context_.data().albums();
  const bool cannot_store = albums && albums->cache_cannot_store();
  const bool waiting = albums && albums->sync_waiting();
  // Without an albums model there is nothing to wait for, and the notice stays hidden.
  const bool synced = !albums || albums->albums_synced();
  const bool show = cannot_store || waiting || !synced;
  // The text is set even when the notice is already showing, as the reason can change meanwhile. A
  // cache that cannot store outranks waiting, and waiting outranks the plain syncing text.
  if (show)
    sync_notice_->setText(
        UiText(cannot_store ? IDS_LEFT_PANEL_ALBUMS_CANNOT_STORE
               : waiting ? WaitingTextId(WaitingLine::kLeftPanelAlbums, albums->sync_wait_reason())
                         : IDS_LEFT_PANEL_ALBUMS_SYNCING));
  // Entries move only when the notice appears or disappears, so an unchanged visibility needs no
  // new layout.
  if (show == !sync_notice_->isHidden()) return;
  sync_notice_->setVisible(show);
  Layout();
}

int LeftView::EntryWidth() const {
  QWidget* parent = parentWidget();
  return parent ? parent->width() : 0;
}

// Must add up the same entries and size hints as Layout, or the scroll range would not fit what is
// placed. Visible entries of 30 and 24 with a hidden one between them give 54.
QSize LeftView::GetPreferredSize() const {
  const int width = EntryWidth();
  int height = 0;
  for (QWidget* entry : entries_)
    if (!entry->isHidden()) height += entry->sizeHint().height();
  return QSize(width, height);
}

void LeftView::Layout() {
  QWidget* parent = parentWidget();
  // A viewport without a size yet would give the entries empty rectangles, so they keep their
  // places until it has one.
  if (!parent || parent->width() == 0 || parent->height() == 0) return;
  const int width = parent->width();
  int y = 0;
  for (QWidget* entry : entries_) {
    if (entry->isHidden()) continue;
    const int height = entry->sizeHint().height();
    entry->setGeometry(0, y, width, height);
    y += height;
  }
  ScrollContentsView::Layout();
}

bool LeftView::event(QEvent* event) {
  // Qt sends this when a child's size hint or visibility changes. The entries are in no QLayout,
  // so they are stacked again by hand.
  if (event->type() == QEvent::LayoutRequest) {
    Layout();
    return true;
  }
  return ScrollContentsView::event(event);
}

// --- LeftScrollView -----------------------------------------------------------------

LeftScrollView::LeftScrollView(const PageContext& context, QWidget* parent)
    : ExtensiveScrollView(new ExtensiveScrollBar(*context.theme(), true),
                          new ExtensiveScrollBar(*context.theme(), false), nullptr, parent),
      context_(context),
      left_view_(nullptr),
      registration_(context_.views(), VIEW_ID_LEFT_PANEL, this) {
  vertical_scroll_bar()->SetSkin(kPanelScrollSkin);
  SetScrollBarsAllowed(false, true);
  left_view_ = new LeftView(context_, this);
}

LeftScrollView::~LeftScrollView() {}

void LeftScrollView::OpenAdjacentAlbum(const UniqueID& album, bool previous) {
  static const int kPanelOrder[] = {ALBUM_LIST_MINE, ALBUM_LIST_OTHER, ALBUM_LIST_FRIENDS};
  const int count = static_cast<int>(std::size(kPanelOrder));
  // Carries the search across lists. With A and B in the first list, C in the last and a start at
  // B, the first list finds B but nothing after it and clears `from`; the last list then starts at
  // its beginning and gives C. A list that does not hold the album leaves `from` as it is.
  UniqueID from = album;
  for (int i = 0; i < count; ++i) {
    LeftViewAlbumItem* list = left_view_->album_list(kPanelOrder[previous ? count - 1 - i : i]);
    UniqueID found;
    UniqueID photo;
    if (!list || !list->FindAdjacentAlbum(&from, previous, &found, &photo)) continue;
    context_.hub()->OpenPhotoDetail(found, photo);
    return;
  }
}

void LeftScrollView::paintEvent(QPaintEvent* event) {
  const QImage* image = ImageOf(context_.theme(), kLeftPanelBackground);
  if (!image) return;
  QPainter painter(this);
  TileThemeImage(*context_.theme(), &painter, rect(), *image);
}
