#ifndef BRINDLE_GUI_DIALOGS_REMARK_VIEW_H_
#define BRINDLE_GUI_DIALOGS_REMARK_VIEW_H_

#include <QImage>
#include <QSize>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/photos.h"
#include "brindle/data/sharp_screen.h"
#include "brindle/data/thumb_cache.h"
#include "brindle/gui/controls/button_listener.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/page_context.h"
#include "core/runtime/unique_id.h"

class BitmapButton;
class ImageTextfield;
class ImageView;

// The base of the in-window dialogs that edit a photo's note: the photo id,
// a multi-line field of at most 100 characters prefilled with the note, the
// photo's picture, OK, Cancel and close. OK saves and closes; Cancel and
// close only close; Enter saves and closes unless the field has the focus
// (there it starts a new line). A note the photos model does not hold yet
// fills the field when the photo's record arrives, unless the user typed.
// Subclasses lay out, paint and save.
class RemarkView : public QWidget,
                   public ButtonListener,
                   public ConstrainedDialogContents,
                   public PhotosModelObserver {
  Q_OBJECT

 public:
  static const int kMaxNoteLength = 100;

  ~RemarkView() override;

  const UniqueID& photo_id() const { return photo_id_; }
  ImageTextfield* text_field() const { return text_field_; }
  ImageView* picture() const { return picture_; }
  BitmapButton* ok_button() const { return ok_button_; }
  BitmapButton* cancel_button() const { return cancel_button_; }
  BitmapButton* close_button() const { return close_button_; }

  // Sends the field's text when it differs from the photo's note.
  virtual void Save() = 0;

  // ConstrainedDialogContents.
  void SetConstrainedHost(ConstrainedView* host) override { host_ = host; }
  // ButtonListener: OK, Cancel, close.
  void ButtonPressed(QAbstractButton* sender) override;
  // PhotosModelObserver.
  void OnPhotoAdded(const PhotoRecord& record) override;

 protected:
  // |context|: the photos model the note is read from and saved to, and the
  // theme.
  RemarkView(const PageContext& context, const UniqueID& photo_id, QWidget* parent = nullptr);

  // Builds the controls, in order: field, picture, OK, Cancel, close.
  void CreateContents();
  // Gives the field the focus with its text selected when it holds text;
  // the dialog keeps the focus otherwise.
  void FocusNote();
  // The photo's note as the photos model holds it; empty when it holds none.
  std::wstring CurrentNote() const;
  // Sends the field's text through the photos model when it differs from
  // the photo's note; whether it was sent.
  bool SendNote();
  // Closes the dialog's host.
  void CloseDialog();
  // The theme of the context.
  BrindleThemeProvider& theme() const { return *context_.theme(); }
  const PageContext& context() const { return context_; }

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetNoteText(const QString& text);

  const PageContext context_;
  UniqueID photo_id_;
  ConstrainedView* host_ = nullptr;
  ImageTextfield* text_field_ = nullptr;
  ImageView* picture_ = nullptr;
  BitmapButton* ok_button_ = nullptr;
  BitmapButton* cancel_button_ = nullptr;
  BitmapButton* close_button_ = nullptr;
  // The user changed the field (a late record no longer fills it).
  bool edited_ = false;
  bool setting_text_ = false;

  DISALLOW_COPY_AND_ASSIGN(RemarkView);
};

// The photo list page's note dialog for one photo (393 x 225). Its picture
// is the photo's thumbnail; on a screen denser than 1x, while the dialog
// shows, the thumbnail cache makes it the sharper picture of a photo tile
// (SharpTiles) and the dialog shows that once it is ready.
class RemarkDialog : public RemarkView, public ThumbCacheObserver {
  Q_OBJECT

 public:
  // |thumbnail|: the photo's cached thumbnail, or an empty bitmap.
  RemarkDialog(const PageContext& context, const UniqueID& photo_id, const QImage& thumbnail,
               QWidget* parent = nullptr);
  ~RemarkDialog() override;

  void Save() override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // ThumbCacheObserver: the photo's thumbnail or sharper picture came.
  void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                             const QImage& thumbnail) override;
  void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                               int32 degrees) override;
  void OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& id) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Layout();
  // Shows the best picture at hand: the sharper one for the screen, else
  // the thumbnail (the cache's, else the one the dialog was made with).
  void ShowPicture();

  const QImage thumbnail_;
  scoped_refptr<ThumbCache> thumbs_;
  // The photo as a tile on screen while the dialog shows (none at 1x).
  SharpScreen sharp_;

  DISALLOW_COPY_AND_ASSIGN(RemarkDialog);
};

#endif  // BRINDLE_GUI_DIALOGS_REMARK_VIEW_H_
