/*
 * Builds the home page and answers its clicks. The page widget paints the background and holds a
 * scroll view, whose contents own the buttons, labels, storage panel and news list. Clicks arrive
 * in one handler, which navigates, requests an invitation or starts a verification. Reports of
 * finished tasks hide buttons and close the gaps. Layout gathers the children's size hints, lets a
 * separate function compute the rectangles, then applies them; the stored result also gives the
 * scrollable size and the separator positions. Children must all exist before the first layout.
 */
#include "brindle/gui/home/home_page.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>

#include "brindle/data/data_layer.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/scroll/extensive_scroll_bar.h"
#include "brindle/gui/desktop_url_opener.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/home/home_news_list_view.h"
#include "brindle/gui/home/home_space_panel.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

// Matched by index: entry i is the key whose presence in a task report hides tasks_[i]. A key that
// moves without its icon in BuildChildren would make the report hide the wrong button.
const wchar_t* const kHomeTaskKeys[HOME_TASK_COUNT] = {
    L"EmailChecking", L"MobileChecking", L"CreateAlbum", L"TwoContacts", L"ShareAlbumTask",
};

namespace {

// The two verification commands go through GetHomeVerification, which picks the destination; the
// commands below them are handed straight to the navigator with a fixed page id.
const char kVerifyEmailCommand[] = "VerifyEmail";
const char kVerifyPhoneCommand[] = "VerifyPhone";
const char kFriendsCommand[] = "friends";
const char kCreateCommand[] = "create";
const char kAddCommand[] = "add";
const char kShareCommand[] = "share";

const QSize kShortcutSize(80, 80);
const QSize kInviteBannerSize(287, 80);
const QSize kTaskSize(110, 46);

BitmapButton* CreateIconButton(BrindleThemeProvider& theme, ButtonListener* listener,
                               const ThemeImage& background, const ThemeImage& icon,
                               const QSize& size, QWidget* parent) {
  BitmapButton* button = new BitmapButton(theme, listener, background, parent);
  button->SetIcon(icon);
  button->SetDefaultSize(size, true);
  button->resize(size);
  return button;
}

}  // namespace

QFont GetHomeTitleFont(BrindleThemeProvider& theme) {
  return theme.CreateUiFont(kHomeTitlePoints, true);
}

// --- HomePage ----------------------------------------------------------------------

HomePage::HomePage(const PageContext& context)
    : theme_(*context.theme()), scroll_view_(new HomeScrollView(context, this)) {}

HomePage::~HomePage() {}

void HomePage::resizeEvent(QResizeEvent*) {
  scroll_view_->setGeometry(0, 0, std::max(width(), 0), std::max(height(), 0));
}

void HomePage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TileThemeImage(theme_, &painter, rect(), kPageBackground);
}

// --- HomeScrollView ----------------------------------------------------------------

HomeScrollView::HomeScrollView(const PageContext& context, QWidget* parent)
    : ExtensiveScrollView(new ExtensiveScrollBar(*context.theme(), true),
                          new ExtensiveScrollBar(*context.theme(), false), nullptr, parent) {
  vertical_scroll_bar()->SetSkin(kPanelScrollSkin);
  SetHideScrollBars(false, true);
  // The content view's constructor has finished before SetContents receives it, so a Layout
  // requested during that construction may find no parent and do nothing.
  SetContents(new HomeContentView(context));
}

HomeScrollView::~HomeScrollView() {}

// --- HomeContentView ---------------------------------------------------------------

HomeContentView::HomeContentView(const PageContext& context)
    : context_(context), invite_(context, Brindle::INVITE_FROM_HOME_TASKS) {
  // Order matters: OnTasks dereferences the task buttons, so BuildChildren has to come before the
  // tasks the model already holds are applied. When GetTasks fails or gives an empty list, the
  // buttons stay as AdjustVerifyButtons left them.
  NewbieTaskModel* task_model = context_.data().newbie_tasks();
  task_model->AddObserver(this);
  BuildChildren();
  std::vector<std::wstring> tasks;
  if (task_model->GetTasks(&tasks, true) && !tasks.empty()) OnTasks(&tasks);
}

// Pairs with AddObserver in the constructor; without it the model would keep a pointer to a
// destroyed view.
HomeContentView::~HomeContentView() { context_.data().newbie_tasks()->RemoveObserver(this); }

// `login_id` must not be null, as it is dereferenced for the kind lookup. It is passed to
// GetCurrentAccount before the kind is known, so a caller may find it filled even when the result
// is -1.
int HomeContentView::GetCurrentAccountKind(std::wstring* login_id) const {
  int64 user_id = -1;
  std::wstring account_type;
  context_.data().layer()->GetCurrentAccount(&user_id, login_id, &account_type);
  int kind = -1;
  if (!GetAccountKind(*login_id, account_type, GetKorvexAccountDomain(context_.commands()), &kind))
    return -1;
  return kind;
}

void HomeContentView::BuildChildren() {
  shortcuts_[HOME_SHORTCUT_MY_ALBUMS] = CreateIconButton(
      *context_.theme(), this, kHomeShortcutButton, kHomeMyAlbumsIcon, kShortcutSize, this);
  shortcuts_[HOME_SHORTCUT_FRIENDS_ALBUMS] = CreateIconButton(
      *context_.theme(), this, kHomeShortcutButton, kHomeFriendsAlbumsIcon, kShortcutSize, this);
  shortcuts_[HOME_SHORTCUT_INVITE] = CreateIconButton(*context_.theme(), this, kHomeShortcutButton,
                                                      kHomeInviteIcon, kShortcutSize, this);
  shortcuts_[HOME_SHORTCUT_INVITE_BANNER] = CreateIconButton(
      *context_.theme(), this, kNoThemeImage, kHomeInviteBanner, kInviteBannerSize, this);

  space_panel_ = new HomeSpacePanel(context_, *context_.theme());
  news_title_ = CreateHomeLabel(UiText(IDS_HOME_NEWS_TITLE), kHomeTitleTextColor, nullptr);
  news_title_->setFont(GetHomeTitleFont(*context_.theme()));
  news_list_ = new HomeNewsListView(context_, this);
  tasks_title_ = CreateHomeLabel(UiText(IDS_HOME_TASKS_TITLE), kHomeTitleTextColor, nullptr);
  tasks_title_->setFont(GetHomeTitleFont(*context_.theme()));
  tasks_hint_ = CreateHomeLabel(UiText(IDS_HOME_TASKS_HINT), kHomeHintTextColor, nullptr);
  tasks_hint_->setFont(context_.theme()->GetDefaultFont());

  // Same order as kHomeTaskKeys: index 2, for example, joins the key "CreateAlbum" with the icon
  // kHomeTaskCreateAlbum.
  const ThemeImage* task_icons[HOME_TASK_COUNT] = {&kHomeTaskVerifyEmail, &kHomeTaskVerifyPhone,
                                                   &kHomeTaskCreateAlbum, &kHomeTaskAddContacts,
                                                   &kHomeTaskShareAlbum};
  for (int i = 0; i < HOME_TASK_COUNT; ++i)
    tasks_[i] = CreateIconButton(*context_.theme(), this, kNoThemeImage, *task_icons[i], kTaskSize,
                                 nullptr);

  // The widgets built without a parent become children here, in this order; where siblings
  // overlap, a later child is drawn above an earlier one.
  QWidget* children_in_order[] = {space_panel_, tasks_title_, news_title_, news_list_, tasks_hint_};
  for (QWidget* child : children_in_order) child->setParent(this);
  for (BitmapButton* task : tasks_) task->setParent(this);

  // From here on Layout may run, since every child pointer it dereferences is set. Set any
  // earlier, a height report from the news list could reach a null pointer.
  built_ = true;
  setFocusPolicy(Qt::StrongFocus);
  setFocus();
  AdjustVerifyButtons();
}

// Only hides, never shows, just as OnTasks does. The two can therefore run in either order, and a
// button hidden by one is not brought back by the other. A fresh set of buttons comes with the
// next visit, when the page is rebuilt.
void HomeContentView::AdjustVerifyButtons() {
  std::wstring login_id;
  bool hide_email = false;
  bool hide_mobile = false;
  GetHiddenVerifyButtons(GetCurrentAccountKind(&login_id), &hide_email, &hide_mobile);
  if (hide_email) tasks_[HOME_TASK_VERIFY_EMAIL]->setVisible(false);
  if (hide_mobile) tasks_[HOME_TASK_VERIFY_MOBILE]->setVisible(false);
}

// GetHomeVerification decides from the account kind, the command and the login id whether to open
// a page of the program or a web address. Its lookup function reports failure when there is no
// command object. An action other than NAVIGATE or OPEN_URL ends here without effect.
void HomeContentView::Verify(const std::string& command) {
  std::wstring login_id;
  const int kind = GetCurrentAccountKind(&login_id);
  const HomeVerification verification = GetHomeVerification(
      kind, command, login_id,
      // The web page addresses of the program's configuration file.
      [commands = context_.commands()](const std::string& key, std::wstring* value) {
        return commands && commands->GetConfigString(key, value);
      });
  if (verification.action == HomeVerification::NAVIGATE) {
    NavigationParams params(verification.command);
    context_.navigator()->NavigateWithParamsObject(verification.page_id, &params);
  } else if (verification.action == HomeVerification::OPEN_URL) {
    OpenDesktopUrl(verification.url);
  }
}

// The sender is recognised by pointer, and an unknown one is ignored. Both invitation buttons
// share one request. Creating and sharing an album lead to the same page and differ only in the
// command, "create" or "share".
void HomeContentView::ButtonPressed(QAbstractButton* sender) {
  // A navigation leaves this page (freed later): nothing is done after it.
  PageNavigator* navigator = context_.navigator();
  if (sender == shortcuts_[HOME_SHORTCUT_MY_ALBUMS]) {
    navigator->NavigateTo(kMyAlbumsPageId);
  } else if (sender == shortcuts_[HOME_SHORTCUT_FRIENDS_ALBUMS]) {
    navigator->NavigateWithParams(kShareAlbumsPageId, kFriendsCommand);
  } else if (sender == shortcuts_[HOME_SHORTCUT_INVITE] ||
             sender == shortcuts_[HOME_SHORTCUT_INVITE_BANNER]) {
    invite_.RequestInvitation();
  } else if (sender == tasks_[HOME_TASK_VERIFY_EMAIL]) {
    Verify(kVerifyEmailCommand);
  } else if (sender == tasks_[HOME_TASK_VERIFY_MOBILE]) {
    Verify(kVerifyPhoneCommand);
  } else if (sender == tasks_[HOME_TASK_CREATE_ALBUM]) {
    navigator->NavigateWithParams(kMyAlbumsPageId, kCreateCommand);
  } else if (sender == tasks_[HOME_TASK_TWO_CONTACTS]) {
    navigator->NavigateWithParams(kContactPageId, kAddCommand);
  } else if (sender == tasks_[HOME_TASK_SHARE_ALBUM]) {
    navigator->NavigateWithParams(kMyAlbumsPageId, kShareCommand);
  }
}

// A report lists finished tasks, so a key that is absent leaves its button untouched and an
// unknown key has no effect. With {"CreateAlbum"}, only tasks_[2] is hidden; Layout then sees
// tasks_hidden[2] as true and places the rest accordingly.
void HomeContentView::OnTasks(const std::vector<std::wstring>* tasks) {
  if (!tasks) return;
  for (int i = 0; i < HOME_TASK_COUNT; ++i) {
    if (std::find(tasks->begin(), tasks->end(), kHomeTaskKeys[i]) != tasks->end())
      tasks_[i]->setVisible(false);
  }
  // The buttons left close up.
  Layout();
  update();
}

// This view goes first because its Layout renews layout_.size, which GetPreferredSize reports; the
// other way round, the scroll view could work with the old height. There may be no scroll view
// yet.
void HomeContentView::ChildPreferredSizeChanged() {
  Layout();
  if (scroll_view()) scroll_view()->Layout();
  update();
}

// The outcome of the last completed Layout, not a fresh calculation: changed children count only
// after Layout has run.
QSize HomeContentView::GetPreferredSize() const { return layout_.size; }

// The parent's size, not this view's own, is the input, because this view's size is a result. An
// empty parent leaves the previous layout in place. in_layout_ stops recursion: placing the news
// list can make it report a new height, which leads back here through ChildPreferredSizeChanged.
void HomeContentView::Layout() {
  QWidget* parent = parentWidget();
  if (in_layout_ || !parent || parent->width() <= 0 || parent->height() <= 0) return;
  // The news list may report its rows while the children are being built.
  if (!built_) return;
  in_layout_ = true;
  HomeContentSizes sizes;
  for (int i = 0; i < HOME_SHORTCUT_COUNT; ++i) sizes.shortcuts[i] = shortcuts_[i]->sizeHint();
  sizes.space_panel_height = space_panel_->sizeHint().height();
  sizes.news_title = news_title_->sizeHint();
  sizes.tasks_title = tasks_title_->sizeHint();
  sizes.tasks_hint = tasks_hint_->sizeHint();
  for (int i = 0; i < HOME_TASK_COUNT; ++i) {
    sizes.tasks[i] = tasks_[i]->sizeHint();
    // isVisibleTo rather than isVisible: before the window is shown, isVisible is false for every
    // button and all tasks would count as hidden. isVisibleTo answers whether the button would
    // show along with this view.
    sizes.tasks_hidden[i] = !tasks_[i]->isVisibleTo(this);
  }
  HomeNewsListView* list = news_list_;
  // The list's height depends on the width the layout gives it, so a function is passed instead of
  // a ready-made height.
  layout_ = LayOutHomeContent(parent->size(), sizes,
                              [list](int width) { return list->GetHeightForWidth(width); });

  for (int i = 0; i < HOME_SHORTCUT_COUNT; ++i) shortcuts_[i]->setGeometry(layout_.shortcuts[i]);
  space_panel_->setGeometry(layout_.space_panel);
  news_title_->setGeometry(layout_.news_title);
  news_list_->setGeometry(layout_.news_list);
  tasks_title_->setGeometry(layout_.tasks_title);
  tasks_hint_->setGeometry(layout_.tasks_hint);
  for (int i = 0; i < HOME_TASK_COUNT; ++i) tasks_[i]->setGeometry(layout_.tasks[i]);
  // The position is the scroll offset: kept.
  if (size() != layout_.size) resize(layout_.size);
  // Cleared only after the resize, so a Layout call set off by it also returns at once.
  in_layout_ = false;
}

void HomeContentView::paintEvent(QPaintEvent*) {
  const QImage* separator = context_.theme()->GetImage(kHomeSeparator);
  if (!separator || separator->isNull()) return;
  QPainter painter(this);
  for (int y : {layout_.first_separator_y, layout_.second_separator_y})
    DrawThemeImage(*context_.theme(), &painter, QRect(0, y, width(), separator->height()),
                   *separator);
}
