// Makes update packages (see brindle/shell/update_package.h): the signing tool
// and the tests use it. Payloads are built in memory.

#ifndef TESTS_FAKE_SERVICE_UPDATE_PACKAGE_WRITER_H_
#define TESTS_FAKE_SERVICE_UPDATE_PACKAGE_WRITER_H_

#include <string>
#include <vector>

#include "brindle/shell/update_package.h"

namespace update_writer {

// One tar member. Tests make hostile members with the other types.
struct TarEntry {
  enum Type { kFile, kDirectory, kSymlink, kHardlink, kCharDevice, kFifo };
  std::string name;
  Type type = kFile;
  std::string content;  // kFile
  std::string target;   // kSymlink, kHardlink
  int mode = 0644;
};

bool BuildTar(const std::vector<TarEntry>& entries, std::string* tar);
// The regular files and folders under |folder| with names relative to it;
// anything else (links, devices) is left out.
bool TarFolder(const std::string& folder, std::string* tar);

// A new Ed25519 key pair, raw 32-byte halves.
bool GenerateKeyPair(std::string* private_key, std::string* public_key);
// The signature of a manifest text (with the signed prefix).
std::string SignManifest(const std::string& manifest_text, const std::string& private_key);

// The package bytes around a manifest text, a signature and a payload,
// unchecked (tests spoil any of them).
std::string AssemblePackage(const std::string& manifest_text, const std::string& signature,
                            const std::string& payload);
// A well-formed package: the payload's size and SHA-256 are filled in and
// the manifest signed.
std::string BuildPackage(const std::string& product, const std::string& version,
                         const std::string& payload, const std::string& private_key);

}  // namespace update_writer

#endif  // TESTS_FAKE_SERVICE_UPDATE_PACKAGE_WRITER_H_
