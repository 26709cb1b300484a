#ifndef CORE_EXPORT_FILE_NAMES_H_
#define CORE_EXPORT_FILE_NAMES_H_

// Names and writing of exported photo files.
//
// Photo and album names come from the service. They only ever name one entry
// inside the folder the user chose: folder parts, drive prefixes, "." and
// ".." are cut away, and files are created exclusively, so an export never
// writes outside that folder nor over a file already in it.

#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "core/unique_id.h"

namespace export_names {

// The highest number tried in "name(i).ext" when a name is taken.
const int kMaxClashNumber = 999;

// An album name as a folder name: each of ! " * / : < > ? \ | becomes '_';
// nothing else changes. A result of "." or "..", or a name holding a NUL,
// gives the empty name (the photos then go into the chosen folder itself).
std::wstring CleanAlbumFolderName(const std::wstring& name);

// The last component of a photo name: cut after the last '/' or '\', then a
// leading drive ("C:") is dropped. "." and ".." and a name holding a NUL
// give the empty name.
std::string PhotoLeafName(const std::string& name);

// The file name built from a photo id when the photo has no name: with a
// non-zero high half the 16 bytes as they lie in memory (low half first,
// each half least significant byte first) as 32 upper-case hex digits; with
// a zero high half the low half as an unsigned decimal number.
std::string IdFileName(const UniqueID& id);

// The extension chosen by an original's content: ".jpg" for JPEG, ".png" for
// PNG, empty for anything else and for fewer than 20 bytes.
std::string ExtensionForContent(const std::string& bytes);

// "name.ext" with number |i|: "name(i).ext"; the extension (with its dot) is
// what follows the last '.', none when the name has no '.'.
std::string NumberedName(const std::string& name, int i);

// Writes |bytes| as a new file named |name| inside |folder|. When that name
// is taken (by a file, folder or link of any kind) the numbered names
// NumberedName(name, 1..999) are tried in turn. The file is created
// exclusively (never through a link, never over an existing entry); a file
// that cannot be written in full is removed again. On success |*written|
// holds the path written. |name| must be a single path component.
bool WriteNewFileInFolder(const FilePath& folder, const std::string& name, const std::string& bytes,
                          FilePath* written);

// Writes |bytes| to |path|, creating the file or emptying an existing one
// (the user chose it and agreed to replace it). A file that cannot be
// written in full is removed.
bool WriteChosenFile(const FilePath& path, const std::string& bytes);

}  // namespace export_names

#endif  // CORE_EXPORT_FILE_NAMES_H_
