/*
 * Creates, replaces, moves, measures and hashes files through POSIX calls. A replacement is
 * written to a temporary file in the target's folder and renamed over the target, so the old
 * contents stay until the new ones are complete. Single replacements lock their temporary, which
 * lets a later writer tell an abandoned one from one in use. TFileBatchWriter creates new files
 * directly, skips unchanged ones and queues the rest; Commit then flushes once per changed folder
 * and renames the queue. Failures come back as std::system_error from the replacing, moving and
 * batch functions, and as return values from the others.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/folders.h"

namespace vf {

namespace {

// "fonts/a.ttf" gives "fonts", "/a.ttf" gives "/" and a bare "a.ttf" gives ".", so the result can
// always be opened as a folder.
std::string FolderOf(const std::string& aPath) {
  const size_t slash = aPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return aPath.substr(0, slash);
}

std::string NameOf(const std::string& aPath) {
  const size_t slash = aPath.rfind('/');
  return slash == std::string::npos ? aPath : aPath.substr(slash + 1);
}

[[noreturn]] void RaiseSystemError(int aError, const std::string& aWhat) {
  throw std::system_error(aError, std::generic_category(), aWhat);
}

// Writes all of aData to aFd.
bool WriteAll(int aFd, std::string_view aData) {
  size_t done = 0;
  while (done < aData.size()) {
    const ssize_t n = write(aFd, aData.data() + done, aData.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept fewer bytes than asked: if 4 of 10 are taken, the next call starts at
    // offset 4 with 6 left.
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes aData to a fresh temporary file beside aTarget and renames it over
// aTarget. The temporary file stays open, and so locked, until it has been
// renamed or removed.
void ReplaceWithTemp(const std::string& aTarget, std::string_view aData, mode_t aMode) {
  std::string temp;
  const int fd = CreateTempFileFor(aTarget, temp);
  if (fd < 0) RaiseSystemError(errno, "Cannot create a temporary file for " + aTarget);
  // mkostemp creates the file for its owner only, so the wanted mode is set explicitly; fchmod is
  // not narrowed by the umask. The sync comes before the rename, so the target's name is not given
  // to data that failed to reach the disk.
  if (!(fchmod(fd, aMode) == 0 && WriteAllAndSync(fd, aData))) {
    // Saved first, because unlink and close may overwrite errno.
    const int e = errno;
    unlink(temp.c_str());
    close(fd);
    RaiseSystemError(e, "Cannot write " + temp);
  }
  if (rename(temp.c_str(), aTarget.c_str()) != 0) {
    const int e = errno;
    unlink(temp.c_str());
    close(fd);
    RaiseSystemError(e, "Cannot rename " + temp + " to " + aTarget);
  }
  close(fd);
}

// The characters mkstemp puts in place of the six Xs.
bool IsTempSuffix(std::string_view aText) {
  if (aText.size() != 6) return false;
  for (const char c : aText)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Of the temporaries named aNames in aFolder, removes those no writer holds.
int RemoveStaleTemps(const std::string& aFolder, const std::vector<std::string>& aNames) {
  int removed = 0;
  for (const std::string& name : aNames) {
    const std::string path = JoinPath(aFolder, name);
    // O_NOFOLLOW refuses a symbolic link planted under the name, and O_NONBLOCK keeps the open
    // from hanging on a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    // A writer holds its temporary file locked until it is renamed or
    // removed; one that can be locked was left by a writer that is gone.
    // The name must still be the file that was locked when it goes.
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino && unlink(path.c_str()) == 0)
      ++removed;
    close(fd);
  }
  return removed;
}

// A fresh temporary file for aTarget, locked (see CreateTempFileFor).
int CreateLockedTempFor(const std::string& aTarget, std::string& aName) {
  // Attempts 0 to 8 give nine tries; after the ninth lost file the caller gets -1 with EEXIST.
  for (int attempt = 0;; ++attempt) {
    const int fd = CreateTempFileIn(FolderOf(aTarget), "." + NameOf(aTarget) + ".", aName);
    if (fd < 0) return -1;
    // Another writer's clean-up may have taken the new file for stale in the
    // moment before it was locked: then its name is gone and a fresh one is
    // made. A file system without locks leaves the file unguarded.
    if (flock(fd, LOCK_EX) != 0) return fd;
    struct stat opened {}, named {};
    // Equal device and inode numbers show that the name still leads to the file locked here.
    if (fstat(fd, &opened) == 0 && lstat(aName.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      return fd;
    close(fd);
    if (attempt == 8) {
      errno = EEXIST;
      return -1;
    }
  }
}

}  // namespace

std::string SystemErrorText(int aError) { return std::generic_category().message(aError); }

// Fails with EEXIST when the name is already taken, even by a dangling link. The umask applies to
// aMode. Returns -1 with errno set on failure.
int CreateExclusiveFile(const std::string& aPath, mode_t aMode) {
  return open(aPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, aMode);
}

int CreateTempFileIn(const std::string& aFolder, const std::string& aPrefix, std::string& aName) {
  std::string pattern = JoinPath(aFolder, aPrefix + "XXXXXX");
  // mkostemp overwrites the six Xs in place, so it needs a writable, null-terminated copy. aName
  // receives the resulting path, or becomes empty on failure.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = mkostemp(buf.data(), O_CLOEXEC);
  aName = fd >= 0 ? std::string(buf.data()) : std::string();
  return fd;
}

int RemoveStaleTempFilesOf(const std::string& aTarget) {
  const std::string folder = FolderOf(aTarget);
  // For the target "a.ttf" the prefix is ".a.ttf.", 7 characters, so only names of 13 characters
  // with a valid suffix qualify. This must match the pattern CreateLockedTempFor uses, or
  // leftovers would never be found.
  const std::string prefix = "." + NameOf(aTarget) + ".";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // Names are gathered first and removed after closedir, so the folder does not change while it is
  // being read.
  std::vector<std::string> candidates;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix &&
        IsTempSuffix(name.substr(prefix.size())))
      candidates.emplace_back(name);
  }
  closedir(dir);
  return RemoveStaleTemps(folder, candidates);
}

int CreateTempFileFor(const std::string& aTarget, std::string& aName) {
  // Leftovers go first, before this call's own temporary exists. The descriptor returned carries
  // the lock, so the caller keeps it open until the file is renamed or removed.
  RemoveStaleTempFilesOf(aTarget);
  return CreateLockedTempFor(aTarget, aName);
}

bool WriteAllAndSync(int aFd, std::string_view aData) { return WriteAll(aFd, aData) && fsync(aFd) == 0; }

// When this raises, the old file at aPath is still in place. A program that already has the old
// file open goes on reading the old contents.
void WriteFileReplacing(const std::string& aPath, std::string_view aData, mode_t aMode) {
  ReplaceWithTemp(aPath, aData, aMode);
}

void MoveFileReplacing(const std::string& aSource, const std::string& aDestination) {
  if (rename(aSource.c_str(), aDestination.c_str()) == 0) return;
  // EXDEV means that the two paths lie on different file systems, which rename cannot cross; any
  // other error is final.
  if (errno != EXDEV) RaiseSystemError(errno, "Cannot move " + aSource + " to " + aDestination);
  // Another file system: copy beside the destination, then rename over it.
  const int in = open(aSource.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) RaiseSystemError(errno, "Cannot open " + aSource);
  std::string data;
  char buf[65536];
  ssize_t n;
  while ((n = read(in, buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      close(in);
      RaiseSystemError(e, "Cannot read " + aSource);
    }
    data.append(buf, static_cast<size_t>(n));
  }
  struct stat st;
  // Keeps the permission bits of the source and drops the file type bits; 0644 stands in when the
  // source cannot be queried.
  const mode_t mode = fstat(in, &st) == 0 ? (st.st_mode & 07777) : 0644;
  close(in);
  ReplaceWithTemp(aDestination, data, mode);
  // The source goes last, so a failure in reading or writing leaves it where it was.
  unlink(aSource.c_str());
}

bool RemoveFile(const std::string& aPath) { return unlink(aPath.c_str()) == 0; }

// Follows symbolic links and answers -1 when the path cannot be queried, which keeps a missing
// file distinct from an empty one with size 0.
int64_t FileSizeOf(const std::string& aPath) {
  struct stat st;
  if (stat(aPath.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t FileModifiedUnixSeconds(const std::string& aPath) {
  struct stat st;
  if (stat(aPath.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

// Hashes in blocks of 4096 bytes, so the file size does not affect memory use. Any failure gives
// an empty string; success gives 32 lowercase hex digits, also for an empty file.
std::string FileMd5Hex(const std::string& aPath) {
  const int fd = open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
  char buf[4096];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // An interrupted read keeps ok true and is repeated; any other error ends the loop.
      ok = errno == EINTR;
      continue;
    }
    ok = EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(n)) == 1;
  }
  close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return {};
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    // High half first, so the byte 0x3f becomes "3f".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// --- TFileBatchWriter

namespace {

// The file (not a link) holds exactly aData.
bool SameContents(int aFolder, const std::string& aName, std::string_view aData) {
  const int fd = openat(aFolder, aName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A differing size settles the answer without reading the contents.
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == aData.size();
  if (same) {
    std::string read(aData.size(), '\0');
    size_t done = 0;
    while (done < read.size()) {
      const ssize_t n = ::read(fd, read.data() + done, read.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // An error, or a file that shrank meanwhile, leaves done short, and the file then counts as
      // different.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    same = done == read.size() && read == aData;
  }
  close(fd);
  return same;
}

}  // namespace

TFileBatchWriter::~TFileBatchWriter() {
  try {
    // Must run before the folder descriptors are closed, since Commit flushes through them. The
    // exception is caught because one leaving a destructor would end the program.
    Commit();
  } catch (const std::exception&) {
    // Commit reports errors to callers that ask; the targets keep their old contents.
  }
  for (auto& [name, folder] : fFolders)
    if (folder.fFd >= 0) close(folder.fFd);
}

TFileBatchWriter::TFolder& TFileBatchWriter::FolderFor(const std::string& aFolder) {
  // The folder is opened and listed once; later writes into it reuse the descriptor and the names.
  auto [it, added] = fFolders.try_emplace(aFolder);
  TFolder& folder = it->second;
  if (!added) return folder;
  folder.fFd = open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fFd < 0) {
    const int e = errno;
    // The entry is removed so that the next write tries again instead of finding a folder without
    // a descriptor.
    fFolders.erase(it);
    RaiseSystemError(e, "Cannot open the folder " + aFolder);
  }
  if (DIR* dir = opendir(aFolder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name(entry->d_name);
      // The names are a snapshot. If the listing fails or another program adds a file later, the
      // exclusive create in Write notices the existing file.
      folder.fNames.emplace(name);
      // ".NAME.XXXXXX": a temporary of NAME.
      if (name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.' && IsTempSuffix(name.substr(name.size() - 6)))
        folder.fTemps[std::string(name.substr(1, name.size() - 8))].emplace_back(name);
    }
    closedir(dir);
  }
  return folder;
}

void TFileBatchWriter::Write(const std::string& aPath, std::string_view aData, mode_t aMode) {
  const std::string folderName = FolderOf(aPath);
  const std::string name = NameOf(aPath);
  TFolder& folder = FolderFor(folderName);
  if (const auto temps = folder.fTemps.find(name); temps != folder.fTemps.end()) {
    RemoveStaleTemps(folderName, temps->second);
    // Forgotten after one pass, so repeated writes to the same name do not check the leftovers
    // again.
    folder.fTemps.erase(temps);
  }
  if (!folder.fNames.count(name)) {
    // No previous file: written in place.
    const int fd = openat(folder.fFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, aMode);
    if (fd >= 0) {
      folder.fNames.insert(name);
      const bool written = WriteAll(fd, aData);
      const int e = errno;
      // close stands first so that it runs even after a failed write. Its own errno is reported
      // only if the write succeeded; otherwise the saved one is.
      if (close(fd) != 0 || !written) RaiseSystemError(written ? errno : e, "Cannot write " + aPath);
      return;
    }
    // EEXIST means that the file appeared after the listing, so it is handled below as a
    // replacement.
    if (errno != EEXIST) RaiseSystemError(errno, "Cannot create " + aPath);
    folder.fNames.insert(name);
  }
  // Identical contents need no temporary, flush or rename, and the file keeps its modification
  // time and mode.
  if (SameContents(folder.fFd, name, aData)) return;
  std::string temp;
  const int fd = CreateTempFileIn(folderName, "." + name + ".", temp);
  if (fd < 0) RaiseSystemError(errno, "Cannot create a temporary file for " + aPath);
  const bool written = fchmod(fd, aMode) == 0 && WriteAll(fd, aData);
  const int e = errno;
  if (close(fd) != 0 || !written) {
    unlink(temp.c_str());
    RaiseSystemError(written ? errno : e, "Cannot write " + temp);
  }
  // Marks the folder for the flush in Commit; the target itself is untouched until the rename
  // there.
  folder.fDirty = true;
  fPending.push_back({std::move(temp), aPath});
}

void TFileBatchWriter::Commit() {
  int error = 0;
  std::string what;
  // Only replacements wait for the disk: a new file loses nothing.
  for (auto& [name, folder] : fFolders) {
    if (!folder.fDirty) continue;
    folder.fDirty = false;
    if (fPending.empty()) continue;
    // syncfs flushes the whole file system holding the folder, so one call covers all temporaries
    // in it, where fsync would need one call each. Only the first error is kept for the report.
    if (syncfs(folder.fFd) != 0 && error == 0) {
      error = errno;
      what = "Cannot flush the files of " + name;
    }
  }
  // Contents that may not be on the disk replace nothing.
  const bool synced = error == 0;
  // The queue is emptied before any rename, so a second Commit, such as the destructor's, does not
  // repeat entries already handled.
  std::vector<TPending> pending = std::move(fPending);
  fPending.clear();
  for (TPending& p : pending) {
    // After a failed flush no rename is tried and every temporary is removed. If a single rename
    // fails, the loop still goes on with the other files.
    if (synced && rename(p.fTemp.c_str(), p.fTarget.c_str()) == 0) continue;
    if (error == 0) {
      error = errno;
      what = "Cannot rename " + p.fTemp + " to " + p.fTarget;
    }
    unlink(p.fTemp.c_str());
  }
  // Raised only at the end, when each queued file has been renamed or its temporary's removal
  // attempted.
  if (error != 0) RaiseSystemError(error, what);
}

}  // namespace vf
