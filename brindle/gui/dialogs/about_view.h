#ifndef BRINDLE_GUI_DIALOGS_ABOUT_VIEW_H_
#define BRINDLE_GUI_DIALOGS_ABOUT_VIEW_H_

#include <QSize>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/dialogs/constrained_view.h"

class BitmapButton;
class BrindleThemeProvider;
class Link;
class QLabel;
class ShellCommands;

// The About box, an in-window dialog: the rights line, the program's version
// and a link to the feedback page. The close button and Enter close it.
// Show it with MainUIHub::ShowDialog(new AboutView(theme, commands)).
class AboutView : public QWidget, public ButtonListener, public ConstrainedDialogContents {
  Q_OBJECT

 public:
  // |theme|: its images and fonts (not owned; outlives the view).
  // The feedback link's address is read through the shell's `commands`
  // (deployment_settings.h; null: no address).
  AboutView(BrindleThemeProvider& theme, ShellCommands* commands, QWidget* parent = nullptr);
  ~AboutView() override;

  QLabel* rights_label() const { return rights_label_; }
  QLabel* version_label() const { return version_label_; }
  Link* feedback_link() const { return feedback_link_; }
  BitmapButton* close_button() const { return close_button_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // ConstrainedDialogContents.
  void SetConstrainedHost(ConstrainedView* host) override { host_ = host; }
  // ButtonListener: the close button.
  void ButtonPressed(QAbstractButton* sender) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Layout();

  BrindleThemeProvider& theme_;
  ConstrainedView* host_ = nullptr;
  QWidget* icons_[3] = {};
  QLabel* rights_label_ = nullptr;
  QLabel* version_label_ = nullptr;
  Link* feedback_link_ = nullptr;
  BitmapButton* close_button_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(AboutView);
};

#endif  // BRINDLE_GUI_DIALOGS_ABOUT_VIEW_H_
