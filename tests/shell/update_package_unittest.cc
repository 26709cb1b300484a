/*
 * Checks the comparison of dotted versions and the verifier that decides whether a downloaded
 * package may be used. The verifier is fed bytes through Update in pieces of any size and gives
 * its verdict once, in Finish. MakePackage supplies the packages, sound or with one chosen defect.
 */
#include <string>

#include <gtest/gtest.h>

#include "brindle/shell/update_package.h"
#include "tests/shell/update_test_util.h"

namespace {

using brindle_update::PackageVerifier;
using shell_test::KeyPair;
using shell_test::MakePackage;
using shell_test::Spoil;

TEST(UpdateVersionTest, ComparesDottedNumbers) {
  // Parts compare as numbers: 10 is above 9, although as text "10" sorts before "9".
  EXPECT_TRUE(brindle_update::IsNewerVersion("0.7.10.0", "0.7.9.0"));
  EXPECT_TRUE(brindle_update::IsNewerVersion("0.8", "0.7.9.0"));
  EXPECT_TRUE(brindle_update::IsNewerVersion("0.7.9.0.1", "0.7.9.0"));
  EXPECT_FALSE(brindle_update::IsNewerVersion("0.7.9.0", "0.7.9.0"));
  EXPECT_FALSE(brindle_update::IsNewerVersion("0.7.9", "0.7.9.0"));
  // The first differing part decides: 8 is below 9, so the 99 after it does not matter.
  EXPECT_FALSE(brindle_update::IsNewerVersion("0.7.8.99", "0.7.9.0"));
  for (const char* bad : {"", "1..2", "1.a", "../1", "1.2.", "1/2", "1.2.3.4.5.6.7"})
    EXPECT_FALSE(brindle_update::IsValidVersion(bad)) << bad;
}

struct VerifyCase {
  const char* name;
  std::string version;
  Spoil spoil;
  std::string product;
  uint64_t max_size;
  bool ok;
};

TEST(PackageVerifierTest, AcceptsOnlyASignedNewerPackageOfOurs) {
  KeyPair keys = shell_test::NewKeyPair();
  std::string payload = shell_test::Tar(shell_test::ProgramFolderEntries());
  const uint64_t kMax = brindle_update::kMaxPackageSize;
  // Each refused row differs from "good" in one field, so a wrong verdict points at one check. For
  // "oversize", the six tar headers of 512 bytes alone make 3072, well over 1024.
  const VerifyCase kCases[] = {
      {"good", "0.7.10.0", Spoil::kNone, "Brindle", kMax, true},
      {"flipped payload byte", "0.7.10.0", Spoil::kFlippedPayloadByte, "Brindle", kMax, false},
      {"flipped manifest byte", "0.7.10.0", Spoil::kFlippedManifestByte, "Brindle", kMax, false},
      {"no signature", "0.7.10.0", Spoil::kNoSignature, "Brindle", kMax, false},
      {"other key", "0.7.10.0", Spoil::kOtherKey, "Brindle", kMax, false},
      {"truncated", "0.7.10.0", Spoil::kTruncated, "Brindle", kMax, false},
      {"same version", "0.7.9.0", Spoil::kNone, "Brindle", kMax, false},
      {"older version", "0.7.8.0", Spoil::kNone, "Brindle", kMax, false},
      {"other product", "0.7.10.0", Spoil::kNone, "Other", kMax, false},
      {"oversize", "0.7.10.0", Spoil::kNone, "Brindle", 1024, false},
  };
  for (const VerifyCase& test : kCases) {
    SCOPED_TRACE(test.name);
    std::string package = MakePackage(keys, test.version, payload, test.spoil, test.product);
    // Whole, and a byte at a time: the result does not depend on the pieces.
    for (size_t piece : {package.size(), size_t(1)}) {
      // A verifier gathers state across its Update calls, so each way of cutting the package needs
      // a fresh one.
      PackageVerifier verifier(keys.public_key, "0.7.9.0", test.max_size);
      for (size_t at = 0; at < package.size(); at += piece)
        verifier.Update(package.data() + at, std::min(piece, package.size() - at));
      std::string error;
      EXPECT_EQ(test.ok, verifier.Finish(&error)) << error;
      // The error text is filled exactly when the package is refused.
      EXPECT_EQ(test.ok, error.empty());
    }
  }
}

TEST(PackageVerifierTest, RefusesTrailingBytesAndForeignFiles) {
  KeyPair keys = shell_test::NewKeyPair();
  std::string package = MakePackage(keys, "0.8.0.0", "payload");
  // The first entry is a signed, newer package with a single byte added, so only the extra byte
  // can condemn it. The empty string covers a download that delivered nothing.
  const std::string kSpoilt[] = {package + "x", "not a package at all", std::string(),
                                 "BRNDLPK1" + std::string(4, '\xff')};
  for (const std::string& bytes : kSpoilt) {
    PackageVerifier verifier(keys.public_key, "0.7.9.0");
    verifier.Update(bytes.data(), bytes.size());
    // Finish must also cope with a caller that wants no error text.
    EXPECT_FALSE(verifier.Finish(nullptr));
  }
}

}  // namespace
