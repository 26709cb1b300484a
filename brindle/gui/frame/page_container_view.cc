/*
 * Hosts the navigator's pages and keeps the current one as large as itself. The navigator calls
 * ShowPageView and HidePageView, and each resize passes the new size on through Layout.
 */
#include "brindle/gui/frame/page_container_view.h"

#include <QPainter>

#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/view_ids.h"

PageContainerView::PageContainerView(PageNavigator* navigator, ViewRegistry* views, QWidget* parent)
    : QWidget(parent), navigator_(navigator), registration_(views, VIEW_ID_PAGE_CONTAINER, this) {
  // The host is set first so that the home page has somewhere to appear.
  navigator_->SetHost(this);
  navigator_->NavigateTo(kHomePageId);
}

PageContainerView::~PageContainerView() {
  // The navigator outlives the window's panes (the program root ends the
  // hub, with the window, first).
  if (navigator_ && navigator_->host() == this) navigator_->SetHost(nullptr);
}

void PageContainerView::ShowPageView(QWidget* view) {
  if (view) {
    // setParent hides a widget, so it has to come before setVisible.
    if (view->parentWidget() != this) view->setParent(this);
    view->setGeometry(rect());
    view->setVisible(true);
  }
  current_page_ = view;
  Layout();
}

void PageContainerView::HidePageView(QWidget* view) {
  if (!view) return;
  view->setVisible(false);
  // If the next page was shown before the old one is hidden, current_page_ already names the new
  // page and must stay.
  if (current_page_ == view) current_page_ = nullptr;
}

bool PageContainerView::LocatePhoto(const UniqueID& album, const UniqueID& photo) {
  // The cast gives null both for no page and for a page of another kind.
  LocatablePhotoPage* page = dynamic_cast<LocatablePhotoPage*>(current_page_.data());
  if (!page) return false;
  page->LocatePhoto(photo);
  return true;
}

void PageContainerView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kPageContainerBackground));
}

void PageContainerView::resizeEvent(QResizeEvent* event) { Layout(); }

void PageContainerView::Layout() {
  // The QPointer becomes null if the page is deleted elsewhere, so a later resize does not touch
  // it.
  if (current_page_) current_page_->setGeometry(rect());
}
