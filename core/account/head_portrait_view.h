#ifndef CORE_ACCOUNT_HEAD_PORTRAIT_VIEW_H_
#define CORE_ACCOUNT_HEAD_PORTRAIT_VIEW_H_

#include <string>

namespace Brindle {

// What shows the signed-in user's avatar: the main window's top bar
// implements it and registers itself with
// ProfileManager::SetHeadPortraitView while it exists.
class HeadPortraitView {
 public:
  // UI thread. |image_bytes| is image data (JPEG, PNG, ...) that the view
  // decodes; when it does not decode (for example when empty) the avatar
  // stays as it was.
  virtual void SetAvatarImage(const std::string& image_bytes) = 0;

 protected:
  virtual ~HeadPortraitView() {}
};

}  // namespace Brindle

#endif  // CORE_ACCOUNT_HEAD_PORTRAIT_VIEW_H_
