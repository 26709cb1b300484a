#include "brindle/gui/frame/page_container_view.h"

#include <QPainter>

#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/view_ids.h"

PageContainerView::PageContainerView(QWidget* parent)
    : QWidget(parent), registration_(VIEW_ID_PAGE_CONTAINER, this) {
  PageNavigator* navigator = PageNavigator::GetInstance();
  navigator->SetHost(this);
  navigator->NavigateTo(kContactPageId);
  navigator->NavigateTo(kHomePageId);
}

PageContainerView::~PageContainerView() {
  PageNavigator* navigator = PageNavigator::GetIfExists();
  if (navigator && navigator->host() == this) navigator->SetHost(nullptr);
}

void PageContainerView::ShowPageView(QWidget* view) {
  if (view) {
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
  if (current_page_ == view) current_page_ = nullptr;
}

bool PageContainerView::LocatePhoto(const UniqueID& album, const UniqueID& photo) {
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
  if (current_page_) current_page_->setGeometry(rect());
}
