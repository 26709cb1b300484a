#ifndef TESTS_GUI_COMMON_RECORDING_URL_OPENER_H_
#define TESTS_GUI_COMMON_RECORDING_URL_OPENER_H_

#include <vector>

#include <QString>
#include <QUrl>

#include "brindle/gui/desktop_url_opener.h"

namespace gui_test {

// Takes the desktop URL opener's place for its lifetime and records what it
// was asked to open (only addresses the opener accepted get here).
class RecordingUrlOpener {
 public:
  RecordingUrlOpener() {
    SetDesktopUrlOpenerForTesting([this](const QUrl& url) {
      urls_.push_back(url);
      return true;
    });
  }
  ~RecordingUrlOpener() { SetDesktopUrlOpenerForTesting(nullptr); }
  RecordingUrlOpener(const RecordingUrlOpener&) = delete;
  RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

  const std::vector<QUrl>& urls() const { return urls_; }
  // The addresses opened, as text, in order.
  std::vector<QString> texts() const {
    std::vector<QString> texts;
    for (const QUrl& url : urls_) texts.push_back(url.toString());
    return texts;
  }
  void Clear() { urls_.clear(); }

 private:
  std::vector<QUrl> urls_;
};

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_RECORDING_URL_OPENER_H_
