/*
 * Shows the avatar picture with its change link and supplies the steps of an avatar change:
 * choosing a file, reading it, decoding and encoding. A click on the link only sends a command to
 * the owner page, which calls back into this view for those steps and switches the link between
 * its ready and busy states. The picture and link sit at fixed positions, with the link centred
 * anew whenever its text changes.
 */
#include "brindle/gui/account/avatar_edit_view.h"

#include <QFile>

#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/account/account_page.h"
#include "brindle/gui/account/account_view_utils.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/image/image_codec.h"

namespace {
const int kPictureX = 54;
const int kPictureY = 45;
const int kPictureSize = 100;
// The picture's horizontal centre: 54 + 100 / 2 = 104. The link's y of 155 leaves 10 pixels below
// the picture, which ends at 45 + 100 = 145. Change these together.
const int kLinkCentreX = 104;
const int kLinkY = 155;
}  // namespace

AvatarEditView::AvatarEditView(BrindleThemeProvider& theme, AccountPage* owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
  picture_ = new ImageView(theme, this);
  picture_->SetImage(kDefaultAvatarLarge);
  picture_->SetImageSize(QSize(kPictureSize, kPictureSize));
  link_ = CreateAccountLink(theme, UiText(IDS_AVATAR_CHANGE), this, this);
  link_->setObjectName(QStringLiteral("account.avatar.change"));
  Layout();
}

AvatarEditView::~AvatarEditView() {}

void AvatarEditView::SetEditEnabled(bool enabled) {
  link_->setEnabled(enabled);
  if (enabled) {
    link_->setText(UiText(IDS_AVATAR_CHANGE));
    link_->SetNormalColor(kAccountLinkColor);
    link_->SetHighlightedColor(kAccountLinkColor);
  } else {
    link_->setText(UiText(IDS_AVATAR_CHANGING));
    link_->SetNormalColor(kAvatarLinkBusyColor);
    link_->SetHighlightedColor(kAvatarLinkBusyColor);
    // A disabled link is drawn in its own colour, so the busy colour has to be set for that state
    // too.
    link_->SetDisabledColor(kAvatarLinkBusyColor);
  }
  // The two texts differ in width, so the link must be measured and centred again.
  Layout();
  update();
}

void AvatarEditView::HideEditLink() {
  // SetEditEnabled does not show the link, so it stays hidden even if a later download result
  // enables it.
  link_->setEnabled(false);
  link_->hide();
  Layout();
  update();
}

bool AvatarEditView::ChooseAvatarFile(QString* path) {
  // The filter is a label, a NUL, the patterns, a NUL, and one more NUL that ends the list. The
  // NULs are appended as characters because they are part of the string's content.
  QString filter = UiText(IDS_AVATAR_FILE_FILTER);
  filter += QChar(0);
  filter += QStringLiteral("*.jpg;*.png");
  filter += QChar(0);
  filter += QChar(0);
  FileDialog dialog(owner_->context().hub()->GetMainWindowHandle(), filter, true, false);
  dialog.Show();
  const QString chosen = dialog.GetFirstPath();
  // Written even when nothing was chosen, so the caller's path becomes empty on a false answer.
  if (path) *path = chosen;
  return !chosen.isEmpty();
}

bool AvatarEditView::SetImageFromData(const std::string& bytes) {
  QImage bitmap = DecodeImageBytes(bytes);
  if (bitmap.isNull()) return false;
  picture_->SetImage(bitmap);
  return true;
}

// static
QImage AvatarEditView::DecodeImageBytes(const std::string& bytes) {
  QImage bitmap;
  if (!DecodeAvatarImage(bytes, &bitmap)) return QImage();
  return bitmap;
}

// static
bool AvatarEditView::EncodeJpeg(const QImage& bitmap, int quality, std::string* bytes) {
  if (!bytes) return false;
  return image_codec::EncodeJpeg(bitmap, quality, bytes);
}

void AvatarEditView::Layout() {
  picture_->setGeometry(kPictureX, kPictureY, kPictureSize, kPictureSize);
  const QSize link = link_->sizeHint();
  // Half the width is taken off the centre: a link 60 wide starts at 104 - 30 = 74.
  link_->setGeometry(kLinkCentreX - link.width() / 2, kLinkY, link.width(), link.height());
}

void AvatarEditView::LinkClicked(Link* source, int event_flags) {
  if (source == link_ && owner_) owner_->OnCommand(ACCOUNT_CHANGE_AVATAR);
}

void AvatarEditView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

bool ReadFileBytes(const QString& path, std::string* bytes) {
  if (!bytes) return false;
  // Cleared before anything can fail, so every false answer below leaves the output empty.
  bytes->clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  if (file.size() > kMaxAvatarFileSize) return false;
  // The file may grow after the size check, so the read is capped as well. Asking for one byte
  // above the limit tells a file of exactly the limit, which is accepted, from a larger one.
  const QByteArray data = file.read(kMaxAvatarFileSize + 1);
  // An empty result alone is not a failure: an empty file reads as true with no bytes, and is
  // turned down later when decoding.
  if (data.size() > kMaxAvatarFileSize || (data.isEmpty() && file.error() != QFile::NoError))
    return false;
  bytes->assign(data.constData(), data.size());
  return true;
}
