/*
 * Installs an update package beside the running version and switches the program over to it.
 * InstallUpdate first checks the folder layout and the package, then unpacks into a folder ending
 * in ".partial", copies the running version's settings over it, gives the folder its final name
 * and last of all points the link "current" at it. Until that last step the link names the running
 * version, so an attempt that fails earlier leaves the running version in use.
 */
#include "brindle/installer/installer.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json_reader.h"
#include "brindle/shell/update_package.h"

namespace installer {

namespace {

// Closes a descriptor when it goes.
class Fd {
 public:
  // A negative value means no descriptor, so the result of a failed open can be wrapped directly
  // and tested with get().
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path comes back.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes |name| in |parent_fd| with everything below it; links are removed,
// never followed.
bool RemoveTreeAt(int parent_fd, const std::string& name) {
  struct stat info;
  // A name that does not exist counts as removed, so callers can clear the way without looking
  // first.
  if (fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return unlinkat(parent_fd, name.c_str(), 0) == 0;
  int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  // The names are gathered before anything is deleted, because whether readdir copes with entries
  // that vanish during the listing is left open by POSIX.
  std::vector<std::string> children;
  while (struct dirent* entry = readdir(dir)) {
    std::string child = entry->d_name;
    if (child != "." && child != "..") children.push_back(child);
  }
  bool ok = true;
  // The call stands left of the &&, so one failure does not keep the remaining children from being
  // removed.
  for (const std::string& child : children) ok = RemoveTreeAt(dirfd(dir), child) && ok;
  // Also closes fd, which belongs to dir since fdopendir succeeded.
  closedir(dir);
  return ok && unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0;
}

// Takes the key from the running version's folder, not from the package that is to be checked with
// it. The file lies in data/, so CopySettings carries it on into the new version.
bool ReadPublicKey(const std::string& program_folder, std::string* key) {
  Fd fd(open((program_folder + "/data/ProviderConfig.json").c_str(),
             O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return false;
  std::string text;
  char buffer[4096];
  ssize_t n;
  // Reading ends once 1 MiB (1 << 20) is held; a longer file is cut there and the cut text is
  // parsed.
  while ((n = read(fd.get(), buffer, sizeof(buffer))) > 0 && text.size() < (1 << 20))
    text.append(buffer, static_cast<size_t>(n));
  nlohmann::json root;
  std::string base64;
  return base::JSONReader::Read(text, &root) && root.is_object() &&
         base::JSONGetString(root, "update_public_key", &base64) &&
         brindle_update::DecodePublicKey(base64, key);
}

// Splits a member name into its components; false for names that may not
// be unpacked (absolute, "..", empty).
bool SplitMemberName(const std::string& name, std::vector<std::string>* parts) {
  parts->clear();
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    // "./bin//app" gives "bin" and "app", as "." and empty parts are dropped. "a/../b" is refused,
    // although it would stay inside the folder.
    std::string part = name.substr(start, slash == std::string::npos ? slash : slash - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts->push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // A name such as "./" leaves no parts and is refused, which makes Unpack refuse the whole
  // package.
  return !parts->empty();
}

// Opens (creating when missing) the folder |parts| below |root_fd|.
int OpenFolderAt(int root_fd, const std::vector<std::string>& parts, size_t count) {
  // The loop closes each folder once the next is open, so it starts from a duplicate and root_fd
  // stays the caller's. With a count of 0 the duplicate itself is returned; the caller closes the
  // result.
  int fd = dup(root_fd);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    if (mkdirat(fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      close(fd);
      return -1;
    }
    // Opening one component at a time with O_NOFOLLOW makes a link at any level fail, as does a
    // file that mkdirat reported as EEXIST.
    int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  return fd;
}

// Unpacks the tar that starts header_size bytes into the package. It stops at the first member it
// refuses or cannot write and leaves the earlier ones in place; InstallUpdate then removes the
// folder.
ExitCode Unpack(const std::string& archive_path, uint64_t header_size, int target_fd,
                std::string* error) {
  Fd fd(open(archive_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 || lseek(fd.get(), static_cast<off_t>(header_size), SEEK_SET) < 0) {
    *error = "cannot read the package";
    return kInstallFailed;
  }
  // Declared after fd, so the reader is freed while its descriptor is still open.
  std::unique_ptr<struct archive, int (*)(struct archive*)> reader(archive_read_new(),
                                                                   archive_read_free);
  // No filter is enabled, so the payload has to be an uncompressed tar.
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_fd(reader.get(), fd.get(), 65536) != ARCHIVE_OK) {
    *error = "not a tar payload";
    return kBadPackage;
  }
  struct archive_entry* entry;
  int status;
  while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname(entry);
    std::vector<std::string> parts;
    if (!name || !SplitMemberName(name, &parts)) {
      *error = "refused member name";
      return kBadPackage;
    }
    mode_t type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
      *error = std::string("refused member type: ") + name;
      return kBadPackage;
    }
    if (type == AE_IFDIR) {
      Fd folder(OpenFolderAt(target_fd, parts, parts.size()));
      if (folder.get() < 0) {
        *error = std::string("cannot make folder ") + name;
        return kInstallFailed;
      }
      continue;
    }
    Fd folder(OpenFolderAt(target_fd, parts, parts.size() - 1));
    // Only the execute bits of the member count: 0750 & 0111 is not zero and gives 0755, 0640
    // gives 0644. The umask still applies.
    mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
    // O_EXCL makes a second member of the same name fail instead of overwriting the first.
    Fd out(folder.get() < 0 ? -1
                            : openat(folder.get(), parts.back().c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.get() < 0) {
      *error = std::string("cannot create ") + name;
      return kBadPackage;
    }
    const void* block;
    size_t size;
    la_int64_t offset;
    int read_status;
    while ((read_status = archive_read_data_block(reader.get(), &block, &size, &offset)) ==
           ARCHIVE_OK) {
      // Each block is written at its own offset, as the blocks of a sparse file need not adjoin. A
      // short write counts as a failure.
      if (pwrite(out.get(), block, size, offset) != static_cast<ssize_t>(size)) {
        *error = std::string("cannot write ") + name;
        return kInstallFailed;
      }
    }
    if (read_status != ARCHIVE_EOF) {
      *error = "broken tar payload";
      return kBadPackage;
    }
  }
  if (status != ARCHIVE_EOF) {
    *error = "broken tar payload";
    return kBadPackage;
  }
  return kInstalled;
}

// Writes to a temporary name and renames it over the target, so that the package's file of that
// name is replaced only by a complete copy.
bool CopyFileAt(int from_dir, int to_dir, const std::string& name) {
  Fd in(openat(from_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return false;
  std::string temp = name + ".installing";
  unlinkat(to_dir, temp.c_str(), 0);
  Fd out(openat(to_dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0) return false;
  char buffer[65536];
  ssize_t n;
  while ((n = read(in.get(), buffer, sizeof(buffer))) > 0) {
    if (write(out.get(), buffer, static_cast<size_t>(n)) != n) return false;
  }
  // n is 0 at the end of the file and -1 after a read error, which must not pass for a finished
  // copy.
  return n == 0 && renameat(to_dir, temp.c_str(), to_dir, name.c_str()) == 0;
}

// The settings of the running folder's data/ win over the package's.
bool CopySettings(const std::string& program_folder, int target_fd) {
  Fd from(
      open((program_folder + "/data").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (from.get() < 0) return errno == ENOENT;
  Fd to(OpenFolderAt(target_fd, {"data"}, 1));
  if (to.get() < 0) return false;
  // closedir closes the descriptor it was given; the duplicate keeps `from` open for the copying
  // below. Subfolders and links in data/ are not copied.
  DIR* dir = fdopendir(dup(from.get()));
  if (!dir) return false;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    struct stat info;
    if (fstatat(from.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode))
      names.push_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : names)
    if (!CopyFileAt(from.get(), to.get(), name)) return false;
  return true;
}

}  // namespace

ExitCode InstallUpdate(const std::string& program_folder_in, const std::string& archive,
                       std::string* error) {
  char resolved[PATH_MAX];
  // Resolving links lets the caller name the folder through "current" too, and yields the real
  // version folder.
  if (!realpath(program_folder_in.c_str(), resolved)) {
    *error = "program folder unknown";
    return kNotUpdatable;
  }
  const std::string program_folder = resolved;
  const std::string running_version = BaseName(program_folder);
  const std::string root = DirName(program_folder);
  char link[PATH_MAX];
  // For the program folder /opt/app/V the link /opt/app/current must read exactly V; "./V" or a
  // full path is refused. readlink adds no terminating null, hence the explicit length below.
  ssize_t link_size = readlink((root + "/current").c_str(), link, sizeof(link) - 1);
  if (!brindle_update::IsValidVersion(running_version) || link_size <= 0 ||
      std::string(link, static_cast<size_t>(link_size)) != running_version) {
    *error = "not an updatable layout";
    return kNotUpdatable;
  }

  std::string key;
  if (!ReadPublicKey(program_folder, &key)) {
    *error = "no update key";
    return kBadPackage;
  }
  brindle_update::PackageManifest manifest;
  uint64_t header_size = 0;
  // Runs before anything is written. It also yields header_size, where Unpack starts reading.
  if (!brindle_update::PackageVerifier::VerifyFile(archive, key, running_version, &manifest,
                                                   &header_size, error))
    return kBadPackage;

  Fd root_fd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::string partial = manifest.version + ".partial";
  // A folder left by an interrupted attempt has to go first, or mkdirat would fail on it.
  if (root_fd.get() < 0 || !RemoveTreeAt(root_fd.get(), partial) ||
      mkdirat(root_fd.get(), partial.c_str(), 0755) != 0) {
    *error = "cannot make " + partial;
    return kInstallFailed;
  }
  Fd target(
      openat(root_fd.get(), partial.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  ExitCode code =
      target.get() < 0 ? kInstallFailed : Unpack(archive, header_size, target.get(), error);
  // The settings come after unpacking: were they there first, Unpack could not create the
  // package's files of the same names.
  if (code == kInstalled && !CopySettings(program_folder, target.get())) {
    *error = "cannot copy the settings";
    code = kInstallFailed;
  }
  target.reset(-1);
  // A folder of this version left by an earlier attempt is not what
  // "current" names (that is the running one): it is replaced.
  if (code == kInstalled &&
      (!RemoveTreeAt(root_fd.get(), manifest.version) ||
       renameat(root_fd.get(), partial.c_str(), root_fd.get(), manifest.version.c_str()) != 0)) {
    *error = "cannot move the new folder in place";
    code = kInstallFailed;
  }
  if (code != kInstalled) {
    RemoveTreeAt(root_fd.get(), partial);
    return code;
  }
  // symlinkat fails on an existing name, so a leftover link is removed first.
  unlinkat(root_fd.get(), "current.new", 0);
  // Renaming over "current" replaces it in one step, so there is no moment without the link. The
  // link holds the bare version name, which the layout check of the next update expects.
  if (symlinkat(manifest.version.c_str(), root_fd.get(), "current.new") != 0 ||
      renameat(root_fd.get(), "current.new", root_fd.get(), "current") != 0) {
    *error = "cannot switch current";
    return kInstallFailed;
  }
  return kInstalled;
}

}  // namespace installer
