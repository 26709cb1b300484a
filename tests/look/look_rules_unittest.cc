// The pure rules behind what the pages show: elision of outside text, the
// readable source of an account, the task tiles' percentage box and their
// stopped state; and what dialogs keep to: typed text in the face of the
// labels beside it, a band's caption in the middle of its band; an account
// form's values on the middle line of their captions.

#include <QFontMetrics>

#include <cstdlib>

#include <QLabel>
#include <QLineEdit>

#include "brindle/gui/account/account_info.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/account/own_account_page.h"
#include "brindle/gui/contact/add_contact_dialog.h"
#include "brindle/gui/contact/contact_dialogs.h"
#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/dialogs/unsupported_files_view.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/tasks/task_view_item.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/ui_texts.h"
#include "gtest/gtest.h"

#include "tests/gui_common/test_theme.h"

namespace {

// A prompt or caption that ends in the full-width colon keeps to
// full-width brackets: "（3张）：", never "(3张)：".
TEST(UiTextLookTest, FullWidthSentencesUseFullWidthBrackets) {
  const QChar colon(0xff1a);
  for (int id = 0; id < UI_TEXT_COUNT; ++id) {
    const QString text = UiText(static_cast<UiTextId>(id));
    if (!text.trimmed().endsWith(colon)) continue;
    EXPECT_FALSE(text.contains(QLatin1Char('(')) || text.contains(QLatin1Char(')')))
        << id << ": " << text.toStdString();
  }
  EXPECT_TRUE(UiText(IDS_EXPORT_PHOTOS_PROMPT).trimmed().endsWith(colon));
}

TEST(ElisionTest, WholeWhenItFitsElseEllipsisWithinTheWidth) {
  const QFontMetrics metrics(TestTheme().GetDefaultFont());
  const QString account = QStringLiteral("a.very.long.account.name@brindle.test");
  const QString chinese = QStringLiteral("二〇二三年夏天去海边旅行的照片");
  const struct {
    QString text;
    int width;
    Qt::TextElideMode mode;
  } cases[] = {
      {QStringLiteral("小林"), 80, Qt::ElideRight},
      {account, 80, Qt::ElideMiddle},
      {account, 80, Qt::ElideRight},
      {chinese, 60, Qt::ElideRight},
      {chinese, 1000, Qt::ElideRight},
      {QString(), 10, Qt::ElideRight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.width));
    const QString shown = ElideToWidth(metrics, c.text, c.width, c.mode);
    EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
    if (metrics.horizontalAdvance(c.text) <= c.width) {
      EXPECT_EQ(c.text, shown);
    } else {
      EXPECT_TRUE(shown.contains(QChar(0x2026)));
      // The middle keeps both ends of an account name.
      if (c.mode == Qt::ElideMiddle) {
        EXPECT_EQ(c.text.front(), shown.front());
        EXPECT_EQ(c.text.back(), shown.back());
      }
    }
  }
}

TEST(ElisionTest, LabelShowsWhatFitsAndTheWholeTextInItsTooltip) {
  ElidedLabel label(nullptr, Qt::ElideMiddle);
  label.setFont(TestTheme().GetDefaultFont());
  label.resize(80, 20);
  label.show();
  label.SetFullText(QStringLiteral("friend.with.a.long.name@brindle.test"));
  EXPECT_TRUE(label.elided());
  EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), 80);
  EXPECT_EQ(label.full_text(), label.toolTip());
  // Wide enough: the whole text and no tooltip.
  label.resize(600, 20);
  EXPECT_FALSE(label.elided());
  EXPECT_EQ(label.full_text(), label.text());
  EXPECT_TRUE(label.toolTip().isEmpty());
  // Markup from the service is shown and tipped as plain text.
  label.resize(40, 20);
  label.SetFullText(QStringLiteral("<b>x</b> and more"));
  EXPECT_EQ(Qt::PlainText, label.textFormat());
  EXPECT_FALSE(label.toolTip().contains(QStringLiteral("<b>")));
}

TEST(AccountSourceTextTest, NamesTheServiceAUserReads) {
  // The program's settings, without a "data/config.json".
  const std::wstring domain = GetKorvexAccountDomain(nullptr);
  const struct {
    const char* type;
    QString text;
  } cases[] = {
      {"w4k", UiText(IDS_ACCOUNT_SOURCE_OWN)},
      {"korvex.cn", UiText(IDS_ACCOUNT_SOURCE_KORVEX)},
      {"mirvel", UiText(IDS_ACCOUNT_SOURCE_MIRVEL)},
      // Keys compare whole and case-sensitively; others show as they are.
      {"W4K", QStringLiteral("W4K")},
      {"", QString()},
      {"other.example", QStringLiteral("other.example")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, AccountSourceText(c.type, domain)) << c.type;
  EXPECT_NE(QStringLiteral("w4k"), AccountSourceText("w4k", domain));
}

TEST(TaskStatusTest, PercentBoxGrowsLeftOnlyForAWiderText) {
  const QRect bounds(10, 100, 130, 20);
  const struct {
    int text_width;
    QRect box;
  } cases[] = {
      {12, QRect(115, 100, 25, 14)},  // "5%": the 25-pixel box at the right
      {23, QRect(115, 100, 25, 14)},
      {25, QRect(113, 100, 27, 14)},
      {31, QRect(107, 100, 33, 14)},  // "100%" in a wide face: no cut
  };
  for (const auto& c : cases) {
    const QRect box = TaskStatusView::PercentBox(bounds, c.text_width, 14);
    EXPECT_EQ(c.box, box) << c.text_width;
    EXPECT_EQ(bounds.right(), box.right());
    // Room for the last glyph's ink past its advance, inside the photo.
    EXPECT_GE(box.width() - c.text_width, TaskStatusView::kPercentInkMargin) << c.text_width;
  }
  // A taller face keeps above the bar's white track, reaching up instead.
  const QRect tall = TaskStatusView::PercentBox(bounds, 12, 17);
  EXPECT_EQ(QRect(115, 97, 25, 17), tall);
  EXPECT_LE(tall.bottom(), bounds.bottom() - kTaskTileStyle.progress_height);
}

TEST(TaskStatusTest, AWaitingTaskReadsStoppedWhileTheQueuesAre) {
  TaskStatusView status;
  EXPECT_EQ(UiText(IDS_TASK_WAITING), status.text());
  status.SetStopped(true);
  EXPECT_EQ(UiText(IDS_TASK_STOPPED), status.text());
  // Running and failed tasks say what they are whatever the queues do.
  status.SetState(TaskStatusView::kRunning);
  EXPECT_TRUE(status.text().isEmpty());
  status.SetErrorText(QStringLiteral("空间不足"));
  status.SetState(TaskStatusView::kError);
  EXPECT_EQ(QStringLiteral("空间不足"), status.text());
  status.SetStopped(false);
  status.SetState(TaskStatusView::kWaiting);
  EXPECT_EQ(UiText(IDS_TASK_WAITING), status.text());
}

TEST(DialogLookTest, TypedTextReadsInTheFaceOfTheLabels) {
  BrindleThemeProvider& theme = TestTheme();
  AddContactDialog add(theme, nullptr, L"korvex.cn");
  EditContactDialog edit(theme, nullptr);
  const struct {
    const char* dialog;
    QWidget* window;
  } cases[] = {{"add contact", &add}, {"edit contact", &edit}};
  const QFont& face = theme.GetDefaultFont();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    const QList<ImageTextfield*> fields = c.window->findChildren<ImageTextfield*>();
    ASSERT_FALSE(fields.isEmpty());
    for (ImageTextfield* field : fields) {
      EXPECT_EQ(face.family(), field->line_edit()->font().family());
      EXPECT_EQ(face.pointSizeF(), field->line_edit()->font().pointSizeF());
      EXPECT_EQ(face.pixelSize(), field->line_edit()->font().pixelSize());
    }
  }
}

TEST(DialogLookTest, NoticeBandCaptionSitsInTheMiddleOfItsBand) {
  UnsupportedFilesView notice(TestTheme(), nullptr);
  notice.resize(notice.sizeHint());
  ImageView* band = notice.findChild<ImageView*>();
  QLabel* caption = nullptr;
  for (QLabel* label : notice.findChildren<QLabel*>())
    if (label->text() == UiText(IDS_UNSUPPORTED_FILES_CAPTION)) caption = label;
  ASSERT_TRUE(band);
  ASSERT_TRUE(caption);
  const QRect band_box = band->geometry();
  const QRect caption_box = caption->geometry();
  EXPECT_GE(caption_box.top(), band_box.top());
  EXPECT_LE(caption_box.bottom(), band_box.bottom());
  // Centres in doubled pixels: within a pixel of each other.
  const int band_middle = band_box.top() * 2 + band_box.height();
  const int caption_middle = caption_box.top() * 2 + caption_box.height();
  EXPECT_LE(std::abs(band_middle - caption_middle), 2)
      << "band " << band_box.top() << "+" << band_box.height() << ", caption " << caption_box.top()
      << "+" << caption_box.height();
}

// Captions hold Chinese characters, values often only Latin ones, which the
// faces make less high: the two texts of a row still share a middle line.
TEST(AccountFormLookTest, ValuesShareTheMiddleLineOfTheirCaptions) {
  EmailAccountContentView form(TestTheme(), nullptr);
  form.resize(600, 400);
  AccountFormState state;
  state.login_id = L"demo@brindle.test";
  state.user_id = 1001;
  form.SetAccountState(state);
  form.SetContactRowState(CONTACT_ROW_VALUE);
  form.SetContactText(L"13800000000");
  form.Layout();
  auto caption_of = [&form](UiTextId id) -> QLabel* {
    for (QLabel* label : form.findChildren<QLabel*>())
      if (label->text() == UiText(id)) return label;
    return nullptr;
  };
  const struct {
    const char* row;
    QLabel* caption;
    QWidget* value;
  } cases[] = {
      {"login", caption_of(IDS_ACCOUNT_EMAIL_LOGIN_CAPTION), form.login_label()},
      {"change password", caption_of(IDS_ACCOUNT_EMAIL_LOGIN_CAPTION), form.password_link()},
      {"mobile", caption_of(IDS_ACCOUNT_MOBILE_CAPTION), form.contact_label()},
      {"service id", caption_of(IDS_ACCOUNT_SERVICE_ID_CAPTION), form.user_id_label()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(c.caption);
    const QRect caption = c.caption->geometry();
    const QRect value = c.value->geometry();
    // Middles in doubled pixels: within a pixel of each other.
    EXPECT_LE(std::abs(caption.top() * 2 + caption.height() - (value.top() * 2 + value.height())),
              2)
        << "caption " << caption.top() << "+" << caption.height() << ", value " << value.top()
        << "+" << value.height();
  }
}

}  // namespace
