#ifndef TESTS_GUI_COMMON_PROGRAM_HOOKS_H_
#define TESTS_GUI_COMMON_PROGRAM_HOOKS_H_

#include "brindle/shell/app_main.h"

class DataLayer;
class ProgramRoot;

namespace gui_test {

// The hooks of a program a test runs (RunApplication): the program talks to
// the data layer the test hands in (null: the root's own), and the root the
// run makes is kept from its view registration until the run ends.
class ProgramHooks : public AppShellHooks {
 public:
  explicit ProgramHooks(DataLayer* layer = nullptr) : layer_(layer) {}

  DataLayer* GetDataLayer() override { return layer_; }
  void RegisterViews(ProgramRoot* root) override {
    root_ = root;
    AppShellHooks::RegisterViews(root);
  }

  void set_data_layer(DataLayer* layer) { layer_ = layer; }
  // The running program's root; null before its views are registered. It
  // ends with the run: not to be used after RunApplication returns.
  ProgramRoot* root() const { return root_; }

 private:
  DataLayer* layer_;
  ProgramRoot* root_ = nullptr;
};

}  // namespace gui_test

#endif  // TESTS_GUI_COMMON_PROGRAM_HOOKS_H_
