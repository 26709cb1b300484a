/*
 * Builds the dialogs shown outside the main window's lifetime and waits for one to be settled. The
 * two notices share a helper and offer only OK; the profile question has more buttons and turns
 * the dialog's result into one answer. RunAppModalDialog takes ownership of the dialog it is
 * given, which is gone when the call returns.
 */
#include "brindle/shell/startup_notices.h"

#include <memory>
#include <utility>

#include <QEventLoop>
#include <QPointer>

#include "brindle/gui/controls/app_modal_dialog.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/storage_messages.h"

namespace {

// The choice button of the unreadable profile's question.
const int kChooseAgainChoice = 1;

AppModalDialog* MakeNotice(BrindleThemeProvider* theme, QWidget* owner, const QString& title,
                           const QString& text) {
  AppModalDialog* dialog = new AppModalDialog(owner, title, text);
  dialog->set_options(AppModalDialog::kOkButton | AppModalDialog::kMessageText);
  if (theme) dialog->SetLook(theme);
  return dialog;
}

}  // namespace

AppModalDialog* MakeProfileInUseNotice(BrindleThemeProvider* theme, QWidget* owner,
                                       const FilePath& folder, bool settings_folder) {
  return MakeNotice(theme, owner, UiText(IDS_PROFILE_IN_USE_TITLE),
                    ProfileInUseText(folder, settings_folder));
}

AppModalDialog* MakeNotKeptNotice(BrindleThemeProvider* theme, QWidget* owner,
                                  const cache::NotKept& not_kept) {
  return MakeNotice(theme, owner, UiText(IDS_CACHE_NOTICE_TITLE),
                    NotKeptText(UiText(IDS_CACHE_NOT_KEPT_AT_EXIT), not_kept));
}

AppModalDialog* MakeUnreadableProfileQuestion(
    BrindleThemeProvider* theme, QWidget* owner, const FilePath& file, ProfileProblem problem,
    const FilePath& named, base::OnceCallback<void(UnreadableProfileAnswer)> answer) {
  AppModalDialog* dialog = new AppModalDialog(owner, UiText(IDS_CACHE_SETTINGS_MESSAGE_TITLE),
                                              UnreadableProfileText(file, problem, named));
  dialog->set_options(AppModalDialog::kOkButton | AppModalDialog::kCancelButton |
                      AppModalDialog::kMessageText);
  if (named.empty()) {
    // OK chooses again: the only way on besides quitting.
    dialog->SetButtonTexts(UiText(IDS_PROFILE_CHOOSE_AGAIN), UiText(IDS_PROFILE_QUIT));
  } else {
    dialog->SetButtonTexts(UiText(IDS_PROFILE_USE_NAMED_FOLDER), UiText(IDS_PROFILE_QUIT));
    dialog->AddChoiceButton(UiText(IDS_PROFILE_CHOOSE_AGAIN), kChooseAgainChoice);
  }
  if (theme) dialog->SetLook(theme);
  // Copied into a flag because the callback runs later, when the folder behind the reference may
  // be gone.
  const bool has_named = !named.empty();
  QPointer<AppModalDialog> asked(dialog);
  dialog->SetResultCallback(
      [asked, has_named, answer = std::move(answer)](bool accepted, const QString&, bool) mutable {
        // Stays kQuit when the dialog was not accepted or no longer exists.
        UnreadableProfileAnswer chosen = UnreadableProfileAnswer::kQuit;
        if (accepted && asked) {
          // Without a named folder, OK itself means choosing again. With one, OK gives
          // kUseNamedFolder and only the extra button, choice 1, gives kChooseAgain.
          if (asked->choice() == kChooseAgainChoice || !has_named)
            chosen = UnreadableProfileAnswer::kChooseAgain;
          else
            chosen = UnreadableProfileAnswer::kUseNamedFolder;
        }
        std::move(answer).Run(chosen);
      });
  return dialog;
}

void RunAppModalDialog(AppModalDialogQueue* queue, AppModalDialog* dialog) {
  if (!dialog) return;
  if (!queue) {
    // Nothing can show it without a queue, and the caller has given it up.
    delete dialog;
    return;
  }
  QEventLoop loop;
  // Turns null if the dialog is destroyed elsewhere, which ends the wait and makes the final
  // delete do nothing.
  QPointer<AppModalDialog> shown(dialog);
  QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
  // Queued, so that an answer given while AddDialog still runs quits the loop once it has started;
  // a direct quit before exec would have no effect.
  QObject::connect(dialog, &AppModalDialog::Answered, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);
  queue->AddDialog(dialog);
  while (shown && !shown->closed()) loop.exec();
  // Answered, its window hidden: gone now rather than at a later turn of a
  // loop that may never come.
  delete shown.data();
}
