#ifndef BRINDLE_GUI_FRAME_PAGE_CONTEXT_H_
#define BRINDLE_GUI_FRAME_PAGE_CONTEXT_H_

// What a page needs of the program, handed to it by the factory that makes
// it (brindle/shell/app_page_factories.cc builds the program's one), so that
// no page looks up a process-wide instance:
//
//   class TaskPage : public QWidget, public AppPage {
//    public:
//     explicit TaskPage(const PageContext& context);
//     ...
//     PageContext context_;
//   };
//
//   context_.data().layer()->ContinueUploads();
//   context_.navigator()->NavigateTo(kHomePageId);
//
// A context is a handful of pointers, copied by value; none is owned. The
// objects behind them outlive every page: the program root
// (brindle/shell/program_root.h) owns them and makes the context from them,
// and ends the hub (with the main window) and then the navigator (with the
// pages still alive) before the rest. A page hands its context on to the
// views and models it makes that need one of these.

#include "base/basictypes.h"
#include "brindle/gui/frame/page_navigator.h"

class AlbumsModel;
class BrindleThemeProvider;
class ConfigurationModel;
class ContactsModel;
class DailyUpdateModel;
class DataLayer;
class DataProxy;
class GuiDataManager;
class MainUIHub;
class NewContactsModel;
class NewbieTaskModel;
class NotificationModel;
class OperationResultModel;
class PageNavigator;
class PhotosModel;
class PushMessageModel;
class ShellCommands;
class SlideShowController;
class SpaceInfoModel;
class ThumbCache;
class UserProfileModel;
class ViewMakers;
class ViewRegistry;

// The one way a page reaches data: the data layer's services (layer()) and
// the GUI data modules that keep the account's albums, photos, contacts,
// profile, space and news (the rest). A page asks here and nowhere else.
//
// layer() is the data layer the modules were handed (the program's own, or
// the fake a test builds its root with). Answers keep coming as the layer
// promises: once, on the asking loop, through the weak callback the page
// passed.
class PageDataDoor {
 public:
  // |modules|: the GUI data modules' owner (not owned; may be null in an
  // empty context, which no page is made from).
  explicit PageDataDoor(GuiDataManager* modules = nullptr) : modules_(modules) {}

  // Null in an empty door.
  DataLayer* layer() const;

  AlbumsModel* albums() const;
  PhotosModel* photos() const;
  ThumbCache* thumbnails() const;
  DataProxy* proxy() const;
  OperationResultModel* operation_results() const;
  NotificationModel* notifications() const;
  DailyUpdateModel* daily_updates() const;
  NewbieTaskModel* newbie_tasks() const;
  UserProfileModel* user_profile() const;
  NewContactsModel* new_contacts() const;
  // The user's contacts: who is one, by what name.
  ContactsModel* contacts() const;
  SpaceInfoModel* space_info() const;
  PushMessageModel* push_messages() const;
  ConfigurationModel* configuration() const;

  // The owner of the modules, for the rare caller that starts or stops them.
  GuiDataManager* modules() const { return modules_; }

 private:
  GuiDataManager* modules_;
};

// The theme, the main-UI hub (and through it the shell's commands), the
// page navigator, the data door, the photo detail's slide show, the registry
// of makers and the registry of the window's views.
class PageContext {
 public:
  // An empty context (every pointer null): what a factory holds before the
  // program root hands it the program's.
  PageContext() = default;
  PageContext(BrindleThemeProvider* theme, MainUIHub* hub, PageNavigator* navigator,
              GuiDataManager* modules, SlideShowController* slide_show = nullptr,
              ViewMakers* makers = nullptr, ViewRegistry* views = nullptr)
      : theme_(theme),
        hub_(hub),
        navigator_(navigator),
        data_(modules),
        slide_show_(slide_show),
        makers_(makers),
        views_(views) {}

  // This context with another slide show (a test's own).
  PageContext WithSlideShow(SlideShowController* slide_show) const {
    PageContext context(*this);
    context.slide_show_ = slide_show;
    return context;
  }

  BrindleThemeProvider* theme() const { return theme_; }
  MainUIHub* hub() const { return hub_; }
  PageNavigator* navigator() const { return navigator_; }
  const PageDataDoor& data() const { return data_; }
  // Which photo the photo detail shows and its neighbours; null in a context
  // made without one. The photo detail's views hold it weakly.
  SlideShowController* slide_show() const { return slide_show_; }
  // The registry of makers the window builds its panes with; null in a
  // context made without one (the panes are then stand-ins).
  ViewMakers* makers() const { return makers_; }
  // The registry the window's views register with (view_ids.h); null in a
  // context made without one (views made outside a window register nowhere).
  ViewRegistry* views() const { return views_; }
  // The view registered under |id| there, or null.
  QWidget* view(int id) const;
  // The shell's commands (the hub's), or null without a hub or while no
  // controller lives (page tests).
  ShellCommands* commands() const;

 private:
  BrindleThemeProvider* theme_ = nullptr;
  MainUIHub* hub_ = nullptr;
  PageNavigator* navigator_ = nullptr;
  PageDataDoor data_;
  SlideShowController* slide_show_ = nullptr;
  ViewMakers* makers_ = nullptr;
  ViewRegistry* views_ = nullptr;
};

// The factory of a page class made from a context: the shell's registration
// hands it the program's context before entering it in the registry of
// makers.
template <class Page>
class ContextAppPageFactory : public AppPageFactory {
 public:
  ContextAppPageFactory() = default;
  explicit ContextAppPageFactory(const PageContext& context) : context_(context) {}

  void set_context(const PageContext& context) { context_ = context; }
  AppPage* Create() override { return new Page(context_); }

 private:
  PageContext context_;
};

#endif  // BRINDLE_GUI_FRAME_PAGE_CONTEXT_H_
