/*
 * Keeps the makers of the program's views and calls them on request, answering null where none is
 * set.
 */
#include "brindle/gui/frame/view_makers.h"

#include <utility>

#include "brindle/gui/frame/page_navigator.h"

ViewMakers::ViewMakers() {}

ViewMakers::~ViewMakers() {}

void ViewMakers::SetPageFactory(const std::string& page_id, AppPageFactory* factory) {
  page_factories_[page_id] = factory;
  // The pointer is replaced first, so the map never refers to the factory destroyed here.
  owned_page_factories_.erase(page_id);
}

void ViewMakers::SetPageFactory(const std::string& page_id,
                                std::unique_ptr<AppPageFactory> factory) {
  // Must precede the move, which leaves |factory| null. The assignment below destroys an earlier
  // owned factory.
  page_factories_[page_id] = factory.get();
  owned_page_factories_[page_id] = std::move(factory);
}

AppPageFactory* ViewMakers::page_factory(const std::string& page_id) const {
  auto it = page_factories_.find(page_id);
  return it == page_factories_.end() ? nullptr : it->second;
}

QWidget* ViewMakers::MakeLoginPane(QWidget* client, bool relogin,
                                   LoginDoneHandler on_login_done) const {
  // Calling an empty std::function would throw.
  if (!login_pane_) return nullptr;
  return login_pane_(client, relogin, std::move(on_login_done));
}

QWidget* ViewMakers::MakeUnsupportedFilesView(int32 asked, int32 imported,
                                              const scoped_refptr<RefusedFileList>& refused) const {
  if (!unsupported_files_view_) return nullptr;
  return unsupported_files_view_(asked, imported, refused);
}
