#include "brindle/gui/photo_view/photo_note_dialog.h"

#include "brindle/gui/controls/image_textfield.h"
#include "brindle/gui/photo_view/exif_panel_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"

PhotoNoteDialog::PhotoNoteDialog(const PageContext& context, const UniqueID& photo_id,
                                 const QImage& thumbnail, QWidget* parent)
    : RemarkDialog(context, photo_id, thumbnail, parent) {}

PhotoNoteDialog::~PhotoNoteDialog() {}

void PhotoNoteDialog::Save() {
  if (!SendNote()) return;
  // The panel is updated for the photo whose note was saved, and only while
  // it shows that photo: the photo view may have moved on meanwhile (a photo
  // removed by a synchronisation), and the photos model holds the new note
  // for when the photo is shown again.
  ExifPanelView* panel = qobject_cast<ExifPanelView*>(context().view(VIEW_ID_EXIF_PANEL));
  if (panel && panel->photo_id() == photo_id())
    panel->SetComment(photo_id(), text_field()->text().toStdWString());
}
