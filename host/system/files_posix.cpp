// Linux: files are replaced by rename, private folders come from mkdtemp (mode 0700) under TMPDIR
// or /tmp with files opened O_EXCL in them, and a file opened for reading is read with pread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files.h"

namespace zda::dump {

void RemoveFileQuietly(const std::filesystem::path& path) {
  // A symbolic link is removed itself, not the file it names.
  unlink(path.c_str());
}

// ---------------------------------------------------------------------------------------------
// The file of -o.

namespace {

// Inode numbers repeat across file systems, so the device is needed to tell two files apart.
FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::optional<FileIdentity> IdentifyStandardInput() {
  struct stat status;
  // Pipes and terminals get an identity here too; only a failed fstat, as on a closed descriptor,
  // gives none.
  if (fstat(STDIN_FILENO, &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

bool IsNewOrRegularFile(const std::filesystem::path& path) {
  struct stat status;
  // A link to nothing also counts as new, since stat follows it and reports ENOENT. Other
  // failures, such as a folder that may not be searched, give false.
  if (stat(path.c_str(), &status) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode);
}

std::FILE* CreateFileBeside(const std::filesystem::path& target, std::filesystem::path* created,
                            std::string* reason) {
  // A file this user may not write stays as it is, as it would for a write in place.
  if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  // A bare name such as out.txt has no parent path, so the current folder is used. Staying in the
  // target's folder keeps both names on one file system, which rename requires.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string name = (folder / ".zda-dump-XXXXXX").string();
  // The X's are replaced inside name itself, so from here on it holds the real path.
  const int handle = mkostemp(name.data(), O_CLOEXEC);
  if (handle < 0) {
    *reason = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // mkostemp makes the file private; the new content keeps the old file's owner and permissions,
  // or takes those any new file would get.
  struct stat status;
  mode_t mode = 0;
  // The owner is set before the mode, because a change of owner can clear the set-user-ID and
  // set-group-ID bits that fchmod then puts back.
  if (stat(target.c_str(), &status) == 0) {
    // Only root may give a file away: otherwise the new content is this user's own.
    [[maybe_unused]] const int given = fchown(handle, status.st_uid, status.st_gid);
    mode = status.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::FILE* file = fchmod(handle, mode) == 0 ? fdopen(handle, "wb") : nullptr;
  // The reason is taken before close and unlink, which may change errno. Without a stream the
  // descriptor is still this function's to close.
  if (file == nullptr) {
    *reason = std::strerror(errno);
    close(handle);
    unlink(name.c_str());
    return nullptr;
  }
  *created = name;
  return file;
}

std::FILE* OpenForWriting(const std::filesystem::path& target, std::string* reason) {
  std::FILE* file = std::fopen(target.c_str(), "wb");
  if (file == nullptr) *reason = std::strerror(errno);
  return file;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to,
                std::string* reason) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *reason = "cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Standard input's copy and its folder.

std::filesystem::path MakePrivateTempDirectory(std::string* reason) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  // An unusable TMPDIR, such as one naming no folder, makes the lookup fail.
  if (error) base = "/tmp";
  std::string folder = (base / "zda-dump-XXXXXX").string();
  // As with mkostemp, the chosen name is written into folder.
  if (mkdtemp(folder.data()) == nullptr) {
    *reason = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
    return {};
  }
  return folder;
}

std::FILE* CreateNewFile(const std::filesystem::path& path, std::string* reason) {
  // With O_EXCL even a symbolic link at path makes the open fail with EEXIST, so nothing is
  // written through it.
  const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (handle < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = fdopen(handle, "wb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    close(handle);
    // O_EXCL proved that this call made the file, so no one else's is removed.
    unlink(path.c_str());
  }
  return file;
}

// POSIX streams have no text mode, so there is nothing to switch.
void SetStdinBinary() {}

std::optional<std::uint64_t> StdinBytesLeft() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const off_t position = lseek(STDIN_FILENO, 0, SEEK_CUR);
  // A position past the end would give a negative difference, and the cast would turn it into a
  // huge count. At position 30 of 100 bytes the result is 70.
  if (position < 0 || position > status.st_size) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size - position);
}

void RemoveDirectoryQuietly(const std::filesystem::path& path) {
  // rmdir fails on a folder that still holds anything, so its files must be removed first.
  rmdir(path.c_str());
}

// ---------------------------------------------------------------------------------------------
// Lists of --check.

std::FILE* OpenListFile(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "rb");
}

void ReadStandardInputAsBytes() {}

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::filesystem::path& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return nullptr;
  // The constructor is private, out of reach of std::make_unique. The object now owns the
  // descriptor and closes it in its destructor.
  return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(file));
}

ReadOnlyFile::~ReadOnlyFile() {
  close(static_cast<int>(handle_));
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  // pread may return fewer bytes than asked, so reading goes on until out is full or the file
  // ends. For 100 bytes at offset 950 of a 1000-byte file, one read gives 50, the next 0, and 50
  // is returned.
  while (done < out.size()) {
    const ssize_t got = pread(static_cast<int>(handle_), out.data() + done, out.size() - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // Bytes already read are dropped, so a failure midway is not taken for a short read at the end
    // of the file.
    if (got < 0) return 0;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::optional<std::uint64_t> ReadOnlyFile::Size() {
  struct stat status {};
  if (fstat(static_cast<int>(handle_), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace zda::dump
