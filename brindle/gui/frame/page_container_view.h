#ifndef BRINDLE_GUI_FRAME_PAGE_CONTAINER_VIEW_H_
#define BRINDLE_GUI_FRAME_PAGE_CONTAINER_VIEW_H_

#include <QPointer>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/view_registry.h"
#include "core/runtime/unique_id.h"

// What the photo list page offers the page container: scroll to a photo
// when the user comes back from the photo detail (false: not listed).
class LocatablePhotoPage {
 public:
  virtual bool LocatePhoto(const UniqueID& photo) = 0;

 protected:
  virtual ~LocatablePhotoPage() {}
};

// The main window's page area (view id 13) and the page host of |navigator|
// (not owned): the shown page fills it. Made after log-in; on creation it
// becomes the host and opens the home page.
class PageContainerView : public QWidget, public PageHost {
 public:
  // Registered in |views| (may be null).
  PageContainerView(PageNavigator* navigator, ViewRegistry* views, QWidget* parent = nullptr);
  ~PageContainerView() override;

  // PageHost. Showing makes |view| visible (a child of the container when it
  // was not) and the current page, also when null; hiding a page that is not
  // the current one leaves the current page.
  void ShowPageView(QWidget* view) override;
  void HidePageView(QWidget* view) override;

  // Hands the photo to the shown page when it is the photo list page; false
  // otherwise.
  bool LocatePhoto(const UniqueID& album, const UniqueID& photo);

  QWidget* current_page_view() const { return current_page_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();

  PageNavigator* const navigator_;
  QPointer<QWidget> current_page_;
  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(PageContainerView);
};

#endif  // BRINDLE_GUI_FRAME_PAGE_CONTAINER_VIEW_H_
