/*
 * Writes and reads the manifest of an update package and checks the package as a stream. Update
 * gathers the header from chunks of any size, has TakeHeader parse the manifest, then counts and
 * hashes what follows; Finish checks the signature and then compares the results with the manifest
 * once the last byte is in. The first failure is stored by Fail and makes later calls answer
 * false. VerifyFile runs a file on disk through the same two calls. A verifier serves one package,
 * since its header, counters and digest are not reset.
 */
#include "brindle/shell/update_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>

#include "base/base64.h"

namespace brindle_update {

namespace {

// Lower-case digits are required: Finish compares this text with payload_sha256, where
// ParseManifest accepts no upper-case ones.
std::string Hex(const unsigned char* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

bool ParseVersion(const std::string& version, std::vector<uint64_t>* parts) {
  parts->clear();
  size_t start = 0;
  while (true) {
    size_t dot = version.find('.', start);
    std::string part = version.substr(start, dot == std::string::npos ? dot : dot - start);
    if (part.empty() || part.size() > 9) return false;
    uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    parts->push_back(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts->size() <= 6;
}

// The largest 19-digit number, just under 10^19, still fits in uint64_t (about 1.8 * 10^19), so
// the length check rules out overflow.
bool ParseSize(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 19) return false;
  *value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool VerifySignature(const std::string& public_key, const std::string& message,
                     const std::string& signature) {
  if (public_key.size() != kPublicKeySize || signature.size() != kSignatureSize) return false;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()),
      public_key.size());
  if (!key) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so no digest is named, and the message is verified in one call
  // rather than in updates.
  bool ok = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestVerify(
                context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

std::string SerializeManifest(const PackageManifest& manifest) {
  return "product=" + manifest.product + "\nversion=" + manifest.version +
         "\npayload_size=" + std::to_string(manifest.payload_size) +
         "\npayload_sha256=" + manifest.payload_sha256 + "\n";
}

// The last line needs its newline too. Keys may come in any order, and a value may itself hold '='
// because the line is split at the first one.
bool ParseManifest(const std::string& text, PackageManifest* manifest) {
  std::map<std::string, std::string> values;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    if (!values.emplace(line.substr(0, equals), line.substr(equals + 1)).second) return false;
  }
  // Repeated keys were refused by emplace, so four entries with these four names leave no room for
  // an unknown key.
  if (values.size() != 4 || !values.count("product") || !values.count("version") ||
      !values.count("payload_size") || !values.count("payload_sha256"))
    return false;
  PackageManifest parsed;
  parsed.product = values["product"];
  parsed.version = values["version"];
  parsed.payload_sha256 = values["payload_sha256"];
  if (!ParseSize(values["payload_size"], &parsed.payload_size)) return false;
  if (parsed.payload_sha256.size() != 64 ||
      parsed.payload_sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
    return false;
  if (!IsValidVersion(parsed.version)) return false;
  *manifest = parsed;
  return true;
}

bool IsValidVersion(const std::string& version) {
  std::vector<uint64_t> parts;
  return ParseVersion(version, &parts);
}

bool IsNewerVersion(const std::string& candidate, const std::string& running) {
  std::vector<uint64_t> a, b;
  if (!ParseVersion(candidate, &a) || !ParseVersion(running, &b)) return false;
  // The shorter version is padded with zeros, so "1.2" and "1.2.0" are equal and neither is newer.
  // Parts compare as numbers from the left: "0.10" is newer than "0.9".
  size_t count = std::max(a.size(), b.size());
  a.resize(count, 0);
  b.resize(count, 0);
  return a > b;
}

bool DecodePublicKey(const std::string& base64_text, std::string* raw_key) {
  std::string raw;
  if (!base::Base64Decode(base64_text, &raw) || raw.size() != kPublicKeySize) return false;
  *raw_key = raw;
  return true;
}

PackageVerifier::PackageVerifier(const std::string& public_key, const std::string& running_version,
                                 uint64_t max_size)
    : public_key_(public_key),
      running_version_(running_version),
      max_size_(max_size),
      digest_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  if (!digest_ || EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr) != 1) Fail("no SHA-256");
}

PackageVerifier::~PackageVerifier() = default;

// Keeps the first error when called again, and returns false so that callers can return the call
// itself.
bool PackageVerifier::Fail(const std::string& error) {
  if (!failed_) error_ = error;
  failed_ = true;
  return false;
}

bool PackageVerifier::Update(const char* data, size_t size) {
  if (failed_) return false;
  received_ += size;
  if (received_ > max_size_) return Fail("package too large");
  const size_t fixed = kPackageMagicSize + 4;
  // Two rounds: first the fixed 12 bytes, then, with the length known, the manifest and signature.
  // For a 200-byte manifest |wanted| is 12, then 12 + 200 + 64 = 276; a first chunk of 300 bytes
  // fills both and leaves 24 for the payload.
  while (!header_done_ && size > 0) {
    size_t wanted = fixed;
    if (header_.size() >= fixed) wanted = fixed + ManifestLength() + kSignatureSize;
    size_t take = std::min(wanted - header_.size(), size);
    header_.append(data, take);
    data += take;
    size -= take;
    if (header_.size() < wanted) break;
    if (wanted == fixed) {
      if (header_.compare(0, kPackageMagicSize, kPackageMagic) != 0)
        return Fail("not an update package");
      // Checked before the second round uses the length, so header_ never grows beyond 12 + 4096 +
      // 64 = 4172 bytes.
      if (ManifestLength() == 0 || ManifestLength() > kMaxManifestSize)
        return Fail("bad manifest length");
    } else if (!TakeHeader()) {
      return false;
    }
  }
  if (size == 0) return true;
  payload_received_ += size;
  if (payload_received_ > manifest_.payload_size) return Fail("payload longer than announced");
  if (EVP_DigestUpdate(digest_.get(), data, size) != 1) return Fail("hash failed");
  return true;
}

// Bytes 00 00 01 2c give 256 + 44 = 300. They are read as unsigned so that values from 0x80 up are
// not sign-extended.
size_t PackageVerifier::ManifestLength() const {
  const unsigned char* length =
      reinterpret_cast<const unsigned char*>(header_.data()) + kPackageMagicSize;
  return (size_t(length[0]) << 24) | (size_t(length[1]) << 16) | (size_t(length[2]) << 8) |
         length[3];
}

bool PackageVerifier::TakeHeader() {
  size_t fixed = kPackageMagicSize + 4;
  size_t manifest_size = header_.size() - fixed - kSignatureSize;
  signed_manifest_ = header_.substr(fixed, manifest_size);
  signature_ = header_.substr(fixed + manifest_size);
  header_size_ = header_.size();
  header_done_ = true;
  // The manifest is read now (to bound the payload) but trusted only once
  // the signature has been checked in Finish.
  if (!ParseManifest(signed_manifest_, &manifest_)) return Fail("bad manifest");
  // Refuses early a payload that cannot fit: with max_size_ 1000 and a 276-byte header, 724 passes
  // and 725 does not.
  if (manifest_.payload_size > max_size_ - std::min<uint64_t>(max_size_, header_size_))
    return Fail("package too large");
  return true;
}

bool PackageVerifier::Finish(std::string* error) {
  auto result = [&](bool ok, const std::string& text) {
    if (!ok) Fail(text);
    if (error) *error = failed_ ? error_ : std::string();
    return !failed_;
  };
  if (failed_) return result(false, error_);
  if (!header_done_) return result(false, "truncated header");
  if (!VerifySignature(public_key_, kSignedPrefix + signed_manifest_, signature_))
    return result(false, "bad signature");
  if (manifest_.product != kProductName) return result(false, "another product");
  if (!IsNewerVersion(manifest_.version, running_version_)) return result(false, "not newer");
  // Only a short payload can differ here; Update has already stopped a longer one.
  if (payload_received_ != manifest_.payload_size) return result(false, "payload size differs");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (EVP_DigestFinal_ex(digest_.get(), digest, &digest_size) != 1)
    return result(false, "hash failed");
  if (Hex(digest, digest_size) != manifest_.payload_sha256)
    return result(false, "payload digest differs");
  return result(true, std::string());
}

// static
bool PackageVerifier::VerifyFile(const std::string& path, const std::string& public_key,
                                 const std::string& running_version, PackageManifest* manifest,
                                 uint64_t* header_size, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open the package";
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    if (error) *error = "not a regular file";
    return false;
  }
  PackageVerifier verifier(public_key, running_version);
  std::vector<char> buffer(1 << 16);
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    // Leaves |n| positive, so Finish is still called and passes on the error Update stored.
    if (!verifier.Update(buffer.data(), static_cast<size_t>(n))) break;
  }
  close(fd);
  if (n < 0 && error) *error = "read failed";
  bool ok = n >= 0 && verifier.Finish(error);
  if (ok) {
    if (manifest) *manifest = verifier.manifest();
    if (header_size) *header_size = verifier.header_size();
  }
  return ok;
}

}  // namespace brindle_update
