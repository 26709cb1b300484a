#include "brindle/shell/app_page_factories.h"

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/home/home_page.h"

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
//   static ContextAppPageFactory<TaskPage> task_page_factory;
//   Register(kTaskPageId, &task_page_factory, context);

PageContext ProgramPageContext() {
  // The navigator is asked last: made after the others when it is new, it
  // is destroyed before them, with the pages still alive.
  GuiDataManager* modules = GuiDataManager::GetInstance();
  BrindleThemeProvider* theme = BrindleThemeProvider::GetInstance();
  MainUIHub* hub = MainUIHub::GetInstance();
  return PageContext(theme, hub, PageNavigator::GetInstance(), modules);
}

namespace {

template <class Page>
void Register(const char* page_id, ContextAppPageFactory<Page>* factory,
              const PageContext& context) {
  factory->set_context(context);
  RegisterPageFactory(page_id, factory);
}

}  // namespace

void RegisterAppPageFactories() {
  const PageContext context = ProgramPageContext();
  // The home page.
  static ContextAppPageFactory<HomePage> home_page_factory;
  Register(kHomePageId, &home_page_factory, context);
  // Account pages (kept alive until log-out).
  static ContextAppPageFactory<EmailAccountPage> email_account_page_factory;
  Register(kEmailAccountPageId, &email_account_page_factory, context);
  static ContextAppPageFactory<PhoneAccountPage> phone_account_page_factory;
  Register(kPhoneAccountPageId, &phone_account_page_factory, context);
  static ContextAppPageFactory<KorvexAccountPage> korvex_account_page_factory;
  Register(kKorvexAccountPageId, &korvex_account_page_factory, context);
  static ContextAppPageFactory<MirvelAccountPage> mirvel_account_page_factory;
  Register(kMirvelAccountPageId, &mirvel_account_page_factory, context);
  // Album list pages.
  {
    static ContextAppPageFactory<MyAlbumsPage> my_albums_page_factory;
    Register(kMyAlbumsPageId, &my_albums_page_factory, context);
    static ContextAppPageFactory<SharedAlbumsPage> shared_albums_page_factory;
    Register(kShareAlbumsPageId, &shared_albums_page_factory, context);
  }
  // --- Task page and contacts ---
  static ContextAppPageFactory<TaskPage> task_page_factory;
  Register(kTaskPageId, &task_page_factory, context);
  static ContextAppPageFactory<ContactPage> contact_page_factory;
  Register(kContactPageId, &contact_page_factory, context);
  // --- Photo list page ---
  static ContextAppPageFactory<PhotoListPage> photo_list_page_factory;
  Register(kPhotosPageId, &photo_list_page_factory, context);
}
