#ifndef BRINDLE_GUI_CONTROLS_ELIDED_LABEL_H_
#define BRINDLE_GUI_CONTROLS_ELIDED_LABEL_H_

#include <QFontMetrics>
#include <QLabel>
#include <QString>

// `text` as it fits in `width` pixels of `metrics`: whole when it fits,
// otherwise shortened with "…" where `mode` says (the end, or the middle,
// which keeps both ends of an account name).
QString ElideToWidth(const QFontMetrics& metrics, const QString& text, int width,
                     Qt::TextElideMode mode = Qt::ElideRight);

// A plain-text label for outside text (names, account ids) in a box of
// fixed size: it shows the whole text when it fits, otherwise as much as
// fits with "…", and the whole text then in its tooltip (as plain text).
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
  ~ElidedLabel() override;

  void SetFullText(const QString& text);
  const QString& full_text() const { return full_text_; }
  // Whether the label shows less than the whole text.
  bool elided() const { return text() != full_text_; }
  // Shortens the text to the label's width now: a label placed while
  // hidden hears of its size only once shown.
  void Refresh();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString full_text_;
  Qt::TextElideMode mode_;
};

#endif  // BRINDLE_GUI_CONTROLS_ELIDED_LABEL_H_
