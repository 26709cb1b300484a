#ifndef BRINDLE_GUI_FRAME_MESSAGE_VIEW_H_
#define BRINDLE_GUI_FRAME_MESSAGE_VIEW_H_

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/contacts_model.h"
#include "brindle/data/push_message_model.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/frame/page_context.h"
#include "brindle/gui/home/item_command_delegate.h"
#include "brindle/gui/view_registry.h"
#include "core/runtime/unique_id.h"

class AlbumRecord;
class BitmapButton;
class MessageLineView;
class PushNotification;
class QLabel;

// What the bar shows for one message.
struct MessageBarText {
  // False for the events the bar does not show (the state stays).
  bool shown = false;
  // The text run: the sender's name and what happened.
  QString text;
  // A share of a known album: a link with the album's name (or "进入该相册")
  // opening the album.
  bool has_link = false;
  QString link_text;
  UniqueID album;
};

// The sender's display name from the contacts the program knows (empty when
// unknown), and the album record for an id (null when unknown).
typedef std::function<QString(int64 user_id)> ContactNameLookup;
typedef std::function<const AlbumRecord*(const UniqueID& album)> AlbumLookup;

// The text of |message|: a share names its sender (the known contact's name,
// else the message's own owner id text) and links a known album; an
// "added as contact" names the adding user (else the login id text).
MessageBarText BuildMessageBarText(const PushNotification& message,
                                   const ContactNameLookup& contact_name,
                                   const AlbumLookup& find_album);

// The message "上一条" (step -1) or "下一条" (step 1) leads to from |index|;
// -1 for none.
int GetMessageBarTarget(int index, int count, int step);

// The push-message bar under the top bar (view id 14): the service's
// messages since the bar was last closed, one at a time, with "上一条",
// "下一条", "查看全部" (the home page) and a close button. It can be made
// visible only while it holds a message. A message arriving while the photo
// detail hides the panes is only kept: the bar shows when the panes return,
// never over the photo. UI thread.
class MessageView : public QWidget,
                    public PushMessageObserver,
                    public ContactsObserver,
                    public ButtonListener,
                    public LinkListener,
                    public ItemCommandDelegate {
 public:
  // |context|: the push messages, the contacts and albums that name them,
  // the photo detail's state and the pages the links open.
  explicit MessageView(const PageContext& context, QWidget* parent = nullptr);
  ~MessageView() override;

  // Refuses to show while no message is held; hiding always works.
  void setVisible(bool visible) override;
  QSize sizeHint() const override;

  // Closes the bar: every message goes, the bar hides and its parent lays
  // out again.
  void Close();

  int index() const { return index_; }
  int message_count() const { return static_cast<int>(messages_.size()); }
  bool has_message() const { return has_message_; }
  MessageLineView* text_view() const { return text_view_; }
  Link* previous_link() const { return previous_; }
  Link* next_link() const { return next_; }
  QLabel* separator() const { return separator_; }
  Link* view_all_link() const { return view_all_; }
  BitmapButton* close_button() const { return close_button_; }

  // PushMessageObserver.
  void OnNotificationsPending() override;
  void OnNotificationReady(const scoped_refptr<PushNotification>& notification) override;
  // ContactsObserver: the shown message names its people again (a contact
  // came, went or was renamed).
  void OnContactsReloaded() override;
  void OnContactAdded(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnContactRemoved(const scoped_refptr<Protobuf::Contact>& contact) override;
  void OnContactChanged(const scoped_refptr<Protobuf::Contact>& contact) override;
  // ButtonListener: the close button.
  void ButtonPressed(QAbstractButton* sender) override;
  // LinkListener: "上一条", "下一条", "查看全部".
  void LinkClicked(Link* source, int event_flags) override;
  // ItemCommandDelegate: the album link of the text.
  void OnItemCommand(QWidget* view, const NavigationParams* params) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowMessage(const scoped_refptr<PushNotification>& message);
  // Shows the current message again, when one is shown.
  void ShowAgain();
  void UpdateNavigation();
  void RelayoutParent();

  const PageContext context_;
  std::vector<scoped_refptr<PushNotification> > messages_;
  int index_ = 0;
  bool has_message_ = false;

  MessageLineView* text_view_;
  Link* previous_;
  Link* next_;
  QLabel* separator_;
  Link* view_all_;
  BitmapButton* close_button_;
  int preferred_height_;

  ScopedViewRegistration registration_;

  DISALLOW_COPY_AND_ASSIGN(MessageView);
};

#endif  // BRINDLE_GUI_FRAME_MESSAGE_VIEW_H_
