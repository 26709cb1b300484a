#ifndef TESTS_GUI_COMMON_SCOPED_PROGRAM_CONFIG_H_
#define TESTS_GUI_COMMON_SCOPED_PROGRAM_CONFIG_H_

#include <gtest/gtest.h>

#include <string>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "base/ref_counted.h"
#include "brindle/gui/frame/shell_commands.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/service_settings.h"
#include "brindle/shell/workflow_controller.h"

namespace gui_test {

// For its lifetime: the executable's folder is a new temporary folder whose
// "data/config.json" holds `json` (no file for null), and a workflow
// controller over `root`'s parts reads it (through a settings file of its
// own, read afresh) and is the shell's commands of `root`'s pages. Make it
// where no other controller of that root lives.
class ScopedProgramConfig {
 public:
  ScopedProgramConfig(ProgramRoot* root, const char* json) {
    EXPECT_TRUE(file_util::CreateNewTempDirectory("gui_program_config", &exe_dir_));
    EXPECT_TRUE(PathService::Override(base::DIR_EXE, exe_dir_));
    if (json) {
      const FilePath file = exe_dir_.Append("data").Append("config.json");
      EXPECT_TRUE(file_util::CreateDirectory(file.DirName()));
      const std::string text(json);
      EXPECT_EQ(static_cast<int>(text.size()),
                file_util::WriteFile(file, text.data(), static_cast<int>(text.size())));
    }
    ControllerParts parts = root->controller_parts();
    parts.settings = &settings_;
    controller_ = new WorkflowController(parts);
  }
  ~ScopedProgramConfig() {
    controller_ = nullptr;
    PathService::RemoveOverride(base::DIR_EXE);
    file_util::Delete(exe_dir_, true);
  }
  ScopedProgramConfig(const ScopedProgramConfig&) = delete;
  ScopedProgramConfig& operator=(const ScopedProgramConfig&) = delete;

  WorkflowController* controller() const { return controller_.get(); }
  ShellCommands* commands() const { return controller_.get(); }
  const FilePath& exe_dir() const { return exe_dir_; }

 private:
  FilePath exe_dir_;
  ServiceSettings settings_;
  scoped_refptr<WorkflowController> controller_;
};

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_SCOPED_PROGRAM_CONFIG_H_
