#ifndef BRINDLE_GUI_CONTROLS_LINK_H_
#define BRINDLE_GUI_CONTROLS_LINK_H_

#include <functional>

#include <QLabel>
#include <QRgb>
#include <QString>
#include <QUrl>

#include "base/basictypes.h"

class BrindleThemeProvider;
class Link;

// Receives link clicks. `event_flags` are the Qt keyboard modifiers and mouse
// buttons of the click.
class LinkListener {
 public:
  virtual void LinkClicked(Link* source, int event_flags) = 0;

 protected:
  virtual ~LinkListener() {}
};

// A hyperlink label. Its text is always plain text. Until an owner sets a
// listener, a click opens the link's address (or, without one, its text) in
// the desktop's browser — only http and https addresses are opened.
class Link : public QLabel {
  Q_OBJECT

 public:
  // Opens a URL; answers whether it did. Replaceable for tests.
  typedef std::function<bool(const QUrl&)> UrlOpener;

  // |theme|: the hand cursor (not owned; outlives the link).
  explicit Link(BrindleThemeProvider& theme, const QString& title = QString(),
                QWidget* parent = nullptr);
  ~Link() override;

  // Null restores the default listener (which opens the address).
  void set_listener(LinkListener* listener);
  LinkListener* listener() const { return listener_; }

  void SetURL(const QString& url);
  // The address when one was set, otherwise the link's text.
  QString GetURL() const;

  void SetHighlightedColor(QRgb color);
  void SetDisabledColor(QRgb color);
  void SetNormalColor(QRgb color);
  QRgb highlighted_color() const { return highlighted_color_; }
  QRgb disabled_color() const { return disabled_color_; }
  QRgb normal_color() const { return normal_color_; }

  void SetFont(const QFont& font);

  // The colour the text is drawn in now and whether it is underlined.
  QRgb current_color() const;
  bool underlined() const { return font().underline(); }
  bool pressed() const { return pressed_; }

  virtual const char* GetClassName() const;

  // Opens `url` when it is an http or https address; false otherwise (the
  // desktop URL opener, brindle/gui/desktop_url_opener.h).
  static bool OpenUrl(const QString& url);
  static void SetUrlOpenerForTesting(UrlOpener opener);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

  // Underlined always (Link2) or only while pressed (Link).
  bool always_underlined_ = false;

  void Restyle();

 private:
  void Init();
  void SetPressed(bool pressed);
  void Click(int event_flags);

  BrindleThemeProvider& theme_;
  LinkListener* listener_ = nullptr;
  bool pressed_ = false;
  QRgb highlighted_color_;
  QRgb disabled_color_;
  QRgb normal_color_;
  QString url_;
  bool has_url_ = false;
  bool restyling_ = false;

  DISALLOW_COPY_AND_ASSIGN(Link);
};

// The second hyperlink label: always underlined.
class Link2 : public Link {
  Q_OBJECT

 public:
  explicit Link2(BrindleThemeProvider& theme, QWidget* parent = nullptr);
  ~Link2() override;

  const char* GetClassName() const override;

 private:
  DISALLOW_COPY_AND_ASSIGN(Link2);
};

#endif  // BRINDLE_GUI_CONTROLS_LINK_H_
