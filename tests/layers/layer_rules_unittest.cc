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
// Inside core/ the folders stand in an order of their own, lowest first:
//
//   proto, sql <- runtime <- image <- net <- account <- cache <- transfer
//     <- library <- sync <- context
//
// A folder includes only from itself and the folders before it (proto and
// sql include nothing of each other); every source of core/ lies in one of
// them (core/<folder>/README.md says what each holds).
//
// Includes that break a rule today are listed below, each with its reason.
// The list only shrinks: a new breach fails the test, and so does a listed
// one that no longer occurs (strike it from the list).
//
// The shell's workflow controller keeps to its own jobs (start-up,
// shut-down, log-out, the close question, the update check): it includes no
// file dialog or message box, whose work is their owners'.
//
// No include knot in core/ is larger than two: sources that include each
// other round in a cycle (a header and its .cc counted as one) are at most a
// pair; a larger knot can be neither read nor changed apart. Knots larger
// than that are listed by folder below, each with its reason.
//
// Beside the includes: in brindle/ only the program root looks the
// program's parts up (singletons, the view registry, the hub's commands, the
// data layer); every other part is handed what it uses. And no part reads a
// page through the view registry: what other views need to know (the
// contacts, say) is a data module's, so a page's view id is named only by the
// page and the list of ids.
//
// In core/, a function is defined in the folder whose header declares it: a
// member (Class::Method) beside its class's header, a free function beside
// its declaration. A lower folder then never needs a higher one to link.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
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
    // core/'s folders.
    {"core/image/image_copies.cc", "core/transfer/upload_data.h",
     "the copies are made into the import's record (UploadData, with its error codes), which "
     "the import and upload jobs own"},
};

// core/'s folders, lowest first.
constexpr const char* kCoreFolders[] = {"proto",   "sql",     "runtime", "image",
                                        "net",     "account", "cache",   "transfer",
                                        "library", "sync",    "context"};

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

// The place of `path`'s folder in kCoreFolders; -1 when `path` is not in
// one of core/'s folders.
int CoreRank(const std::string& path) {
  if (!StartsWith(path, "core/")) return -1;
  const size_t slash = path.find('/', 5);
  if (slash == std::string::npos) return -1;
  const std::string folder = path.substr(5, slash - 5);
  for (size_t i = 0; i < std::size(kCoreFolders); ++i) {
    if (folder == kCoreFolders[i]) return static_cast<int>(i);
  }
  return -1;
}

// Why `file` may not include `included`; empty when it may.
std::string RuleBroken(const std::string& file, const std::string& included) {
  if (StartsWith(file, "base/") &&
      (StartsWith(included, "core/") || StartsWith(included, "brindle/")))
    return "base includes neither core nor brindle";
  if (StartsWith(file, "core/") && StartsWith(included, "brindle/"))
    return "core includes nothing of brindle";
  if (StartsWith(file, "core/") && StartsWith(included, "core/")) {
    const int from = CoreRank(file);
    const int to = CoreRank(included);
    if (from < 0 || to < 0) return "core's sources lie in the folders of its order";
    if (to > from) return "a folder of core includes nothing of the folders above it";
    if (from != to && from <= 1 && to <= 1) return "proto and sql include nothing of each other";
  }
  if (StartsWith(file, "brindle/data/") &&
      (StartsWith(included, "brindle/gui/") || StartsWith(included, "brindle/shell/")))
    return "brindle/data includes nothing of brindle/gui or brindle/shell";
  if (StartsWith(file, "brindle/gui/") && StartsWith(included, "brindle/shell/"))
    return "brindle/gui includes nothing of brindle/shell";
  if (StartsWith(file, "brindle/shell/workflow_controller") &&
      (included == "brindle/gui/controls/file_dialog.h" ||
       included == "brindle/gui/dialogs/alert_box_view.h"))
    return "the workflow controller runs no file dialog and makes no message box: the pages and "
           "the main window do";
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
      {"base/files.cc", "core/sync/sync_run.h", true},
      {"base/files.cc", "brindle/data/data_layer.h", true},
      {"core/sync/sync_run.cc", "base/logging.h", false},
      {"core/sync/sync_run.cc", "brindle/data/data_layer.h", true},
      {"brindle/data/photos.cc", "core/sync/sync_run.h", false},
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
      {"brindle/shell/workflow_controller.cc", "brindle/gui/dialogs/alert_box_view.h", true},
      {"brindle/shell/app_main.cc", "brindle/gui/controls/file_dialog.h", false},
      // A folder whose name only begins like a layer's is not that layer.
      {"brindle/database/x.cc", "brindle/gui/view_ids.h", false},
      // core/'s folders: down and within a folder, never up.
      {"core/cache/cache_manager.cc", "core/cache/photo_db.h", false},
      {"core/cache/cache_manager.cc", "core/runtime/event_notification.h", false},
      {"core/cache/cache_manager.cc", "core/proto/Protobuf.pb.h", false},
      {"core/cache/cache_manager.cc", "base/logging.h", false},
      {"core/cache/cache_manager.cc", "core/transfer/photo_importer.h", true},
      {"core/cache/cache_manager.cc", "core/context/manager_registry.h", true},
      {"core/context/manager_registry.cc", "core/sync/sync_manager.h", false},
      {"core/runtime/event_notification.h", "core/cache/cache_notice.h", true},
      {"core/sql/statement.cc", "core/proto/message_ref.h", true},
      {"core/proto/message_ref.cc", "core/sql/statement.h", true},
      {"core/proto/message_ref.cc", "core/runtime/unique_id.h", true},
      // A file outside the folders, or a folder not in the order.
      {"core/cache_manager.cc", "core/cache/photo_db.h", true},
      {"core/cachet/x.cc", "core/cache/photo_db.h", true},
      {"core/sync/sync_run.cc", "core/SyncRun.h", true},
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

// Every source of core/ lies in one of the folders of its order (one that
// includes nothing would escape the include rules).
TEST(LayerRules, CoreSourcesLieInItsFolders) {
  int files = 0;
  ForEachSource(fs::path(BRINDLE_SOURCE_DIR), "core",
                [&](const std::string& file, const std::string&) {
                  ++files;
                  EXPECT_GE(CoreRank(file), 0) << file << ": not in a folder of kCoreFolders";
                });
  EXPECT_GT(files, 100) << "the scan found core's sources";
}

// Include knots ------------------------------------------------------------

// The largest knot allowed: two units that lean on each other.
constexpr size_t kMaxKnotSize = 2;

// Folders of core/ that still hold a larger knot, each with its reason. The
// list only shrinks: a new large knot fails the test, and so does a folder
// listed that no longer holds one (strike it from the list).
struct KnownKnot {
  const char* folder;  // As "core/library".
  const char* reason;
};

// None is left: a new one needs its reason here.
const std::vector<KnownKnot> kKnownKnots = {};

// The unit of a source: its path without the extension (x.h and x.cc are
// one unit, "x").
std::string UnitOf(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// The folder of a unit of core/: "core/<folder>".
std::string CoreFolderOf(const std::string& unit) {
  const size_t slash = unit.find('/', 5);
  return slash == std::string::npos ? unit : unit.substr(0, slash);
}

using IncludeGraph = std::map<std::string, std::set<std::string>>;

// The knots of `graph` (unit -> units it includes) of more than one unit,
// each sorted, in the order of their first unit.
std::vector<std::vector<std::string>> IncludeKnots(const IncludeGraph& graph) {
  // Tarjan's strongly connected components.
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> knots;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& unit) {
    index[unit] = low[unit] = next++;
    stack.push_back(unit);
    on_stack.insert(unit);
    const auto edges = graph.find(unit);
    if (edges != graph.end()) {
      for (const std::string& to : edges->second) {
        if (!index.count(to)) {
          visit(to);
          low[unit] = std::min(low[unit], low[to]);
        } else if (on_stack.count(to)) {
          low[unit] = std::min(low[unit], index[to]);
        }
      }
    }
    if (low[unit] != index[unit]) return;
    std::vector<std::string> knot;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      on_stack.erase(member);
      knot.push_back(member);
    } while (member != unit);
    if (knot.size() > 1) {
      std::sort(knot.begin(), knot.end());
      knots.push_back(knot);
    }
  };
  for (const auto& entry : graph) {
    if (!index.count(entry.first)) visit(entry.first);
  }
  std::sort(knots.begin(), knots.end());
  return knots;
}

// The include graph of core/'s units under `root`: quoted includes of core/
// files, a unit's includes of itself left out.
IncludeGraph CoreIncludeGraph(const fs::path& root) {
  IncludeGraph graph;
  ForEachSource(root, "core", [&](const std::string& file, const std::string& text) {
    const std::string unit = UnitOf(file);
    std::set<std::string>& edges = graph[unit];
    for (const Include& include : QuotedIncludes(text)) {
      if (!StartsWith(include.path, "core/")) continue;
      const std::string to = UnitOf(include.path);
      if (to != unit) edges.insert(to);
    }
  });
  return graph;
}

TEST(LayerRules, KnotsAreFoundWithAHeaderAndItsSourceAsOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> includes;  // file -> included
    std::vector<std::vector<std::string>> want;
  } const cases[] = {
      {"a chain is no knot", {{"a.cc", "b.h"}, {"b.cc", "c.h"}}, {}},
      {"a header and its source are one unit", {{"a.cc", "a.h"}, {"a.h", "b.h"}}, {}},
      {"a source including the header that includes its own",
       {{"job.h", "upload.h"}, {"upload.cc", "job.h"}},
       {{"job", "upload"}}},
      {"three round",
       {{"a.cc", "b.h"}, {"b.cc", "c.h"}, {"c.cc", "a.h"}, {"d.cc", "a.h"}},
       {{"a", "b", "c"}}},
      {"two knots apart",
       {{"a.h", "b.h"}, {"b.cc", "a.h"}, {"x.cc", "y.h"}, {"y.cc", "z.h"}, {"z.h", "x.h"}},
       {{"a", "b"}, {"x", "y", "z"}}},
  };
  for (const Case& c : cases) {
    IncludeGraph graph;
    for (const auto& [file, included] : c.includes) {
      const std::string from = UnitOf(file);
      const std::string to = UnitOf(included);
      graph[from];
      graph[to];
      if (from != to) graph[from].insert(to);
    }
    EXPECT_EQ(c.want, IncludeKnots(graph)) << c.name;
  }
}

TEST(LayerRules, NoLargeIncludeKnotInCore) {
  const IncludeGraph graph = CoreIncludeGraph(fs::path(BRINDLE_SOURCE_DIR));
  ASSERT_GT(graph.size(), 100u) << "the scan found core's sources";
  std::set<std::string> known;
  for (const KnownKnot& k : kKnownKnots) {
    EXPECT_TRUE(known.insert(k.folder).second) << "listed twice: " << k.folder;
  }
  std::set<std::string> seen;
  size_t pairs = 0;
  size_t larger = 0;
  for (const std::vector<std::string>& knot : IncludeKnots(graph)) {
    if (knot.size() <= kMaxKnotSize) {
      ++pairs;
      continue;
    }
    ++larger;
    std::string members;
    std::set<std::string> folders;
    for (const std::string& unit : knot) {
      members += " " + unit;
      folders.insert(CoreFolderOf(unit));
    }
    const std::string folder = *folders.begin();
    seen.insert(folder);
    if (folders.size() > 1 || !known.count(folder)) {
      ADD_FAILURE() << "an include knot of " << knot.size() << " (at most " << kMaxKnotSize
                    << "):" << members
                    << ": split what they share into a file of its own, or hand a part in "
                       "instead of including its owner";
    }
  }
  for (const KnownKnot& k : kKnownKnots) {
    if (!seen.count(k.folder)) {
      ADD_FAILURE() << "listed but gone (strike it from kKnownKnots): " << k.folder;
    }
  }
  std::printf("Include knots in core/: %zu of two, %zu larger (%zu folders listed)\n", pairs,
              larger, std::size(kKnownKnots));
}

bool CallsName(const std::string& code, const std::string& name);

// "X* X::GetInstance() {": a class's own accessor defined, no look-up.
bool DefinesOwnAccessor(const std::string& code) {
  static const std::regex pattern(R"(^(\w+)\* \1::GetInstance\(\) \{)");
  return std::regex_search(code, pattern);
}

// core/transfer/ is built with the parts it uses (TransferParts): none of its
// code looks a part up. Its queues' own accessors are declared there (the
// composition answers them) and are no look-up.
TEST(LayerRules, TransferLooksNoPartUp) {
  const char* const kLookups[] = {"GetInstance",
                                  "GetIfExists",
                                  "ImportCache::Get",
                                  "EventNotification::PostNotify",
                                  "ImageCopySizes::FromContext",
                                  "GetDefaultImportCache"};
  int files = 0;
  ForEachSource(fs::path(BRINDLE_SOURCE_DIR), "core/transfer",
                [&](const std::string& file, const std::string& text) {
                  ++files;
                  const std::vector<std::string> lines = CodeLines(text);
                  for (size_t i = 0; i < lines.size(); ++i) {
                    const std::string& code = lines[i];
                    // An accessor's declaration: "static X* GetInstance();".
                    if (code.find("static ") != std::string::npos &&
                        code.find("* GetInstance();") != std::string::npos)
                      continue;
                    // Its definition, reading the slot the owner fills.
                    if (DefinesOwnAccessor(code)) continue;
                    for (const char* lookup : kLookups) {
                      EXPECT_FALSE(CallsName(code, lookup))
                          << file << ":" << i + 1 << ": looks up " << lookup
                          << "; take it from the TransferParts handed in";
                    }
                  }
                });
  EXPECT_GT(files, 10) << "the scan found core/transfer";
}

// The parts a line of core/ code looks up, by the name it calls: a
// singleton's accessor (X::GetInstance(), X::GetIfExists()), or a helper
// that finds a part itself: the hub's static notices (PostNotify,
// BindNotify), the import cache and copy sizes of the context, the
// password keyring (PasswordKeyring::Get; the owner hands it in). An
// accessor's own declaration ("static X* GetInstance();") and definition
// ("X* X::GetInstance() {") are no look-up.
std::vector<std::string> PartLookups(const std::string& code) {
  const char* const kNames[] = {"GetInstance",
                                "GetIfExists",
                                "PostNotify",
                                "BindNotify",
                                "ImportCache::Get",
                                "ImageCopySizes::FromContext",
                                "GetDefaultImportCache",
                                "PasswordKeyring::Get"};
  static const std::regex kAccessorDeclaration(
      R"(^\s*static\s+[A-Za-z_][A-Za-z_0-9:]*\s*\*\s*(GetInstance|GetIfExists)\s*\(\s*\)\s*;\s*$)");
  const bool declaration = std::regex_match(code, kAccessorDeclaration);
  std::vector<std::string> found;
  for (const char* name : kNames) {
    if (!CallsName(code, name)) continue;
    const size_t at = code.find(std::string(name) + "()");
    const size_t after =
        at == std::string::npos ? at : code.find_first_not_of(" \t", at + std::strlen(name) + 2);
    const bool own = declaration || (after != std::string::npos && code[after] == '{');
    if (!own) found.push_back(name);
  }
  return found;
}

TEST(LayerRules, PartLookupsAreFoundHiddenOrNot) {
  const struct Case {
    const char* code;
    std::vector<std::string> want;
  } cases[] = {
      {"cache::CacheManager::GetInstance()->Flush();", {"GetInstance"}},
      {"  WSWrapper* factory = WSWrapper::GetInstance ();", {"GetInstance"}},
      {"if (auto* s = Store::GetIfExists()) s->Stop();", {"GetIfExists"}},
      {"EventNotification::PostNotify(FROM_HERE, &EventNotification::NotifySyncStarted);",
       {"PostNotify"}},
      {"Post(EventNotification::BindNotify(&EventNotification::NotifyAlbumDeleted, id));",
       {"BindNotify"}},
      {"return [hub = GetInstance(), method]() {};", {"GetInstance"}},
      {"BindNotify(method, std::forward<Args>(args)...));", {"BindNotify"}},
      {"parts.copy_sizes = ImageCopySizes::FromContext();", {"ImageCopySizes::FromContext"}},
      {"ImportCache* cache = GetDefaultImportCache();", {"GetDefaultImportCache"}},
      {"new AccountDB(folder, PasswordKeyring::Get());", {"PasswordKeyring::Get"}},
      // Handed in, or an accessor of its own.
      {"PostToHub(m_parts.hub, FROM_HERE, &EventNotification::NotifySyncStarted);", {}},
      {"Post(BindToHub(hub(), &EventNotification::NotifyAlbumDeleted, id));", {}},
      {"  static SyncManager* GetInstance();", {}},
      {"WSWrapper* WSWrapper::GetInstance() { return Singleton<WSWrapper>::get(); }", {}},
      {"CacheManager* CacheManager::GetInstance()  {", {}},
      {"x.MyGetInstance(); int GetInstanceCount = 0;", {}},
      {"Part* part = ready ? Part::GetInstance() : nullptr;", {"GetInstance"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, PartLookups(c.code)) << c.code;
}

struct KnownLookingFolder {
  const char* folder;
  const char* reason;
};

// core/'s folders whose code still looks parts up, each with its reason.
// The list only shrinks: a folder not listed that looks a part up fails the
// test, and so does a listed one that no longer does (strike it).
const std::vector<KnownLookingFolder> kFoldersStillLooking = {};

// The folders below the composition (core/context/, which makes the parts
// and answers their accessors) are built with the parts they use, as
// transfer/ is with TransferParts and sync/ with SyncParts: none of their
// code looks a part up, openly or through a helper that does.
TEST(LayerRules, LowerFoldersLookNoPartUp) {
  const fs::path root(BRINDLE_SOURCE_DIR);
  std::map<std::string, int> lookups_by_folder;
  for (const char* folder : kCoreFolders) {
    if (std::string(folder) == "context") continue;
    const bool listed = std::any_of(
        kFoldersStillLooking.begin(), kFoldersStillLooking.end(),
        [&](const KnownLookingFolder& known) { return std::string(known.folder) == folder; });
    int files = 0;
    int& lookups = lookups_by_folder[folder];
    ForEachSource(root, fs::path("core") / folder,
                  [&](const std::string& file, const std::string& text) {
                    ++files;
                    const std::vector<std::string> lines = CodeLines(text);
                    for (size_t i = 0; i < lines.size(); ++i) {
                      for (const std::string& name : PartLookups(lines[i])) {
                        ++lookups;
                        if (!listed) {
                          ADD_FAILURE() << file << ":" << i + 1 << ": looks up " << name
                                        << "; take it from the parts the class is made with";
                        }
                      }
                    }
                  });
    EXPECT_GT(files, 0) << "core/" << folder << " holds no source";
    if (listed) {
      EXPECT_GT(lookups, 0) << "core/" << folder
                            << " looks nothing up: strike it from kFoldersStillLooking";
    }
  }
  for (const auto& [folder, lookups] : lookups_by_folder)
    std::printf("Look-ups of parts in core/%s: %d\n", folder.c_str(), lookups);
}

// Process-wide look-ups. Every long-lived part of the GUI program is a
// member of the program root (brindle/shell/program_root.h), which hands
// each part what it uses; nothing else in brindle/ looks a part up. The kinds
// of look-up, as written in code (comments are skipped):
//
//   GetInstance    a singleton's accessor: X::GetInstance()
//   GetIfExists    the same, when it was made: X::GetIfExists()
//   ViewRegistry   the registry of views reached by its class name
//                  (ViewRegistry::...), not through the registry handed in
//   hub commands   the shell's commands taken from the hub
//                  (hub->commands(), hub()->commands()) instead of the page
//                  context's commands()
//   DataLayer      the installed data layer: DataLayer::Current()
enum LookupKind { kGetInstance, kGetIfExists, kViewRegistry, kHubCommands, kDataLayer, kKinds };

const char* const kKindNames[kKinds] = {"GetInstance", "GetIfExists",
                                        "ViewRegistry::", "MainUIHub::commands()",
                                        "DataLayer::Current()"};

// Where a kind is at home: the root may look anything up, a class defines
// its own members, and the page context is the pages' one door to the
// shell's commands.
bool AtHome(const std::string& file, LookupKind kind) {
  if (StartsWith(file, "brindle/shell/program_root.")) return true;
  if (kind == kViewRegistry && StartsWith(file, "brindle/gui/view_registry.")) return true;
  if (kind == kHubCommands && file == "brindle/gui/frame/page_context.cc") return true;
  return false;
}

struct KnownLookup {
  const char* file;
  LookupKind kind;
  const char* reason;
};

// Look-ups outside the root still made today, each with its reason. The list
// only shrinks: a new look-up fails the test, and so does a listed one that
// no longer occurs (strike it from the list).
constexpr KnownLookup kKnownLookups[] = {
    {"brindle/shell/workflow_controller.cc", kHubCommands,
     "the controller takes itself back from the hub only while it is the hub's commands"},
};

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether `code` calls `name` (an identifier followed by "(" after blanks)
// as a whole word.
bool CallsName(const std::string& code, const std::string& name) {
  for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
    if (at > 0 && IsIdentifierChar(code[at - 1])) continue;
    const size_t after = code.find_first_not_of(" \t", at + name.size());
    if (after != std::string::npos && code[after] == '(') return true;
  }
  return false;
}

// Whether `code` takes commands() from a hub: "hub", "hub_" or "hub()"
// (any identifier ending so, as "main_hub_"), then "->" or ".", then
// "commands(".
bool TakesHubCommands(const std::string& code) {
  const std::string call = "commands";
  for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
    if (at > 0 && IsIdentifierChar(code[at - 1])) continue;
    const size_t after = code.find_first_not_of(" \t", at + call.size());
    if (after == std::string::npos || code[after] != '(') continue;
    size_t end = code.find_last_not_of(" \t", at - 1);
    if (end == std::string::npos) continue;
    if (code[end] == '.') {
      --end;
    } else if (end >= 1 && code.compare(end - 1, 2, "->") == 0) {
      end -= 2;
    } else {
      continue;
    }
    end = code.find_last_not_of(" \t", end);
    if (end == std::string::npos) continue;
    if (end >= 1 && code.compare(end - 1, 2, "()") == 0) end -= 2;
    if (end != std::string::npos && code[end] == '_') --end;
    if (end != std::string::npos && end >= 2 &&
        (code.compare(end - 2, 3, "hub") == 0 || code.compare(end - 2, 3, "Hub") == 0))
      return true;
  }
  return code.find("MainUIHub::commands") != std::string::npos;
}

struct Lookup {
  int line;
  LookupKind kind;
};

// The look-ups in the code of `text`, in line order.
std::vector<Lookup> Lookups(const std::string& text) {
  std::vector<Lookup> found;
  const std::vector<std::string> code_lines = CodeLines(text);
  for (size_t i = 0; i < code_lines.size(); ++i) {
    const std::string& code = code_lines[i];
    const int line = static_cast<int>(i) + 1;
    if (CallsName(code, "GetInstance")) found.push_back({line, kGetInstance});
    if (CallsName(code, "GetIfExists")) found.push_back({line, kGetIfExists});
    for (size_t at = code.find("ViewRegistry::"); at != std::string::npos;
         at = code.find("ViewRegistry::", at + 1)) {
      if (at > 0 && IsIdentifierChar(code[at - 1])) continue;
      found.push_back({line, kViewRegistry});
      break;
    }
    if (TakesHubCommands(code)) found.push_back({line, kHubCommands});
    if (code.find("DataLayer::Current(") != std::string::npos &&
        CallsName(code, "DataLayer::Current"))
      found.push_back({line, kDataLayer});
  }
  return found;
}

TEST(LayerRules, LookupsFoundInCodeOnly) {
  const struct Case {
    const char* code;
    std::vector<std::pair<int, LookupKind>> want;
  } cases[] = {
      {"// DataLayer::Current() in a comment\n"
       "DataLayer::Current()->Login();\n"
       "/* DataLayer::Current()\n"
       "*/ if (DataLayer* layer = DataLayer::Current()) {}\n"
       "RealDataLayer::Current2();\n",
       {{2, kDataLayer}, {4, kDataLayer}}},
      {"CacheManager::GetInstance()->Flush();\n"
       "auto* s = Store::GetIfExists ();\n"
       "x.MyGetInstance();\n"
       "int GetInstanceCount = 0;\n",
       {{1, kGetInstance}, {2, kGetIfExists}}},
      {"QWidget* v = ViewRegistry::GetView(3);\n"
       "ScopedViewRegistry::Make();\n"
       "views_->GetView(3);\n",
       {{1, kViewRegistry}}},
      {"ShellCommands* c = hub_->commands();\n"
       "hub()->commands()->Quit();\n"
       "if (main_hub . commands ()) {}\n"
       "MainUIHub::commands;\n"
       "context_.commands()->Quit();\n"
       "ShellCommands* commands() const;\n"
       "hubs_->commands();\n",
       {{1, kHubCommands}, {2, kHubCommands}, {3, kHubCommands}, {4, kHubCommands}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, LookupKind>> got;
    for (const Lookup& lookup : Lookups(c.code)) got.emplace_back(lookup.line, lookup.kind);
    EXPECT_EQ(c.want, got) << c.code;
  }
}

// Nothing in brindle/ looks a part of the program up but the program root;
// the look-ups in core/ and tests/ are counted for the record.
TEST(LayerRules, OnlyTheRootLooksPartsUp) {
  const fs::path root(BRINDLE_SOURCE_DIR);
  std::set<std::pair<std::string, int>> known;
  for (const KnownLookup& k : kKnownLookups) {
    EXPECT_TRUE(known.emplace(k.file, k.kind).second)
        << "listed twice: " << k.file << " " << kKindNames[k.kind];
  }
  int counts[kKinds] = {};
  int in_root[kKinds] = {};
  std::set<std::pair<std::string, int>> seen;
  ForEachSource(root, "brindle", [&](const std::string& file, const std::string& text) {
    for (const Lookup& lookup : Lookups(text)) {
      ++counts[lookup.kind];
      if (AtHome(file, lookup.kind)) {
        ++in_root[lookup.kind];
        continue;
      }
      seen.emplace(file, lookup.kind);
      if (!known.count({file, lookup.kind})) {
        ADD_FAILURE() << file << ":" << lookup.line << ": looks up " << kKindNames[lookup.kind]
                      << "; take it from the context or the constructor (the program root "
                         "hands each part what it uses)";
      }
    }
  });
  for (const KnownLookup& k : kKnownLookups) {
    if (!seen.count({k.file, k.kind})) {
      ADD_FAILURE() << "listed but gone (strike it from kKnownLookups): " << k.file << " "
                    << kKindNames[k.kind];
    }
  }
  EXPECT_GT(in_root[kViewRegistry], 0) << "the view registry moved: update this test";
  // The root holds the data layer's owner: it looks none of its parts up.
  EXPECT_EQ(0, in_root[kGetInstance]);

  int elsewhere[2][kKinds] = {};
  const char* const others[2] = {"core", "tests"};
  for (int o = 0; o < 2; ++o) {
    ForEachSource(root, others[o], [&](const std::string& file, const std::string& text) {
      for (const Lookup& lookup : Lookups(text)) ++elsewhere[o][lookup.kind];
    });
  }
  std::printf("Look-ups: %-22s %8s %8s %8s %8s\n", "kind", "brindle", "at home", "core", "tests");
  for (int k = 0; k < kKinds; ++k) {
    std::printf("Look-ups: %-22s %8d %8d %8d %8d\n", kKindNames[k], counts[k], in_root[k],
                elsewhere[0][k], elsewhere[1][k]);
  }
  std::printf("Look-ups: %zu known outside the root\n", std::size(kKnownLookups));
}

// core/library builds each operation with the parts it uses, handed on by
// the photo provider, which the composition (core/context/) builds with its
// own. No source there looks a part up (a singleton's accessor, or the
// event hub's static notices, which find the hub themselves), and the
// operations reach each other through what they are handed, not through the
// provider's header: no two of its files (a .h and its .cc counted as one)
// include each other, directly or round a cycle.
TEST(LayerRules, TheLibraryIsHandedItsParts) {
  const fs::path root(BRINDLE_SOURCE_DIR);
  std::map<std::string, std::set<std::string>> includes;  // by stem
  ForEachSource(root, "core/library", [&](const std::string& file, const std::string& text) {
    const std::vector<std::string> code_lines = CodeLines(text);
    for (size_t i = 0; i < code_lines.size(); ++i) {
      const std::string& code = code_lines[i];
      if (DefinesOwnAccessor(code)) continue;
      for (const char* name : {"::GetInstance", "::GetIfExists", "::PostNotify", "::BindNotify"}) {
        const size_t at = code.find(name);
        const size_t after =
            at == std::string::npos ? at : code.find_first_not_of(" \t", at + std::strlen(name));
        if (after != std::string::npos && code[after] == '(') {
          ADD_FAILURE() << file << ":" << i + 1 << ": looks a part up (" << name + 2
                        << "); take it from the parts the operation is built with";
        }
      }
    }
    const std::string stem = file.substr(0, file.rfind('.'));
    std::set<std::string>& out = includes[stem];
    for (const Include& include : QuotedIncludes(text)) {
      const std::string included = include.path.substr(0, include.path.rfind('.'));
      if (included != stem && StartsWith(included, "core/library/")) out.insert(included);
    }
  });
  ASSERT_TRUE(includes.count("core/library/photo_provider"))
      << "the library moved: update this test";
  // Whom each file reaches through its includes.
  std::map<std::string, std::set<std::string>> reach = includes;
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& [stem, reached] : reach) {
      for (const std::string& next : std::set<std::string>(reached)) {
        for (const std::string& further : reach[next]) grew |= reached.insert(further).second;
      }
    }
  }
  for (const auto& [stem, reached] : reach) {
    for (const std::string& other : reached) {
      const auto back = reach.find(other);
      if (stem < other && back != reach.end() && back->second.count(stem))
        ADD_FAILURE() << stem << " and " << other << " include each other (round a cycle)";
    }
  }
}

// --- core/account is handed its parts ---

// The part look-ups in the code of `text`, as (line, name).
std::vector<std::pair<int, std::string>> PartLookupsByLine(const std::string& text) {
  std::vector<std::pair<int, std::string>> found;
  const std::vector<std::string> code_lines = CodeLines(text);
  for (size_t i = 0; i < code_lines.size(); ++i) {
    for (const std::string& name : PartLookups(code_lines[i]))
      found.emplace_back(static_cast<int>(i) + 1, name);
  }
  return found;
}

TEST(LayerRules, PartLookupsAreCallsNotAccessorDeclarations) {
  const struct Case {
    const char* code;
    std::vector<std::pair<int, std::string>> want;
  } cases[] = {
      {"  static AccountManager* GetInstance();\n"
       "static cache::CacheManager *GetInstance ( ) ;  // the registry answers it\n"
       "  static Store* GetIfExists();\n",
       {}},
      {"  client = WSWrapper::GetInstance()->Login(version, account);\n"
       "static WSWrapper* transport = WSWrapper::GetInstance();\n"
       "  static ProfileManager* GetInstance(); Foo::GetInstance();\n"
       "auto* s = Store::GetIfExists ();\n",
       {{1, "GetInstance"}, {2, "GetInstance"}, {3, "GetInstance"}, {4, "GetIfExists"}}},
      {"  EventNotification::PostNotify(FROM_HERE, &Hub::NotifyX, 1);\n"
       "  base::OnceClosure c = EventNotification::BindNotify(&Hub::NotifyY);\n",
       {{1, "PostNotify"}, {2, "BindNotify"}}},
      {"// WSWrapper::GetInstance() in a comment\n"
       "/* ProfileManager::GetInstance()\n"
       "*/ m_transport->GetUserTasks();\n"
       "int MyGetInstance = 0; x.GetInstanceCount();\n",
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, PartLookupsByLine(c.code)) << c.code;
}

// core/account builds each manager and operation with the parts it uses,
// handed in by the composition (core/context/): the request factory, the
// places of the data layer, the hand-backs of the profile operations. None of
// its code looks a part up; its managers' own accessors are declared there
// (the composition answers them) and are no look-up.
TEST(LayerRules, TheAccountIsHandedItsParts) {
  int files = 0;
  ForEachSource(fs::path(BRINDLE_SOURCE_DIR), "core/account",
                [&](const std::string& file, const std::string& text) {
                  ++files;
                  for (const auto& [line, name] : PartLookupsByLine(text)) {
                    ADD_FAILURE() << file << ":" << line << ": looks a part up (" << name
                                  << "); take it from the constructor";
                  }
                });
  EXPECT_GT(files, 10) << "the scan found core/account";
}

// --- No page is read through the view registry ---

// The identifiers starting with `prefix` in the code of `text`.
std::set<std::string> NamesStarting(const std::string& text, const std::string& prefix) {
  std::set<std::string> names;
  for (const std::string& code : CodeLines(text)) {
    for (size_t at = code.find(prefix); at != std::string::npos; at = code.find(prefix, at + 1)) {
      if (at > 0 && IsIdentifierChar(code[at - 1])) continue;
      size_t end = at;
      while (end < code.size() && IsIdentifierChar(code[end])) ++end;
      names.insert(code.substr(at, end - at));
    }
  }
  return names;
}

// Whether the code of `text` declares a class deriving from AppPage.
bool DeclaresPage(const std::string& text) {
  const std::string base = "public AppPage";
  for (const std::string& code : CodeLines(text)) {
    for (size_t at = code.find(base); at != std::string::npos; at = code.find(base, at + 1)) {
      const size_t end = at + base.size();
      if (end == code.size() || !IsIdentifierChar(code[end])) return true;
    }
  }
  return false;
}

std::string Stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

// Among `sources` (repository-relative path -> text), the files that name
// the view id of a page they are not part of, as "file VIEW_ID_...". A page
// is a source pair (x.h, x.cc) whose header declares an AppPage; its ids are
// the VIEW_ID_ names in its code. The list of ids itself is no reader.
std::vector<std::string> PageIdReaders(const std::map<std::string, std::string>& sources) {
  const std::string kIdList = "brindle/gui/view_ids.h";
  std::map<std::string, std::string> page_of_id;
  for (const auto& [file, text] : sources) {
    if (file.size() < 2 || file.compare(file.size() - 2, 2, ".h") != 0 || !DeclaresPage(text))
      continue;
    const std::string stem = Stem(file);
    for (const char* extension : {".h", ".cc"}) {
      auto part = sources.find(stem + extension);
      if (part == sources.end()) continue;
      for (const std::string& id : NamesStarting(part->second, "VIEW_ID_"))
        page_of_id.emplace(id, stem);
    }
  }
  std::vector<std::string> readers;
  for (const auto& [file, text] : sources) {
    if (file == kIdList) continue;
    for (const std::string& id : NamesStarting(text, "VIEW_ID_")) {
      auto page = page_of_id.find(id);
      if (page != page_of_id.end() && page->second != Stem(file))
        readers.push_back(file + " " + id);
    }
  }
  return readers;
}

TEST(LayerRules, PageIdReadersAreFound) {
  const struct Case {
    std::map<std::string, std::string> sources;
    std::vector<std::string> want;
  } cases[] = {
      // The page registers its id; the hub reads the page through it.
      {{{"brindle/gui/p/a_page.h", "class APage : public QWidget, public AppPage {};\n"},
        {"brindle/gui/p/a_page.cc", "ScopedViewRegistration r(views, VIEW_ID_A_PAGE, this);\n"},
        {"brindle/gui/view_ids.h", "VIEW_ID_A_PAGE = 38,\n"},
        {"brindle/gui/frame/hub.cc", "views_->GetView(VIEW_ID_A_PAGE);\n"}},
       {"brindle/gui/frame/hub.cc VIEW_ID_A_PAGE"}},
      // A pane's id may be named anywhere; a factory is no page; comments
      // and longer names do not count.
      {{{"brindle/gui/p/pane.h", "class Pane : public QWidget {};\n"},
        {"brindle/gui/p/pane.cc", "registration_(views, VIEW_ID_PANE, this);\n"},
        {"brindle/gui/p/maker.h", "class Maker : public AppPageFactory {};\n"},
        {"brindle/gui/p/maker.cc", "Use(VIEW_ID_MAKER);\n"},
        {"brindle/gui/p/b_page.h", "// VIEW_ID_PANE\nclass B : public AppPage {};\n"},
        {"brindle/gui/p/b_page.cc", "Show(VIEW_ID_B);\n"},
        {"brindle/gui/frame/hub.cc",
         "case VIEW_ID_PANE: case VIEW_ID_MAKER: break;\n// VIEW_ID_B\nX(MY_VIEW_ID_B);\n"}},
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, PageIdReaders(c.sources));
}

// Nothing in brindle/ reaches a page through the view registry.
TEST(LayerRules, NoPageIsReadThroughTheViewRegistry) {
  const fs::path root(BRINDLE_SOURCE_DIR);
  std::map<std::string, std::string> sources;
  ForEachSource(root, "brindle", [&](const std::string& file, const std::string& text) {
    sources.emplace(file, text);
  });
  std::set<std::string> pages;
  for (const auto& [file, text] : sources)
    if (DeclaresPage(text)) pages.insert(file);
  EXPECT_GT(pages.count("brindle/gui/contact/contact_page.h"), 0u)
      << "the contacts page moved: update this test";
  for (const std::string& reader : PageIdReaders(sources))
    ADD_FAILURE() << reader
                  << ": a page's view id named outside the page; ask a data module "
                     "(the page context's data door) instead of the page";
}

// --- Each function of core/ is defined in its declaring folder ---

// "core/<folder>" of a file of core/.
std::string CoreFolderOfFile(const std::string& file) { return CoreFolderOf(UnitOf(file)); }

const std::regex& ClassHeadPattern() {
  // "class X {", "struct X : public Y {", "class X final", with the body
  // opening on this line or a later one (a forward declaration ends in ';').
  static const std::regex pattern(R"(^\s*(?:class|struct)\s+(?:\w+\s+)?([A-Za-z_]\w*)\b[^;]*$)");
  return pattern;
}

// A top-level function's head: unindented, a return type, a name (maybe
// qualified) and its '('.
const std::regex& FunctionHeadPattern() {
  static const std::regex pattern(
      R"(^(?:template\s*<[^>]*>\s*)?(?:(?:static|inline|const|unsigned|virtual)\s+)*[A-Za-z_][\w:<>,]*[\s*&]+((?:[A-Za-z_]\w*::)*~?[A-Za-z_]\w*)\s*\()");
  return pattern;
}

// A constructor's or destructor's head: unindented "A::A(" or "A::~A(".
const std::regex& ConstructorHeadPattern() {
  static const std::regex pattern(R"(^((?:[A-Za-z_]\w*::)+~?[A-Za-z_]\w*)\s*\()");
  return pattern;
}

bool IsKeywordHead(const std::string& code) {
  for (const char* word :
       {"return ", "else", "namespace", "using ", "typedef ", "#", "case ", "extern ", "friend "}) {
    if (StartsWith(code, word)) return true;
  }
  return false;
}

struct Declarations {
  std::map<std::string, std::set<std::string>> classes;    // name -> folders
  std::map<std::string, std::set<std::string>> functions;  // free function -> folders
};

// What the headers of core/ among `sources` declare, by folder.
Declarations CoreDeclarations(const std::map<std::string, std::string>& sources) {
  Declarations found;
  for (const auto& [file, text] : sources) {
    if (!StartsWith(file, "core/") || file.size() < 2 || file.substr(file.size() - 2) != ".h")
      continue;
    const std::string folder = CoreFolderOfFile(file);
    for (const std::string& code : CodeLines(text)) {
      std::smatch match;
      if (std::regex_search(code, match, ClassHeadPattern()) && code.find('(') == std::string::npos)
        found.classes[match[1]].insert(folder);
      if (!code.empty() && !std::isspace(static_cast<unsigned char>(code[0])) &&
          !IsKeywordHead(code) && code.find('=') == std::string::npos &&
          std::regex_search(code, match, FunctionHeadPattern()) &&
          match.str(1).find("::") == std::string::npos)
        found.functions[match[1]].insert(folder);
    }
  }
  return found;
}

// "file:line: name" for each function of core/ defined outside the folder
// that declares it: a .cc's unindented definition of Class::Method (the
// outermost known class of the qualified name) or of a free function that
// headers of other folders declare and its own folder does not.
std::vector<std::string> CrossFolderDefinitions(const std::map<std::string, std::string>& sources) {
  const Declarations declared = CoreDeclarations(sources);
  std::vector<std::string> found;
  for (const auto& [file, text] : sources) {
    if (!StartsWith(file, "core/") || file.size() < 3 || file.substr(file.size() - 3) != ".cc")
      continue;
    const std::string folder = CoreFolderOfFile(file);
    const std::vector<std::string> lines = CodeLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& code = lines[i];
      if (code.empty() || std::isspace(static_cast<unsigned char>(code[0])) || IsKeywordHead(code))
        continue;
      std::smatch match;
      if (!std::regex_search(code, match, FunctionHeadPattern()) &&
          !std::regex_search(code, match, ConstructorHeadPattern()))
        continue;
      // A declaration or a variable made by a call, not a definition.
      const std::string rest = code.substr(match.position(0) + match.length(0));
      if (code.find('=') < static_cast<size_t>(match.position(1))) continue;
      if (rest.find(';') != std::string::npos && rest.find('{') == std::string::npos) continue;
      const std::string name = match[1];
      std::vector<std::string> parts;
      for (size_t at = 0;;) {
        const size_t next = name.find("::", at);
        parts.push_back(name.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) break;
        at = next + 2;
      }
      const std::set<std::string>* home = nullptr;
      if (parts.size() > 1) {
        for (size_t k = 0; k + 1 < parts.size() && !home; ++k) {
          const auto known = declared.classes.find(parts[k]);
          if (known != declared.classes.end()) home = &known->second;
        }
      } else {
        const auto known = declared.functions.find(name);
        if (known != declared.functions.end()) home = &known->second;
      }
      if (home && !home->count(folder))
        found.push_back(file + ":" + std::to_string(i + 1) + ": " + name);
    }
  }
  return found;
}

TEST(LayerRules, CrossFolderDefinitionsAreFound) {
  const std::map<std::string, std::string> kHeaders = {
      {"core/cache/store.h",
       "namespace cache {\nclass Store {\n public:\n  static Store* GetInstance();\n  Store();\n"
       "  class Part {\n  };\n};\n}\n"},
      {"core/image/sizes.h", "struct Sizes {\n  int side;\n};\nSizes DefaultSizes();\n"},
      {"core/context/owner.h", "class Owner;\nvoid Compose();\n"},
  };
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    bool found;
  } const kCases[] = {
      {"an accessor defined above its class", "core/context/a.cc",
       "cache::Store* cache::Store::GetInstance() { return nullptr; }\n", true},
      {"a constructor defined above", "core/context/b.cc",
       "namespace cache {\nStore::Store()\n"
       "    : x(1) {}\n}\n",
       true},
      {"a nested class's member", "core/context/c.cc", "void Store::Part::Run() {}\n", true},
      {"a free function defined above", "core/context/d.cc", "Sizes DefaultSizes() {\n}\n", true},
      {"at home", "core/cache/store.cc", "Store* Store::GetInstance() { return g; }\n", false},
      {"a free function at home", "core/image/sizes.cc", "Sizes DefaultSizes() { return {}; }\n",
       false},
      {"a call, not a definition", "core/context/e.cc",
       "void Compose() {\n  Store::GetInstance()->Run();\n}\n", false},
      {"a variable made by a call", "core/context/f.cc", "const Sizes kSizes = DefaultSizes();\n",
       false},
      {"a comment", "core/context/g.cc", "// Store* Store::GetInstance() {\n", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> sources = kHeaders;
    sources[c.file] = c.text;
    EXPECT_EQ(c.found ? 1u : 0u, CrossFolderDefinitions(sources).size());
  }
}

// No function of core/ is declared in one folder and defined in another.
TEST(LayerRules, NoFunctionIsDefinedOutsideItsFolder) {
  std::map<std::string, std::string> sources;
  ForEachSource(
      fs::path(BRINDLE_SOURCE_DIR), "core",
      [&](const std::string& file, const std::string& text) { sources.emplace(file, text); });
  const Declarations declared = CoreDeclarations(sources);
  ASSERT_TRUE(declared.classes.count("CacheManager")) << "the scan found core/'s classes";
  ASSERT_TRUE(declared.functions.count("MakeServiceNotificationTransport"))
      << "the scan found free functions";
  for (const std::string& definition : CrossFolderDefinitions(sources))
    ADD_FAILURE() << definition
                  << ": defined outside the folder that declares it; define it beside its "
                     "declaration (a part it needs from above is handed in or read from a slot "
                     "its owner fills)";
}

}  // namespace
