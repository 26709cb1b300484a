#ifndef CORE_TRANSFER_EXPORT_FILE_NAMES_H_
#define CORE_TRANSFER_EXPORT_FILE_NAMES_H_

// Names and writing of exported photo files.
//
// Photo and album names come from the service and may hold anything. Each
// only ever names one entry inside the folder the user chose, and is made
// safe for it first: control characters, bytes that are no part of a
// well-formed UTF-8 character, '/' and '\' become '_' (so nothing before a
// slash is lost), a leading '.' becomes '_' (no exported file or folder is
// hidden), "", "." and ".." name nothing (the caller falls back to a name
// made of the id), and long names are shortened at a character boundary
// keeping their extension. Files are created exclusively, so an export
// never writes outside that folder nor over a file already in it.

#include <stddef.h>

#include <functional>
#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "core/runtime/unique_id.h"

namespace export_names {

// The highest number tried in "name(i).ext" when a name is taken.
const int kMaxClashNumber = 999;
// The longest entry name written, in bytes: the limit of the common Linux
// file systems. A folder whose file system allows less is asked for its own.
const size_t kMaxNameBytes = 255;
// An extension longer than this (with its dot) is no extension worth
// keeping when a name is shortened.
const size_t kMaxKeptExtensionBytes = 32;

// |name| as one entry name of at most |max_bytes| bytes (see the top of
// this file). Empty when nothing is left to name: for "", "." and "..".
std::string SafeEntryName(const std::string& name, size_t max_bytes = kMaxNameBytes);

// |name| shortened to at most |max_bytes| bytes at a UTF-8 character
// boundary, keeping its extension (what follows the last '.', when that is
// not the first character and at most kMaxKeptExtensionBytes long).
std::string FitName(const std::string& name, size_t max_bytes);

// An album name (UTF-8) as a folder name: each of ! " * / : < > ? \ | becomes
// '_', and the name is made safe as SafeEntryName does. Empty for "", "."
// and "..": the caller names the folder by the album's id instead.
std::string CleanAlbumFolderName(const std::string& name);

// A photo name as a file name: SafeEntryName of the whole name, so a name
// holding folder parts keeps them ("sub/a.jpg" is "sub_a.jpg"). Empty for
// "", "." and "..": the file is then named by the photo's id.
std::string PhotoFileName(const std::string& name);

// The file name built from a photo id when the photo has no name: with a
// non-zero high half the 16 bytes as they lie in memory (low half first,
// each half least significant byte first) as 32 upper-case hex digits; with
// a zero high half the low half as an unsigned decimal number.
std::string IdFileName(const UniqueID& id);

// The extension chosen by an original's content: ".jpg" for JPEG, ".png" for
// PNG, empty for anything else and for fewer than 20 bytes.
std::string ExtensionForContent(const std::string& bytes);

// "name.ext" with number |i|: "name(i).ext"; the extension (with its dot) is
// what follows the last '.', none when the name has no '.'. The name part
// is shortened (at a character boundary) so that the result fits in
// |max_bytes|.
std::string NumberedName(const std::string& name, int i, size_t max_bytes = kMaxNameBytes);

// The longest entry name |folder|'s file system takes (kMaxNameBytes when
// it allows more or cannot be asked).
size_t MaxNameBytes(const FilePath& folder);

// Writes |bytes| as a new file named |name| inside |folder|; a name longer
// than the folder's file system takes is shortened first (FitName). When
// that name is taken (by a file, folder or link of any kind) the numbered
// names NumberedName(name, 1..999) are tried in turn. The bytes go to a
// hidden file in |folder| first, are flushed to the disk and only then
// renamed to the name, never through a link nor over an existing entry: a
// write cut short (a full disk, a folder gone) leaves nothing, one killed on
// the way at most a hidden ".export-*.part" file. On success |*written|
// (when given) holds the path written; on failure |*error| (when given) the
// errno of what failed. |name| must be a single path component.
bool WriteNewFileInFolder(const FilePath& folder, const std::string& name, const std::string& bytes,
                          FilePath* written, int* error = nullptr);

// Whether |folder| already holds |bytes| under |name| or one of the numbered
// names WriteNewFileInFolder would have taken before the first free one
// (regular files only, not through a link); |*found| gets its path. So a
// photo written before a crash is known again instead of written twice.
bool FindSameFile(const FilePath& folder, const std::string& name, const std::string& bytes,
                  FilePath* found);
// Whether |path| is a regular file (not a link) that holds |bytes|.
bool FileHolds(const FilePath& path, const std::string& bytes);

// Writes |bytes| to |path|, creating the file or replacing an existing one
// (the user chose it and agreed to replace it; through a link, the file it
// names). The new bytes are written beside it, flushed to the disk and
// renamed over it when whole, with its mode: until then, and when they
// cannot be written, it holds what it held. Anything there but a regular
// file is refused. On failure |*error| (when given) holds the errno.
bool WriteChosenFile(const FilePath& path, const std::string& bytes, int* error = nullptr);

// Removes the hidden ".export-*.part" files in |folder| that an export of
// a process no longer running left there (killed while it wrote them);
// those of a running process, and anything but a regular file, stay.
// Answers how many went.
size_t RemoveLeftoverPartFiles(const FilePath& folder);

// The steps that make a written file last, in their order: its bytes
// flushed to the disk, its rename into place, its folder's entries flushed.
enum class WriteStep { kFileSynced, kRenamed, kFolderSynced };
// Tests: hears each step with the path it was taken on (null: no one).
void SetWriteStepObserverForTesting(std::function<void(WriteStep, const FilePath&)> observer);

}  // namespace export_names

#endif  // CORE_TRANSFER_EXPORT_FILE_NAMES_H_
