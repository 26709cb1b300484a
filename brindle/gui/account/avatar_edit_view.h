#ifndef BRINDLE_GUI_ACCOUNT_AVATAR_EDIT_VIEW_H_
#define BRINDLE_GUI_ACCOUNT_AVATAR_EDIT_VIEW_H_

#include <string>

#include <QImage>
#include <QString>
#include <QWidget>

#include "base/basictypes.h"
#include "brindle/gui/controls/link.h"

class AccountPage;
class BrindleThemeProvider;
class ImageView;

// The user's avatar with the link "修改头像" under it, and what the pages
// use to pick, decode, show and encode an avatar.
class AvatarEditView : public QWidget, public LinkListener {
  Q_OBJECT

 public:
  // The link sends ACCOUNT_CHANGE_AVATAR to `owner`.
  // `theme` (not owned; outlives the view) gives its picture and link.
  AvatarEditView(BrindleThemeProvider& theme, AccountPage* owner, QWidget* parent = nullptr);
  ~AvatarEditView() override;

  // Enabled: "修改头像" in the link colour; disabled: "正在修改头像..." in
  // grey. The link is centred under the picture again.
  void SetEditEnabled(bool enabled);
  // Disables and hides the link.
  void HideEditLink();

  // Asks for a JPEG or PNG file; false when none was chosen.
  bool ChooseAvatarFile(QString* path);
  // Shows the decoded bytes; false, with the picture unchanged, when they
  // are no JPEG or PNG image.
  bool SetImageFromData(const std::string& bytes);

  // The bitmap of JPEG or PNG bytes; empty for anything else.
  static QImage DecodeImageBytes(const std::string& bytes);
  // JPEG-encodes `bitmap` at `quality`; false, with `bytes` empty, on
  // failure.
  static bool EncodeJpeg(const QImage& bitmap, int quality, std::string* bytes);

  ImageView* picture() const { return picture_; }
  Link* link() const { return link_; }

  void Layout();

  // LinkListener:
  void LinkClicked(Link* source, int event_flags) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  AccountPage* owner_;
  ImageView* picture_ = nullptr;
  Link* link_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(AvatarEditView);
};

// The largest avatar file read (the import's limit).
inline constexpr int64 kMaxAvatarFileSize = 50 * 1024 * 1024;

// Reads a whole file; false when it cannot be read or is larger than
// kMaxAvatarFileSize.
bool ReadFileBytes(const QString& path, std::string* bytes);

#endif  // BRINDLE_GUI_ACCOUNT_AVATAR_EDIT_VIEW_H_
