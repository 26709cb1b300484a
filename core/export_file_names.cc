/*
 * Turns album names, photo names and ids into single path components and writes exported bytes to
 * disk. The two name cleaners return an empty string for a name that cannot be used; the caller
 * then needs another, since WriteNewFileInFolder refuses an empty one. That function leaves
 * existing entries alone and counts up to a free name, while WriteChosenFile replaces what is at
 * its path. Both finish through FinishFile, which removes the file after a failed write.
 */
#include "core/export_file_names.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/logging.h"
#include "core/image_type.h"

namespace export_names {

namespace {

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Writes all of |bytes| to |fd|; false on any error.
bool WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // A write may take only part: if 4 of 10 bytes go, data moves on by 4 and the next round
    // writes the other 6.
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress and no error would otherwise loop forever.
    if (n == 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Writes and closes |fd|; on failure removes |path| (which the caller made).
bool FinishFile(int fd, const FilePath& path, const std::string& bytes) {
  bool ok = WriteAll(fd, bytes);
  // Saved now because close may change errno. A close error counts as a failed write too, but does
  // not replace an earlier one.
  int saved_errno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    LOG(ERROR) << "Writing " << path << " failed (errno " << saved_errno << "); the file is removed";
    ::unlink(path.value().c_str());
  }
  return ok;
}

}  // namespace

// Separators become underscores so the name stays one folder: "Trip 5/6: Rome?" gives "Trip 5_6_
// Rome_".
std::wstring CleanAlbumFolderName(const std::wstring& name) {
  if (name.find(L'\0') != std::wstring::npos) return std::wstring();
  std::wstring cleaned = name;
  for (wchar_t& c : cleaned) {
    switch (c) {
      case L'!':
      case L'"':
      case L'*':
      case L'/':
      case L':':
      case L'<':
      case L'>':
      case L'?':
      case L'\\':
      case L'|':
        c = L'_';
        break;
      default:
        break;
    }
  }
  if (cleaned == L"." || cleaned == L"..") return std::wstring();
  return cleaned;
}

std::string PhotoLeafName(const std::string& name) {
  if (name.find('\0') != std::string::npos) return std::string();
  std::string leaf = name;
  std::string::size_type cut = leaf.find_last_of("/\\");
  if (cut != std::string::npos) leaf.erase(0, cut + 1);
  // Handles a drive prefix with no separator after it: "C:a.jpg" gives "a.jpg". The dot test
  // follows both cuts because they can expose one, as "x/.." leaves "..".
  if (leaf.size() >= 2 && IsAsciiLetter(leaf[0]) && leaf[1] == ':') leaf.erase(0, 2);
  if (IsDotName(leaf)) return std::string();
  return leaf;
}

std::string IdFileName(const UniqueID& id) {
  // A small id reads as a plain number, 42 as "42"; the cast keeps a negative low half from giving
  // a minus sign.
  if (id.high == 0) return std::to_string(static_cast<uint64>(id.low));
  static const char kHex[] = "0123456789ABCDEF";
  std::string name;
  name.reserve(32);
  for (int64 half : {id.low, id.high}) {
    uint64 value = static_cast<uint64>(half);
    // Bytes go out lowest first, so a low half of 0x0102 starts the name with "0201"; the two
    // halves make 32 digits.
    for (int i = 0; i < 8; ++i) {
      unsigned byte = static_cast<unsigned>((value >> (8 * i)) & 0xFF);
      name.push_back(kHex[byte >> 4]);
      name.push_back(kHex[byte & 0xF]);
    }
  }
  return name;
}

std::string ExtensionForContent(const std::string& bytes) {
  int32 length = bytes.size() > 0x7fffffff ? 0x7fffffff : static_cast<int32>(bytes.size());
  return GetImageExtension(GetImageType(bytes.data(), length));
}

std::string NumberedName(const std::string& name, int i) {
  // Only the last dot counts: "a.b.jpg" with 2 gives "a.b(2).jpg", and "photo" with 1 gives
  // "photo(1)".
  std::string::size_type dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  return stem + "(" + std::to_string(i) + ")" + extension;
}

bool WriteNewFileInFolder(const FilePath& folder, const std::string& name, const std::string& bytes,
                          FilePath* written) {
  // The length 3 is needed to put the NUL into the set; without it the literal would end before
  // it.
  if (name.empty() || IsDotName(name) || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
    LOG(ERROR) << "Refusing to export under the name \"" << name << "\"";
    return false;
  }
  for (int i = 0; i <= kMaxClashNumber; ++i) {
    FilePath path = folder.Append(i == 0 ? name : NumberedName(name, i));
    // O_EXCL: fails on any existing entry, a dangling link included, so
    // nothing already there is followed or overwritten.
    int fd = ::open(path.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) {
        // Undoes the loop's ++i, so an interrupted open tries the same name again, while a taken
        // name moves on to the next number.
        if (errno == EINTR) --i;
        continue;
      }
      LOG(ERROR) << "Cannot create " << path << " (errno " << errno << ")";
      return false;
    }
    // A failed write ends the search; further names are only for clashes.
    if (!FinishFile(fd, path, bytes)) return false;
    if (written) *written = path;
    return true;
  }
  LOG(ERROR) << "Every name for \"" << name << "\" up to (" << kMaxClashNumber << ") is taken in "
             << folder;
  return false;
}

bool WriteChosenFile(const FilePath& path, const std::string& bytes) {
  int fd;
  do {
    fd = ::open(path.value().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    LOG(ERROR) << "Cannot create " << path << " (errno " << errno << ")";
    return false;
  }
  return FinishFile(fd, path, bytes);
}

}  // namespace export_names
