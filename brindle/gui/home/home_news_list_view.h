#ifndef BRINDLE_GUI_HOME_HOME_NEWS_LIST_VIEW_H_
#define BRINDLE_GUI_HOME_HOME_NEWS_LIST_VIEW_H_

#include <map>
#include <set>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/controls/row_views.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/home/item_command_delegate.h"
#include "brindle/gui/themes/theme_image.h"

class BitmapButton;
class HomeContentView;
class QLabel;

// The commands of the news rows' links and buttons.
extern const char kDisplayCommand[];     // "display", with the album under "album"
extern const char kAddContactCommand[];  // "addContact"

// One row of the home page's news list: labels, links and buttons in a line,
// each link and button tied to the params handed to the delegate when it is
// clicked. Layout kinds: 1 plain message, 2 shared album, 3 added as
// contact.
class HomeNewsItemView : public PaddedRowView, public LinkListener, public ButtonListener {
  Q_OBJECT

 public:
  enum Kind { KIND_MESSAGE = 1, KIND_SHARED_ALBUM = 2, KIND_ADDED_AS_CONTACT = 3 };

  // |theme|: its links' and buttons' images and cursor (not owned).
  HomeNewsItemView(BrindleThemeProvider& theme, Kind kind, QWidget* parent = nullptr);
  ~HomeNewsItemView() override;

  // A link with `text` (plain text) and `tooltip`, added last; a click hands
  // a copy of `params` (when given) to the delegate.
  Link* AddLink(const QString& text, const NavigationParams* params, const QString& tooltip);
  // A button on `image`, added last, likewise.
  BitmapButton* AddButton(const ThemeImage& image, const NavigationParams* params,
                          const QString& tooltip);
  // When `user_id` is this row's id: the add-contact button (after the
  // row's sentence) leaves the row and is freed, its command forgotten, and
  // the row lays itself out again; true. Otherwise false.
  bool RemoveAddButton(int64 user_id);

  // The params stored with `child`; null for a child without a command.
  const NavigationParams* GetCommand(QWidget* child) const;

  ItemCommandDelegate* delegate() const { return delegate_; }
  void set_delegate(ItemCommandDelegate* delegate) { delegate_ = delegate; }
  int64 row_id() const { return row_id_; }
  void set_row_id(int64 id) { row_id_ = id; }
  bool can_add() const { return can_add_; }
  void set_can_add(bool can_add) { can_add_ = can_add; }
  bool added() const { return added_; }
  void set_added(bool added) { added_ = added; }
  // The name the row shows for its user, and the notification's own text
  // for the user that stood in when no better name was known.
  const QString& user_name() const { return user_name_; }
  const QString& user_text() const { return user_text_; }
  void set_user_name(const QString& name, const QString& text) {
    user_name_ = name;
    user_text_ = text;
  }

  // LinkListener, ButtonListener.
  void LinkClicked(Link* source, int event_flags) override;
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnChildClicked(QWidget* child);

  BrindleThemeProvider& theme_;
  std::map<QWidget*, NavigationParams> commands_;
  ItemCommandDelegate* delegate_ = nullptr;
  int64 row_id_ = -1;
  bool can_add_ = false;
  bool added_ = false;
  QString user_name_;
  QString user_text_;

  DISALLOW_COPY_AND_ASSIGN(HomeNewsItemView);
};

// The home page's news list (最新动态): one row per entry of the
// daily-update module's log, rebuilt on every update; carries out the rows'
// commands (open a shared album, add a user as a contact). A row's sentence
// is text and links only; its add-contact button follows it. Service texts
// are shown as plain text. Every row names a user as the rest of the window
// does (PersonName, person_names.h); rows are made again when a contact's
// name changes. Once the log is known and has nothing to show, one line
// says so and what will show here.
class HomeNewsListView : public QWidget, public ItemCommandDelegate, public DailyUpdateObserver {
  Q_OBJECT

 public:
  // `content_view` (may be null) is told when the list's height changes.
  HomeNewsListView(const PageContext& context, HomeContentView* content_view,
                   QWidget* parent = nullptr);
  ~HomeNewsListView() override;

  // ItemCommandDelegate.
  void OnItemCommand(QWidget* view, const NavigationParams* params) override;
  // DailyUpdateObserver.
  void OnUpdates(const scoped_refptr<PushNotificationList>& updates) override;
  void OnRefresh() override;

  const std::vector<HomeNewsItemView*>& rows() const { return rows_; }
  // The line shown while there is no news (hidden otherwise).
  QLabel* empty_label() const { return empty_label_; }

  // The rows' heights summed (every row is 38 high, whatever the width);
  // the empty line's while it shows.
  int GetHeightForWidth(int width) const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return GetHeightForWidth(width); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  DailyUpdateModel* UpdateModel() const;
  bool CanAddContact(int64 user_id) const;
  // How every row names a user (PersonName): `album` the album shared, if
  // any; `text` what the notification says of the user.
  QString UserName(int64 user_id, const UniqueID& album, const QString& text) const;
  // A row for `notification`, or null when it shows nothing.
  HomeNewsItemView* CreateRow(const PushNotification& notification);
  // Replaces every row by rows made from `updates`.
  void BuildRows(const scoped_refptr<PushNotificationList>& updates);
  // The row's can-add and added flags for its user.
  void SetAddState(HomeNewsItemView* row) const;
  // Whether a row names its user otherwise than the contacts now would.
  bool NamesChanged() const;
  // Takes the add button from every row of `user_id` that still offers it.
  void MarkAdded(int64 user_id);
  // The row loses its add button and counts as added.
  void TakeAddButton(HomeNewsItemView* row);
  void Layout();

  const PageContext context_;
  std::vector<HomeNewsItemView*> rows_;
  QLabel* empty_label_;
  // Whether the module's log has come (the empty line waits for it).
  bool updates_known_ = false;
  HomeContentView* content_view_;
  // The entries the rows were made from.
  scoped_refptr<PushNotificationList> updates_;
  // Users added from this list: their rows offer no add button again.
  std::set<int64> added_users_;

  DISALLOW_COPY_AND_ASSIGN(HomeNewsListView);
};

#endif  // BRINDLE_GUI_HOME_HOME_NEWS_LIST_VIEW_H_
