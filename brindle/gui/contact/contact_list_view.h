#ifndef BRINDLE_GUI_CONTACT_CONTACT_LIST_VIEW_H_
#define BRINDLE_GUI_CONTACT_CONTACT_LIST_VIEW_H_

#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "base/weak_ptr.h"
#include "brindle/data/ask_again.h"
#include "brindle/gui/contact/contact_list_data.h"
#include "brindle/gui/controls/scroll/extensive_scroll_view.h"
#include "brindle/gui/themes/theme_image.h"
#include "core/account/config_operation.h"

class BrindleThemeProvider;
class ContactListView;
class MainUIHub;

// Scroll contents that stack their shown child rows in the order they were
// made, each 30 px high and as wide as the scroll view's visible part (at
// least `min_width`).
class ContactRowsContents : public ScrollContentsView {
  Q_OBJECT

 public:
  ContactRowsContents(ExtensiveScrollView* owner, int min_width);
  ~ContactRowsContents() override;

  QSize GetPreferredSize() const override;
  void Layout() override;

 private:
  std::vector<QWidget*> ShownRows() const;
  int RowWidth() const;

  ExtensiveScrollView* owner_;
  int min_width_;
};

// A row of the contact list: the header (kind 0) or a contact (kind 1).
class ContactRowView : public QWidget {
  Q_OBJECT

 public:
  static const int kHeight = 30;

  // `theme` (not owned; outlives the row) gives its font and images.
  ContactRowView(BrindleThemeProvider& theme, int kind, QWidget* parent = nullptr);
  ~ContactRowView() override;

  int kind() const { return kind_; }
  BrindleThemeProvider& theme() const { return theme_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The background and the line along the bottom.
  void PaintBackground(QPainter* painter, const ThemeImage& image);

 private:
  BrindleThemeProvider& theme_;
  int kind_;

  DISALLOW_COPY_AND_ASSIGN(ContactRowView);
};

// One contact: face photo, account name, nickname; when hot or selected the
// 编辑 and 删除 actions.
class ContactItemView : public ContactRowView {
  Q_OBJECT

 public:
  enum Area { kAreaNone, kAreaEdit, kAreaDelete };

  // Its edit and delete dialogs show through `hub` (not owned).
  ContactItemView(BrindleThemeProvider& theme, ContactListData* model, MainUIHub* hub,
                  QWidget* parent = nullptr);
  ~ContactItemView() override;

  void SetContact(const scoped_refptr<Protobuf::Contact>& contact);
  const scoped_refptr<Protobuf::Contact>& contact() const { return contact_; }
  int64 contact_id() const { return contact_id_; }
  void SetFacePhoto(const QImage& image) {
    face_ = image;
    update();
  }
  const QImage& face_photo() const { return face_; }

  bool selected() const { return selected_; }
  void SetSelected(bool selected);
  bool hot() const { return hot_; }

  // The delete dialog's 确定: the model forgets the contact, the row goes.
  void ConfirmDelete();
  // The edit dialog changed the nickname: sends it and shows it.
  void CommitNickname();

  // Which action area holds `point` (strictly inside).
  static Area AreaAt(const QPoint& point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void UpdateHover(const QPoint& point);
  void OpenEditDialog();
  void OpenDeleteDialog();

  ContactListData* model_;
  MainUIHub* hub_;
  scoped_refptr<Protobuf::Contact> contact_;
  int64 contact_id_ = 0;
  QImage face_;
  bool hot_ = false;
  bool selected_ = false;
  bool edit_hovered_ = false;
  bool delete_hovered_ = false;

  DISALLOW_COPY_AND_ASSIGN(ContactItemView);
};

// The scrolling contact list: a header row and one row per contact, in the
// model's order. Removed and replaced rows are deleted, so reloads do not
// pile up hidden rows.
class ContactListView : public ExtensiveScrollView, public ContactListSink {
  Q_OBJECT

 public:
  // `page` hears ShowEmptyTip; may be null.
  // The rows' dialogs show through `hub` (not owned).
  // `theme` (not owned; outlives the list) gives the rows' look.
  ContactListView(BrindleThemeProvider& theme, ContactListData* model, MainUIHub* hub,
                  ContactPageHost* page, QWidget* parent = nullptr);
  ~ContactListView() override;

  // ContactListSink.
  void AddItem(const scoped_refptr<Protobuf::Contact>& contact) override;
  void RemoveItem(const scoped_refptr<Protobuf::Contact>& contact) override;
  void UpdateItem(const scoped_refptr<Protobuf::Contact>& contact) override;
  void RemoveAllItems() override;
  void DeselectOthers(const scoped_refptr<Protobuf::Contact>& contact) override;
  void ShowEmptyTip(bool show) override;

  // The first row of that contact id, or null.
  ContactItemView* FindItem(int64 user_id) const;
  const std::vector<ContactItemView*>& items() const { return items_; }
  ContactRowView* header() const { return header_; }

  // A face photo arrived, or could not be had: one that failed for the
  // network is asked for again once it is back (a contact without one is
  // answered as a failure too, and not asked again).
  void OnFacePhoto(int64 user_id, bool success, const std::string& image);
  // Whether a contact's face photo waits for the network.
  bool FaceWaits(int64 user_id) const;

  void Layout() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class FaceCallback;

  void DropRow(ContactItemView* row);
  void AskFacePhoto(int64 user_id);
  void RetryFacePhoto(int64 user_id);

  BrindleThemeProvider& theme_;
  ContactListData* model_;
  MainUIHub* hub_;
  ContactPageHost* page_;
  ContactRowsContents* rows_;
  ContactRowView* header_;
  std::vector<ContactItemView*> items_;
  scoped_refptr<FaceCallback> face_callback_;
  AskAgainMap<int64> face_again_{base::BackoffPolicy(), 0};

  base::WeakPtrFactory<ContactListView> weak_factory_{this};

  DISALLOW_COPY_AND_ASSIGN(ContactListView);
};

#endif  // BRINDLE_GUI_CONTACT_CONTACT_LIST_VIEW_H_
