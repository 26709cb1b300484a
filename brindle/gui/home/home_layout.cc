#include "brindle/gui/home/home_layout.h"

#include <algorithm>

#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/frame/page_navigator.h"

namespace {

// The left edge of every row of the content.
const int kMargin = 10;
// The content's width less this is the news list's width.
const int kContentInset = 30;
const int kShortcutTop = 20;
const int kShortcutGap = 10;
const int kSpacePanelTop = 127;
// From a separator to the section title below it.
const int kTitleOffset = 13;
// From the news title's bottom to the list, and from the list to the next
// separator.
const int kNewsGap = 10;
const int kHintGap = 3;
// From the task title's top to the task buttons.
const int kTasksOffset = 29;
const int kTaskGap = 3;
// Below the two-contacts button.
const int kBottomMargin = 10;

// The storage panel.
const int kBarGap = 9;
const int kUsageGap = 15;
const int kBarWidth = 546;
// The link's end, before the bar's.
const int kLinkInset = 5;

const char kVerifyMobileUrlKey[] = "verify_mobile_url";
const char kManageKorvexUrlKey[] = "manage_korvex_url";
const char kManageMirvelUrlKey[] = "manage_mirvel_url";

int Bottom(const QRect& rect) { return rect.y() + rect.height(); }
int Right(const QRect& rect) { return rect.x() + rect.width(); }

// `sizes` in a row at `y` from x = 10, `gap` apart.
template <size_t N>
void LayOutRow(const QSize (&sizes)[N], int y, int gap, QRect (&rects)[N]) {
  int x = kMargin;
  for (size_t i = 0; i < N; ++i) {
    rects[i] = QRect(QPoint(x, y), sizes[i]);
    x = Right(rects[i]) + gap;
  }
}

// The config address under `key`, when there is one and it is not empty.
HomeVerification OpenAddress(const PageAddressReader& addresses, const char* key) {
  HomeVerification verification;
  std::wstring address;
  if (!addresses || !addresses(key, &address) || address.empty()) return verification;
  verification.action = HomeVerification::OPEN_URL;
  verification.url = QUrl(QString::fromStdWString(address), QUrl::StrictMode);
  return verification;
}

}  // namespace

HomeContentLayout LayOutHomeContent(const QSize& visible, const HomeContentSizes& sizes,
                                    const HeightForWidth& news_height) {
  HomeContentLayout layout;
  const int width = visible.width();
  const int content_width = std::max(width - kContentInset, 0);

  LayOutRow(sizes.shortcuts, kShortcutTop, kShortcutGap, layout.shortcuts);

  layout.space_panel = QRect(kMargin, kSpacePanelTop, content_width, sizes.space_panel_height);
  layout.first_separator_y = kSpacePanelTop + sizes.space_panel_height;

  layout.news_title =
      QRect(QPoint(kMargin, layout.first_separator_y + kTitleOffset), sizes.news_title);
  const int news_top = Bottom(layout.news_title) + kNewsGap;
  const int news_list_height = news_height ? news_height(content_width) : 0;
  layout.news_list = QRect(kMargin, news_top, content_width, news_list_height);
  layout.second_separator_y = news_top + news_list_height + kNewsGap;

  const int tasks_top = layout.second_separator_y + kTitleOffset;
  layout.tasks_title = QRect(QPoint(kMargin, tasks_top), sizes.tasks_title);
  layout.tasks_hint =
      QRect(QPoint(Right(layout.tasks_title) + kHintGap,
                   tasks_top + (sizes.tasks_title.height() - sizes.tasks_hint.height()) / 2),
            sizes.tasks_hint);
  const int row_top = tasks_top + kTasksOffset;
  int x = kMargin;
  int row_bottom = row_top;
  for (int i = 0; i < HOME_TASK_COUNT; ++i) {
    if (sizes.tasks_hidden[i]) {
      layout.tasks[i] = QRect(x, row_top, 0, 0);
      continue;
    }
    layout.tasks[i] = QRect(QPoint(x, row_top), sizes.tasks[i]);
    x = Right(layout.tasks[i]) + kTaskGap;
    row_bottom = std::max(row_bottom, Bottom(layout.tasks[i]));
  }

  layout.size = QSize(width, std::max(visible.height(), row_bottom + kBottomMargin));
  return layout;
}

HomeSpacePanelLayout LayOutHomeSpacePanel(const QSize& title, int bar_height, const QSize& usage,
                                          const QSize& link, int width) {
  HomeSpacePanelLayout layout;
  layout.title = QRect(QPoint(0, 0), title);
  const int bar_width = std::max(kBarWidth, width);
  layout.bar = QRect(0, title.height() + kBarGap, bar_width, bar_height);
  const int y = title.height() + bar_height + kUsageGap;
  layout.usage = QRect(QPoint(0, y), usage);
  layout.link = QRect(QPoint(bar_width - kLinkInset - link.width(), y), link);
  return layout;
}

HomeVerification GetHomeVerification(int account_kind, const std::string& command,
                                     const std::wstring& login_id,
                                     const PageAddressReader& addresses) {
  HomeVerification verification;
  switch (account_kind) {
    case ACCOUNT_KIND_PHONE:
      verification.action = HomeVerification::NAVIGATE;
      verification.page_id = kPhoneAccountPageId;
      verification.command = command;
      break;
    case ACCOUNT_KIND_EMAIL: {
      std::wstring address;
      if (!addresses || !addresses(kVerifyMobileUrlKey, &address)) break;
      address += L"?loginId=" + EscapeUrlValue(login_id) + L"&src=pc";
      verification.action = HomeVerification::OPEN_URL;
      // The login id keeps its spaces and other characters: the tolerant
      // parse encodes them.
      verification.url = QUrl(QString::fromStdWString(address), QUrl::TolerantMode);
      break;
    }
    case ACCOUNT_KIND_KORVEX: verification = OpenAddress(addresses, kManageKorvexUrlKey); break;
    case ACCOUNT_KIND_MIRVEL: verification = OpenAddress(addresses, kManageMirvelUrlKey); break;
    default: break;
  }
  return verification;
}

void GetHiddenVerifyButtons(int account_kind, bool* hide_email, bool* hide_mobile) {
  *hide_email = account_kind == ACCOUNT_KIND_EMAIL;
  *hide_mobile = account_kind == ACCOUNT_KIND_PHONE;
}
