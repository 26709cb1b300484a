#ifndef TESTS_GUI_ACCOUNT_ACCOUNT_TEST_UTIL_H_
#define TESTS_GUI_ACCOUNT_ACCOUNT_TEST_UTIL_H_

#include <memory>
#include <string>

#include <QImage>
#include <QString>
#include <QStringList>

#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/shell/program_root.h"
#include "core/proto/message_ref.h"
#include "tests/gui_common/gui_test.h"

class QWidget;
class TipBubbleHost;

namespace Protobuf {
class SpaceInfo;
class User;
}  // namespace Protobuf

namespace account_test {

// Answers open-file dialogs with `answer` (empty: cancelled).
class FakeFileRunner : public FileDialogRunner {
 public:
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override;

  QString answer;
  int runs = 0;
  FileDialogRequest last_request;
};

// A page host that shows whatever it is given.
class TestPageHost : public PageHost {
 public:
  void ShowPageView(QWidget* view) override;
  void HidePageView(QWidget* view) override;
};

// The signed-in e-mail account "me@w4k.cn" (user 42) on the fake data layer,
// the GUI modules started, open-file dialogs answered by `runner()`.
class AccountTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  FakeFileRunner* runner() { return &runner_; }

 private:
  FakeFileRunner runner_;
};

// A `Page` of that account, made for each test: 760 x 520, shown.
template <class Page>
class PageTest : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    page_ = std::make_unique<Page>(page_context());
    page_->resize(760, 520);
    page_->show();
  }
  void TearDown() override {
    page_.reset();
    AccountTest::TearDown();
  }

  std::unique_ptr<Page> page_;
};

// A profile of the service.
scoped_refptr<Protobuf::User> Profile(const std::string& login_id, const std::string& nickname,
                                      const std::string& mobile, bool mobile_verified);
// Storage figures: `total_gb` GB with `used_bytes` used.
scoped_refptr<Protobuf::SpaceInfo> Space(int total_gb, int64 used_bytes);

// The tip a host shows now ("" when its bubble is hidden).
QString TipOf(TipBubbleHost* host);
int TipKindOf(TipBubbleHost* host);

// Saves a render of `widget` at `size` under the test artefacts.
bool SaveArtefact(QWidget* widget, const QString& name);

// Writes `image` to a temporary file of `format`; answers its path.
QString WriteTempImage(const QImage& image, const char* format, const std::string& name);

void RunDeferredDeletes();

}  // namespace account_test

#endif  // TESTS_GUI_ACCOUNT_ACCOUNT_TEST_UTIL_H_
