/*
 * Trashes a file in two steps: an info file is created and written to claim a free name, and only
 * then is the file itself moved into the files folder under that name. This order gives a trashed
 * file its record before it arrives. When the write or the move fails, the info file is removed
 * again before std::system_error is thrown.
 */
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"

namespace vf {

namespace {

[[noreturn]] void RaiseTrashError(int aError, const std::string& aWhat) {
  throw std::system_error(aError, std::generic_category(), aWhat);
}

// "YYYY-MM-DDThh:mm:ss" in local time.
std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// NAME, NAME.2, NAME.3 ... (before the extension).
std::string NumberedName(const std::string& aName, int aNumber) {
  if (aNumber <= 1) return aName;
  const std::filesystem::path name(aName);
  // Only the last extension is split off: "report.tar.gz" with number 2 becomes "report.tar.2.gz".
  return name.stem().string() + "." + std::to_string(aNumber) + name.extension().string();
}

}  // namespace

std::string HomeTrashFolder() { return JoinPath(DataHomeFolder(), "Trash"); }

std::string TrashInfoPath(const std::string& aPath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (const char c : aPath) {
    // Unsigned, because a negative char would give a wrong index into kHex below. The two bytes C3
    // BC of a UTF-8 "ü" become "%C3%BC".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '_' || byte == '.' || byte == '~' || byte == '/') {
      result += c;
    } else {
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 15];
    }
  }
  return result;
}

std::string MoveFileToTrash(const std::string& aPath, const std::string& aTrashFolder) {
  struct stat status{};
  // lstat looks at a link itself, so a symbolic link fails the regular-file test below instead of
  // its target being trashed.
  if (lstat(aPath.c_str(), &status) != 0) RaiseTrashError(errno, "Cannot move " + aPath + " to the trash");
  if (!S_ISREG(status.st_mode)) RaiseTrashError(EINVAL, "Only files go to the trash: " + aPath);
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(aPath, error).lexically_normal().string();
  if (error) RaiseTrashError(error.value(), "Cannot move " + aPath + " to the trash");
  const std::string trash = aTrashFolder.empty() ? HomeTrashFolder() : aTrashFolder;
  const std::string files = JoinPath(trash, "files");
  const std::string info = JoinPath(trash, "info");
  if (!ForceFolders(files, 0700) || !ForceFolders(info, 0700))
    RaiseTrashError(errno ? errno : EACCES, "Cannot create the trash folder " + trash);

  // The info file claims the name: made exclusively, and a name whose info
  // file or trashed file exists already is passed over.
  const std::string base = std::filesystem::path(absolute).filename().string();
  std::string name, infoFile;
  int fd = -1;
  for (int number = 1; number <= 10000 && fd < 0; ++number) {
    name = NumberedName(base, number);
    infoFile = JoinPath(info, name + ".trashinfo");
    // symlink_status also finds a dangling link. The check matters because rename would silently
    // replace an existing file of that name.
    if (std::filesystem::exists(std::filesystem::symlink_status(JoinPath(files, name), error))) continue;
    fd = CreateExclusiveFile(infoFile, 0600);
    // Only a taken name leads to the next number; another error ends the search at once.
    if (fd < 0 && errno != EEXIST) RaiseTrashError(errno, "Cannot write to the trash " + trash);
  }
  if (fd < 0) RaiseTrashError(EEXIST, "No free name in the trash for " + aPath);
  const std::string content =
      "[Trash Info]\nPath=" + TrashInfoPath(absolute) + "\nDeletionDate=" + DeletionDate() + "\n";
  const bool written = WriteAllAndSync(fd, content);
  // Saved at once, since close and RemoveFile may change errno before it is reported.
  const int writeError = errno;
  ::close(fd);
  if (!written) {
    RemoveFile(infoFile);
    RaiseTrashError(writeError, "Cannot write to the trash " + trash);
  }

  const std::string target = JoinPath(files, name);
  if (::rename(absolute.c_str(), target.c_str()) == 0) return target;
  // EXDEV means that the trash is on another file system, where rename cannot work; other errors
  // are final.
  if (errno != EXDEV) {
    const int renameError = errno;
    RemoveFile(infoFile);
    RaiseTrashError(renameError, "Cannot move " + aPath + " to the trash");
  }
  // Another file system: a copy, then the original goes.
  std::filesystem::copy_file(absolute, target, std::filesystem::copy_options::none, error);
  if (error || ::unlink(absolute.c_str()) != 0) {
    // errno counts only if the copy succeeded and unlink failed. The code is taken before the next
    // line reuses error for the removal of the copy.
    const int copyError = error ? error.value() : errno;
    std::filesystem::remove(target, error);
    RemoveFile(infoFile);
    RaiseTrashError(copyError, "Cannot move " + aPath + " to the trash");
  }
  return target;
}

}  // namespace vf
