#include "brindle/gui/frame/app_page_factories.h"

#include "brindle/gui/frame/page_navigator.h"

// Album list pages.
#include "brindle/gui/app_view/photo/album_list_page.h"

// A page adds its line here, in a block of its own:
//
//   static DefaultAppPageFactory<TaskPage> task_page_factory;
//   RegisterPageFactory(kTaskPageId, &task_page_factory);
void RegisterAppPageFactories() {
  // Album list pages.
  {
    static DefaultAppPageFactory<MyAlbumsPage> my_albums_page_factory;
    RegisterPageFactory(kMyAlbumsPageId, &my_albums_page_factory);
    static DefaultAppPageFactory<SharedAlbumsPage> shared_albums_page_factory;
    RegisterPageFactory(kShareAlbumsPageId, &shared_albums_page_factory);
  }
}
