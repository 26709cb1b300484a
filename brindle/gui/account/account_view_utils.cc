/*
 * Builds the labels, links, buttons and text fields of the account pages with one common look, and
 * offers small helpers to colour, place and frame them. Each builder creates its widget under the
 * given parent, which then owns it in the usual Qt way, so callers do not delete the result.
 */
#include "brindle/gui/account/account_view_utils.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>

#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {
const int kAccountButtonPoints = 8;
}  // namespace

void SetLabelColor(QLabel* label, QRgb color) {
  // Works on a copy of the label's palette, so its other colour roles keep their values.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
}

QLabel* CreateAccountLabel(const QString& text, QRgb color, QWidget* parent) {
  QLabel* label = new QLabel(parent);
  // Without this QLabel guesses the format, and a text containing tags could be rendered as rich
  // text instead of shown literally.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setText(text);
  SetLabelColor(label, color);
  return label;
}

Link* CreateAccountLink(BrindleThemeProvider& theme, const QString& text, LinkListener* listener,
                        QWidget* parent) {
  Link* link = new Link(theme, text, parent);
  link->SetNormalColor(kAccountLinkColor);
  // Same colour as the normal state, so highlighting does not change the link's colour.
  link->SetHighlightedColor(kAccountLinkColor);
  link->set_listener(listener);
  return link;
}

QFont GetAccountButtonFont(BrindleThemeProvider& theme) {
  const QString face = UiText(IDS_ACCOUNT_BUTTON_FACE);
  // The installed check comes first because Qt would otherwise silently substitute some other font
  // for a missing face.
  if (theme.IsFontInstalled(face)) return theme.CreateFont(face, kAccountButtonPoints, false);
  return theme.CreateFont(UiText(IDS_ACCOUNT_BUTTON_FALLBACK_FACE), kAccountButtonPoints, false);
}

BitmapButton* CreateAccountButton(BrindleThemeProvider& theme, ButtonListener* listener,
                                  const ThemeImage& image, const QString& text, QRgb text_color,
                                  QWidget* parent) {
  BitmapButton* button = new BitmapButton(theme, listener, image, parent);
  button->SetFont(GetAccountButtonFont(theme));
  button->SetTextColor(text_color);
  button->SetText(text);
  return button;
}

ImageTextfield* CreateAccountTextfield(BrindleThemeProvider& theme, bool password,
                                       QWidget* parent) {
  // May be null; the field is then built on an empty image.
  const QImage* background = theme.GetImage(kTextFieldBackground);
  ImageTextfield* field = new ImageTextfield(
      theme, background ? *background : QImage(),
      password ? ImageTextfield::STYLE_PASSWORD : ImageTextfield::STYLE_DEFAULT, parent);
  field->SetFieldFont(theme.GetSimSunFont());
  return field;
}

void PlaceAtPreferredSize(QWidget* widget, int x, int y) {
  widget->setGeometry(x, y, widget->sizeHint().width(), widget->sizeHint().height());
}

void PaintAccountBorder(QWidget* widget, int top, int bottom) {
  // Qt allows painting on a widget only during its paint event, so call this from the widget's
  // paintEvent.
  QPainter painter(widget);
  painter.setPen(QColor::fromRgba(kAccountBorderColor));
  // Both end points are drawn: top 0 and bottom 99 cover 100 pixels in column 0.
  painter.drawLine(0, top, 0, bottom);
}
