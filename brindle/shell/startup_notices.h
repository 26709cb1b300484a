#ifndef BRINDLE_SHELL_STARTUP_NOTICES_H_
#define BRINDLE_SHELL_STARTUP_NOTICES_H_

#include "base/file_path.h"
#include "base/once_callback.h"
#include "brindle/data/ProfileConfig.h"
#include "core/cache/cache_notice.h"

class AppModalDialog;
class AppModalDialogQueue;
class BrindleThemeProvider;
class QWidget;
enum class UnreadableProfileAnswer;

// What the program tells the user before its main window exists and after
// it is gone: app-modal dialogs in the program's look (AppModalDialog with
// the theme), with the texts of storage_messages.h. Each maker returns a
// dialog not shown yet, for an AppModalDialogQueue; |owner| may be null.

// Another program holds the profile in |folder| (|settings_folder|: the
// product folder with "profile.json", else the cache folder it names).
AppModalDialog* MakeProfileInUseNotice(BrindleThemeProvider* theme, QWidget* owner,
                                       const FilePath& folder, bool settings_folder);

// The cache could not keep |not_kept| when the program ended: the same
// words as at a log-out.
AppModalDialog* MakeNotKeptNotice(BrindleThemeProvider* theme, QWidget* owner,
                                  const cache::NotKept& not_kept);

// "profile.json" (|file|) cannot be read: the folder it names (when
// |named| is not empty; the default), the first-run choice again, or no
// start (Esc and the close button). |answer| runs once with the choice, or
// is destroyed unrun with a dialog never answered.
AppModalDialog* MakeUnreadableProfileQuestion(
    BrindleThemeProvider* theme, QWidget* owner, const FilePath& file, ProfileProblem problem,
    const FilePath& named, base::OnceCallback<void(UnreadableProfileAnswer)> answer);

// Adds |dialog| to |queue| and waits, in a loop of its own, until it is
// answered or destroyed.
void RunAppModalDialog(AppModalDialogQueue* queue, AppModalDialog* dialog);

#endif  // BRINDLE_SHELL_STARTUP_NOTICES_H_
