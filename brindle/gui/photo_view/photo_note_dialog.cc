#include "brindle/gui/photo_view/photo_note_dialog.h"

#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/photo_view/exif_panel_view.h"

PhotoNoteDialog::PhotoNoteDialog(const PageContext& context, const UniqueID& photo_id,
                                 const QImage& thumbnail, ExifPanelView* panel, QWidget* parent)
    : RemarkDialog(context, photo_id, thumbnail, parent), panel_(panel) {}

PhotoNoteDialog::~PhotoNoteDialog() {}

void PhotoNoteDialog::Save() {
  if (!SendNote()) return;
  // The panel is updated for the photo whose note was saved, and only while
  // it shows that photo: the photo view may have moved on meanwhile (a photo
  // removed by a synchronisation), and the photos model holds the new note
  // for when the photo is shown again.
  if (panel_ && panel_->photo_id() == photo_id())
    panel_->SetComment(photo_id(), text_field()->text().toStdWString());
}
