#ifndef BRINDLE_SHELL_STORAGE_MESSAGES_H_
#define BRINDLE_SHELL_STORAGE_MESSAGES_H_

#include <QString>

#include "base/file_path.h"
#include "brindle/data/ProfileConfig.h"
#include "core/cache/cache_notice.h"

// What the user is told about the local storage, from the text table.

// A notice of the photo cache: its database set aside and made anew, or
// work of the last run that could not be kept.
QString CacheNoticeText(const cache::CacheNotice& notice);

// Work that could not be kept, under |heading| (its lines by kind).
QString NotKeptText(const QString& heading, const cache::NotKept& not_kept);

// "profile.json" (|file|) that cannot be read for |problem|; |named| is the
// folder its text names (empty: none can be made out).
QString UnreadableProfileText(const FilePath& file, ProfileProblem problem, const FilePath& named);

#endif  // BRINDLE_SHELL_STORAGE_MESSAGES_H_
