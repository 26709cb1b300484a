// Update packages for the tests: a key pair, a program folder payload and
// packages spoiled in the ways a download can be.

#ifndef TESTS_SHELL_UPDATE_TEST_UTIL_H_
#define TESTS_SHELL_UPDATE_TEST_UTIL_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "tests/fake_service/update_package_writer.h"

namespace shell_test {

using update_writer::TarEntry;

// Both keys are held as the writer produced them. The verifier takes the public key in this form,
// while the configuration file needs it as base64.
struct KeyPair {
  std::string private_key;
  std::string public_key;
  std::string public_base64() const { return base::Base64Encode(public_key); }
};

inline KeyPair NewKeyPair() {
  KeyPair pair;
  // EXPECT is used because the ASSERT macros return without a value and do not compile in a
  // function that returns one.
  EXPECT_TRUE(update_writer::GenerateKeyPair(&pair.private_key, &pair.public_key));
  return pair;
}

// A small program folder.
inline std::vector<TarEntry> ProgramFolderEntries() {
  std::vector<TarEntry> entries;
  auto add = [&](const char* name, TarEntry::Type type, const char* content, int mode) {
    TarEntry entry;
    entry.name = name;
    entry.type = type;
    entry.content = content;
    entry.mode = mode;
    entries.push_back(entry);
  };
  add("Installer", TarEntry::kDirectory, "", 0755);
  add("Installer/setup", TarEntry::kFile, "new setup", 0755);
  add("brindle", TarEntry::kFile, "new program", 0755);
  add("data", TarEntry::kDirectory, "", 0755);
  add("data/config.json", TarEntry::kFile, "{\"from\": \"package\"}", 0644);
  // There is deliberately no entry for "lib", so unpacking has to create the folder for this file.
  add("lib/readme.txt", TarEntry::kFile, "nested without its folder", 0644);
  return entries;
}

inline std::string Tar(const std::vector<TarEntry>& entries) {
  std::string tar;
  // A failed build marks the test as failed and still returns whatever was written.
  EXPECT_TRUE(update_writer::BuildTar(entries, &tar));
  return tar;
}

// How a package is spoiled.
enum class Spoil {
  kNone,
  kFlippedPayloadByte,
  kFlippedManifestByte,
  kNoSignature,
  kOtherKey,
  kTruncated,
};

inline std::string MakePackage(const KeyPair& keys, const std::string& version,
                               const std::string& payload, Spoil spoil = Spoil::kNone,
                               const std::string& product = "Brindle") {
  // This package is whole and its signature is genuine, but made with a key the verifier does not
  // know. The other defects are applied to a finished package below, after signing.
  if (spoil == Spoil::kOtherKey) {
    KeyPair other = NewKeyPair();
    return update_writer::BuildPackage(product, version, payload, other.private_key);
  }
  std::string package = update_writer::BuildPackage(product, version, payload, keys.private_key);
  // The payload is the last part of the package, so everything before it is the header.
  size_t header = package.size() - payload.size();
  switch (spoil) {
    // Flipping one bit always changes the byte and keeps the length. For the 7-byte payload
    // "payload" this is the byte at header + 3.
    case Spoil::kFlippedPayloadByte: package[header + payload.size() / 2] ^= 0x01; break;
    // The offset has to fall inside the manifest as BuildPackage lays it out; a change of that
    // layout must be followed here.
    case Spoil::kFlippedManifestByte: package[14] ^= 0x01; break;
    case Spoil::kNoSignature: {
      // The signature's bytes are zero.
      package.replace(header - 64, 64, std::string(64, '\0'));
      break;
    }
    // Keeps the whole header and half of the payload: of 100 payload bytes, 50 remain.
    case Spoil::kTruncated: package.resize(header + payload.size() / 2); break;
    default: break;
  }
  return package;
}

}  // namespace shell_test

#endif  // TESTS_SHELL_UPDATE_TEST_UTIL_H_
