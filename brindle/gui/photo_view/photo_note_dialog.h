#ifndef BRINDLE_GUI_PHOTO_VIEW_PHOTO_NOTE_DIALOG_H_
#define BRINDLE_GUI_PHOTO_VIEW_PHOTO_NOTE_DIALOG_H_

#include <QImage>
#include <QPointer>

#include "base/basictypes.h"
#include "brindle/gui/dialogs/remark_view.h"
#include "core/runtime/unique_id.h"

class ExifPanelView;

// The photo detail's note dialog (the toolbar's note button): the note
// dialog of the photo list page, whose saving also shows the new note at
// once in the EXIF panel while the panel shows this dialog's photo.
class PhotoNoteDialog : public RemarkDialog {
  Q_OBJECT

 public:
  // |thumbnail|: the photo's cached thumbnail, or an empty bitmap.
  // |panel|: the photo detail's EXIF panel (not owned; may be null or go
  // first).
  PhotoNoteDialog(const PageContext& context, const UniqueID& photo_id, const QImage& thumbnail,
                  ExifPanelView* panel, QWidget* parent = nullptr);
  ~PhotoNoteDialog() override;

  void Save() override;

 private:
  QPointer<ExifPanelView> panel_;

  DISALLOW_COPY_AND_ASSIGN(PhotoNoteDialog);
};

#endif  // BRINDLE_GUI_PHOTO_VIEW_PHOTO_NOTE_DIALOG_H_
