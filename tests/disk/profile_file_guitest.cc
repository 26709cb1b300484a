// A "profile.json" that cannot be read (a FIFO, a device, a folder, a
// huge file, text that is no settings) is shown to the user, with the
// folder it names where that can be made out, before any data folder is
// chosen; the program then starts where the user says, or not at all.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "base/utf_string_conversions.h"
#include "brindle/data/ProfileConfig.h"
#include "brindle/data/data_folder.h"
#include "brindle/data/data_layer.h"
#include "brindle/gui/frame/cache_settings_dialog.h"
#include "brindle/shell/app_main.h"
#include "brindle/shell/storage_messages.h"
#include "brindle/shell/workflow_controller.h"
#include "gtest/gtest.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/program_hooks.h"

namespace {

// Gives each test its own application data folder. ProfileConfig and RunApplication are told no
// path, so the overridden DIR_LOCAL_APP_DATA is what leads them to the file written here.
class ProfileFileTest : public ::testing::Test {
 public:
  // Public because the cases call it through a ProfileFileTest pointer, which does not give a
  // derived test access to protected members. A failed ASSERT leaves only this method, not the
  // test that called it.
  void Write(const std::string& text) {
    ASSERT_EQ(static_cast<int>(text.size()),
              file_util::WriteFile(profile_, text.data(), static_cast<int>(text.size())));
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(file_util::CreateNewTempDirectory("disk_profile", &app_data_));
    ASSERT_TRUE(PathService::Override(base::DIR_LOCAL_APP_DATA, app_data_));
    product_ = app_data_.Append(kProductFolderName);
    // The folder must exist before Write can create a file in it.
    ASSERT_TRUE(file_util::CreateDirectory(product_));
    profile_ = product_.Append("profile.json");
  }
  void TearDown() override {
    PathService::RemoveOverride(base::DIR_LOCAL_APP_DATA);
    file_util::Delete(app_data_, true);
  }

  FilePath app_data_;
  FilePath product_;
  // Only a path after SetUp: each test decides what, if anything, lies there.
  FilePath profile_;
};

// One thing to find under the profile's name and what ProfileConfig must make of it. The named
// folder is expected only for an unreadable file; a readable one gives its folder through
// GetProfilePath.
struct ReadCase {
  const char* name;
  std::function<void(ProfileFileTest*, const FilePath&)> make;  // null: no file
  ProfileFileState state;
  ProfileProblem problem;
  std::wstring named;
};

TEST_F(ProfileFileTest, WhatAProfileFileReadsAs) {
  // The same path in UTF-8 and as wide text, with characters outside ASCII so that a wrong
  // conversion shows.
  const std::string kChosen = "/盘/照片/Driftframe";
  const std::wstring kChosenW = L"/盘/照片/Driftframe";
  // Several entries would hang or flood a plain read: opening a FIFO that has no writer blocks,
  // and a device may never end. They must be told by their type, not by their content.
  const std::vector<ReadCase> cases = {
      {"no file", nullptr, ProfileFileState::kMissing, ProfileProblem::kNone, L""},
      {"settings naming a folder",
       [&](ProfileFileTest* t, const FilePath&) {
         t->Write("{\"profile_path\": \"" + kChosen + "\"}");
       },
       ProfileFileState::kRead, ProfileProblem::kNone, L""},
      {"a FIFO",
       [](ProfileFileTest*, const FilePath& p) { ASSERT_EQ(0, mkfifo(p.value().c_str(), 0600)); },
       ProfileFileState::kUnreadable, ProfileProblem::kNotAFile, L""},
      {"/dev/zero",
       [](ProfileFileTest*, const FilePath& p) {
         // The link is followed: what counts is the device behind it, which would supply zero
         // bytes without end.
         ASSERT_EQ(0, symlink("/dev/zero", p.value().c_str()));
       },
       ProfileFileState::kUnreadable, ProfileProblem::kNotAFile, L""},
      {"a folder",
       [](ProfileFileTest*, const FilePath& p) { ASSERT_TRUE(file_util::CreateDirectory(p)); },
       ProfileFileState::kUnreadable, ProfileProblem::kNotAFile, L""},
      {"a link to nothing",
       [](ProfileFileTest*, const FilePath& p) {
         // The name exists although its target does not, so this must not pass for kMissing, the
         // state of having no profile at all.
         ASSERT_EQ(0, symlink("/nowhere/profile.json", p.value().c_str()));
       },
       ProfileFileState::kUnreadable, ProfileProblem::kCannotRead, L""},
      {"100 MB, naming a folder at its start",
       [&](ProfileFileTest* t, const FilePath& p) {
         t->Write("{\"profile_path\": \"" + kChosen + "\", \"padding\": \"");
         // Extends the file with zero bytes to 104857600. The folder stands at the very start, so
         // it can still be named although the file is too large.
         ASSERT_EQ(0, truncate(p.value().c_str(), 100 * 1024 * 1024));
       },
       ProfileFileState::kUnreadable, ProfileProblem::kTooLarge, kChosenW},
      {"cut short after the folder",
       [&](ProfileFileTest* t, const FilePath&) {
         // Only the closing brace is missing.
         t->Write("{\"profile_path\": \"" + kChosen + "\"");
       },
       ProfileFileState::kUnreadable, ProfileProblem::kNotAnObject, kChosenW},
      {"an escaped folder in text that is no JSON",
       [](ProfileFileTest* t, const FilePath&) {
         t->Write("garbage {\"profile_path\" : \"/a \\\"b\\\"\\u00e9\" more garbage");
       },
       ProfileFileState::kUnreadable, ProfileProblem::kNotAnObject, L"/a \"b\"\u00e9"},
      {"text that names no folder",
       [](ProfileFileTest* t, const FilePath&) { t->Write("profile_path = /data"); },
       ProfileFileState::kUnreadable, ProfileProblem::kNotAnObject, L""},
      {"an empty file", [](ProfileFileTest* t, const FilePath&) { t->Write(""); },
       ProfileFileState::kUnreadable, ProfileProblem::kNotAnObject, L""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Recursive, since a case may put a folder under this name.
    file_util::Delete(profile_, true);
    if (c.make) c.make(this, profile_);
    ProfileConfig profile;
    EXPECT_EQ(c.state, profile.state());
    EXPECT_EQ(c.problem, profile.problem());
    EXPECT_EQ(c.named, profile.named_path());
    // A folder found in an unreadable file appears only in named_path; GetProfilePath stays empty,
    // so it is not taken for a setting.
    EXPECT_EQ(c.state == ProfileFileState::kRead ? kChosenW : L"", profile.GetProfilePath());
    if (c.state != ProfileFileState::kUnreadable) continue;
    // The message says what is wrong, and the folder when one is named.
    const QString text =
        UnreadableProfileText(profile_, profile.problem(), FilePath(WideToUTF8(c.named)));
    EXPECT_TRUE(text.contains(QString::fromStdString(profile_.value())));
    if (!c.named.empty()) {
      EXPECT_TRUE(text.contains(QString::fromStdWString(c.named)));
    }
    // Set aside, it is kept beside; nothing is left under its name.
    FilePath aside;
    // The out parameter receives the new path, which the checks below use.
    ASSERT_TRUE(ProfileConfig::SetAsideUnreadable(&aside));
    struct stat info;
    // lstat looks at the entry itself. With stat, the link to nothing would seem gone while still
    // in place, and its set-aside copy would seem lost.
    EXPECT_NE(0, lstat(profile_.value().c_str(), &info));
    EXPECT_EQ(0, lstat(aside.value().c_str(), &info));
    file_util::Delete(aside, true);
  }
}

// Stands in for the user while RunApplication runs: it gives a fixed answer about the unreadable
// file, fills in the folder dialog if that answer leads there, and ends the program once its
// window is ready. What it records is checked after the run.
class Hooks : public gui_test::ProgramHooks {
 public:
  explicit Hooks(UnreadableProfileAnswer answer) : answer_(answer) {}

  void OnStep(const char* step) override { steps.push_back(step); }
  UnreadableProfileAnswer OnUnreadableProfile(const FilePath& file, ProfileProblem problem,
                                              const FilePath& named) override {
    asked.push_back(file);
    asked_named = named;
    // A copy, because steps goes on growing after the question; it shows how far the start had
    // come by then.
    steps_when_asked = steps;
    if (answer_ == UnreadableProfileAnswer::kChooseAgain) {
      // The user answers the first-run dialog when it shows.
      QMetaObject::invokeMethod(
          qApp,
          [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
              // The top-level widgets may include others, so each one is checked by type.
              auto* dialog = dynamic_cast<CacheSettingsDialog*>(widget);
              if (!dialog || !dialog->settings_view()) continue;
              dialog->settings_view()->folder_field()->setText(QString::fromStdString(chosen));
              dialog->Accept();
            }
          },
          Qt::QueuedConnection);
    }
    return answer_;
  }
  void OnMainUIReady() override {
    // Read here because the test wants the folder in use during the run, not what is left after
    // it.
    folder_while_running = GetDataFolder();
    // Relies on the program handling SIGTERM by now: the default action would kill the test
    // process.
    raise(SIGTERM);  // ends the loop as soon as it runs
  }

  std::vector<std::string> steps;
  std::vector<std::string> steps_when_asked;
  // A list rather than one path, so that a second question would be noticed.
  std::vector<FilePath> asked;
  FilePath asked_named;
  FilePath folder_while_running;
  // Set by the test; used only with kChooseAgain.
  std::string chosen;

 private:
  UnreadableProfileAnswer answer_;
};

// Runs the whole program once for each answer and compares the exit code, the folder it ran in and
// the files left behind.
TEST_F(ProfileFileTest, AnUnreadableProfileIsAskedAboutBeforeAFolderIsChosen) {
  const FilePath named = app_data_.Append("external").Append(kProductFolderName);
  const FilePath chosen = app_data_.Append("other");
  // For another folder, the user enters the parent and the program is expected to add
  // kProductFolderName to it.
  const struct Case {
    const char* name;
    UnreadableProfileAnswer answer;
    int exit_code;
    FilePath folder;  // where the program runs; empty: it does not
  } cases[] = {
      {"the folder it names", UnreadableProfileAnswer::kUseNamedFolder, 0, named},
      {"another folder", UnreadableProfileAnswer::kChooseAgain, 0,
       chosen.Append(kProductFolderName)},
      {"no start", UnreadableProfileAnswer::kQuit, kExitProfileUnreadable, FilePath()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also removes the profile and the .unreadable file that the case before left.
    file_util::Delete(product_, true);
    ASSERT_TRUE(file_util::CreateDirectory(product_));
    // Ends after a comma with no closing brace: not valid JSON, yet the folder can be made out.
    const std::string broken = "{\"profile_path\": \"" + named.value() + "\",";
    Write(broken);
    // Declared before the hooks, which are given a pointer to it, so it outlives them. A new one
    // per case starts with an empty log.
    gui_test::FakeDataLayer fake;
    Hooks hooks(c.answer);
    hooks.chosen = chosen.value();
    hooks.set_data_layer(&fake);
    EXPECT_EQ(c.exit_code, RunApplication(&hooks));
    // Asked once, before any folder was chosen, with the folder it names.
    ASSERT_EQ(1u, hooks.asked.size());
    EXPECT_EQ(profile_, hooks.asked[0]);
    EXPECT_EQ(named, hooks.asked_named);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::vector<std::string>{"exit manager", "controller", "views"}),
              hooks.steps_when_asked);
    const std::vector<std::string> started = fake.LogOf("Start(");
    if (c.folder.empty()) {
      EXPECT_TRUE(started.empty());
      // A lambda called on the spot, to read the file inside the comparison. After kQuit it must
      // still hold the broken text.
      EXPECT_EQ(broken, [&] {
        std::string text;
        file_util::ReadFileToString(profile_, &text);
        return text;
      }());  // nothing changed
      continue;
    }
    // Fatal, since started[0] is read next.
    ASSERT_EQ(1u, started.size());
    EXPECT_NE(std::string::npos, started[0].find(c.folder.value())) << started[0];
    EXPECT_EQ(c.folder, hooks.folder_while_running);
    // The choice is recorded for the next start; the unreadable file is kept.
    ProfileConfig profile;
    // Built anew from disk, as the next start would do it.
    EXPECT_EQ(ProfileFileState::kRead, profile.state());
    EXPECT_EQ(c.folder.value(), WideToUTF8(profile.GetProfilePath()));
    EXPECT_TRUE(file_util::PathExists(FilePath(profile_.value() + ".unreadable")));
  }
}

}  // namespace
