/*
 * Builds the strip at the top of the main window, places its controls and turns clicks on them
 * into window actions, page changes or a log-out signal. LayOutTopBar and HitTestTopBar work on
 * plain geometry: Layout() feeds the first with the controls' preferred sizes and keeps the two
 * group rectangles, which HitTestForFrame hands to the second to tell controls from the draggable
 * strip. The name and the avatar come from the data layer through OnProfile and SetAvatarImage.
 * Layout() runs again on a resize, a show, a new name and a change of the window's state, which an
 * event filter reports.
 */
#include "brindle/gui/frame/top_bar_view.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWindow>

#include "brindle/data/data_layer.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_portrait_button.h"
#include "brindle/gui/controls/elided_label.h"
#include "brindle/gui/desktop_url_opener.h"
#include "brindle/gui/dialogs/about_view.h"
#include "brindle/gui/dialogs/dialog_skin.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/frame_styles.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"

namespace {

const QRect kAvatarBounds = kTopBarStyle.avatar;
const int kNameGap = 10;
// Used twice: between the name's slot and the manage link, and between the two links.
const int kLinkGap = 8;

}  // namespace

// Works inwards from both ends: the left group starts at the fixed avatar and ignores |width|, the
// right group hangs from the right edge. Nothing here keeps the two apart, so |width| must have
// room for both.
TopBarLayout LayOutTopBar(int width, const QSize& name, const QSize& manage, const QSize& logout,
                          const QSize& feedback, const QSize& about, const QSize& minimize,
                          const QSize& maximize_or_restore, const QSize& close) {
  TopBarLayout layout;
  layout.avatar = kAvatarBounds;
  const int top = kAvatarBounds.y();
  // The name keeps to its slot and the links stand after the slot, so a
  // changed name never moves them under the pointer.
  layout.name = QRect(QPoint(kAvatarBounds.x() + kAvatarBounds.width() + kNameGap, top),
                      QSize(std::min(name.width(), kTopBarStyle.name_slot), name.height()));
  // Measured from the slot, not from the name's own width: were the slot 100 wide, names of 40 and
  // of 300 would both put this link at the same x. The links stand link_lift higher than the
  // avatar's top.
  layout.manage = QRect(
      QPoint(layout.name.x() + kTopBarStyle.name_slot + kLinkGap, top - kTopBarStyle.link_lift),
      manage);
  layout.logout = QRect(
      QPoint(layout.manage.x() + layout.manage.width() + kLinkGap, top - kTopBarStyle.link_lift),
      logout);
  layout.left_group =
      QRect(kAvatarBounds.x(), top, layout.logout.x() + layout.logout.width() - kAvatarBounds.x(),
            top + kAvatarBounds.height());

  // From the right edge leftwards, each button against the previous one.
  layout.close = QRect(QPoint(width - close.width(), 0), close);
  // With a width of 1000 and buttons 30 wide, close stands at 970, this one at 940, minimise at
  // 910, about at 880 and feedback at 850.
  layout.maximize_or_restore =
      QRect(QPoint(layout.close.x() - maximize_or_restore.width(), 0), maximize_or_restore);
  layout.minimize = QRect(QPoint(layout.maximize_or_restore.x() - minimize.width(), 0), minimize);
  layout.about = QRect(QPoint(layout.minimize.x() - about.width(), 0), about);
  layout.feedback = QRect(QPoint(layout.about.x() - feedback.width(), 0), feedback);
  // In the same example: x 850, width 970 + 30 - 850 = 150. The height is taken from the feedback
  // button alone.
  layout.right_group =
      QRect(layout.feedback.x(), layout.feedback.y(),
            layout.close.x() + layout.close.width() - layout.feedback.x(), feedback.height());
  return layout;
}

// The groups are tested whole, so the gaps between the links and the unused end of the name's slot
// count as client and do not drag the window.
int HitTestTopBar(const TopBarLayout& layout, const QPoint& point) {
  return layout.left_group.contains(point) || layout.right_group.contains(point)
             ? TOP_BAR_HIT_CLIENT
             : TOP_BAR_HIT_CAPTION;
}

// |page_id| is written only when the result is true; otherwise the caller's value stays.
bool GetAccountPageId(int kind, const char** page_id) {
  switch (kind) {
    case ACCOUNT_KIND_PHONE: *page_id = kPhoneAccountPageId; return true;
    case ACCOUNT_KIND_EMAIL: *page_id = kEmailAccountPageId; return true;
    case ACCOUNT_KIND_KORVEX: *page_id = kKorvexAccountPageId; return true;
    case ACCOUNT_KIND_MIRVEL: *page_id = kMirvelAccountPageId; return true;
  }
  return false;
}

const char TopBarView::kAccountMainCommand[] = "MainView";

// The controls come first: SetAccountName and Layout use them without null checks, and the
// observer and portrait registrations below open the way for calls from outside.
TopBarView::TopBarView(const PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  BrindleThemeProvider* theme = context_.theme();
  feedback_button_ = AddWindowButton(kTopBarFeedbackButton, IDS_TOP_BAR_FEEDBACK);
  about_button_ = AddWindowButton(kTopBarAboutButton, IDS_TOP_BAR_ABOUT);
  minimize_button_ = AddWindowButton(kTopBarMinimizeButton, IDS_TOP_BAR_MINIMIZE);
  maximize_button_ = AddWindowButton(kTopBarMaximizeButton, IDS_TOP_BAR_MAXIMIZE);
  restore_button_ = AddWindowButton(kTopBarRestoreButton, IDS_TOP_BAR_RESTORE);
  close_button_ = AddWindowButton(kTopBarCloseButton, IDS_TOP_BAR_CLOSE);

  avatar_ = new BitmapPortraitButton(*context_.theme(), this, kDefaultAvatarSmall, this);
  avatar_->setToolTip(UiText(IDS_TOP_BAR_MANAGE_TOOLTIP));
  avatar_->setAccessibleName(UiText(IDS_TOP_BAR_MANAGE_TOOLTIP));

  manage_link_ = AddLink(IDS_TOP_BAR_MANAGE_LINK, IDS_TOP_BAR_MANAGE_TOOLTIP);
  logout_link_ = AddLink(IDS_TOP_BAR_LOGOUT_LINK, IDS_TOP_BAR_LOGOUT_TOOLTIP);

  name_label_ = new ElidedLabel(this);
  name_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  name_label_->setFont(theme->GetDefaultFont());
  QPalette name_palette = name_label_->palette();
  name_palette.setColor(QPalette::WindowText, QColor::fromRgba(kTopBarNameColor));
  name_label_->setPalette(name_palette);
  avatar_->setObjectName(QStringLiteral("topbar.avatar"));
  manage_link_->setObjectName(QStringLiteral("topbar.manage"));
  logout_link_->setObjectName(QStringLiteral("topbar.logout"));
  name_label_->setObjectName(QStringLiteral("topbar.name"));

  registration_ = std::make_unique<ScopedViewRegistration>(context_.views(), VIEW_ID_TOP_BAR, this);

  UserProfileModel* profile = context_.data().user_profile();
  profile->AddObserver(this);
  // Set before RequestAvatar, so that the view is in place whenever the picture arrives.
  context_.data().layer()->SetHeadPortraitView(this);
  RequestAvatar();
  std::wstring display_name;
  if (profile->GetProfile(&display_name, nullptr, nullptr, nullptr))
    SetAccountName(QString::fromStdWString(display_name));
  // Needed even after SetAccountName, which returns before its own Layout when the name equals the
  // label's text, and which is skipped when there is no profile yet.
  Layout();
}

// Undoes the constructor's registrations and WatchWindow's filter while the controls still exist;
// the child widgets go later, in QWidget's destructor. |watched_window_| is a QPointer, so it is
// null if the window went first.
TopBarView::~TopBarView() {
  context_.data().user_profile()->RemoveObserver(this);
  context_.data().layer()->ResetHeadPortraitView(this);
  if (watched_window_) watched_window_->removeEventFilter(this);
  registration_.reset();
}

BitmapButton* TopBarView::AddWindowButton(const ThemeImage& image, UiTextId text) {
  BitmapButton* button = new BitmapButton(*context_.theme(), this, image, this);
  button->setToolTip(UiText(text));
  // Each button is named for what it does.
  button->setAccessibleName(UiText(text));
  return button;
}

Link* TopBarView::AddLink(UiTextId text, UiTextId tooltip) {
  Link* link = new Link(*context_.theme(), UiText(text), this);
  link->SetNormalColor(kTopBarLinkColor);
  link->SetHighlightedColor(kTopBarLinkHighlightedColor);
  link->SetFont(context_.theme()->GetDefaultFont());
  link->setToolTip(UiText(tooltip));
  link->set_listener(this);
  return link;
}

void TopBarView::RequestAvatar() {
  int64 user_id = 0;
  std::wstring login_id;
  std::wstring account_type;
  context_.data().layer()->GetCurrentAccount(&user_id, &login_id, &account_type);
  // Takes the account type first and the login id second, the reverse of GetCurrentAccount. Both
  // are wide strings, so the compiler would not notice a swap.
  context_.data().layer()->DownloadPhotoUI(account_type, login_id, nullptr);
}

// Decodes into a local image first, so a failure returns before the avatar is touched.
void TopBarView::SetAvatarImage(const std::string& image_bytes) {
  QImage bitmap;
  if (!DecodeAvatarImage(image_bytes, &bitmap)) return;
  avatar_->SetImage(&bitmap, 1, 0, 0);
  avatar_->update();
}

void TopBarView::SetAccountName(const QString& name) {
  // Compares with the full text, not the shortened one on screen; an unchanged name costs no new
  // layout.
  if (name == name_label_->full_text()) return;
  name_label_->SetFullText(name);
  Layout();
  update();
}

// Fills in only the two rectangles HitTestTopBar reads. They date from the last Layout(), so the
// answer matches where the controls were last put.
int TopBarView::HitTestForFrame(const QPoint& point) {
  TopBarLayout layout;
  layout.left_group = left_group_;
  layout.right_group = right_group_;
  return HitTestTopBar(layout, point);
}

void TopBarView::OpenAccountPage(const std::string& command) {
  int64 user_id = 0;
  std::wstring login_id;
  std::wstring account_type;
  context_.data().layer()->GetCurrentAccount(&user_id, &login_id, &account_type);
  // GetAccountPageId runs only after GetAccountKind has succeeded, so the -1 is never looked up.
  // If either fails, the call ends without a message to the user.
  int kind = -1;
  const char* page_id = nullptr;
  if (!GetAccountKind(login_id, account_type, GetKorvexAccountDomain(context_.commands()), &kind) ||
      !GetAccountPageId(kind, &page_id))
    return;
  context_.navigator()->NavigateWithParams(page_id, command);
}

// The height follows the same background image that paintEvent draws; 31 stands in when the theme
// has none.
QSize TopBarView::sizeHint() const {
  const QImage* background = context_.theme()->GetImage(kTopBarBackground);
  return QSize(QWidget::sizeHint().width(), background ? background->height() : 31);
}

void TopBarView::ButtonPressed(QAbstractButton* sender) {
  // Looked up at each click, as the bar may have been placed in another window since it was made.
  // The swap of the maximise and restore buttons is not done here: it follows from the state
  // change that eventFilter sees.
  QWidget* top = window();
  if (sender == minimize_button_) {
    top->showMinimized();
  } else if (sender == maximize_button_) {
    top->showMaximized();
  } else if (sender == restore_button_) {
    top->showNormal();
  } else if (sender == close_button_) {
    // Goes through QWidget::close, so the window gets its close event and can still refuse.
    top->close();
  } else if (sender == about_button_) {
    context_.hub()->ShowDialog(new AboutView(*context_.theme(), context_.commands()));
  } else if (sender == avatar_) {
    OpenAccountPage(kAccountMainCommand);
  } else if (sender == feedback_button_) {
    OpenFeedbackPage();
  }
}

void TopBarView::LinkClicked(Link* source, int event_flags) {
  if (source == manage_link_) {
    OpenAccountPage(kAccountMainCommand);
  } else if (source == logout_link_) {
    // Only announces the wish; the bar changes nothing itself and leaves the log-out to whoever is
    // connected.
    Q_EMIT LogoutRequested();
  }
}

// Changes nothing: the displayed name follows OnProfile.
void TopBarView::OnAccount(const std::wstring& account_type, const std::wstring& login_id,
                           int64 user_id) {}

void TopBarView::OnProfile(const std::wstring& display_name, const std::wstring& email,
                           const std::wstring& mobile, bool male) {
  SetAccountName(QString::fromStdWString(display_name));
}

// Paints no lower than the image's height, even when the bar is taller. Without an image there is
// no height to read, hence the early return.
void TopBarView::paintEvent(QPaintEvent* event) {
  const QImage* background = context_.theme()->GetImage(kTopBarBackground);
  if (!background) return;
  QPainter painter(this);
  PaintNinePart(*context_.theme(), &painter, kTopBarBackground,
                QRect(0, 0, width(), background->height()));
}

void TopBarView::resizeEvent(QResizeEvent* event) { Layout(); }

// In the constructor the bar may not yet sit in its final window, so the filter is installed here.
// The layout follows because the window's state may have changed before the filter was there to
// see it.
void TopBarView::showEvent(QShowEvent* event) {
  WatchWindow();
  Layout();
}

// A left press on the empty strip hands the whole drag to the window system, so no mouse-move
// handling is needed here. Other presses take the default path.
void TopBarView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton ||
      HitTestForFrame(event->position().toPoint()) != TOP_BAR_HIT_CAPTION) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  // The handle is null until the window has a native counterpart.
  if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
}

void TopBarView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton ||
      HitTestForFrame(event->position().toPoint()) != TOP_BAR_HIT_CAPTION) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  event->accept();
  if (WindowMaximizedOrMinimized())
    window()->showNormal();
  else
    window()->showMaximized();
}

bool TopBarView::eventFilter(QObject* watched, QEvent* event) {
  // Only reacts and passes the event on, so the window still handles its own state change.
  if (watched == watched_window_ && event->type() == QEvent::WindowStateChange) Layout();
  return QWidget::eventFilter(watched, event);
}

void TopBarView::WatchWindow() {
  QWidget* top = window();
  // window() returns the bar itself while it has no parent window; there is nothing to watch then.
  // The second test keeps repeated shows from reinstalling the filter.
  if (top == this || top == watched_window_) return;
  if (watched_window_) watched_window_->removeEventFilter(this);
  watched_window_ = top;
  top->installEventFilter(this);
}

bool TopBarView::WindowMaximizedOrMinimized() const {
  // The state is a set of flags that can be combined, so the bits are masked rather than compared
  // for equality.
  return (window()->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) != 0;
}

void TopBarView::OpenFeedbackPage() {
  const QUrl address = GetServiceWebPageUrl(
      context_.commands(), QStringLiteral("/user/feedback.htm"), QStringLiteral("src=pc"));
  // An invalid address, as without a web host, opens nothing.
  if (address.isValid()) OpenDesktopUrl(address);
}

// Maximise and restore share one place: only the visible one gives its size and is moved, so every
// swap needs a new layout. The name is measured unshortened, with at least the font's height, so
// that an empty name still gets a full line, plus the label's margin on both sides.
void TopBarView::Layout() {
  const bool restore = WindowMaximizedOrMinimized();
  BitmapButton* shown = restore ? restore_button_ : maximize_button_;
  restore_button_->setVisible(restore);
  maximize_button_->setVisible(!restore);
  // The whole name's size as a label lays it out (Chinese faces reach
  // higher than Latin ones); the label shortens it to the slot.
  const QSize name = name_label_->fontMetrics()
                         .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                       Qt::AlignLeft | Qt::TextSingleLine, name_label_->full_text())
                         .size()
                         .expandedTo(QSize(0, name_label_->fontMetrics().height())) +
                     QSize(2 * name_label_->margin(), 2 * name_label_->margin());
  const TopBarLayout layout =
      LayOutTopBar(width(), name, manage_link_->sizeHint(), logout_link_->sizeHint(),
                   feedback_button_->sizeHint(), about_button_->sizeHint(),
                   minimize_button_->sizeHint(), shown->sizeHint(), close_button_->sizeHint());
  avatar_->setGeometry(layout.avatar);
  name_label_->setGeometry(layout.name);
  // Comes after setGeometry, so that the label is refreshed at its new width.
  name_label_->Refresh();
  manage_link_->setGeometry(layout.manage);
  logout_link_->setGeometry(layout.logout);
  feedback_button_->setGeometry(layout.feedback);
  about_button_->setGeometry(layout.about);
  minimize_button_->setGeometry(layout.minimize);
  shown->setGeometry(layout.maximize_or_restore);
  close_button_->setGeometry(layout.close);
  // Kept for HitTestForFrame; they must change together with the geometry set above.
  left_group_ = layout.left_group;
  right_group_ = layout.right_group;
}
