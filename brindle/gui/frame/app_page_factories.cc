#include "brindle/gui/frame/app_page_factories.h"

#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/overview/home_page.h"

// A page adds its line here, in a block of its own:
//
//   static DefaultAppPageFactory<TaskPage> task_page_factory;
//   RegisterPageFactory(kTaskPageId, &task_page_factory);
void RegisterAppPageFactories() {
  // The home page.
  static DefaultAppPageFactory<HomePage> home_page_factory;
  RegisterPageFactory(kHomePageId, &home_page_factory);
}
