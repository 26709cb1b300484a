/*
 * Holds what the account pages share: it reads the current account, builds and places the common
 * child widgets, and runs the profile and avatar requests. Replies come back through callbacks
 * bound weakly to handle_, so none reaches a page whose handle has been cleared. An avatar change
 * goes from ChangeAvatar through UploadAvatar to OnPhotoUploaded, with pending_avatar_ carrying
 * the bytes between them. CreateCommonChildren has to run before any layout, tip or avatar call,
 * because the child pointers are null until then.
 */
#include "brindle/gui/account/account_page.h"

#include <algorithm>

#include <QPainter>

#include "brindle/data/bitmap_transforms.h"
#include "brindle/data/data_layer.h"
#include "brindle/gui/account/account_kind.h"
#include "brindle/gui/account/avatar_edit_view.h"
#include "brindle/gui/account/back_home_header_view.h"
#include "brindle/gui/account/space_info_view.h"
#include "brindle/gui/controls/tip_bubble_view.h"
#include "brindle/gui/frame/deployment_settings.h"
#include "brindle/gui/frame/page_parts.h"
#include "brindle/gui/paint_utils.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/page_styles.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {
const int kTipIntervalMs = 5000;
}  // namespace

AccountPage::AccountPage(const PageContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      profile_again_(base::BackoffPolicy(), kDownloadRetries),
      avatar_again_(base::BackoffPolicy(), kDownloadRetries) {
  // Only the kind is kept; TypeKey() turns it back into the key when a request needs one. A type
  // GetAccountKind does not know leaves info_.kind at its initial value.
  std::wstring account_type;
  context_.data().layer()->GetCurrentAccount(&info_.user_id, &info_.login_id, &account_type);
  GetAccountKind(info_.login_id, account_type, KorvexDomain(), &info_.kind);
}

AccountPage::~AccountPage() {}

void AccountPage::CreateCommonChildren() {
  header_ = new BackHomeHeaderView(context_, this);
  header_->SetTexts(UiText(IDS_ACCOUNT_TITLE).toStdWString(), std::wstring());
  tip_host_ = new TipBubbleHost(*context_.theme(), kTipIntervalMs, this);
  space_view_ = new SpaceInfoView(this, context_, *context_.theme(), this);
  avatar_view_ = new AvatarEditView(*context_.theme(), this, this);
}

void AccountPage::ShowTip(const QString& text, int kind) {
  tip_host_->setVisible(true);
  tip_host_->ShowTip(text, kind);
}

void AccountPage::LayOutCommonChildren(const AccountFormPlace& place, QWidget* form) {
  const AccountPageStyle& s = kAccountPageStyle;
  const int w = width();
  const int h = height();
  header_->setGeometry(0, 0, w, s.header_height);
  // The tip place is inset equally on both sides: with tip_x 20, a 600-pixel page gives a host 560
  // wide. The clamp keeps a very narrow page from producing a negative width.
  tip_host_->setGeometry(place.tip_x, place.tip_y, std::max(0, w - 2 * place.tip_x),
                         tip_host_->sizeHint().height());
  avatar_view_->setGeometry(s.margin, s.header_height, s.avatar_width,
                            std::max(0, h - s.header_height - s.margin));
  // The form and the space view share this left edge and width. With a margin of 10 and an avatar
  // width of 170, a page 700 wide gives x 180 and width 510.
  const int form_x = s.margin + s.avatar_width;
  const int form_width = std::max(0, w - form_x - s.margin);
  form->setGeometry(form_x, s.header_height, form_width, place.form_height);
  space_view_->setGeometry(form_x, place.space_y, form_width,
                           std::max(0, h - place.space_y - s.margin));
}

std::wstring AccountPage::TypeKey() const {
  // Stays empty when info_.kind is none of the four kinds, since GetAccountTypeKey then leaves it
  // untouched.
  std::wstring key;
  GetAccountTypeKey(info_.kind, KorvexDomain(), &key);
  return key;
}

std::wstring AccountPage::KorvexDomain() const {
  return GetKorvexAccountDomain(context_.commands());
}

void AccountPage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintPageBackground(*context_.theme(), &painter, this);
}

void AccountPage::DownloadProfile() {
  context_.data().layer()->DownloadProfileUI(
      info_.login_id, TypeKey(), AccountPageCallback(handle_, &AccountPage::OnProfileDownloaded));
}

void AccountPage::ProfileDownloadFailed() {
  ShowTip(UiText(IDS_ACCOUNT_DOWNLOAD_FAILED), TIP_ERROR);
  // The retry is bound weakly as well, so a pause that outlasts the page's handle runs nothing. A
  // successful reply has to call ProfileDownloaded() to reset the count.
  profile_again_.Failed(FROM_HERE, context_.data().layer(),
                        base::BindWeak(handle_.page(), &AccountPage::DownloadProfile));
}

void AccountPage::DownloadAvatar() {
  // ApplyPhotoDownload enables the link again for every outcome. Retries enter here too, so the
  // link is also disabled while a repeated request is waiting.
  avatar_view_->SetEditEnabled(false);
  context_.data().layer()->DownloadPhotoUI(
      TypeKey(), info_.login_id, AccountPageCallback(handle_, &AccountPage::OnPhotoDownloaded));
}

void AccountPage::UploadAvatar(const std::string& jpeg) {
  context_.data().layer()->UploadPhotoUI(
      TypeKey(), info_.login_id, jpeg, AccountPageCallback(handle_, &AccountPage::OnPhotoUploaded));
}

void AccountPage::FailAvatarChange(int tip) {
  // Reached only before an upload has started, so no reply will come to enable the link; it has to
  // happen here.
  pending_avatar_.clear();
  ShowTip(UiText(static_cast<UiTextId>(tip)), TIP_ERROR);
  avatar_view_->SetEditEnabled(true);
}

void AccountPage::ChangeAvatar(int bad_format_tip) {
  // pending_avatar_ first receives the raw file and later the encoded JPEG. Each early exit below
  // must enable the link again, either directly or through FailAvatarChange.
  pending_avatar_.clear();
  avatar_view_->SetEditEnabled(false);
  QString path;
  if (!avatar_view_->ChooseAvatarFile(&path)) {
    // Cancelling the dialog is not an error, so no tip is shown.
    avatar_view_->SetEditEnabled(true);
    return;
  }
  if (!ReadFileBytes(path, &pending_avatar_)) return FailAvatarChange(IDS_AVATAR_UPDATE_FAILED);
  // The content decides, not the file name: a text file renamed to .png passes the dialog's filter
  // but decodes to a null image and gets the bad-format tip.
  const QImage bitmap = AvatarEditView::DecodeImageBytes(pending_avatar_);
  if (bitmap.isNull()) return FailAvatarChange(bad_format_tip);
  const QImage avatar = CropToFitBitmap(bitmap, kAvatarSize, kAvatarSize);
  if (avatar.isNull()) return FailAvatarChange(IDS_AVATAR_UPDATE_FAILED);
  std::string jpeg;
  if (!AvatarEditView::EncodeJpeg(avatar, kAvatarJpegQuality, &jpeg))
    return FailAvatarChange(IDS_AVATAR_UPDATE_FAILED);
  // The member now holds the JPEG, which OnPhotoUploaded needs later, while the local takes the
  // original file's bytes and frees them on return.
  pending_avatar_.swap(jpeg);
  UploadAvatar(pending_avatar_);
}

void AccountPage::OnPhotoUploaded(bool ok, int code) {
  avatar_view_->SetEditEnabled(true);
  if (ok && code == 0) {
    // The uploaded bytes are shown directly, which saves a download. They must be read before the
    // clear at the end.
    avatar_view_->SetImageFromData(pending_avatar_);
    ShowTip(UiText(IDS_AVATAR_UPDATED), TIP_SUCCESS);
  } else {
    ShowTip(UiText(IDS_AVATAR_UPDATE_FAILED), TIP_ERROR);
  }
  pending_avatar_.clear();
}

void AccountPage::OnPhotoDownloaded(bool ok, int code, std::string bytes) {
  ApplyPhotoDownload(ok, code, bytes, true);
}

void AccountPage::ApplyPhotoDownload(bool ok, int code, const std::string& bytes, bool tip_errors) {
  // The reply carried the image itself.
  const int kImageInReply = -1;
  // The account has no avatar of its own.
  const int kNoAvatar = 126;
  avatar_view_->SetEditEnabled(true);
  // Success needs both ok and code -1. Code 126 counts as a final answer whatever ok says, and
  // keeps the current picture. Everything else, even ok with code 0, is a failure and schedules
  // another try.
  if (ok && code == kImageInReply) {
    avatar_again_.Reset();
    avatar_view_->SetImageFromData(bytes);
  } else if (code == kNoAvatar) {
    avatar_again_.Reset();
  } else {
    if (tip_errors) ShowTip(UiText(IDS_AVATAR_DOWNLOAD_FAILED), TIP_ERROR);
    avatar_again_.Failed(FROM_HERE, context_.data().layer(),
                         base::BindWeak(handle_.page(), &AccountPage::DownloadAvatar));
  }
}
