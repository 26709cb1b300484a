/*
 * Account types arrive as text and are sorted here into kinds, which in turn give a display text
 * or the type's key again. GetAccountKind makes that decision, and AccountSourceText builds on it.
 * Two separate helpers serve the account pages: one escapes a value for a URL's query, the other
 * decodes an avatar after checking its format from its bytes.
 */
#include "brindle/gui/account/account_kind.h"

#include <utility>

#include "brindle/gui/themes/ui_texts.h"
#include "core/image/image_codec.h"
#include "core/image/image_type.h"

namespace {

const wchar_t kOwnAccountType[] = L"w4k";
const wchar_t kMirvelAccountType[] = L"mirvel";

// Replaces every `from` in `text` by `to`, in one pass from the start.
void ReplaceAll(std::wstring* text, wchar_t from, const wchar_t* to) {
  // Building a second string means inserted text is not searched again, so replacing '%' by "%25"
  // comes to an end.
  std::wstring out;
  out.reserve(text->size());
  for (wchar_t c : *text) {
    if (c == from)
      out += to;
    else
      out += c;
  }
  text->swap(out);
}

}  // namespace

bool GetAccountKind(const std::wstring& login_id, const std::wstring& account_type,
                    const std::wstring& korvex_domain, int* kind) {
  int found;
  // The login id matters for own accounts alone: "ann@example" is an e-mail account, "12345" a
  // phone account. An unknown type returns before `kind` is written.
  if (account_type == korvex_domain)
    found = ACCOUNT_KIND_KORVEX;
  else if (account_type == kMirvelAccountType)
    found = ACCOUNT_KIND_MIRVEL;
  else if (account_type == kOwnAccountType)
    found = login_id.find(L'@') != std::wstring::npos ? ACCOUNT_KIND_EMAIL : ACCOUNT_KIND_PHONE;
  else
    return false;
  if (kind) *kind = found;
  return true;
}

QString AccountSourceText(const std::string& account_type, const std::wstring& korvex_domain) {
  const std::wstring type = QString::fromStdString(account_type).toStdWString();
  int kind = -1;
  // With an empty login id every own account comes out as the phone kind. That does no harm, as
  // the switch below gives both own kinds the same text.
  if (!GetAccountKind(std::wstring(), type, korvex_domain, &kind))
    return QString::fromStdString(account_type);
  switch (kind) {
    case ACCOUNT_KIND_KORVEX: return UiText(IDS_ACCOUNT_SOURCE_KORVEX);
    case ACCOUNT_KIND_MIRVEL: return UiText(IDS_ACCOUNT_SOURCE_MIRVEL);
    default: return UiText(IDS_ACCOUNT_SOURCE_OWN);
  }
}

void GetAccountTypeKey(int kind, const std::wstring& korvex_domain, std::wstring* key) {
  if (!key) return;
  switch (kind) {
    case ACCOUNT_KIND_PHONE:
    case ACCOUNT_KIND_EMAIL: *key = kOwnAccountType; break;
    case ACCOUNT_KIND_KORVEX: *key = korvex_domain; break;
    case ACCOUNT_KIND_MIRVEL: *key = kMirvelAccountType; break;
    // A kind outside the four leaves the caller's key as it was.
    default: break;
  }
}

std::wstring EscapeUrlValue(const std::wstring& text) {
  // '%' has to come first, or it would escape the escapes: "a&b" would turn into "a%26b" and then
  // "a%2526b". In this order "5%&" becomes "5%25&" and then "5%25%26".
  static const std::pair<wchar_t, const wchar_t*> kEscapes[] = {
      {L'%', L"%25"}, {L'&', L"%26"}, {L'/', L"%2F"}, {L'?', L"%3F"},
      {L'#', L"%23"}, {L'+', L"%2B"}, {L':', L"%3A"}, {L'=', L"%3D"},
  };
  std::wstring escaped = text;
  for (const auto& escape : kEscapes) ReplaceAll(&escaped, escape.first, escape.second);
  return escaped;
}

bool DecodeAvatarImage(const std::string& bytes, QImage* bitmap) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Decoding into a local image leaves the caller's bitmap untouched on every failure.
  QImage decoded;
  switch (GetImageType(bytes.data(), static_cast<int32>(bytes.size()))) {
    case IMAGE_TYPE_JPEG: {
      int32 width = 0;
      int32 height = 0;
      if (!image_codec::DecodeJpeg(data, bytes.size(), image_codec::DecodeSizeHint(), &decoded,
                                   &width, &height)) {
        return false;
      }
      break;
    }
    case IMAGE_TYPE_PNG:
      if (!image_codec::DecodePng(data, bytes.size(), &decoded)) return false;
      break;
    default:
      // Too short, or anything else: the service's avatars are JPEG or PNG,
      // and other bytes never reach the RAW decoder.
      return false;
  }
  if (decoded.isNull()) return false;
  // A null `bitmap` turns the call into a plain test of whether the bytes decode.
  if (bitmap) *bitmap = std::move(decoded);
  return true;
}
