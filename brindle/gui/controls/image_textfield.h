#ifndef BRINDLE_GUI_CONTROLS_IMAGE_TEXTFIELD_H_
#define BRINDLE_GUI_CONTROLS_IMAGE_TEXTFIELD_H_

#include <QImage>
#include <QRgb>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"

class BrindleThemeProvider;
class QLineEdit;
class QPlainTextEdit;

// A borderless text field on a background image. Single-line fields sit
// centred on the image drawn as a three-part bar (caps 8); multi-line fields
// fill the box inside 8-pixel margins on the image drawn nine-part.
class ImageTextfield : public QWidget {
  Q_OBJECT

 public:
  // Style bits.
  enum Style {
    STYLE_DEFAULT = 0,
    STYLE_PASSWORD = 1 << 0,   // input shown masked
    STYLE_MULTILINE = 1 << 2,  // several lines, filling the box
  };

  ImageTextfield(BrindleThemeProvider& theme, const QImage& background, int style,
                 QWidget* parent = nullptr);
  ~ImageTextfield() override;

  void SetBackgroundImage(const QImage& background);
  const QImage& background() const { return background_; }
  int style() const { return style_; }

  // The inner field: a QLineEdit, or a QPlainTextEdit for STYLE_MULTILINE.
  QLineEdit* line_edit() const { return line_edit_; }
  QPlainTextEdit* text_edit() const { return text_edit_; }
  QWidget* field() const;

  // Text access on either kind of field; text is always plain.
  QString text() const;
  void SetText(const QString& text);
  void SetTextColor(QRgb color);
  void SetFieldFont(const QFont& font);
  void SetReadOnly(bool read_only);
  bool read_only() const;
  void SetPlaceholderText(const QString& text);
  // The longest text in characters (UTF-16 code units); 0 for no limit.
  void SetMaxLength(int length);
  int max_length() const { return max_length_; }
  void SelectAll();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  void EnforceMaxLength();

  BrindleThemeProvider& theme_;
  QImage background_;
  int style_;
  QLineEdit* line_edit_ = nullptr;
  QPlainTextEdit* text_edit_ = nullptr;
  int max_length_ = 0;

  DISALLOW_COPY_AND_ASSIGN(ImageTextfield);
};

#endif  // BRINDLE_GUI_CONTROLS_IMAGE_TEXTFIELD_H_
