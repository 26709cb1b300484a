#ifndef TESTS_GUI_COMMON_SCOPED_PROGRAM_CONFIG_H_
#define TESTS_GUI_COMMON_SCOPED_PROGRAM_CONFIG_H_

#include <gtest/gtest.h>

#include <string>

#include "base/file_path.h"
#include "base/file_util.h"
#include "base/path_service.h"
#include "base/ref_counted.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/shell/app_page_factories.h"
#include "brindle/shell/workflow_controller.h"

namespace gui_test {

// For its lifetime: the executable's folder is a new temporary folder whose
// "data/config.json" holds `json` (no file for null), and a workflow
// controller reads it. Make it where no other controller lives.
class ScopedProgramConfig {
 public:
  explicit ScopedProgramConfig(const char* json) {
    EXPECT_TRUE(file_util::CreateNewTempDirectory("gui_program_config", &exe_dir_));
    EXPECT_TRUE(PathService::Override(base::DIR_EXE, exe_dir_));
    if (json) {
      const FilePath file = exe_dir_.Append("data").Append("config.json");
      EXPECT_TRUE(file_util::CreateDirectory(file.DirName()));
      const std::string text(json);
      EXPECT_EQ(static_cast<int>(text.size()),
                file_util::WriteFile(file, text.data(), static_cast<int>(text.size())));
    }
    controller_ = new WorkflowController(ProgramControllerParts());
  }
  ~ScopedProgramConfig() {
    controller_ = nullptr;
    PathService::RemoveOverride(base::DIR_EXE);
    file_util::Delete(exe_dir_, true);
  }
  ScopedProgramConfig(const ScopedProgramConfig&) = delete;
  ScopedProgramConfig& operator=(const ScopedProgramConfig&) = delete;

  WorkflowController* controller() const { return controller_.get(); }
  const FilePath& exe_dir() const { return exe_dir_; }

 private:
  FilePath exe_dir_;
  scoped_refptr<WorkflowController> controller_;
};

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_SCOPED_PROGRAM_CONFIG_H_
