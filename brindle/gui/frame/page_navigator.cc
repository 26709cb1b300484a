/*
 * Finds or creates the page for an id, tells the observers, puts its view in the host, then hides
 * or frees the page shown before. pages_ maps ids to live pages, current_ is the one on show, and
 * a page's navigator_ links back so that its destructor can report here. Outright deletion cuts
 * that link first; a replaced page is forgotten first and freed later by the event loop.
 * Navigation needs a host to be set, while SendCommand works without one.
 */
#include "brindle/gui/frame/page_navigator.h"

#include <vector>

#include <QWidget>

#include "base/logging.h"
#include "brindle/gui/frame/view_makers.h"

const char kHomePageId[] = "w4k.home";
const char kContactPageId[] = "w4k.contact";
const char kTaskPageId[] = "w4k.task";
const char kMyAlbumsPageId[] = "w4k.my_albums";
const char kShareAlbumsPageId[] = "w4k.share_albums";
const char kPhotosPageId[] = "w4k.photos";
const char kEmailAccountPageId[] = "w4k_email_account";
const char kPhoneAccountPageId[] = "w4k_phone_account";
const char kKorvexAccountPageId[] = "others_account";
const char kMirvelAccountPageId[] = "mirvel_account";

const char kAlbumParamKey[] = "album";
const char kOwnerParamKey[] = "owner";

AppPage::AppPage() {}

// Runs after the derived part of the page is gone, so the navigator may use the pointer for
// comparison and base fields but not call the page's virtuals.
AppPage::~AppPage() {
  if (navigator_) navigator_->OnPageDeleted(this);
}

// With this default a page is freed when another replaces it, and the next navigation to its id
// creates a new one.
bool AppPage::ShouldKeepAlive() { return false; }
void AppPage::WillShow() {}
void AppPage::DidShow() {}
void AppPage::SetParams(const NavigationParams* params) {}

PageNavigator::PageNavigator(ViewMakers* makers) : makers_(makers) {}

PageNavigator::~PageNavigator() { DestroyAllPages(); }

void PageNavigator::RegisterFactory(const std::string& page_id, AppPageFactory* factory) {
  if (makers_) makers_->SetPageFactory(page_id, factory);
}

bool PageNavigator::Navigate(const std::string& page_id, const NavigationParams* params) {
  PageHost* host = host_;
  if (!host) return false;
  AppPage* page = GetPage(page_id);
  if (!page) {
    page = CreatePage(page_id);
    if (!page) return false;
  } else if (!params && page == current_) {
    return false;
  }
  // True here implies that params is set, because the shown page without params has already
  // returned false. The SetParams call below therefore never passes null.
  const bool same_page = page == current_;

  // A copy, so the id stays intact for later observers even if an earlier one changes or frees the
  // string the caller passed.
  const std::string id = page_id;
  {
    ObserverList<PageNavigatorObserver>::Iterator it(observers_);
    while (PageNavigatorObserver* observer = it.GetNext()) {
      if (params) {
        observer->OnNavigate(id, params);
      } else {
        NavigationParams empty;
        observer->OnNavigate(id, &empty);
      }
    }
  }

  if (same_page) {
    page->SetParams(params);
    if (QWidget* view = page->GetView()) view->update();
    return true;
  }

  // The new view goes up before the old one is hidden or detached. On a first visit the page thus
  // gets WillShow, SetParams if there are params, then DidShow.
  page->WillShow();
  host->ShowPageView(page->GetView());
  if (params) page->SetParams(params);
  if (AppPage* previous = current_) {
    if (previous->ShouldKeepAlive())
      host->HidePageView(previous->GetView());
    else
      DetachAndDeleteLater(previous);
  }
  page->DidShow();
  // Set last because DetachAndDeleteLater clears current_ through OnPageDeleted. During DidShow
  // current_page() is therefore not yet this page: it is the old page if that was kept alive, or
  // null if it was detached.
  current_ = page;
  return true;
}

bool PageNavigator::NavigateTo(const std::string& page_id) { return Navigate(page_id, nullptr); }

bool PageNavigator::NavigateWithParams(const std::string& page_id, const std::string& command) {
  // The params live on this stack frame, so a page or observer must copy what it wants to keep.
  NavigationParams params(command);
  return Navigate(page_id, &params);
}

bool PageNavigator::NavigateWithParamsObject(const std::string& page_id,
                                             const NavigationParams* params) {
  return Navigate(page_id, params);
}

bool PageNavigator::SendCommand(const std::string& page_id, const NavigationParams* params) {
  if (!params) return false;
  AppPage* page = GetPage(page_id);
  if (!page) page = CreatePage(page_id);
  if (!page) return false;
  // current_ stays as it was. A page created here waits hidden in pages_, and a later navigation
  // finds it there with these params already applied.
  page->SetParams(params);
  return true;
}

void PageNavigator::DestroyPage(const std::string& page_id) {
  auto it = pages_.find(page_id);
  if (it == pages_.end()) return;
  AppPage* page = it->second;
  pages_.erase(it);
  if (current_ == page) current_ = nullptr;
  // With the link cut, the destructor does not call back into OnPageDeleted; the map entry and
  // current_ are already cleared by hand.
  page->navigator_ = nullptr;
  delete page;
}

void PageNavigator::DestroyPageObject(AppPage* page) {
  if (page) DestroyPage(page->page_id());
}

void PageNavigator::DestroyAllPages() {
  std::map<std::string, AppPage*> pages;
  // Swapping first leaves pages_ empty while the destructors run, so nothing they do to pages_ can
  // invalidate the loop's iterator.
  pages.swap(pages_);
  current_ = nullptr;
  for (auto& entry : pages) {
    entry.second->navigator_ = nullptr;
    delete entry.second;
  }
}

void PageNavigator::SetHost(PageHost* host) { host_ = host; }

void PageNavigator::AddObserver(PageNavigatorObserver* observer) {
  if (!CHECKED(observer)) return;
  observers_.AddObserver(observer);  // Checks for a second addition.
}

void PageNavigator::RemoveObserver(PageNavigatorObserver* observer) {
  observers_.RemoveObserver(observer);
}

AppPage* PageNavigator::GetPage(const std::string& page_id) const {
  auto it = pages_.find(page_id);
  return it == pages_.end() ? nullptr : it->second;
}

AppPage* PageNavigator::CreatePage(const std::string& page_id) {
  AppPageFactory* factory = makers_ ? makers_->page_factory(page_id) : nullptr;
  if (!factory) return nullptr;
  AppPage* page = factory->Create();
  if (!page) return nullptr;
  if (QWidget* view = page->GetView()) view->setVisible(false);
  page->page_id_ = page_id;
  page->navigator_ = this;
  pages_[page_id] = page;
  return page;
}

void PageNavigator::DetachAndDeleteLater(AppPage* page) {
  // Forgetting the page first means a navigation to the same id before the deferred deletion
  // creates a new page instead of finding this one.
  OnPageDeleted(page);
  QWidget* view = page->GetView();
  if (!view) {
    delete page;
    return;
  }
  if (host_)
    host_->HidePageView(view);
  else
    view->setVisible(false);
  view->deleteLater();
}

void PageNavigator::OnPageDeleted(AppPage* page) {
  page->navigator_ = nullptr;
  // Searches by pointer through the whole map, so no entry is left pointing at the page whatever
  // id it was stored under.
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (it->second == page)
      it = pages_.erase(it);
    else
      ++it;
  }
  if (current_ == page) current_ = nullptr;
}
