#include "brindle/shell/app_page_factories.h"

#include "base/singleton.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/app_modal_dialog.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/gui/photo_view/slide_show_controller.h"
#include "brindle/gui/themes/brindle_theme_provider.h"

// Account pages.
#include "brindle/gui/account/email_account_page.h"
#include "brindle/gui/account/partner_account_page.h"
#include "brindle/gui/account/phone_account_page.h"

// Album list pages.
#include "brindle/gui/albums/album_list_page.h"

// --- Task page and contacts ---
#include "brindle/gui/contact/contact_page.h"
#include "brindle/gui/tasks/task_page.h"

// --- Photo list page ---
#include "brindle/gui/albums/photo_list_page.h"

// A page adds its line here, in a block of its own:
//
//   RegisterPage<TaskPage>(kTaskPageId, context);

namespace {

// The program's slide show, over the albums model of the GUI data modules.
// Made on the first ask; the modules are made (or were) during its making,
// so the exit-time manager ends it before them.
struct ProgramSlideShowHolder {
  ProgramSlideShowHolder() : show(GuiDataManager::GetInstance()->GetAlbumsModel()) {}
  SlideShowController show;
};

}  // namespace

SlideShowController* ProgramSlideShow() { return &Singleton<ProgramSlideShowHolder>::get()->show; }
BrindleThemeProvider* ProgramTheme() { return BrindleThemeProvider::GetInstance(); }

PageNavigator* ProgramNavigator() {
  ViewMakers* makers = ViewMakers::GetInstance();
  PageNavigator* navigator = PageNavigator::GetInstance();
  navigator->SetMakers(makers);
  return navigator;
}

MainUIHub* ProgramHub() {
  AppModalDialogQueue* dialogs = AppModalDialogQueue::GetInstance();
  MainUIHub* hub = MainUIHub::GetInstance();
  PageNavigator* navigator = ProgramNavigator();
  hub->SetParts(navigator, navigator->makers(), dialogs);
  return hub;
}

ControllerParts ProgramControllerParts() {
  ControllerParts parts;
  parts.modules = GuiDataManager::GetInstance();
  parts.hub = ProgramHub();
  parts.makers = ProgramNavigator()->makers();
  return parts;
}

void RegisterPageFactory(const std::string& page_id, AppPageFactory* factory) {
  ProgramNavigator()->RegisterFactory(page_id, factory);
}

PageContext ProgramPageContext() {
  GuiDataManager* modules = GuiDataManager::GetInstance();
  BrindleThemeProvider* theme = ProgramTheme();
  MainUIHub* hub = MainUIHub::GetInstance();
  SlideShowController* slide_show = ProgramSlideShow();
  // The navigator is asked last: made after the others when it is new, it
  // is destroyed before them, with the pages still alive.
  PageNavigator* navigator = ProgramNavigator();
  ProgramHub();
  return PageContext(theme, hub, navigator, modules, slide_show, navigator->makers());
}

namespace {

// One factory per page class, handed the context of this registration.
template <class Page>
void RegisterPage(const char* page_id, const PageContext& context) {
  static ContextAppPageFactory<Page> factory;
  factory.set_context(context);
  RegisterPageFactory(page_id, &factory);
}

}  // namespace

void RegisterAppPageFactories() {
  const PageContext context = ProgramPageContext();
  // The home page.
  RegisterPage<HomePage>(kHomePageId, context);
  // Account pages (kept alive until log-out).
  RegisterPage<EmailAccountPage>(kEmailAccountPageId, context);
  RegisterPage<PhoneAccountPage>(kPhoneAccountPageId, context);
  RegisterPage<KorvexAccountPage>(kKorvexAccountPageId, context);
  RegisterPage<MirvelAccountPage>(kMirvelAccountPageId, context);
  // Album list pages.
  RegisterPage<MyAlbumsPage>(kMyAlbumsPageId, context);
  RegisterPage<SharedAlbumsPage>(kShareAlbumsPageId, context);
  // --- Task page and contacts ---
  RegisterPage<TaskPage>(kTaskPageId, context);
  RegisterPage<ContactPage>(kContactPageId, context);
  // --- Photo list page ---
  RegisterPage<PhotoListPage>(kPhotosPageId, context);
}
