#ifndef TESTS_GUI_WINDOW_WINDOW_TEST_UTIL_H_
#define TESTS_GUI_WINDOW_WINDOW_TEST_UTIL_H_

#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "core/unique_id.h"

namespace window_test {

// A page that shows nothing.
class BlankPage : public QWidget, public AppPage {
 public:
  QWidget* GetView() override { return this; }
};

// A page host that shows nothing.
class NullHost : public QWidget, public PageHost {
 public:
  void ShowPageView(QWidget* view) override {}
  void HidePageView(QWidget* view) override {}
};

// Records navigations as "page [command] [album] [owner]".
class NavigationRecorder : public PageNavigatorObserver {
 public:
  void OnNavigate(const std::string& page_id, const NavigationParams* params) override {
    std::string line = page_id;
    if (!params->command().empty()) line += " " + params->command();
    UniqueID album;
    if (params->GetUniqueID(kAlbumParamKey, &album)) line += " " + std::to_string(album.low);
    std::wstring owner;
    if (params->GetString(kOwnerParamKey, &owner))
      line += " " + QString::fromStdWString(owner).toStdString();
    pages.push_back(line);
  }
  std::vector<std::string> pages;
};

}  // namespace window_test

#endif  // TESTS_GUI_WINDOW_WINDOW_TEST_UTIL_H_
