#ifndef BRINDLE_GUI_ACCOUNT_SPACE_INFO_VIEW_H_
#define BRINDLE_GUI_ACCOUNT_SPACE_INFO_VIEW_H_

#include <QWidget>

#include "base/basictypes.h"
#include "brindle/data/space_info_model.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/dialogs/invite_result.h"

class AccountPage;
class BrindleThemeProvider;
class ImageProgressBar;
class ImageView;
class QLabel;

// The storage space of the account pages: used and total size, a percent
// bar and the link "空间扩容", which asks for a friend invitation.
class SpaceInfoView : public QWidget,
                      public SpaceInfoObserver,
                      public LinkListener,
                      public InviteResultObserver {
  Q_OBJECT

 public:
  // Shows what `model` (not owned; outlives the view) knows of the space.
  // |data|: the space figures (its space_info()) and the invitation;
  // |theme|: the bar's images.
  SpaceInfoView(AccountPage* owner, const PageContext& context, BrindleThemeProvider& theme,
                QWidget* parent = nullptr);
  ~SpaceInfoView() override;

  // Asks the model for fresh figures and shows those it has.
  void Update();

  QLabel* caption() const { return caption_; }
  ImageProgressBar* bar() const { return bar_; }
  Link* link() const { return link_; }
  QLabel* space_label() const { return space_label_; }
  ImageView* icon() const { return icon_; }
  int border_length() const { return border_length_; }

  void Layout();

  // SpaceInfoObserver:
  void OnSpaceInfoChanged(int64 total, int64 used) override;
  // LinkListener:
  void LinkClicked(Link* source, int event_flags) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  AccountPage* owner_;
  SpaceInfoModel* const model_;
  QLabel* caption_ = nullptr;
  ImageProgressBar* bar_ = nullptr;
  Link* link_ = nullptr;
  QLabel* space_label_ = nullptr;
  ImageView* icon_ = nullptr;
  int border_length_ = 0;

  DISALLOW_COPY_AND_ASSIGN(SpaceInfoView);
};

#endif  // BRINDLE_GUI_ACCOUNT_SPACE_INFO_VIEW_H_
