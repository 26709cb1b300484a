#ifndef BASE_FILE_PATH_H_
#define BASE_FILE_PATH_H_

// FilePath: a file-system path held as UTF-8 text. It only manipulates the
// text; nothing here touches the disk (see base/file_util.h for that).
//
// Separators are '/'. Paths are compared byte for byte. An embedded NUL ends
// the path (the rest is dropped), as the system calls would read it anyway.
//
//   FilePath dir("/home/u/photos");
//   FilePath f = dir.Append("旅行.jpg");      // "/home/u/photos/旅行.jpg"
//   f.Extension();                             // ".jpg"
//   f.InsertBeforeExtension(" (1)");           // ".../旅行 (1).jpg"
//   f.DirName() == dir;                        // true

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

class FilePath {
 public:
  typedef std::string StringType;
  typedef StringType::value_type CharType;

  // Characters that separate components ("/"), NUL-terminated.
  static const CharType kSeparators[];
  static const size_t kSeparatorsLength;      // without the terminating NUL
  static const CharType kCurrentDirectory[];  // "."
  static const CharType kParentDirectory[];   // ".."
  static const CharType kExtensionSeparator;  // '.'

  FilePath();
  FilePath(const FilePath& that);
  explicit FilePath(const StringType& path);
  explicit FilePath(const CharType* path);
  FilePath& operator=(const FilePath& that);
  ~FilePath();

  bool operator==(const FilePath& that) const { return path_ == that.path_; }
  bool operator!=(const FilePath& that) const { return path_ != that.path_; }
  bool operator<(const FilePath& that) const { return path_ < that.path_; }

  const StringType& value() const { return path_; }
  bool empty() const { return path_.empty(); }
  void clear() { path_.clear(); }

  static bool IsSeparator(CharType character);

  // The components of the path: "/a/b" gives "/", "a", "b"; "a/b/" gives
  // "a", "b".
  void GetComponents(std::vector<StringType>* components) const;

  // True when this path is a strict ancestor of |child| ("/a" of "/a/b"),
  // compared component by component.
  bool IsParent(const FilePath& child) const;
  // When this path is a strict ancestor of |child|, appends to |path| the
  // part of |child| below it and returns true; otherwise returns false.
  bool AppendRelativePath(const FilePath& child, FilePath* path) const;

  // The path without its last component: "/a/b" -> "/a", "/a/b/" -> "/a",
  // "b" -> ".", "/" -> "/", "" -> ".".
  FilePath DirName() const;
  // The last component: "/a/b" -> "b", "/a/b/" -> "b", "/" -> "/".
  FilePath BaseName() const;

  // The extension of BaseName() with its leading dot ("a/b.tar.gz" ->
  // ".gz"), or empty when there is none. "." and ".." have none.
  StringType Extension() const;
  // The path without Extension(): "a/b.jpg" -> "a/b".
  FilePath RemoveExtension() const;
  // Inserts |suffix| after the name and before the extension:
  // "a/b.jpg" + " (1)" -> "a/b (1).jpg". Returns an empty path when the
  // base name is empty, "." or "..".
  FilePath InsertBeforeExtension(const StringType& suffix) const;
  // Adds an extension (the dot is optional): "a/b.tar" + "gz" -> "a/b.tar.gz".
  // Returns an empty path when the base name is empty, "." or "..".
  FilePath AddExtension(const StringType& extension) const;
  // Replaces the extension (the dot is optional); an empty |extension|
  // removes it. Returns an empty path when the base name is empty, "." or "..".
  FilePath ReplaceExtension(const StringType& extension) const;
  // Whether Extension() equals |extension| (with its dot), ignoring ASCII case.
  bool MatchesExtension(const StringType& extension) const;

  // Joins a component: "a" + "b" -> "a/b", "a/" + "b" -> "a/b",
  // "." + "b" -> "b", "" + "b" -> "b". When this path is not empty, leading
  // separators of |component| are dropped, so an absolute component stays
  // below this path ("a" + "/b" -> "a/b"). Text after a NUL is dropped.
  FilePath Append(const StringType& component) const;
  FilePath Append(const FilePath& component) const;
  FilePath AppendASCII(const std::string& component) const { return Append(component); }

  bool IsAbsolute() const;
  // Whether a component is "..": such a path may leave the folder it is
  // appended to.
  bool ReferencesParent() const;

  // "a/b//" -> "a/b"; "/" and "//" stay.
  FilePath StripTrailingSeparators() const;

  // The path is UTF-8 already; these exist for readability at call sites.
  static FilePath FromUTF8Unsafe(const std::string& utf8);
  std::string AsUTF8Unsafe() const { return path_; }

  // Wide text (UTF-32 on Linux) to and from a path; invalid sequences become
  // U+FFFD.
  static FilePath FromWStringHack(const std::wstring& wide);
  std::wstring ToWStringHack() const;

  // Conversions to and from std::filesystem.
  static FilePath FromStdPath(const std::filesystem::path& path);
  std::filesystem::path AsStdPath() const;

 private:
  void StripTrailingSeparatorsInternal();
  void TruncateAtNul();

  StringType path_;
};

// Lets gtest and logging print paths.
std::ostream& operator<<(std::ostream& out, const FilePath& path);

#endif  // BASE_FILE_PATH_H_
