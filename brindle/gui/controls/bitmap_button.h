#ifndef BRINDLE_GUI_CONTROLS_BITMAP_BUTTON_H_
#define BRINDLE_GUI_CONTROLS_BITMAP_BUTTON_H_

#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

#include "base/basictypes.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_image.h"

class BrindleThemeProvider;
class ButtonListener;

// A push button painted from an image strip with one frame per button state
// (normal, hot, pushed, disabled), with an optional icon and a text. The
// strip's frame is drawn across the button as a three-part bar: the two caps
// unscaled, the middle tiled.
class BitmapButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum ButtonState { BS_NORMAL = 0, BS_HOT, BS_PUSHED, BS_DISABLED, BS_COUNT };
  // Icon strips hold 1 or 2 frames (normal, disabled), or one per state.
  static const int IS_COUNT = 2;

  // `theme` (not owned; outlives the button) gives the theme images, the
  // label's default font, the hand cursor and, through the painters, the
  // images' 2x twins. `image`: that theme image's strip with its frames and
  // its left and right insets (the default strip is kButtonDefault);
  // kNoThemeImage for none.
  BitmapButton(BrindleThemeProvider& theme, ButtonListener* listener, const ThemeImage& image,
               QWidget* parent = nullptr);
  // A 4-state strip (when not null), a 2-state icon strip (when not null)
  // and a text.
  BitmapButton(BrindleThemeProvider& theme, ButtonListener* listener, const QImage* image,
               const QImage* icon, const QString& text, QWidget* parent = nullptr);
  ~BitmapButton() override;

  // A null or empty image, or a count outside 1..4, is logged; a missing
  // image changes nothing.
  void SetImage(const QImage* image, int state_count, int left_inset, int right_inset);
  // A theme image's strip with its frames and its left and right insets.
  void SetImage(const ThemeImage& image);
  // Cuts `icon` into `state_count` frames (1 or 2, or 4 for one per state).
  // A null icon clears the icons.
  void SetIcon(const QImage* icon, int state_count);
  // A theme image's strip, one frame per icon state.
  void SetIcon(const ThemeImage& icon);
  void SetText(const QString& text);
  QString text() const { return text_; }
  void SetFont(const QFont& font);
  // Fixes the preferred size; with `use_default_size` the size holds from
  // then on whatever the content.
  void SetDefaultSize(const QSize& size, bool use_default_size);

  // The label colours (ARGB).
  void SetTextColor(QRgb color);
  QRgb text_color() const { return text_color_; }
  void SetDisabledTextColor(QRgb color);
  QRgb disabled_text_color() const { return disabled_text_color_; }

  // The cursor shown over the button instead of the hand.
  void SetButtonCursor(const QCursor& cursor);

  ButtonListener* listener() const { return listener_; }
  void set_listener(ButtonListener* listener) { listener_ = listener; }

  // The state painted now.
  ButtonState state() const;
  // Sets the hot or pushed look (the disabled look follows isEnabled()).
  void SetState(ButtonState state);

  const QImage& image() const { return image_; }
  // The theme image of the strip (0 when the strip came as a bitmap).
  int image_id() const { return image_id_; }
  int state_count() const { return state_count_; }
  int left_inset() const { return left_inset_; }
  int right_inset() const { return right_inset_; }
  const QImage& icon(int index) const { return icons_[index]; }
  int icon_count() const { return icon_count_; }
  QSize default_size() const { return default_size_; }

  // The font of the label: the one set, else the theme's SimSun font once
  // there is a text. Null before either.
  const QFont* font_ptr() const { return font_.get(); }

  BrindleThemeProvider& theme() const { return theme_; }

  // The size the content asks for (icon, text and the strip's frame).
  virtual QSize GetContentSize();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, 0); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Return clicks at once (Space clicks on release, as Qt buttons do).
  void keyPressEvent(QKeyEvent* event) override;

  // Paints the strip frame of the current state across the button.
  void PaintStrip(QPainter* canvas, int frame_index);
  // Paints the icon and text centred (or from `x` when not negative).
  void PaintIconAndText(QPainter* canvas, int x);
  // Calls the listener; the clicked() signal leads here.
  void NotifyClick();
  // Creates the label font when there is a text but no font yet.
  void EnsureFont();
  int TextWidth() const;
  int FontHeight() const;
  QRgb CurrentTextColor() const;
  void UpdateCursor();

  bool dirty_ = true;
  QSize content_size_;
  bool fit_content_ = true;
  bool use_default_size_ = false;
  QSize default_size_{16, 14};

 private:
  void Init(ButtonListener* listener);

  BrindleThemeProvider& theme_;
  ButtonListener* listener_ = nullptr;
  QImage image_;
  int image_id_ = 0;
  int state_count_ = 4;
  int left_inset_ = 8;
  int right_inset_ = 8;
  QString text_;
  QRgb text_color_ = kButtonTextColor;
  QRgb disabled_text_color_ = kButtonDisabledTextColor;
  std::unique_ptr<QFont> font_;
  QImage icons_[BS_COUNT];
  int icon_count_ = 1;
  std::optional<QCursor> cursor_;
  bool hot_ = false;

  DISALLOW_COPY_AND_ASSIGN(BitmapButton);
};

#endif  // BRINDLE_GUI_CONTROLS_BITMAP_BUTTON_H_
