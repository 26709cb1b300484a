#include "brindle/shell/app_page_factories.h"

#include "brindle/gui/frame/page_navigator.h"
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
//   static DefaultAppPageFactory<TaskPage> task_page_factory;
//   RegisterPageFactory(kTaskPageId, &task_page_factory);
void RegisterAppPageFactories() {
  // The home page.
  static DefaultAppPageFactory<HomePage> home_page_factory;
  RegisterPageFactory(kHomePageId, &home_page_factory);
  // Account pages (kept alive until log-out).
  static DefaultAppPageFactory<EmailAccountPage> email_account_page_factory;
  RegisterPageFactory(kEmailAccountPageId, &email_account_page_factory);
  static DefaultAppPageFactory<PhoneAccountPage> phone_account_page_factory;
  RegisterPageFactory(kPhoneAccountPageId, &phone_account_page_factory);
  static DefaultAppPageFactory<KorvexAccountPage> korvex_account_page_factory;
  RegisterPageFactory(kKorvexAccountPageId, &korvex_account_page_factory);
  static DefaultAppPageFactory<MirvelAccountPage> mirvel_account_page_factory;
  RegisterPageFactory(kMirvelAccountPageId, &mirvel_account_page_factory);
  // Album list pages.
  {
    static DefaultAppPageFactory<MyAlbumsPage> my_albums_page_factory;
    RegisterPageFactory(kMyAlbumsPageId, &my_albums_page_factory);
    static DefaultAppPageFactory<SharedAlbumsPage> shared_albums_page_factory;
    RegisterPageFactory(kShareAlbumsPageId, &shared_albums_page_factory);
  }
  // --- Task page and contacts ---
  static DefaultAppPageFactory<TaskPage> task_page_factory;
  RegisterPageFactory(kTaskPageId, &task_page_factory);
  static DefaultAppPageFactory<ContactPage> contact_page_factory;
  RegisterPageFactory(kContactPageId, &contact_page_factory);
  // --- Photo list page ---
  static DefaultAppPageFactory<PhotoListPage> photo_list_page_factory;
  RegisterPageFactory(kPhotosPageId, &photo_list_page_factory);
}
