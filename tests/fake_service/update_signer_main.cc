// update_signer: makes signed update packages for the fake service.
//
//   update_signer keygen KEY_FILE
//       writes a new private key (Base64, mode 0600) and prints the line
//       update_public_key=<Base64> for data/ProviderConfig.json
//   update_signer sign KEY_FILE VERSION FOLDER OUT_FILE
//       packs FOLDER (regular files and folders) as version VERSION

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/base64.h"
#include "tests/fake_service/update_package_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: update_signer keygen KEY_FILE\n"
               "       update_signer sign KEY_FILE VERSION FOLDER OUT_FILE\n");
  return 64;
}

// Creates the file and fails if anything already stands at the path, a symbolic link included, so
// an old key is not overwritten. A short write counts as a failure, and close comes first in the
// last test so that the descriptor is closed either way.
bool WriteNew(const std::string& path, const std::string& bytes, int mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "keygen" && argc == 3) {
    std::string private_key, public_key;
    if (!update_writer::GenerateKeyPair(&private_key, &public_key)) return 1;
    if (!WriteNew(argv[2], base::Base64Encode(private_key) + "\n", 0600)) {
      std::fprintf(stderr, "cannot create %s (it must not exist)\n", argv[2]);
      return 1;
    }
    // Printed after the private half is on disk, so a public key that was shown has its
    // counterpart saved.
    std::printf("update_public_key=%s\n", base::Base64Encode(public_key).c_str());
    return 0;
  }
  if (command == "sign" && argc == 6) {
    std::ifstream key_file(argv[2]);
    std::string key_text;
    std::getline(key_file, key_text);
    std::string private_key;
    // Takes just the first line of the file, as keygen wrote it. A file that can't be opened
    // leaves the text empty and ends here too, as that yields no 32 bytes.
    if (!base::Base64Decode(key_text, &private_key) || private_key.size() != 32) {
      std::fprintf(stderr, "%s holds no key\n", argv[2]);
      return 1;
    }
    if (!brindle_update::IsValidVersion(argv[3])) {
      std::fprintf(stderr, "bad version %s\n", argv[3]);
      return 1;
    }
    std::string payload;
    if (!update_writer::TarFolder(argv[4], &payload)) {
      std::fprintf(stderr, "cannot pack %s\n", argv[4]);
      return 1;
    }
    std::string package =
        update_writer::BuildPackage(brindle_update::kProductName, argv[3], payload, private_key);
    // WriteNew refuses an existing path, so an earlier package is removed first. The result goes
    // unchecked: having nothing to remove is fine, and a leftover makes WriteNew fail.
    unlink(argv[5]);
    if (!WriteNew(argv[5], package, 0644)) {
      std::fprintf(stderr, "cannot write %s\n", argv[5]);
      return 1;
    }
    return 0;
  }
  return Usage();
}
