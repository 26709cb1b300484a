#ifndef BRINDLE_GUI_HOME_HOME_LAYOUT_H_
#define BRINDLE_GUI_HOME_HOME_LAYOUT_H_

// The home page's geometry and its verification choice as plain functions:
// the widgets measure their children, these place them.

#include <functional>
#include <string>

#include <QRect>
#include <QSize>
#include <QUrl>

// The shortcut buttons (own albums, friends' albums, two invitations) and the
// first-use task buttons, in their order on the page.
enum HomeShortcut {
  HOME_SHORTCUT_MY_ALBUMS = 0,
  HOME_SHORTCUT_FRIENDS_ALBUMS,
  HOME_SHORTCUT_INVITE,
  HOME_SHORTCUT_INVITE_BANNER,
  HOME_SHORTCUT_COUNT
};

enum HomeTask {
  HOME_TASK_VERIFY_EMAIL = 0,
  HOME_TASK_VERIFY_MOBILE,
  HOME_TASK_CREATE_ALBUM,
  HOME_TASK_TWO_CONTACTS,
  HOME_TASK_SHARE_ALBUM,
  HOME_TASK_COUNT
};

// The preferred sizes the home content's layout places.
struct HomeContentSizes {
  QSize shortcuts[HOME_SHORTCUT_COUNT];
  int space_panel_height = 0;
  QSize news_title;
  QSize tasks_title;
  QSize tasks_hint;
  QSize tasks[HOME_TASK_COUNT];
  // Task buttons not shown (done, or not for this account): the shown ones
  // close up, leaving no hole in the row.
  bool tasks_hidden[HOME_TASK_COUNT] = {};
};

// Where the home content's children go, and the content's own size.
struct HomeContentLayout {
  QRect shortcuts[HOME_SHORTCUT_COUNT];
  QRect space_panel;
  // The two separator lines' tops.
  int first_separator_y = 0;
  int second_separator_y = 0;
  QRect news_title;
  QRect news_list;
  QRect tasks_title;
  QRect tasks_hint;
  // The shown task buttons side by side; a hidden one an empty rectangle
  // where the next would go.
  QRect tasks[HOME_TASK_COUNT];
  QSize size;
};

// The news list's height for a width.
typedef std::function<int(int width)> HeightForWidth;

// The home content laid out in a visible area of `visible` (not empty): as
// wide as the area, as high as the area or its children need. The storage
// panel and the news list take the area's width less 30.
HomeContentLayout LayOutHomeContent(const QSize& visible, const HomeContentSizes& sizes,
                                    const HeightForWidth& news_height);

// Where the storage panel's children go.
struct HomeSpacePanelLayout {
  QRect title;
  QRect bar;
  QRect usage;
  QRect link;
};

// The bar is 546 wide, or as wide as a wider panel of `width`; the link
// ends 5 pixels before the bar's end.
HomeSpacePanelLayout LayOutHomeSpacePanel(const QSize& title, int bar_height, const QSize& usage,
                                          const QSize& link, int width = 0);

// What a verification button does for an account.
struct HomeVerification {
  enum Action { NOTHING, NAVIGATE, OPEN_URL };
  Action action = NOTHING;
  // NAVIGATE: the page and the command it is handed.
  std::string page_id;
  std::string command;
  // OPEN_URL: the address (opened only when it is http or https).
  QUrl url;
};

// Reads a web page address of "data/config.json"; false when there is none.
typedef std::function<bool(const std::string& key, std::wstring* value)> PageAddressReader;

// The verification of an account of `account_kind` (an AccountKind, or -1
// when the account's kind is unknown) with `command` ("VerifyEmail",
// "VerifyPhone"): a phone account opens its account page with the command;
// an e-mail account the "verify_mobile_url" page for its login id; Korvex
// and Mirvel accounts their partner's management page; anything else, or an
// address missing from the file, nothing.
HomeVerification GetHomeVerification(int account_kind, const std::string& command,
                                     const std::wstring& login_id,
                                     const PageAddressReader& addresses);

// Which verification buttons an account of `account_kind` (-1: unknown)
// does not show: a phone account verifies no phone, an e-mail account no
// e-mail address.
void GetHiddenVerifyButtons(int account_kind, bool* hide_email, bool* hide_mobile);

#endif  // BRINDLE_GUI_HOME_HOME_LAYOUT_H_
