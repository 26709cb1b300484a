// The endpoints of the fake service that speak wire messages: the log-in,
// the first-use task list and image packages.

#include "tests/fake_service/message_handlers.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>

#include "core/proto/Protobuf.pb.h"

namespace fake {

namespace {

// Converts two digits at a time, so "0aff" becomes the bytes 0x0a 0xff. A pair that strtol does
// not consume to its end stops the conversion with |bytes| holding the pairs before it, so use the
// result on true alone. An empty string succeeds with no bytes.
bool HexToBytes(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    std::string pair = hex.substr(i, 2);
    long value = std::strtol(pair.c_str(), &end, 16);
    if (!end || *end != '\0') return false;
    bytes->push_back(static_cast<char>(value));
  }
  return true;
}

// Refusals after the TLS check mostly travel as status 200 with a short code as the body: "125"
// for a refused version, "120" for an unknown account or a wrong password, "122" for a locked
// account. The lock is looked at after the password, so a wrong password on a locked account still
// gives "120".
FakeResponse LoginHandler(FakeService* service, const FakeRequest& request) {
  if (!request.tls) return FakeResponse::Text(403, "https required");
  if (service->IsVersionRefused(request.Query("version"))) return FakeResponse::Text(200, "125");
  Protobuf::Account asked;
  if (!ParseRequestMessage(*service, request, std::string(), &asked))
    return FakeResponse::Text(400, "bad account message");
  FakeAccount account;
  if (!service->AccountFor(asked.login_id(), asked.account_type(), &account) ||
      account.password != asked.password())
    return FakeResponse::Text(200, "120");
  if (account.locked) return FakeResponse::Text(200, "122");

  std::string key(16, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), 16) != 1)
    return FakeResponse::Text(500, "no random key");
  // This sign-in's own key: the user's other sign-ins keep theirs.
  const std::string cookie = service->SignInSession(account.user_id, key);

  // This reply delivers the session key itself, so it goes out with an empty key, that is, not
  // enciphered: the client could not decipher it otherwise.
  Protobuf::Account reply;
  reply.set_user_id(account.user_id);
  reply.set_login_id(account.login_id);
  reply.set_account_type(asked.account_type());
  reply.set_nick_name(account.nick_name);
  // The key is raw bytes and travels as Base64 text; 16 bytes give 24 characters.
  reply.set_encrypt_key(Base64Encode(key));
  // A zero code leaves the field unset instead of sending it.
  if (account.login_code != 0)
    reply.set_login_code(static_cast<Protobuf::LoginCode>(account.login_code));
  FakeResponse response = MessageResponse(*service, reply, std::string());
  response.Header("Set-Cookie", cookie);
  return response;
}

FakeResponse UserTasksHandler(FakeService* service, const FakeRequest& request) {
  int64_t user = service->UserOf(request);
  std::string key = service->KeyOf(request);
  // Both values are needed: the user selects the task list and the key enciphers it.
  if (user < 0 || key.empty()) return FakeResponse::Text(403, "not signed in");
  std::string cipher;
  if (!service->Encrypt(key, service->UserTasks(user), &cipher))
    return FakeResponse::Text(500, "encrypt failed");
  return FakeResponse::Bytes(200, "text/plain", cipher);
}

// package?sectors=msg,raw&raw=N&surplus=N&header_length=omit|bad|N
//        &bad_header=1&key=<32 hex digits>
FakeResponse PackageHandler(FakeService* service, const FakeRequest& request) {
  // A key in the query replaces the session's key. If the key ends up empty, PackageResponse
  // leaves the message sectors plain.
  std::string key;
  if (!request.Query("key").empty()) {
    if (!HexToBytes(request.Query("key"), &key) || key.size() != 16)
      return FakeResponse::Text(400, "key: 32 hex digits");
  } else {
    key = service->KeyOf(request);
  }

  std::string layout = request.Query("sectors");
  if (layout.empty()) layout = "msg,raw";
  std::vector<PackageSectorSpec> sectors;
  if (layout != "none") {
    size_t start = 0;
    // For "msg,raw" the first comma is at 3, the next search starts at 4 and finds none, so the
    // piece ends at 7; |start| becomes 8 and the loop stops. Empty pieces, as in "msg,,raw", are
    // skipped.
    while (start <= layout.size()) {
      size_t comma = layout.find(',', start);
      if (comma == std::string::npos) comma = layout.size();
      std::string kind = layout.substr(start, comma - start);
      if (kind == "msg") {
        Protobuf::PhotoEncryptKeyList keys;
        Protobuf::PhotoEncryptKey* entry = keys.add_encryptkeys();
        std::string id;
        for (int i = 1; i <= 16; ++i) id.push_back(static_cast<char>(i));
        entry->set_id(id);
        entry->set_encryptkey(Base64Encode(std::string(16, '\x5a')));
        PackageSectorSpec sector;
        sector.name = "keys";
        sector.content_type = kProtobufContentType;
        sector.class_name = "Protobuf.PhotoEncryptKeyList";
        // The data is still plain here; PackageResponse picks message sectors out by content type
        // and enciphers them.
        keys.SerializePartialToString(&sector.data);
        sectors.push_back(sector);
      } else if (kind == "raw") {
        PackageSectorSpec sector;
        // The number counts the sectors before this one, message sectors included: "msg,raw" names
        // the picture "photo1", while "raw,raw" gives "photo0" and "photo1".
        sector.name = "photo" + std::to_string(sectors.size());
        sector.content_type = "image/jpeg";
        sector.data =
            LargeBody(static_cast<size_t>(std::max<int64_t>(request.QueryInt("raw", 40000), 0)));
        sectors.push_back(sector);
      } else if (!kind.empty()) {
        return FakeResponse::Text(400, "sectors: msg, raw or none");
      }
      start = comma + 1;
    }
  }

  FakeResponse response = PackageResponse(*service, sectors, key);
  // The replacement text has 28 characters and the length header is changed to 28 to match, so the
  // client is led to read the whole body as the package header.
  if (request.Query("bad_header") == "1") {
    response.body = "this is not a package header";
    for (auto& [name, value] : response.headers)
      if (name == "Package-header-length") value = std::to_string(response.body.size());
  }
  // The extra bytes are appended after the package is built, so neither the sector lengths nor
  // "Package-header-length" account for them.
  int64_t surplus = request.QueryInt("surplus", 0);
  if (surplus > 0) response.body.append(LargeBody(static_cast<size_t>(surplus)));
  std::string header_length = request.Query("header_length");
  if (!header_length.empty()) {
    // This runs last, so it also overrides the length that bad_header has set. Erasing invalidates
    // |it|, which is why the loop must break before stepping on.
    for (auto it = response.headers.begin(); it != response.headers.end(); ++it) {
      if (it->first != "Package-header-length") continue;
      if (header_length == "omit")
        response.headers.erase(it);
      else if (header_length == "bad")
        it->second = "twelve";
      else
        it->second = header_length;
      break;
    }
  }
  return response;
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  // Each started group of 3 bytes takes 4 characters, and EVP_EncodeBlock adds a terminating NUL,
  // hence the extra byte. For 16 bytes that is 4 * 6 + 1 = 25, cut back to 24 below.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// The characters are checked here first because EVP_DecodeBlock tolerates surrounding white space.
// '=' may stand in the last two places alone. |bytes| is cleared at the start and filled at the
// end, so it is empty after a failure.
bool Base64Decode(const std::string& text, std::string* bytes) {
  bytes->clear();
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/' || (c == '=' && i + 2 >= text.size());
    if (!ok) return false;
  }
  if (text.empty()) return true;
  std::string out(text.size() / 4 * 3, '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
  if (length < 0) return false;
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off: "QQ==" decodes to 3
  // bytes, less 2 for padding, leaving 1.
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  // Catches a '=' followed by another character, as in "QQ=A".
  if (padding == 1 && text.back() != '=') return false;
  out.resize(static_cast<size_t>(length) - padding);
  bytes->swap(out);
  return true;
}

// The header records the size of each sector's data, so the data must already be in its final,
// enciphered form. The returned length is also the offset of the first sector in |body|. On -1
// |body| is left as it was.
int BuildPackage(const std::vector<PackageSectorSpec>& sectors, std::string* body) {
  Protobuf::PackageHeader header;
  header.set_package_id("1");
  header.set_number_sectors(static_cast<int>(sectors.size()));
  for (const PackageSectorSpec& spec : sectors) {
    Protobuf::PackageSector* sector = header.add_sector_list();
    sector->set_name(spec.name);
    sector->set_length(static_cast<int>(spec.data.size()));
    if (!spec.content_type.empty()) sector->set_content_type(spec.content_type);
    if (!spec.class_name.empty()) sector->set_class_name(spec.class_name);
  }
  std::string out;
  if (!header.SerializePartialToString(&out)) return -1;
  const int header_length = static_cast<int>(out.size());
  for (const PackageSectorSpec& spec : sectors) out += spec.data;
  body->swap(out);
  return header_length;
}

FakeResponse PackageResponse(const FakeService& service, std::vector<PackageSectorSpec> sectors,
                             const std::string& key) {
  // Enciphering comes before BuildPackage because the cipher text may differ in length from the
  // plain data. |sectors| is a copy, so the caller's data stays plain. Sectors of other content
  // types are not enciphered.
  if (!key.empty()) {
    for (PackageSectorSpec& sector : sectors) {
      if (sector.content_type != kProtobufContentType) continue;
      std::string cipher;
      if (!service.Encrypt(key, sector.data, &cipher))
        return FakeResponse::Text(500, "encrypt failed");
      sector.data.swap(cipher);
    }
  }
  FakeResponse response;
  int header_length = BuildPackage(sectors, &response.body);
  if (header_length < 0) return FakeResponse::Text(500, "package failed");
  response.Header("Content-Type", kPackageContentType);
  response.Header("Package-header-length", std::to_string(header_length));
  return response;
}

FakeResponse MessageResponse(const FakeService& service, const google::protobuf::Message& message,
                             const std::string& key) {
  std::string body;
  // Partial serialising skips the check for required fields, so an incomplete message can still be
  // sent.
  if (!message.SerializePartialToString(&body)) return FakeResponse::Text(500, "serialise failed");
  if (!key.empty()) {
    std::string cipher;
    if (!service.Encrypt(key, body, &cipher)) return FakeResponse::Text(500, "encrypt failed");
    body.swap(cipher);
  }
  FakeResponse response = FakeResponse::Bytes(200, kProtobufContentType, body);
  response.Header("protobuf-type", message.GetDescriptor()->full_name());
  return response;
}

bool ParseRequestMessage(const FakeService& service, const FakeRequest& request,
                         const std::string& key, google::protobuf::MessageLite* message) {
  // An empty body is not deciphered, even with a key; it parses as a message with no fields set.
  // Missing required fields do not make the parse fail.
  std::string plain = request.body;
  if (!key.empty() && !plain.empty()) {
    if (!service.Decrypt(key, request.body, &plain)) return false;
  }
  return message->ParsePartialFromString(plain);
}

// The handlers keep the bare |service| pointer, so it must stay valid for as long as they can be
// called.
void AddMessageHandlers(FakeService* service) {
  service->AddHandler("PUT", "login", [service](const FakeRequest& request) {
    return LoginHandler(service, request);
  });
  service->AddHandler("GET", "users/default/task", [service](const FakeRequest& request) {
    return UserTasksHandler(service, request);
  });
  service->AddHandler("", "package", [service](const FakeRequest& request) {
    return PackageHandler(service, request);
  });
}

}  // namespace fake
