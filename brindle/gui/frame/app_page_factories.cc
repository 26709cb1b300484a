#include "brindle/gui/frame/app_page_factories.h"

#include "brindle/gui/frame/page_navigator.h"

// --- Task page and contacts ---
#include "brindle/gui/app_view/task/task_page.h"
#include "brindle/gui/contact/contact_page.h"

// A page adds its line here, in a block of its own:
//
//   static DefaultAppPageFactory<TaskPage> task_page_factory;
//   RegisterPageFactory(kTaskPageId, &task_page_factory);
void RegisterAppPageFactories() {
  // --- Task page and contacts ---
  static DefaultAppPageFactory<TaskPage> task_page_factory;
  RegisterPageFactory(kTaskPageId, &task_page_factory);
  static DefaultAppPageFactory<ContactPage> contact_page_factory;
  RegisterPageFactory(kContactPageId, &contact_page_factory);
}
