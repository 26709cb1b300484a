// The tree's layers, lowest first:
//
//   base <- core <- brindle/data <- brindle/gui <- brindle/shell
//
// A layer includes only from the layers below it: base includes neither core
// nor brindle, core includes nothing of brindle, brindle/data nothing of
// brindle/gui or brindle/shell, brindle/gui nothing of brindle/shell. The
// program's executables (brindle/program, crash_report, installer) stand on
// top and may include anything.
//
// Includes that break a rule today are listed below, each with its reason.
// The list only shrinks: a new breach fails the test, and so does a listed
// one that no longer occurs (strike it from the list).
//
// The shell's workflow controller keeps to its own jobs (start-up,
// shut-down, log-out, the close question, the update check): it includes no
// file dialog, message box or view registry, whose work is their owners'.
//
// Beside the includes: the GUI looks the installed data layer up in one
// place only, the pages' data door.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;

struct KnownBreach {
  const char* file;      // Repository-relative, as scanned.
  const char* included;  // As written in the #include.
  const char* reason;
};

constexpr KnownBreach kKnownBreaches[] = {
    // The data layer.
    {"brindle/data/bitmap_transforms.cc", "brindle/gui/themes/theme_colors.h",
     "the crop's matte colour is kept in the theme's colour table"},
};

// One quoted #include of a source.
struct Include {
  int line;
  std::string path;
};

// The lines of `text` (the first is number 1) with their comments removed:
// block comments (open or opening on the line) and a trailing line comment.
std::vector<std::string> CodeLines(const std::string& text) {
  std::vector<std::string> code_lines;
  bool in_block_comment = false;
  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    std::string code;
    for (size_t i = 0; i < raw.size();) {
      if (in_block_comment) {
        const size_t end = raw.find("*/", i);
        if (end == std::string::npos) break;
        in_block_comment = false;
        i = end + 2;
      } else if (raw.compare(i, 2, "/*") == 0) {
        in_block_comment = true;
        i += 2;
      } else if (raw.compare(i, 2, "//") == 0) {
        break;
      } else {
        code += raw[i++];
      }
    }
    code_lines.push_back(code);
  }
  return code_lines;
}

// The quoted #includes of `text`, skipping those inside comments. A
// directive may have blanks around its '#'.
std::vector<Include> QuotedIncludes(const std::string& text) {
  std::vector<Include> found;
  const std::vector<std::string> code_lines = CodeLines(text);
  for (int number = 1; number <= static_cast<int>(code_lines.size()); ++number) {
    const std::string& code = code_lines[number - 1];
    size_t i = code.find_first_not_of(" \t");
    if (i == std::string::npos || code[i] != '#') continue;
    i = code.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || code.compare(i, 7, "include") != 0) continue;
    i = code.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || code[i] != '"') continue;
    const size_t close = code.find('"', i + 1);
    if (close == std::string::npos) continue;
    found.push_back({number, code.substr(i + 1, close - i - 1)});
  }
  return found;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Why `file` may not include `included`; empty when it may.
std::string RuleBroken(const std::string& file, const std::string& included) {
  if (StartsWith(file, "base/") &&
      (StartsWith(included, "core/") || StartsWith(included, "brindle/")))
    return "base includes neither core nor brindle";
  if (StartsWith(file, "core/") && StartsWith(included, "brindle/"))
    return "core includes nothing of brindle";
  if (StartsWith(file, "brindle/data/") &&
      (StartsWith(included, "brindle/gui/") || StartsWith(included, "brindle/shell/")))
    return "brindle/data includes nothing of brindle/gui or brindle/shell";
  if (StartsWith(file, "brindle/gui/") && StartsWith(included, "brindle/shell/"))
    return "brindle/gui includes nothing of brindle/shell";
  if (StartsWith(file, "brindle/shell/workflow_controller") &&
      (included == "brindle/gui/controls/file_dialog.h" ||
       included == "brindle/gui/dialogs/alert_box_view.h" ||
       included == "brindle/gui/view_registry.h"))
    return "the workflow controller runs no file dialog, makes no message box and looks no view "
           "up: the pages, the main window and the hub do";
  return std::string();
}

struct Breach {
  std::string file;
  int line;
  std::string included;
  std::string rule;
};

// Calls `visit(file, text)` for every source (.cc, .h) under `folder` of
// `root`; `file` is repository-relative.
template <typename Visit>
void ForEachSource(const fs::path& root, const fs::path& folder, Visit visit) {
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".cc" && extension != ".h") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    visit(entry.path().lexically_relative(root).generic_string(), text);
  }
}

// Every breach in the sources under base/, core/ and brindle/ of `root`;
// `files` counts the sources read.
std::vector<Breach> ScanTree(const fs::path& root, int* files) {
  std::vector<Breach> breaches;
  for (const char* top : {"base", "core", "brindle"}) {
    ForEachSource(root, top, [&](const std::string& file, const std::string& text) {
      ++*files;
      for (const Include& include : QuotedIncludes(text)) {
        const std::string rule = RuleBroken(file, include.path);
        if (!rule.empty()) breaches.push_back({file, include.line, include.path, rule});
      }
    });
  }
  std::sort(breaches.begin(), breaches.end(), [](const Breach& a, const Breach& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return breaches;
}

TEST(LayerRules, ScannerReadsIncludeDirectivesOnly) {
  const std::vector<Include> found = QuotedIncludes(
      "#include \"a/one.h\"\n"
      "  #  include  \"a/two.h\"  // trailing\n"
      "// #include \"a/commented.h\"\n"
      "/* #include \"a/in_block.h\"\n"
      "#include \"a/still_in_block.h\" */ #include \"a/after_block.h\"\n"
      "#include <vector>\n"
      "const char* s = \"#include \\\"a/literal.h\\\"\";\n"
      "#include_next \"a/next.h\"\n"
      "#include \"a/three.h\"\n");
  std::vector<std::pair<int, std::string>> got;
  for (const Include& include : found) got.emplace_back(include.line, include.path);
  const std::vector<std::pair<int, std::string>> want = {
      {1, "a/one.h"}, {2, "a/two.h"}, {5, "a/after_block.h"}, {9, "a/three.h"}};
  EXPECT_EQ(got, want);
}

TEST(LayerRules, EachLayerIncludesOnlyTheLayersBelow) {
  struct Case {
    const char* file;
    const char* included;
    bool breaks;
  } const cases[] = {
      {"base/files.cc", "base/logging.h", false},
      {"base/files.cc", "core/SyncRun.h", true},
      {"base/files.cc", "brindle/data/data_layer.h", true},
      {"core/SyncRun.cc", "base/logging.h", false},
      {"core/SyncRun.cc", "brindle/data/data_layer.h", true},
      {"brindle/data/photos.cc", "core/SyncRun.h", false},
      {"brindle/data/photos.cc", "brindle/data/albums.h", false},
      {"brindle/data/photos.cc", "brindle/gui/view_ids.h", true},
      {"brindle/data/photos.cc", "brindle/shell/app_main.h", true},
      {"brindle/gui/home/home_page.cc", "brindle/data/photos.h", false},
      {"brindle/gui/home/home_page.cc", "brindle/gui/frame/main_ui_hub.h", false},
      {"brindle/gui/home/home_page.cc", "brindle/shell/app_main.h", true},
      {"brindle/shell/app_main.cc", "brindle/gui/frame/main_window.h", false},
      {"brindle/program/brindle_main.cc", "brindle/shell/app_main.h", false},
      // The controller keeps to its own jobs.
      {"brindle/shell/workflow_controller.cc", "brindle/gui/frame/main_ui_hub.h", false},
      {"brindle/shell/workflow_controller.cc", "brindle/gui/controls/file_dialog.h", true},
      {"brindle/shell/workflow_controller.h", "brindle/gui/view_registry.h", true},
      {"brindle/shell/workflow_controller.cc", "brindle/gui/dialogs/alert_box_view.h", true},
      {"brindle/shell/app_main.cc", "brindle/gui/controls/file_dialog.h", false},
      // A folder whose name only begins like a layer's is not that layer.
      {"brindle/database/x.cc", "brindle/gui/view_ids.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!RuleBroken(c.file, c.included).empty(), c.breaks) << c.file << " -> " << c.included;
}

TEST(LayerRules, TheTreeKeepsItsLayers) {
  int files = 0;
  const std::vector<Breach> breaches = ScanTree(fs::path(BRINDLE_SOURCE_DIR), &files);
  ASSERT_GT(files, 300) << "the scan found the sources";

  std::set<std::pair<std::string, std::string>> known;
  for (const KnownBreach& k : kKnownBreaches) {
    EXPECT_TRUE(known.emplace(k.file, k.included).second)
        << "listed twice: " << k.file << " -> " << k.included;
  }
  std::set<std::pair<std::string, std::string>> seen;
  for (const Breach& b : breaches) {
    const std::pair<std::string, std::string> key(b.file, b.included);
    seen.insert(key);
    if (!known.count(key)) {
      ADD_FAILURE() << b.file << ":" << b.line << ": #include \"" << b.included << "\": " << b.rule;
    }
  }
  for (const KnownBreach& k : kKnownBreaches) {
    if (!seen.count({k.file, k.included})) {
      ADD_FAILURE() << "listed but gone (strike it from kKnownBreaches): " << k.file << " -> "
                    << k.included;
    }
  }
  std::printf("Layer rules: %d sources scanned, %zu known breaches left\n", files,
              std::size(kKnownBreaches));
}

// The lines of `text` whose code looks up the installed data layer.
std::vector<int> DataLayerLookups(const std::string& text) {
  std::vector<int> lines;
  const std::vector<std::string> code_lines = CodeLines(text);
  for (size_t i = 0; i < code_lines.size(); ++i) {
    if (code_lines[i].find("DataLayer::Current(") != std::string::npos)
      lines.push_back(static_cast<int>(i) + 1);
  }
  return lines;
}

TEST(LayerRules, LookupsFoundInCodeOnly) {
  EXPECT_EQ(std::vector<int>({2, 4}),
            DataLayerLookups("// DataLayer::Current() in a comment\n"
                             "DataLayer::Current()->Login();\n"
                             "/* DataLayer::Current()\n"
                             "*/ if (DataLayer* layer = DataLayer::Current()) {}\n"
                             "RealDataLayer::Current2();\n"));
}

// The GUI reaches the data layer through the pages' data door
// (PageDataDoor::layer), never by looking it up itself.
TEST(LayerRules, TheGuiReachesTheDataLayerThroughTheDoor) {
  const std::string door = "brindle/gui/frame/page_context.cc";
  int door_lookups = 0;
  ForEachSource(fs::path(BRINDLE_SOURCE_DIR), "brindle/gui",
                [&](const std::string& file, const std::string& text) {
                  for (int line : DataLayerLookups(text)) {
                    if (file == door)
                      ++door_lookups;
                    else
                      ADD_FAILURE()
                          << file << ":" << line << ": looks the data layer up; ask the data door";
                  }
                });
  EXPECT_GT(door_lookups, 0) << "the door itself moved: update this test";
}

}  // namespace
