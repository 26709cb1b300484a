// The update package "diff.7z": a signed header and a tar payload.
//
//   magic      8 bytes  "BRNDLPK1"
//   length     4 bytes  big-endian length of the manifest (at most 4096)
//   manifest   text lines "key=value\n": product, version, payload_size,
//              payload_sha256 (64 lower-case hex digits)
//   signature  64 bytes Ed25519 over kSignedPrefix + the manifest
//   payload    payload_size bytes: a tar of the program folder
//
// Nothing in a package is trusted before the whole file has been checked:
// signature under the publisher's key, product, a version newer than the
// running one, the payload's size and SHA-256.

#ifndef BRINDLE_SHELL_UPDATE_PACKAGE_H_
#define BRINDLE_SHELL_UPDATE_PACKAGE_H_

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>

namespace brindle_update {

constexpr char kPackageMagic[] = "BRNDLPK1";
constexpr size_t kPackageMagicSize = 8;
constexpr size_t kMaxManifestSize = 4096;
constexpr size_t kSignatureSize = 64;
constexpr size_t kPublicKeySize = 32;
// What the signature covers besides the manifest.
constexpr char kSignedPrefix[] = "Brindle update manifest\n";
constexpr char kProductName[] = "Brindle";
// The largest package downloaded or installed.
constexpr uint64_t kMaxPackageSize = 512ull * 1024 * 1024;

struct PackageManifest {
  std::string product;
  std::string version;
  uint64_t payload_size = 0;
  std::string payload_sha256;  // lower-case hex
};

std::string SerializeManifest(const PackageManifest& manifest);
// False unless every key is present once, well formed, and nothing else.
bool ParseManifest(const std::string& text, PackageManifest* manifest);

// Versions are 1 to 6 dot-separated decimal numbers ("0.7.9.0").
bool IsValidVersion(const std::string& version);
// True when both are valid and |candidate| is newer than |running|.
bool IsNewerVersion(const std::string& candidate, const std::string& running);

// The Base64 text of a 32-byte Ed25519 public key; false otherwise.
bool DecodePublicKey(const std::string& base64_text, std::string* raw_key);

// Checks a package as its bytes arrive: the header is collected (bounded),
// the payload hashed and counted; nothing is kept in memory beyond the
// header.
class PackageVerifier {
 public:
  // |public_key| raw 32 bytes; |running_version| the installed version;
  // |max_size| the largest whole package accepted.
  PackageVerifier(const std::string& public_key, const std::string& running_version,
                  uint64_t max_size = kMaxPackageSize);
  ~PackageVerifier();
  PackageVerifier(const PackageVerifier&) = delete;
  PackageVerifier& operator=(const PackageVerifier&) = delete;

  // Feeds the next bytes. False once the package is known bad (bad header,
  // too large, payload longer than announced); later calls stay false.
  bool Update(const char* data, size_t size);
  // All checks, after the last byte. |error| says which failed.
  bool Finish(std::string* error);

  bool failed() const { return failed_; }
  uint64_t received() const { return received_; }
  // Valid once the header is complete.
  const PackageManifest& manifest() const { return manifest_; }
  uint64_t header_size() const { return header_size_; }

  // Checks a whole file; links are not followed.
  static bool VerifyFile(const std::string& path, const std::string& public_key,
                         const std::string& running_version, PackageManifest* manifest,
                         uint64_t* header_size, std::string* error);

 private:
  bool Fail(const std::string& error);
  bool TakeHeader();
  // The big-endian length after the magic (header_ holds at least 12 bytes).
  size_t ManifestLength() const;

  std::string public_key_;
  std::string running_version_;
  uint64_t max_size_;
  std::string header_;
  bool header_done_ = false;
  bool failed_ = false;
  std::string error_;
  uint64_t received_ = 0;
  uint64_t payload_received_ = 0;
  uint64_t header_size_ = 0;
  PackageManifest manifest_;
  std::string signed_manifest_;
  std::string signature_;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest_;
};

}  // namespace brindle_update

#endif  // BRINDLE_SHELL_UPDATE_PACKAGE_H_
