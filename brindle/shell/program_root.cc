/*
 * Builds the GUI program's long-lived parts in one initializer list and wires them together with
 * plain pointers. The data layer feeds the modules, the modules feed the slide show and the hub,
 * and the controller comes last, over all of them. The pointer bundles made here own nothing, so
 * they must not be used after the root is gone.
 */
#include "brindle/shell/program_root.h"

#include "brindle/data/real_data_layer.h"
#include "brindle/shell/workflow_controller.h"

namespace {

MainUIHub::Parts HubParts(PageNavigator* navigator, ViewMakers* makers,
                          AppModalDialogQueue* dialogs, ViewRegistry* views,
                          SlideShowController* slide_show, BrindleThemeProvider* theme,
                          ContactsModel* contacts) {
  MainUIHub::Parts parts;
  parts.theme = theme;
  parts.navigator = navigator;
  parts.makers = makers;
  parts.dialogs = dialogs;
  parts.views = views;
  parts.slide_show = slide_show;
  parts.contacts = contacts;
  return parts;
}

}  // namespace

// Members are built in declaration order, whatever the order written here. controller_parts() is
// called before the root is complete, so it may use only members declared before the controller.
ProgramRoot::ProgramRoot(const Options& options)
    : data_owner_(options.keyring),
      own_data_layer_(options.data_layer ? nullptr
                                         : std::make_unique<RealDataLayer>(DataServices{
                                               data_owner_.registry(), data_owner_.context(),
                                               data_owner_.transport()})),
      data_layer_(options.data_layer ? options.data_layer : own_data_layer_.get()),
      modules_(data_layer_, options.modules),
      slide_show_(modules_.GetAlbumsModel()),
      navigator_(&makers_),
      hub_(HubParts(&navigator_, &makers_, &dialogs_, &views_, &slide_show_, &theme_,
                    modules_.GetContactsModel())),
      controller_(options.make_controller ? options.make_controller(controller_parts()) : nullptr) {
  // Runs after the controller is made, so the constructors above do their work before the theme is
  // handed these images.
  theme_.SetImageWarmup(options.theme_images);
}

ProgramRoot::ProgramRoot() : ProgramRoot(Options()) {}

ProgramRoot::~ProgramRoot() {}

PageContext ProgramRoot::page_context() {
  return PageContext(&theme_, &hub_, &navigator_, &modules_, &slide_show_, &makers_, &views_);
}

ControllerParts ProgramRoot::controller_parts() {
  ControllerParts parts;
  parts.settings = &settings_;
  parts.theme = &theme_;
  parts.modules = &modules_;
  parts.views = &views_;
  parts.makers = &makers_;
  parts.hub = &hub_;
  parts.update_source.requests = data_owner_.transport();
  parts.update_source.context = data_owner_.context();
  return parts;
}
