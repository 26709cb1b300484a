#ifndef BRINDLE_GUI_FRAME_PAGE_NAVIGATOR_H_
#define BRINDLE_GUI_FRAME_PAGE_NAVIGATOR_H_

#include <map>
#include <string>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "brindle/gui/frame/navigation_params.h"

class PageNavigator;
class QWidget;
class ViewMakers;

// The page ids of the main window's pages.
extern const char kHomePageId[];           // "w4k.home"
extern const char kContactPageId[];        // "w4k.contact", kept alive
extern const char kTaskPageId[];           // "w4k.task"
extern const char kMyAlbumsPageId[];       // "w4k.my_albums"
extern const char kShareAlbumsPageId[];    // "w4k.share_albums"
extern const char kPhotosPageId[];         // "w4k.photos"
extern const char kEmailAccountPageId[];   // "w4k_email_account", kept alive
extern const char kPhoneAccountPageId[];   // "w4k_phone_account", kept alive
extern const char kKorvexAccountPageId[];  // "others_account", kept alive
extern const char kMirvelAccountPageId[];  // "mirvel_account", kept alive

// Keys of values the pages pass each other: an album's id (SetUniqueID) and
// an owner's name.
extern const char kAlbumParamKey[];  // "album"
extern const char kOwnerParamKey[];  // "owner"

// A page the navigator shows: the second base of the page's QWidget class,
// so that GetView() is the page object itself:
//
//   class TaskPage : public QWidget, public AppPage {
//     QWidget* GetView() override { return this; }
//   };
//
// Deleting the AppPage deletes the whole page. A page deleted by someone else
// (its parent going away) tells the navigator that made it, which forgets
// it.
class AppPage {
 public:
  AppPage();
  virtual ~AppPage();

  // True: hidden, not destroyed, when another page is shown.
  virtual bool ShouldKeepAlive();
  virtual void WillShow();
  virtual void DidShow();
  // The params of a navigation or a command (never null).
  virtual void SetParams(const NavigationParams* params);
  virtual QWidget* GetView() = 0;

  // Set by the navigator when it creates the page.
  const std::string& page_id() const { return page_id_; }

 private:
  friend class PageNavigator;
  std::string page_id_;
  // The navigator that holds the page; null once it let the page go.
  PageNavigator* navigator_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(AppPage);
};

// Makes a page of one id: a new page, not yet in any widget tree, or null.
class AppPageFactory {
 public:
  virtual ~AppPageFactory() {}
  virtual AppPage* Create() = 0;
};

// The factory of a page class with a default constructor.
template <class Page>
class DefaultAppPageFactory : public AppPageFactory {
 public:
  AppPage* Create() override { return new Page(); }
};

// What shows the pages (the page container).
class PageHost {
 public:
  virtual void ShowPageView(QWidget* view) = 0;
  virtual void HidePageView(QWidget* view) = 0;

 protected:
  virtual ~PageHost() {}
};

class PageNavigatorObserver {
 public:
  // Before every switch; |params| is never null (an empty one stands for a
  // navigation without params).
  virtual void OnNavigate(const std::string& page_id, const NavigationParams* params) = 0;

 protected:
  virtual ~PageNavigatorObserver() {}
};

// The main window's page switch: shows one page at a time in the page host,
// creating a page through its factory on the first navigation to its id and
// hiding or destroying the page shown before, as that page asks. UI thread
// only.
//
// A page replaced by a navigation may be the one whose button asked for it:
// it is detached at once (forgotten, hidden, no longer the host's) and freed
// with deleteLater, so its handler returns into a live object. Pages that
// register views in the view registry must stay alive (ShouldKeepAlive); they
// are destroyed outright by DestroyAllPages, which is never called from a
// page's own handler.
class PageNavigator {
 public:
  // |makers|: the registry of makers (ViewMakers, view_makers.h) the
  // navigator makes its pages with; not owned, it outlives the navigator.
  // The program root owns both (brindle/shell/program_root.h). Without one
  // no page is made and registrations are dropped.
  explicit PageNavigator(ViewMakers* makers = nullptr);
  // Deletes the pages still alive.
  ~PageNavigator();

  // Hands over another registry of makers (tests).
  void SetMakers(ViewMakers* makers) { makers_ = makers; }
  ViewMakers* makers() const { return makers_; }

  // Enters |factory| under |page_id| in the registry of makers. A second
  // registration under an id replaces the first. Factories are not owned.
  void RegisterFactory(const std::string& page_id, AppPageFactory* factory);

  // Shows the page of |page_id|, handing it |params| (may be null). False,
  // and nothing happens, without a page host, without a factory for a new
  // page, when the factory makes no page, or for the shown page without
  // params.
  bool Navigate(const std::string& page_id, const NavigationParams* params);
  bool NavigateTo(const std::string& page_id);
  bool NavigateWithParams(const std::string& page_id, const std::string& command);
  bool NavigateWithParamsObject(const std::string& page_id, const NavigationParams* params);
  // Hands |params| to the page (creating it hidden when needed) without
  // showing it. False for null params or a page that cannot be made.
  bool SendCommand(const std::string& page_id, const NavigationParams* params);

  // Delete the page outright (never from that page's own handler).
  void DestroyPage(const std::string& page_id);
  void DestroyPageObject(AppPage* page);
  // Deletes every page outright and clears the current page; the host is
  // not called.
  void DestroyAllPages();

  // The page container sets itself when made and null when destroyed.
  void SetHost(PageHost* host);
  PageHost* host() const { return host_; }

  // Adding an observer twice is a failed check and changes nothing.
  void AddObserver(PageNavigatorObserver* observer);
  void RemoveObserver(PageNavigatorObserver* observer);
  bool HasObserver(PageNavigatorObserver* observer) { return observers_.HasObserver(observer); }

  // The live page of |page_id|, or null.
  AppPage* GetPage(const std::string& page_id) const;
  AppPage* current_page() const { return current_; }

 private:
  friend class AppPage;

  // Makes the page of |page_id| (hidden, id set, entered among the live
  // pages); null without a factory or page.
  AppPage* CreatePage(const std::string& page_id);
  // Out of the maps, hidden, off the host, deleteLater.
  void DetachAndDeleteLater(AppPage* page);
  // A page is being deleted (by anyone): forget it.
  void OnPageDeleted(AppPage* page);

  ObserverList<PageNavigatorObserver> observers_;
  std::map<std::string, AppPage*> pages_;
  AppPage* current_ = nullptr;
  PageHost* host_ = nullptr;
  ViewMakers* makers_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(PageNavigator);
};

#endif  // BRINDLE_GUI_FRAME_PAGE_NAVIGATOR_H_
