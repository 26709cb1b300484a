#ifndef BRINDLE_GUI_ALBUMS_TITLE_VIEWS_H_
#define BRINDLE_GUI_ALBUMS_TITLE_VIEWS_H_

#include <string>
#include <vector>

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/link.h"

class PageNavigator;
class QLabel;

// Where the children of a title line go: one rectangle per child (in the
// view's child order; an empty one for a hidden child), and whether the line
// was too wide (then the middle part is shortened and the whole line becomes
// the tooltip). `placed` is false when the mode asks for no layout of its own.
struct TitleLayout {
  bool placed = false;
  std::vector<QRect> bounds;
  std::vector<bool> visible;
  bool shortened = false;
};

// What the album pages' title line shows.
enum AlbumTitleMode {
  ALBUM_TITLE_NONE = 0,     // nothing of its own (not laid out)
  ALBUM_TITLE_MINE = 1,     // the own albums
  ALBUM_TITLE_OTHERS = 2,   // the other albums
  ALBUM_TITLE_FRIENDS = 3,  // all friends' albums
  ALBUM_TITLE_FRIEND = 4,   // a link back to all friends, then one friend
};

// What the photo page's title line shows.
enum PhotoTitleMode {
  PHOTO_TITLE_NONE = 0,
  PHOTO_TITLE_MINE = 1,    // an own album
  PHOTO_TITLE_OTHERS = 2,  // one of the other albums
  PHOTO_TITLE_FRIEND = 3,  // a friend's album
};

// The album pages' title: children title, link, owner, count, dash (the
// order of `preferred`).
TitleLayout LayOutAlbumListTitle(AlbumTitleMode mode, const QSize& view,
                                 const std::vector<QSize>& preferred);
// The photo page's title: children albums link, dash 1, owner link, dash 2,
// album name, count, trailing label.
TitleLayout LayOutPhotoListTitle(PhotoTitleMode mode, const QSize& view,
                                 const std::vector<QSize>& preferred);

// A label that shows its text cut with an ellipsis when narrower than the
// text; text() keeps the whole text. Plain text only.
class TitleLabel : public QWidget {
 public:
  explicit TitleLabel(QRgb color, QWidget* parent = nullptr);

  void SetText(const QString& text);
  const QString& text() const { return text_; }
  void SetFont(const QFont& font);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRgb color_;
  QString text_;
};

// The one-line title of the album list pages: "我的相册 (n)", or on the
// shared page the other albums, all friends' albums, or a link back to all
// friends followed by one friend's name.
class AlbumListTitleView : public QWidget, public LinkListener {
 public:
  // Its link navigates with `navigator` and takes its cursor from `theme`
  // (neither owned).
  AlbumListTitleView(PageNavigator* navigator, BrindleThemeProvider& theme, AlbumTitleMode mode,
                     QWidget* parent = nullptr);
  ~AlbumListTitleView() override;

  AlbumTitleMode mode() const { return mode_; }
  void SetMode(AlbumTitleMode mode);
  // The title's text, or the link's with one friend.
  void SetText(const QString& text);
  void SetOwnerText(const QString& text);
  void SetCount(int count);
  // No count (not known yet).
  void ClearCount();
  void SetFont(const QFont& font);
  const QString& tooltip() const { return tooltip_; }

  void Layout();

  TitleLabel* owner_label() const { return owner_label_; }
  TitleLabel* count_label() const { return count_label_; }
  TitleLabel* title_label() const { return title_label_; }
  Link2* link() const { return link_; }
  TitleLabel* dash_label() const { return dash_label_; }

  // LinkListener:
  void LinkClicked(Link* source, int event_flags) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  PageNavigator* const navigator_;
  TitleLabel* owner_label_;
  TitleLabel* count_label_;
  TitleLabel* title_label_;
  Link2* link_;
  TitleLabel* dash_label_;
  AlbumTitleMode mode_;
  QString tooltip_;

  DISALLOW_COPY_AND_ASSIGN(AlbumListTitleView);
};

// The one-line title of the photo page: a link to the album list, for a
// friend's album a link to that friend's albums, the album's name and the
// photo count. The page sets the mode and the texts, then calls Layout.
class PhotoListTitleView : public QWidget, public LinkListener {
 public:
  // Its links navigate with `navigator` and take their cursor from `theme`
  // (neither owned).
  PhotoListTitleView(PageNavigator* navigator, BrindleThemeProvider& theme,
                     QWidget* parent = nullptr);
  ~PhotoListTitleView() override;

  PhotoTitleMode mode() const { return mode_; }
  void set_mode(PhotoTitleMode mode) { mode_ = mode; }
  void set_owner_name(const std::wstring& name) { owner_name_ = name; }
  const std::wstring& owner_name() const { return owner_name_; }
  void SetFont(const QFont& font);
  const QString& tooltip() const { return tooltip_; }

  void Layout();

  Link2* albums_link() const { return albums_link_; }
  TitleLabel* dash1() const { return dash1_; }
  Link2* owner_link() const { return owner_link_; }
  TitleLabel* dash2() const { return dash2_; }
  TitleLabel* album_name_label() const { return album_name_label_; }
  TitleLabel* count_label() const { return count_label_; }
  TitleLabel* trail_label() const { return trail_label_; }

  // LinkListener:
  void LinkClicked(Link* source, int event_flags) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  PageNavigator* const navigator_;
  PhotoTitleMode mode_ = PHOTO_TITLE_NONE;
  Link2* albums_link_;
  TitleLabel* dash1_;
  Link2* owner_link_;
  std::wstring owner_name_;
  TitleLabel* dash2_;
  TitleLabel* album_name_label_;
  TitleLabel* count_label_;
  TitleLabel* trail_label_;
  QString tooltip_;

  DISALLOW_COPY_AND_ASSIGN(PhotoListTitleView);
};

#endif  // BRINDLE_GUI_ALBUMS_TITLE_VIEWS_H_
