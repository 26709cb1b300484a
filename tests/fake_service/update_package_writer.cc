/*
 * Builds signed update packages, and the tar archives that can serve as their payload, entirely in
 * memory. TarFolder gathers a folder into entries and hands them to BuildTar, which also accepts
 * handmade entries such as links and devices. BuildPackage hashes the payload into a manifest,
 * signs the manifest's text and joins the parts. Signing and assembly can also be called
 * separately, with any manifest text, signature or payload. The private key is the raw form that
 * GenerateKeyPair produces.
 */
#include "tests/fake_service/update_package_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace update_writer {

namespace {

// Write callback for libarchive. Returning the full length reports that the whole block was
// consumed; a smaller number would mean a partial write.
la_ssize_t AppendToString(struct archive*, void* client, const void* buffer, size_t length) {
  static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// Walks the tree depth first and stores names relative to the root: with root "/r", relative "a"
// and file "b", it reads "/r/a/b" and stores "a/b". Any failure ends the walk and leaves the
// entries gathered so far in the vector.
bool CollectFolder(const std::string& root, const std::string& relative,
                   std::vector<TarEntry>* entries) {
  std::string path = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(path.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir gives no guaranteed order, so sorting makes the entry order depend only on the names.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string child = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    // lstat does not follow symbolic links, so a link is seen as a link and skipped below, as are
    // devices and pipes. This also keeps the walk from leaving the tree or looping through a link.
    if (lstat((root + "/" + child).c_str(), &info) != 0) return false;
    TarEntry entry;
    entry.name = child;
    // Keeps only the permission bits; set-user-ID, set-group-ID and sticky bits are dropped.
    entry.mode = info.st_mode & 0777;
    if (S_ISDIR(info.st_mode)) {
      entry.type = TarEntry::kDirectory;
      // The directory goes in before its contents, so an extractor meets the parent first.
      entries->push_back(entry);
      if (!CollectFolder(root, child, entries)) return false;
    } else if (S_ISREG(info.st_mode)) {
      std::ifstream in(root + "/" + child, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      // Catches a file that could not be opened. An empty file passes, because inserting zero
      // characters sets the fail bit on the output stream and not on this one.
      if (!in) return false;
      entry.content = bytes.str();
      entries->push_back(entry);
    }
  }
  return true;
}

}  // namespace

// Writes the entries in the order given, without checking names or link targets. The output string
// is cleared first, and after a failure it may hold part of an archive.
bool BuildTar(const std::vector<TarEntry>& entries, std::string* tar) {
  tar->clear();
  struct archive* writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  // Stops libarchive from padding the last block to its full block size.
  archive_write_set_bytes_in_last_block(writer, 1);
  bool ok = archive_write_open(writer, tar, nullptr, AppendToString, nullptr) == ARCHIVE_OK;
  for (const TarEntry& member : entries) {
    if (!ok) break;
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_perm(entry, static_cast<mode_t>(member.mode));
    // Only regular files carry data, so the other types keep size zero. The size in the header
    // must match the bytes written after it.
    archive_entry_set_size(entry, 0);
    switch (member.type) {
      case TarEntry::kFile:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.content.size()));
        break;
      case TarEntry::kDirectory: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case TarEntry::kSymlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, member.target.c_str());
        break;
      case TarEntry::kHardlink:
        // A hard link is a regular-file entry with a link target; its content is not stored again.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, member.target.c_str());
        break;
      case TarEntry::kCharDevice:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdevmajor(entry, 1);
        archive_entry_set_rdevminor(entry, 3);
        break;
      case TarEntry::kFifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
    }
    // Anything but ARCHIVE_OK counts as failure, warnings included.
    ok = archive_write_header(writer, entry) == ARCHIVE_OK;
    if (ok && member.type == TarEntry::kFile && !member.content.empty()) {
      ok = archive_write_data(writer, member.content.data(), member.content.size()) ==
           static_cast<la_ssize_t>(member.content.size());
    }
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive and flushes buffered bytes, so the string is complete
  // only after it. The call stands before "&& ok" so that it runs even when an entry failed.
  ok = archive_write_close(writer) == ARCHIVE_OK && ok;
  archive_write_free(writer);
  return ok;
}

bool TarFolder(const std::string& folder, std::string* tar) {
  std::vector<TarEntry> entries;
  return CollectFolder(folder, std::string(), &entries) && BuildTar(entries, tar);
}

// Both outputs are raw Ed25519 keys of 32 bytes, not PEM or DER.
bool GenerateKeyPair(std::string* private_key, std::string* public_key) {
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  bool ok = context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1;
  EVP_PKEY_CTX_free(context);
  if (ok) {
    size_t size = 32;
    private_key->resize(size);
    public_key->resize(size);
    ok = EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(&(*private_key)[0]),
                                      &size) == 1 &&
         size == 32;
    // The size is both input and output: it gives the buffer's capacity and receives the length
    // written, so it is set again before the second call.
    size = 32;
    ok = ok &&
         EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(&(*public_key)[0]),
                                     &size) == 1 &&
         size == 32;
  }
  EVP_PKEY_free(key);
  return ok;
}

// Returns an empty string on failure, for instance when the private key does not have the raw
// Ed25519 length.
std::string SignManifest(const std::string& manifest_text, const std::string& private_key) {
  EVP_PKEY* key = EVP_PKEY_new_raw_private_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(private_key.data()),
      private_key.size());
  if (!key) return std::string();
  // The signature covers the prefix followed by the manifest, so a verifier must put the same
  // prefix in front. The prefix itself is not stored in the package.
  std::string message = brindle_update::kSignedPrefix + manifest_text;
  std::string signature(brindle_update::kSignatureSize, '\0');
  size_t size = signature.size();
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok =
      context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
      EVP_DigestSign(context, reinterpret_cast<unsigned char*>(&signature[0]), &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok ? signature : std::string();
}

std::string AssemblePackage(const std::string& manifest_text, const std::string& signature,
                            const std::string& payload) {
  std::string bytes(brindle_update::kPackageMagic, brindle_update::kPackageMagicSize);
  // The manifest length is stored as four bytes, most significant first: 300 becomes 00 00 01 2C.
  // The signature and payload have no length field here, so a reader needs the fixed signature
  // size to find where the payload starts.
  uint32_t length = static_cast<uint32_t>(manifest_text.size());
  bytes.push_back(static_cast<char>(length >> 24));
  bytes.push_back(static_cast<char>(length >> 16));
  bytes.push_back(static_cast<char>(length >> 8));
  bytes.push_back(static_cast<char>(length));
  return bytes + manifest_text + signature + payload;
}

std::string BuildPackage(const std::string& product, const std::string& version,
                         const std::string& payload, const std::string& private_key) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), digest);
  static const char kDigits[] = "0123456789abcdef";
  brindle_update::PackageManifest manifest;
  manifest.product = product;
  manifest.version = version;
  manifest.payload_size = payload.size();
  // Each byte becomes two lowercase digits, high half first: 0xA7 gives "a7".
  for (unsigned char byte : digest) {
    manifest.payload_sha256.push_back(kDigits[byte >> 4]);
    manifest.payload_sha256.push_back(kDigits[byte & 15]);
  }
  // The same text is signed and embedded, since serialising differently would break the signature.
  // The payload is covered indirectly, through its size and hash in the manifest.
  std::string text = brindle_update::SerializeManifest(manifest);
  return AssemblePackage(text, SignManifest(text, private_key), payload);
}

}  // namespace update_writer
