#ifndef BRINDLE_GUI_FRAME_OPERATION_FAILURE_MESSAGES_H_
#define BRINDLE_GUI_FRAME_OPERATION_FAILURE_MESSAGES_H_

#include <QPointer>
#include <QWidget>

#include "base/basictypes.h"
#include "base/ref_counted.h"
#include "brindle/data/operation_result_model.h"

class BrindleThemeProvider;
class MainUIHub;

// Tells the user of a change the service refused or that failed on the
// way: a short message over the main window (IDS_FAILED_TITLE and the
// kind's text), one message of a kind at a time (several albums deleted at
// once that fail make one message; once it is closed, the next failure of
// its kind shows again). It hears the operation-result model from its
// construction to its destruction; the main window keeps one for its life.
class OperationFailureMessages : public OperationResultModelObserver {
 public:
  // |results|: heard (may be null: nothing is heard). |hub|: the window's
  // in-window dialogs. |theme|: the messages' look.
  OperationFailureMessages(OperationResultModel* results, MainUIHub* hub,
                           BrindleThemeProvider& theme);
  ~OperationFailureMessages() override;

  // OperationResultModelObserver.
  void OnOperationFailed(OperationFailure failure, const UniqueID& id) override;

 private:
  // Held until it stops hearing it.
  scoped_refptr<OperationResultModel> results_;
  MainUIHub* const hub_;
  BrindleThemeProvider& theme_;
  // The message shown now, and its text.
  QPointer<QWidget> box_;
  int text_ = -1;

  DISALLOW_COPY_AND_ASSIGN(OperationFailureMessages);
};

#endif  // BRINDLE_GUI_FRAME_OPERATION_FAILURE_MESSAGES_H_
