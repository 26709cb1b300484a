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
// objects behind them outlive every page (the composition root makes the
// context from objects that live until the exit-time manager ends, and the
// navigator, which deletes the pages still alive, goes first). A page hands
// its context on to the views and models it makes that need one of these.

#include "base/basictypes.h"
#include "brindle/gui/frame/page_navigator.h"

class AlbumsModel;
class BrindleThemeProvider;
class ConfigurationModel;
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

// The one way a page reaches data: the data layer's services (layer()) and
// the GUI data modules that keep the account's albums, photos, contacts,
// profile, space and news (the rest). A page asks here and nowhere else.
//
// layer() is the layer installed when it is called (DataLayer::Current():
// the program's own, or the fake a test installs), so a door made before a
// test installs its fake still reaches the fake. Answers keep coming as the
// layer promises: once, on the asking loop, through the weak callback the
// page passed.
class PageDataDoor {
 public:
  // |modules|: the GUI data modules' owner (not owned; may be null in an
  // empty context, which no page is made from).
  explicit PageDataDoor(GuiDataManager* modules = nullptr) : modules_(modules) {}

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
  SpaceInfoModel* space_info() const;
  PushMessageModel* push_messages() const;
  ConfigurationModel* configuration() const;

  // The owner of the modules, for the rare caller that starts or stops them.
  GuiDataManager* modules() const { return modules_; }

 private:
  GuiDataManager* modules_;
};

// The theme, the main-UI hub (and through it the shell's commands), the
// page navigator, the data door, the photo detail's slide show and the
// registry of makers.
class PageContext {
 public:
  // An empty context (every pointer null): what a factory holds before the
  // composition root hands it the program's.
  PageContext() = default;
  PageContext(BrindleThemeProvider* theme, MainUIHub* hub, PageNavigator* navigator,
              GuiDataManager* modules, SlideShowController* slide_show = nullptr,
              ViewMakers* makers = nullptr)
      : theme_(theme),
        hub_(hub),
        navigator_(navigator),
        data_(modules),
        slide_show_(slide_show),
        makers_(makers) {}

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
  // The shell's commands, or null while no controller lives (page tests).
  ShellCommands* commands() const;

 private:
  BrindleThemeProvider* theme_ = nullptr;
  MainUIHub* hub_ = nullptr;
  PageNavigator* navigator_ = nullptr;
  PageDataDoor data_;
  SlideShowController* slide_show_ = nullptr;
  ViewMakers* makers_ = nullptr;
};

// The factory of a page class made from a context. The composition root
// hands it the program's context before registering it (again on every
// registration, so a test's fresh instances replace the ones before).
template <class Page>
class ContextAppPageFactory : public AppPageFactory {
 public:
  void set_context(const PageContext& context) { context_ = context; }
  AppPage* Create() override { return new Page(context_); }

 private:
  PageContext context_;
};

#endif  // BRINDLE_GUI_FRAME_PAGE_CONTEXT_H_
