#ifndef BRINDLE_GUI_HOME_HOME_SPACE_PANEL_H_
#define BRINDLE_GUI_HOME_HOME_SPACE_PANEL_H_

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/data/space_info_model.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/dialogs/invite_result.h"

class BrindleThemeProvider;

class ImageProgressBar;
class QLabel;

// The size of the home page's title fonts, in points.
inline constexpr int kHomeTitlePoints = 10;

// A plain-text, left-aligned label of the home page in `color`.
QLabel* CreateHomeLabel(const QString& text, QRgb color, QWidget* parent);

// The home page's storage panel (空间信息): a progress bar, the used and total
// space, and a link that invites friends to earn space. It asks the
// space-information module for fresh figures when built and whenever the
// figures change (the module asks the service once per build, not once per
// answer), and answers the invitations of its own place.
class HomeSpacePanel : public QWidget, public SpaceInfoObserver, public LinkListener {
  Q_OBJECT

 public:
  // Shows what `model` (not owned; outlives the panel) knows of the space.
  // |data|: the space figures (its space_info()) and the invitation;
  // |theme|: the title's font and the bar's images.
  HomeSpacePanel(const PageContext& context, BrindleThemeProvider& theme,
                 QWidget* parent = nullptr);
  ~HomeSpacePanel() override;

  // Asks for the figures and shows those the module holds.
  void Refresh();

  // SpaceInfoObserver.
  void OnSpaceInfoChanged(int64 total, int64 used) override;
  // LinkListener: the link invites friends.
  void LinkClicked(Link* source, int event_flags) override;

  QLabel* title_label() const { return title_label_; }
  ImageProgressBar* progress_bar() const { return progress_bar_; }
  QLabel* usage_label() const { return usage_label_; }
  Link* expand_link() const { return expand_link_; }

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();

  SpaceInfoModel* const model_;
  QLabel* title_label_;
  ImageProgressBar* progress_bar_;
  QLabel* usage_label_;
  Link* expand_link_;
  InviteResultObserver invite_;

  DISALLOW_COPY_AND_ASSIGN(HomeSpacePanel);
};

#endif  // BRINDLE_GUI_HOME_HOME_SPACE_PANEL_H_
