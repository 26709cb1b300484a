#ifndef BRINDLE_GUI_HOME_ITEM_COMMAND_DELEGATE_H_
#define BRINDLE_GUI_HOME_ITEM_COMMAND_DELEGATE_H_

class NavigationParams;
class QWidget;

// Carries out the command of a clicked link or button of a home news row or
// a message-bar line: `view` is the row or line, `params` the params stored
// with the clicked child (valid for the call only).
class ItemCommandDelegate {
 public:
  virtual void OnItemCommand(QWidget* view, const NavigationParams* params) = 0;

 protected:
  virtual ~ItemCommandDelegate() {}
};

#endif  // BRINDLE_GUI_HOME_ITEM_COMMAND_DELEGATE_H_
