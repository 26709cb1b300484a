/*
 * Edits a path as plain text, without asking the file system. Methods that return a path leave the
 * object as it was. Trailing separators are stripped first, by one shared helper, so that "a/b/"
 * and "a/b" yield the same parts. DirName and BaseName build on that; GetComponents calls both in
 * a loop, the ancestor tests compare its lists, and the extension methods look at BaseName alone
 * to find the dot.
 */
#include "base/file_path.h"

#include <algorithm>
#include <ostream>

#include "base/basictypes.h"
#include "base/utf_string_conversions.h"

const FilePath::CharType FilePath::kSeparators[] = "/";
const size_t FilePath::kSeparatorsLength = arraysize(kSeparators) - 1;
const FilePath::CharType FilePath::kCurrentDirectory[] = ".";
const FilePath::CharType FilePath::kParentDirectory[] = "..";
const FilePath::CharType FilePath::kExtensionSeparator = '.';

namespace {

bool AreAllSeparators(const FilePath::StringType& input) {
  return !input.empty() && std::all_of(input.begin(), input.end(), [](FilePath::CharType c) {
    return FilePath::IsSeparator(c);
  });
}

// Whether |base_name| may carry an extension: not empty, "." or "..".
bool IsNameWithExtensionRoom(const FilePath::StringType& base_name) {
  return !base_name.empty() && base_name != FilePath::kCurrentDirectory &&
         base_name != FilePath::kParentDirectory;
}

// Leaves bytes outside A to Z alone, so UTF-8 sequences pass unchanged whatever the locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

FilePath::FilePath() = default;
FilePath::FilePath(const FilePath& that) = default;
FilePath::FilePath(const StringType& path) : path_(path) { TruncateAtNul(); }
// A null pointer becomes the empty path. No truncation is needed, as a C string already ends at
// its first NUL.
FilePath::FilePath(const CharType* path) : path_(path ? path : "") {}
FilePath& FilePath::operator=(const FilePath& that) = default;
FilePath::~FilePath() = default;

// static
bool FilePath::IsSeparator(CharType character) {
  for (size_t i = 0; i < kSeparatorsLength; ++i) {
    if (character == kSeparators[i]) return true;
  }
  return false;
}

void FilePath::TruncateAtNul() {
  StringType::size_type nul = path_.find('\0');
  if (nul != StringType::npos) path_.erase(nul);
}

void FilePath::StripTrailingSeparatorsInternal() {
  // Keeps a lone "/" and a leading "//" (which POSIX leaves to the
  // implementation), but "///" becomes "/".
  const StringType::size_type start = 1;
  StringType::size_type last_stripped = StringType::npos;
  for (StringType::size_type pos = path_.length(); pos > start && IsSeparator(path_[pos - 1]);
       --pos) {
    // Position 2 is special: it goes only if the first character is no separator or a third one
    // was just stripped. "a/" becomes "a" and "//" stays, but "///" is cut at 3, which sets
    // last_stripped to 3, and then at 2, leaving "/".
    if (pos != start + 1 || last_stripped == start + 2 || !IsSeparator(path_[start - 1])) {
      path_.resize(pos - 1);
      last_stripped = pos;
    }
  }
}

FilePath FilePath::StripTrailingSeparators() const {
  FilePath new_path(*this);
  new_path.StripTrailingSeparatorsInternal();
  return new_path;
}

FilePath FilePath::DirName() const {
  FilePath new_path(*this);
  new_path.StripTrailingSeparatorsInternal();
  StringType::size_type last_separator =
      new_path.path_.find_last_of(kSeparators, StringType::npos, kSeparatorsLength);
  if (last_separator == StringType::npos) {
    // In the current directory.
    new_path.path_.clear();
  } else if (last_separator == 0) {
    // In the root directory.
    new_path.path_.resize(1);
  } else if (last_separator == 1 && IsSeparator(new_path.path_[0])) {
    // In "//": keep the double separator.
    new_path.path_.resize(2);
  } else {
    new_path.path_.resize(last_separator);
  }
  // Repeated separators can remain after the cut: "a//b" is cut to "a/", which this turns into
  // "a".
  new_path.StripTrailingSeparatorsInternal();
  if (new_path.path_.empty()) new_path.path_ = kCurrentDirectory;
  return new_path;
}

FilePath FilePath::BaseName() const {
  FilePath new_path(*this);
  new_path.StripTrailingSeparatorsInternal();
  StringType::size_type last_separator =
      new_path.path_.find_last_of(kSeparators, StringType::npos, kSeparatorsLength);
  // False for a root such as "/" or "//", whose last character is the separator, so it stays
  // whole. Without any separator the first test fails, which keeps length() - 1 from being reached
  // on an empty path.
  if (last_separator != StringType::npos && last_separator < new_path.path_.length() - 1) {
    new_path.path_.erase(0, last_separator + 1);
  }
  return new_path;
}

void FilePath::GetComponents(std::vector<StringType>* components) const {
  if (!components) return;
  components->clear();
  if (path_.empty()) return;

  // Collected from the last component to the first, then reversed. DirName ends at a fixed point,
  // "/", "//" or ".", which stops the loop.
  std::vector<StringType> ret;
  FilePath current = *this;
  FilePath base;
  while (current != current.DirName()) {
    base = current.BaseName();
    // "///" has DirName "/", so the loop runs once with the base name "/"; skipping it here lets
    // the root be added just once, below.
    if (!AreAllSeparators(base.value())) ret.push_back(base.value());
    current = current.DirName();
  }
  // The root, if any.
  base = current.BaseName();
  // The "." that DirName supplies for a relative path is no component of it.
  if (!base.value().empty() && base.value() != kCurrentDirectory) ret.push_back(base.value());
  components->assign(ret.rbegin(), ret.rend());
}

bool FilePath::IsParent(const FilePath& child) const { return AppendRelativePath(child, nullptr); }

bool FilePath::AppendRelativePath(const FilePath& child, FilePath* path) const {
  std::vector<StringType> parent_components;
  std::vector<StringType> child_components;
  GetComponents(&parent_components);
  child.GetComponents(&child_components);

  // With equally many components the paths are the same or unrelated, so this one is no strict
  // ancestor.
  if (parent_components.empty() || parent_components.size() >= child_components.size())
    return false;
  if (!std::equal(parent_components.begin(), parent_components.end(), child_components.begin()))
    return false;
  // Reached only on a match, so |path| is untouched on false. With "/a" and "/a/b/c", "b" and "c"
  // are appended in turn.
  if (path) {
    for (size_t i = parent_components.size(); i < child_components.size(); ++i)
      *path = path->Append(child_components[i]);
  }
  return true;
}

FilePath::StringType FilePath::Extension() const {
  FilePath base(BaseName());
  if (!IsNameWithExtensionRoom(base.path_)) return StringType();
  // The last dot decides, so a name that ends in a dot has the extension ".".
  const StringType::size_type dot = base.path_.rfind(kExtensionSeparator);
  if (dot == StringType::npos) return StringType();
  return base.path_.substr(dot);
}

FilePath FilePath::RemoveExtension() const {
  StringType extension = Extension();
  if (extension.empty()) return *this;
  // Extension() is taken from the base name, which ends the path once
  // trailing separators are gone.
  FilePath stripped = StripTrailingSeparators();
  // "a/b.jpg/" is stripped to 7 characters; minus 4 for ".jpg" leaves "a/b".
  return FilePath(stripped.path_.substr(0, stripped.path_.size() - extension.size()));
}

FilePath FilePath::InsertBeforeExtension(const StringType& suffix) const {
  if (suffix.empty()) return *this;
  if (!IsNameWithExtensionRoom(BaseName().path_)) return FilePath();
  StringType extension = Extension();
  StringType result = RemoveExtension().value();
  result.append(suffix);
  result.append(extension);
  return FilePath(result);
}

FilePath FilePath::AddExtension(const StringType& extension) const {
  if (!IsNameWithExtensionRoom(BaseName().path_)) return FilePath();
  if (extension.empty() || extension == StringType(1, kExtensionSeparator)) return *this;
  // The tests above ensure that neither this text nor |extension| is empty, as back() and
  // extension[0] need.
  StringType result = StripTrailingSeparators().path_;
  // "a." plus "gz" gives "a.gz", without a second dot.
  if (extension[0] != kExtensionSeparator && result.back() != kExtensionSeparator)
    result.append(1, kExtensionSeparator);
  result.append(extension);
  return FilePath(result);
}

FilePath FilePath::ReplaceExtension(const StringType& extension) const {
  if (!IsNameWithExtensionRoom(BaseName().path_)) return FilePath();
  FilePath without = RemoveExtension().StripTrailingSeparators();
  if (extension.empty() || extension == StringType(1, kExtensionSeparator)) return without;
  StringType result = without.path_;
  if (extension[0] != kExtensionSeparator) result.append(1, kExtensionSeparator);
  result.append(extension);
  return FilePath(result);
}

bool FilePath::MatchesExtension(const StringType& extension) const {
  StringType current = Extension();
  // Both sides include the dot, so "jpg" does not match ".jpg"; an empty |extension| matches a
  // path that has none.
  if (current.size() != extension.size()) return false;
  for (size_t i = 0; i < current.size(); ++i) {
    if (AsciiLower(current[i]) != AsciiLower(extension[i])) return false;
  }
  return true;
}

FilePath FilePath::Append(const StringType& component) const {
  StringType appended = component;
  // find gives npos when there is no NUL; min turns that into the size, so that erase removes
  // nothing.
  appended.erase(std::min(appended.find('\0'), appended.size()));

  if (path_ == kCurrentDirectory) {
    // "." + "b" is "b" (no normalisation otherwise).
    return FilePath(appended);
  }

  FilePath new_path(*this);
  new_path.StripTrailingSeparatorsInternal();
  if (!new_path.path_.empty()) {
    // Keep the appended part below this path.
    size_t first = 0;
    while (first < appended.size() && IsSeparator(appended[first])) ++first;
    appended.erase(0, first);
    // No separator after the root "/" or when nothing is appended.
    if (!appended.empty() && !IsSeparator(new_path.path_.back()))
      new_path.path_.append(1, kSeparators[0]);
  }
  new_path.path_.append(appended);
  return new_path;
}

FilePath FilePath::Append(const FilePath& component) const { return Append(component.value()); }

bool FilePath::IsAbsolute() const { return !path_.empty() && IsSeparator(path_[0]); }

bool FilePath::ReferencesParent() const {
  std::vector<StringType> components;
  // Whole components are compared, so "a/../b" counts but "a..b" does not.
  GetComponents(&components);
  return std::find(components.begin(), components.end(), StringType(kParentDirectory)) !=
         components.end();
}

// static
FilePath FilePath::FromUTF8Unsafe(const std::string& utf8) { return FilePath(utf8); }

// static
FilePath FilePath::FromWStringHack(const std::wstring& wide) { return FilePath(WideToUTF8(wide)); }

std::wstring FilePath::ToWStringHack() const { return UTF8ToWide(path_); }

// static
FilePath FilePath::FromStdPath(const std::filesystem::path& path) {
  return FilePath(path.native());
}

std::filesystem::path FilePath::AsStdPath() const { return std::filesystem::path(path_); }

std::ostream& operator<<(std::ostream& out, const FilePath& path) { return out << path.value(); }
