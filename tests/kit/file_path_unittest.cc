/*
 * Checks the text handling of FilePath: splitting, joining, extensions, components, comparison and
 * conversion. Most tests hold a table of inputs and expected strings, loop over it and stream the
 * input into the assertion, so that a failing row names itself. No test creates a file, so the
 * paths need not exist. Rows with Chinese names check that multi-byte UTF-8 comes through cutting
 * and joining unbroken. The tests share no state and can run in any order.
 */
#include "base/file_path.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Both fields are C strings, so a row cannot carry an embedded NUL; that case has a test of its
// own, which builds its input by hand.
struct UnaryCase {
  const char* input;
  const char* expected;
};

TEST(FilePathTest, DirName) {
  // Trailing separators are ignored before the last component is cut off: "/aa/bb//" counts as
  // "/aa/bb" and gives "/aa". A path with no directory part gives ".", never an empty string.
  // Exactly two leading slashes are a root of their own and stay "//", while three collapse to
  // "/". "0:" is an ordinary name here, not a drive.
  const UnaryCase cases[] = {
      {"", "."},          {"aa", "."},         {"/aa/bb", "/aa"},
      {"/aa/bb/", "/aa"}, {"/aa/bb//", "/aa"}, {"/aa/bb/ccc", "/aa/bb"},
      {"/aa", "/"},       {"/aa/", "/"},       {"/", "/"},
      {"//", "//"},       {"///", "/"},        {"aa/", "."},
      {"aa/bb", "aa"},    {"aa/bb/", "aa"},    {"aa//bb", "aa"},
      {"aa//bb//", "aa"}, {"0:", "."},         {"照片/旅行/北京.jpg", "照片/旅行"},
  };
  for (const UnaryCase& c : cases) {
    EXPECT_EQ(c.expected, FilePath(c.input).DirName().value()) << "input: " << c.input;
  }
}

TEST(FilePathTest, BaseName) {
  // The counterpart of the DirName table, with the same treatment of trailing and repeated
  // separators. A root has no last component, so it is returned as its own base name; the empty
  // path is the one row that gives an empty result.
  const UnaryCase cases[] = {
      {"", ""},
      {"aa", "aa"},
      {"/aa/bb", "bb"},
      {"/aa/bb/", "bb"},
      {"/aa/bb//", "bb"},
      {"/aa/bb/ccc", "ccc"},
      {"/aa", "aa"},
      {"/", "/"},
      {"//", "//"},
      {"///", "/"},
      {"aa/", "aa"},
      {"aa//bb", "bb"},
      {"照片/旅行/北京.jpg", "北京.jpg"},
  };
  for (const UnaryCase& c : cases) {
    EXPECT_EQ(c.expected, FilePath(c.input).BaseName().value()) << "input: " << c.input;
  }
}

// Used for Append and for InsertBeforeExtension; in the latter, second is the text to insert, not
// a path.
struct BinaryCase {
  const char* first;
  const char* second;
  const char* expected;
};

TEST(FilePathTest, Append) {
  // One separator is put between the parts unless the first already ends in one. A first part of
  // "" or "." disappears from the result. An empty second part still normalizes the first, so
  // "/aa/" becomes "/aa", but a separator at the end of the second part is kept, as in
  // "/aa/bb/cc/".
  const BinaryCase cases[] = {
      {"", "cc", "cc"},
      {".", "ff", "ff"},
      {"/", "cc", "/cc"},
      {"/aa", "", "/aa"},
      {"/aa/", "", "/aa"},
      {"//aa", "", "//aa"},
      {"//aa/", "", "//aa"},
      {"//", "aa", "//aa"},
      {"/aa/bb", "cc", "/aa/bb/cc"},
      {"/aa/bb/", "cc", "/aa/bb/cc"},
      {"aa/bb/", "cc", "aa/bb/cc"},
      {"aa/bb", "cc", "aa/bb/cc"},
      {"a/b", "c/d", "a/b/c/d"},
      {"/aa/bb", "cc/", "/aa/bb/cc/"},
      // An absolute component stays below the path it is appended to.
      {"/data", "/etc/passwd", "/data/etc/passwd"},
      {"/data", "//x", "/data/x"},
      {"/数据", "用户", "/数据/用户"},
  };
  for (const BinaryCase& c : cases) {
    // The same root serves both overloads, which also shows that Append returns a new path and
    // leaves its object alone. Otherwise "/aa/bb" with "cc" would read "/aa/bb/cc/cc" the second
    // time.
    FilePath root(c.first);
    EXPECT_EQ(c.expected, root.Append(c.second).value())
        << "'" << c.first << "' + '" << c.second << "'";
    EXPECT_EQ(c.expected, root.Append(FilePath(c.second)).value());
  }
}

TEST(FilePathTest, AppendDropsTextAfterNul) {
  // The NUL is added with push_back because a string built from a literal would stop at the first
  // NUL, and the tail would never reach Append.
  std::string component("name");
  component.push_back('\0');
  component += "../../evil";
  // System calls take C strings and stop at the NUL. Keeping the tail would let value() name
  // something other than the file that gets opened.
  EXPECT_EQ("/dir/name", FilePath("/dir").Append(component).value());

  std::string whole("/a/b");
  whole.push_back('\0');
  whole += "/c";
  EXPECT_EQ("/a/b", FilePath(whole).value());
}

TEST(FilePathTest, Extensions) {
  struct Case {
    const char* path;
    const char* extension;
    const char* removed;
  };
  // Only the last dot of the last component counts, so "/a.b/foo" has no extension. The extension
  // includes its dot, and in each row removed followed by extension gives back the path. "." and
  // ".." are directory references without an extension, while ".hidden" is all extension and
  // leaves just "/dir/".
  const Case cases[] = {
      {"", "", ""},
      {"foo", "", "foo"},
      {"foo.jpg", ".jpg", "foo"},
      {"foo.tar.gz", ".gz", "foo.tar"},
      {"/a.b/foo", "", "/a.b/foo"},
      {"/a.b/foo.PNG", ".PNG", "/a.b/foo"},
      {"foo.", ".", "foo"},
      {".", "", "."},
      {"..", "", ".."},
      {"/dir/..", "", "/dir/.."},
      {"/dir/.hidden", ".hidden", "/dir/"},
      {"照片.jpeg", ".jpeg", "照片"},
      {"/a/北京.日本", ".日本", "/a/北京"},
  };
  for (const Case& c : cases) {
    FilePath path(c.path);
    EXPECT_EQ(c.extension, path.Extension()) << c.path;
    EXPECT_EQ(c.removed, path.RemoveExtension().value()) << c.path;
  }
}

TEST(FilePathTest, InsertBeforeExtension) {
  // The empty path, "." and ".." have no name to extend, so the result is an empty path, which
  // callers can test for. The text goes in unchanged, without a dot being added or merged: "."
  // into "foo.dll" gives "foo..dll".
  const BinaryCase cases[] = {
      {"", "", ""},
      {"", "txt", ""},
      {".", "txt", ""},
      {"..", "txt", ""},
      {"foo.dll", "", "foo.dll"},
      {"foo.dll", ".", "foo..dll"},
      {"foo", " (1)", "foo (1)"},
      {"foo.jpg", " (1)", "foo (1).jpg"},
      {"/a/b/foo.tar.gz", " (2)", "/a/b/foo.tar (2).gz"},
      {"/a.b/foo", "X", "/a.b/fooX"},
      {"/导出/照片.jpg", " (1)", "/导出/照片 (1).jpg"},
  };
  for (const BinaryCase& c : cases) {
    EXPECT_EQ(c.expected, FilePath(c.first).InsertBeforeExtension(c.second).value())
        << "'" << c.first << "' + '" << c.second << "'";
  }
}

TEST(FilePathTest, AddAndReplaceExtension) {
  struct Case {
    const char* path;
    const char* extension;
    const char* added;
    const char* replaced;
  };
  // The extension may come with or without its dot, and a dot already ending the name is not
  // doubled: "foo." with "txt" gives "foo.txt". An extension of "" or "." means none, so adding
  // changes nothing and replacing strips the old one. Replacing affects the last extension alone,
  // so "foo.tar" with "gz" becomes "foo.gz".
  const Case cases[] = {
      {"", "txt", "", ""},
      {".", "txt", "", ""},
      {"..", "txt", "", ""},
      {"foo.dll", "", "foo.dll", "foo"},
      {"foo.dll", ".", "foo.dll", "foo"},
      {"foo", "txt", "foo.txt", "foo.txt"},
      {"foo.", "txt", "foo.txt", "foo.txt"},
      {"foo", ".txt", "foo.txt", "foo.txt"},
      {"foo.dll", "txt", "foo.dll.txt", "foo.txt"},
      {"foo.dll", ".txt", "foo.dll.txt", "foo.txt"},
      {"/a/foo.tar", "gz", "/a/foo.tar.gz", "/a/foo.gz"},
      {"/a/foo/", "txt", "/a/foo.txt", "/a/foo.txt"},
      {"/a.b/foo", "jpg", "/a.b/foo.jpg", "/a.b/foo.jpg"},
      {"相册/封面.png", "jpg", "相册/封面.png.jpg", "相册/封面.jpg"},
  };
  for (const Case& c : cases) {
    FilePath path(c.path);
    EXPECT_EQ(c.added, path.AddExtension(c.extension).value())
        << "'" << c.path << "' add '" << c.extension << "'";
    EXPECT_EQ(c.replaced, path.ReplaceExtension(c.extension).value())
        << "'" << c.path << "' replace '" << c.extension << "'";
  }
}

TEST(FilePathTest, MatchesExtension) {
  // Letter case is ignored on both sides, but the argument must include the dot. An empty argument
  // matches a path that has no extension.
  EXPECT_TRUE(FilePath("a/b.JPG").MatchesExtension(".jpg"));
  EXPECT_TRUE(FilePath("a/b.jpg").MatchesExtension(".Jpg"));
  EXPECT_FALSE(FilePath("a/b.jpg").MatchesExtension("jpg"));
  EXPECT_FALSE(FilePath("a/b.jpeg").MatchesExtension(".jpg"));
  EXPECT_TRUE(FilePath("a/b").MatchesExtension(""));
}

TEST(FilePathTest, AbsoluteAndParent) {
  EXPECT_TRUE(FilePath("/").IsAbsolute());
  EXPECT_TRUE(FilePath("/a/b").IsAbsolute());
  EXPECT_FALSE(FilePath("a/b").IsAbsolute());
  EXPECT_FALSE(FilePath("").IsAbsolute());
  EXPECT_FALSE(FilePath("./a").IsAbsolute());

  // What counts is a whole component equal to "..", wherever it stands; names that merely begin or
  // end with two dots, such as "..b" and "c..", do not.
  EXPECT_TRUE(FilePath("../a").ReferencesParent());
  EXPECT_TRUE(FilePath("/a/../b").ReferencesParent());
  EXPECT_TRUE(FilePath("a/..").ReferencesParent());
  EXPECT_FALSE(FilePath("/a/..b/c..").ReferencesParent());
  EXPECT_FALSE(FilePath("/a/b").ReferencesParent());
}

TEST(FilePathTest, Components) {
  struct Case {
    const char* path;
    std::vector<std::string> components;
  };
  // A leading root is a component of its own, which keeps "/foo" distinct from "foo". Repeated and
  // trailing separators add no empty components.
  const Case cases[] = {
      {"", {}},
      {".", {}},
      {"foo", {"foo"}},
      {"/foo", {"/", "foo"}},
      {"/foo/bar/", {"/", "foo", "bar"}},
      {"foo//bar", {"foo", "bar"}},
      {"//foo", {"//", "foo"}},
      {"照片/旅行", {"照片", "旅行"}},
  };
  for (const Case& c : cases) {
    // A new vector for each row keeps the result independent of whether GetComponents clears its
    // output first.
    std::vector<std::string> components;
    FilePath(c.path).GetComponents(&components);
    EXPECT_EQ(c.components, components) << c.path;
  }
}

TEST(FilePathTest, IsParentAndRelativePath) {
  struct Case {
    const char* parent;
    const char* child;
    bool is_parent;
    const char* relative;
  };
  // The comparison goes by component, not by text: "/foo/ba" is a prefix of "/foo/bar/baz" as a
  // string but is not its parent. A path is not its own parent, and the empty path is a parent of
  // nothing.
  const Case cases[] = {
      {"/", "/foo/bar/baz", true, "foo/bar/baz"},
      {"/foo", "/foo/bar/baz", true, "bar/baz"},
      {"/foo/bar/", "/foo/bar/baz", true, "baz"},
      {"foo/bar", "foo/bar/baz", true, "baz"},
      {"/foo/bar", "/foo/bar", false, ""},
      {"/foo/ba", "/foo/bar/baz", false, ""},
      {"/foo/bar/baz", "/foo/bar", false, ""},
      {"", "foo", false, ""},
      {"/相册", "/相册/旅行/1.jpg", true, "旅行/1.jpg"},
  };
  for (const Case& c : cases) {
    FilePath parent(c.parent);
    FilePath child(c.child);
    EXPECT_EQ(c.is_parent, parent.IsParent(child)) << c.parent << " / " << c.child;
    // Starts empty, and the rows that fail expect it to be empty still.
    FilePath relative;
    EXPECT_EQ(c.is_parent, parent.AppendRelativePath(child, &relative));
    EXPECT_EQ(c.relative, relative.value());
  }
}

TEST(FilePathTest, ComparisonAndConversions) {
  EXPECT_EQ(FilePath("/a/b"), FilePath("/a/b"));
  // Equality compares the text as written, without normalizing, so a trailing separator makes a
  // different path.
  EXPECT_NE(FilePath("/a/b"), FilePath("/a/b/"));
  EXPECT_NE(FilePath("/a/B"), FilePath("/a/b"));
  EXPECT_LT(FilePath("/a/a"), FilePath("/a/b"));
  EXPECT_TRUE(FilePath().empty());

  const std::string utf8 = "/home/用户/照片 2012.jpg";
  // One path is taken through UTF-8, wide and std::filesystem forms and back; the non-ASCII
  // characters would expose a lossy step.
  FilePath path = FilePath::FromUTF8Unsafe(utf8);
  EXPECT_EQ(utf8, path.AsUTF8Unsafe());
  EXPECT_EQ(L"/home/用户/照片 2012.jpg", path.ToWStringHack());
  EXPECT_EQ(path, FilePath::FromWStringHack(L"/home/用户/照片 2012.jpg"));
  EXPECT_EQ(path, FilePath::FromStdPath(path.AsStdPath()));
  EXPECT_EQ(utf8, path.AsStdPath().string());

  std::ostringstream out;
  out << path;
  EXPECT_EQ(utf8, out.str());

  EXPECT_EQ("/a/b", FilePath("/a/b//").StripTrailingSeparators().value());
  // The root is nothing but a separator, and stripping it would turn an absolute path into an
  // empty one.
  EXPECT_EQ("/", FilePath("/").StripTrailingSeparators().value());
  EXPECT_TRUE(FilePath::IsSeparator('/'));
  EXPECT_FALSE(FilePath::IsSeparator('\\'));
}

}  // namespace
