#ifndef BRINDLE_GUI_HOME_MESSAGE_LINE_VIEW_H_
#define BRINDLE_GUI_HOME_MESSAGE_LINE_VIEW_H_

#include <map>

#include <QString>

#include "base/basictypes.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/controls/row_views.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/themes/theme_image.h"

class BrindleThemeProvider;

class ItemCommandDelegate;

// One line of grey text runs (AddLabel) and links whose clicks hand their
// navigation parameters to a delegate: the text of the push-message bar.
// Texts are plain text. Insets: left 12, bottom 8 (the owner may change
// them with setContentsMargins). UI thread.
class MessageLineView : public WrappingRowView, public LinkListener {
 public:
  // |theme|: the background and icon images (not owned; outlives the view).
  explicit MessageLineView(BrindleThemeProvider& theme, QWidget* parent = nullptr);
  ~MessageLineView() override;

  // A link in the album-link colour, not focusable; a click on it goes to
  // the delegate with a copy of |params| (a null |params|: the click does
  // nothing).
  Link* AddLink(const QString& text, const NavigationParams* params);
  // Forgets every command and removes every child. Children leave at once
  // and are freed later, so a link may clear the line from its own click.
  void Clear();
  void SetDelegate(ItemCommandDelegate* delegate) { delegate_ = delegate; }
  ItemCommandDelegate* delegate() const { return delegate_; }

  // An image behind the line (nine-part over all but the bottom 2 pixels)
  // and an icon at (3, 5); none by default.
  void SetBackgroundImage(const ThemeImage& image);
  void SetIconImage(const ThemeImage& image);

  // The parameters stored for |child|, or null.
  const NavigationParams* GetCommand(QWidget* child) const;

  // LinkListener.
  void LinkClicked(Link* source, int event_flags) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleThemeProvider& theme_;
  std::map<QWidget*, NavigationParams> commands_;
  ItemCommandDelegate* delegate_ = nullptr;
  ThemeImage background_;
  ThemeImage icon_;

  DISALLOW_COPY_AND_ASSIGN(MessageLineView);
};

#endif  // BRINDLE_GUI_HOME_MESSAGE_LINE_VIEW_H_
