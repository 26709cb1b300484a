/*
 * Turns each reported failure into an alert box shown through the hub. OnOperationFailed picks the
 * text for the kind of failure and remembers the box with its text, so that a repeat is dropped
 * while that box exists.
 */
#include "brindle/gui/frame/operation_failure_messages.h"

#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

// There is no default case, so compilers that check enum switches can report a new kind left out
// here. A value outside the listed kinds gets the text for a changed album.
UiTextId FailureText(OperationFailure failure) {
  switch (failure) {
    case OperationFailure::kCreateAlbum: return IDS_FAILED_CREATE_ALBUM;
    case OperationFailure::kDeleteAlbum: return IDS_FAILED_DELETE_ALBUM;
    case OperationFailure::kRefuseShare: return IDS_FAILED_REFUSE_SHARE;
    case OperationFailure::kChangeAlbum: return IDS_FAILED_CHANGE_ALBUM;
    case OperationFailure::kShareAlbum: return IDS_FAILED_SHARE_ALBUM;
    case OperationFailure::kDeletePhotos: return IDS_FAILED_DELETE_PHOTOS;
    case OperationFailure::kMovePhotos: return IDS_FAILED_MOVE_PHOTOS;
    case OperationFailure::kChangePhoto: return IDS_FAILED_CHANGE_PHOTO;
    case OperationFailure::kAddContact: return IDS_FAILED_ADD_CONTACT;
    case OperationFailure::kChangeContact: return IDS_FAILED_CHANGE_CONTACT;
    case OperationFailure::kDeleteContact: return IDS_FAILED_DELETE_CONTACT;
  }
  return IDS_FAILED_CHANGE_ALBUM;
}

}  // namespace

OperationFailureMessages::OperationFailureMessages(OperationResultModel* results, MainUIHub* hub,
                                                   BrindleThemeProvider& theme)
    : results_(results), hub_(hub), theme_(theme) {
  if (results_) results_->AddObserver(this);
}

OperationFailureMessages::~OperationFailureMessages() {
  if (results_) results_->RemoveObserver(this);
}

void OperationFailureMessages::OnOperationFailed(OperationFailure failure, const UniqueID& id) {
  const UiTextId text = FailureText(failure);
  // Several of one kind (a few albums deleted at once) make one message.
  if (box_ && text_ == text) return;
  if (!hub_) return;
  AlertBoxView* box =
      new AlertBoxView(theme_, UiText(IDS_FAILED_TITLE), UiText(text), AlertBoxBase::kOkButton);
  // box_ is a QPointer and turns null when the box is destroyed, which lets the same text show
  // again. Both fields are set before ShowDialog, so a failure arriving during that call already
  // meets the test above.
  box_ = box;
  text_ = text;
  hub_->ShowDialog(box);
}
