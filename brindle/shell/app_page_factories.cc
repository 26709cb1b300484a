#include "brindle/shell/app_page_factories.h"

#include <memory>

#include "brindle/gui/frame/view_makers.h"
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
//   RegisterPage<TaskPage>(makers, kTaskPageId, context);

namespace {

// One factory per page class, making its pages from |context|.
template <class Page>
void RegisterPage(ViewMakers* makers, const char* page_id, const PageContext& context) {
  makers->SetPageFactory(page_id, std::make_unique<ContextAppPageFactory<Page>>(context));
}

}  // namespace

void RegisterAppPageFactories(ViewMakers* makers, const PageContext& context) {
  // The home page.
  RegisterPage<HomePage>(makers, kHomePageId, context);
  // Account pages (kept alive until log-out).
  RegisterPage<EmailAccountPage>(makers, kEmailAccountPageId, context);
  RegisterPage<PhoneAccountPage>(makers, kPhoneAccountPageId, context);
  RegisterPage<KorvexAccountPage>(makers, kKorvexAccountPageId, context);
  RegisterPage<MirvelAccountPage>(makers, kMirvelAccountPageId, context);
  // Album list pages.
  RegisterPage<MyAlbumsPage>(makers, kMyAlbumsPageId, context);
  RegisterPage<SharedAlbumsPage>(makers, kShareAlbumsPageId, context);
  // --- Task page and contacts ---
  RegisterPage<TaskPage>(makers, kTaskPageId, context);
  RegisterPage<ContactPage>(makers, kContactPageId, context);
  // --- Photo list page ---
  RegisterPage<PhotoListPage>(makers, kPhotosPageId, context);
}
