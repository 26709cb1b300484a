#ifndef BRINDLE_GUI_CONTROLS_IMAGE_VIEW_H_
#define BRINDLE_GUI_CONTROLS_IMAGE_VIEW_H_

#include <optional>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/themes/theme_image.h"

class BrindleThemeProvider;

// Shows one image: placed by its alignments inside the view's margins,
// unscaled at its own size or scaled into a fixed image size, or drawn
// nine-part over the whole view when nine-part insets are set.
class ImageView : public QWidget {
  Q_OBJECT

 public:
  enum Alignment { LEADING = 0, CENTER = 1, TRAILING = 2 };

  // |theme|: the theme images it is given and their 2x twins (not owned;
  // outlives the view).
  explicit ImageView(BrindleThemeProvider& theme, QWidget* parent = nullptr);
  ~ImageView() override;

  void SetImage(const QImage& image);
  // A theme image with its insets as the nine-part insets (none: drawn as
  // a plain image). It is decoded when the view first needs it (drawn,
  // measured or asked for): a view made hidden, as the form of a tab not
  // chosen, decodes nothing until it is shown.
  void SetImage(const ThemeImage& image);
  const QImage& image() const;
  // A photo's picture: its largest centred crop of the image bounds' shape
  // drawn into them, filtered (a picture made for the screen's density is
  // drawn a pixel for each device pixel); told to the screen checks as a
  // photo.
  void SetPhoto(const QImage& picture);
  bool shows_photo() const { return photo_; }

  // A fixed size for the image (scaled into it when it differs).
  void SetImageSize(const QSize& size);
  void ResetImageSize();
  // Gives the fixed size, if any, through `image_size`; false without one.
  bool GetImageSize(QSize* image_size) const;

  // Alignments outside LEADING..TRAILING are logged and taken as LEADING.
  void SetHorizontalAlignment(int alignment);
  void SetVerticalAlignment(int alignment);
  int horizontal_alignment() const { return horizontal_alignment_; }
  int vertical_alignment() const { return vertical_alignment_; }

  void SetNinePartInsets(int left, int right, int top, int bottom);

  // An empty text means no tooltip.
  void SetTooltipText(const QString& text);
  QString tooltip_text() const { return tooltip_text_; }

  // Where the image goes now (empty without an image).
  QRect GetImageBounds() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleThemeProvider& theme_;
  bool has_image_size_ = false;
  QSize image_size_;
  // The image, once decoded; while `theme_image_` is set it is still to be
  // taken from the theme.
  mutable QImage image_;
  mutable std::optional<ThemeImage> theme_image_;
  int horizontal_alignment_ = CENTER;
  int vertical_alignment_ = CENTER;
  QString tooltip_text_;
  int nine_left_ = 0, nine_right_ = 0, nine_top_ = 0, nine_bottom_ = 0;
  bool photo_ = false;

  DISALLOW_COPY_AND_ASSIGN(ImageView);
};

#endif  // BRINDLE_GUI_CONTROLS_IMAGE_VIEW_H_
