/*
 * Turns cache notices and profile read failures into the text the user sees, with wording from the
 * UI text table. Longer texts are gathered as parts in a QStringList and joined at the end, so a
 * part that does not apply leaves no gap. CacheNoticeText chooses by the notice's kind and uses
 * NotKeptText for itemised losses; NameList and Path convert the std::string data for the
 * placeholders.
 */
#include "brindle/shell/storage_messages.h"

#include <string>
#include <vector>

#include <QStringList>

#include "brindle/gui/themes/ui_texts.h"

namespace {

// The most names listed; the rest are counted.
const size_t kMaxNames = 20;

// With 23 names the first 20 are joined and the closing text gets 23 - 20 = 3; with exactly 20
// nothing is added. The subtraction is reached only above the limit, so the unsigned difference
// cannot wrap.
QString NameList(const std::vector<std::string>& names) {
  QStringList shown;
  for (size_t i = 0; i < names.size() && i < kMaxNames; ++i)
    shown << QString::fromStdString(names[i]);
  QString list = shown.join(UiText(IDS_NAME_LIST_SEPARATOR));
  if (names.size() > kMaxNames)
    list += UiText(IDS_NAME_LIST_MORE).arg(static_cast<qulonglong>(names.size() - kMaxNames));
  return list;
}

QString Path(const FilePath& path) { return QString::fromStdString(path.value()); }

}  // namespace

// The heading stays even when no line follows it, so a caller that wants no bare heading has to
// test |not_kept| first.
QString NotKeptText(const QString& heading, const cache::NotKept& not_kept) {
  QStringList lines;
  lines << heading;
  if (!not_kept.photos.empty())
    lines << UiText(IDS_CACHE_NOT_KEPT_PHOTOS).arg(NameList(not_kept.photos));
  if (!not_kept.albums.empty())
    lines << UiText(IDS_CACHE_NOT_KEPT_ALBUMS).arg(NameList(not_kept.albums));
  if (not_kept.exports > 0) lines << UiText(IDS_CACHE_NOT_KEPT_EXPORTS).arg(not_kept.exports);
  if (not_kept.other > 0) lines << UiText(IDS_CACHE_NOT_KEPT_OTHER).arg(not_kept.other);
  return lines.join(QLatin1Char('\n'));
}

QString CacheNoticeText(const cache::CacheNotice& notice) {
  if (notice.kind == cache::CacheNotice::kCannotStore)
    return UiText(IDS_CACHE_CANNOT_STORE).arg(Path(notice.folder));
  if (notice.kind == cache::CacheNotice::kImportsWaiting)
    return UiText(IDS_CACHE_IMPORTS_WAIT).arg(NameList(notice.uploads_waiting));
  if (notice.kind == cache::CacheNotice::kWritesNotKept) {
    if (notice.readable) return NotKeptText(UiText(IDS_CACHE_NOT_KEPT_LAST_RUN), notice.not_kept);
    QStringList parts;
    parts << UiText(IDS_CACHE_KEPT_FILE_DAMAGED).arg(Path(notice.set_aside));
    // The kept file could not be read, so an empty record means the losses are unknown, not that
    // there were none.
    parts << (notice.not_kept.empty()
                  ? UiText(IDS_CACHE_KEPT_FILE_UNKNOWN)
                  : NotKeptText(UiText(IDS_CACHE_KEPT_FILE_LOST), notice.not_kept));
    return parts.join(QStringLiteral("\n\n"));
  }
  QStringList parts;
  parts << UiText(notice.new_cache_made ? IDS_CACHE_SET_ASIDE_TEXT : IDS_CACHE_SET_ASIDE_NO_ROOM)
               .arg(Path(notice.set_aside));
  // Only what is known to wait asks for a new import; a file that could
  // not be read at all says that what it held is not known.
  if (!notice.readable) parts << UiText(IDS_CACHE_UPLOADS_UNREADABLE);
  if (notice.uploads_kept > 0) parts << UiText(IDS_CACHE_UPLOADS_KEPT).arg(notice.uploads_kept);
  if (!notice.uploads_waiting.empty())
    parts << UiText(IDS_CACHE_UPLOADS_WAITING).arg(NameList(notice.uploads_waiting));
  if (!notice.not_kept.photos.empty())
    parts << UiText(IDS_CACHE_UPLOADS_LOST).arg(NameList(notice.not_kept.photos));
  // "Others" only where names come before.
  if (notice.unnamed_uploads > 0)
    parts << UiText(notice.not_kept.photos.empty() ? IDS_CACHE_UPLOADS_UNNAMED_ONLY
                                                   : IDS_CACHE_UPLOADS_UNNAMED)
                 .arg(notice.unnamed_uploads);
  // A known count wins over the unknown flag, so the two paragraphs never appear together.
  if (notice.changes_lost > 0)
    parts << UiText(IDS_CACHE_CHANGES_LOST).arg(notice.changes_lost);
  else if (notice.changes_unknown)
    parts << UiText(IDS_CACHE_CHANGES_UNKNOWN);
  return parts.join(QStringLiteral("\n\n"));
}

QString UnreadableProfileText(const FilePath& file, ProfileProblem problem, const FilePath& named) {
  // Stands for every problem without a case of its own below.
  UiTextId why = IDS_PROFILE_UNREADABLE_NOT_SETTINGS;
  switch (problem) {
    case ProfileProblem::kNotAFile: why = IDS_PROFILE_UNREADABLE_NOT_A_FILE; break;
    case ProfileProblem::kTooLarge: why = IDS_PROFILE_UNREADABLE_TOO_LARGE; break;
    case ProfileProblem::kCannotRead: why = IDS_PROFILE_UNREADABLE_CANNOT_READ; break;
    default: break;
  }
  // Both values go in through one arg call: chained calls would also replace a "%1" or "%2" that
  // happened to be in the file's path.
  QString text = UiText(IDS_PROFILE_UNREADABLE_TEXT).arg(Path(file), UiText(why));
  text += QStringLiteral("\n\n");
  text += named.empty() ? UiText(IDS_PROFILE_UNREADABLE_NAMES_NONE)
                        : UiText(IDS_PROFILE_UNREADABLE_NAMES).arg(Path(named));
  return text;
}
