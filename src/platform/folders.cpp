/*
 * Finds the user's folders through environment variables and creates folders on demand.
 * HomeRelative serves the getters that have a default: an absolute value of the variable wins,
 * else the default is put below HomeFolder, and without a home the result is empty. Nothing is
 * cached, so a changed environment shows on the next call. ForcePrivateFolder uses ForceFolders
 * for the parents and handles the last folder itself.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vf {

namespace {

// A relative or empty value counts as unset. Trailing slashes are cut but the root stays: "/tmp//"
// gives "/tmp", "/" gives "/".
std::string AbsoluteEnv(const char* aName) {
  const char* v = std::getenv(aName);
  if (v && v[0] == '/') {
    std::string s(v);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  return {};
}

std::string HomeRelative(const char* aEnv, const char* aDefault) {
  std::string v = AbsoluteEnv(aEnv);
  if (!v.empty()) return v;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + aDefault;
}

}  // namespace

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return {};
}

std::string ConfigHomeFolder() { return HomeRelative("XDG_CONFIG_HOME", ".config"); }
std::string DataHomeFolder() { return HomeRelative("XDG_DATA_HOME", ".local/share"); }
std::string StateHomeFolder() { return HomeRelative("XDG_STATE_HOME", ".local/state"); }
std::string RuntimeFolder() { return AbsoluteEnv("XDG_RUNTIME_DIR"); }
std::string DocumentsFolder() { return HomeRelative("XDG_DOCUMENTS_DIR", "Documents"); }

std::string TempFolder() {
  std::string t = AbsoluteEnv("TMPDIR");
  return t.empty() ? std::string("/tmp") : t;
}

std::string ExecutableFileName() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  // readlink adds no terminating null, so the length has to come from n.
  return std::string(buf.data(), static_cast<size_t>(n));
}

bool FolderExists(const std::string& aPath) {
  struct stat st;
  return !aPath.empty() && stat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& aPath) {
  struct stat st;
  return !aPath.empty() && stat(aPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ForceFolders(const std::string& aPath, mode_t aMode) {
  if (aPath.empty()) return false;
  if (FolderExists(aPath)) return true;
  // Creates the path from the top down: for "/a/b/c" the parts are "/a", "/a/b" and "/a/b/c". A
  // part ending in a slash, from a doubled or trailing one, was already created without it and is
  // skipped.
  for (size_t pos = 1; pos != std::string::npos;) {
    pos = aPath.find('/', pos + 1);
    const std::string part = aPath.substr(0, pos);
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), aMode) != 0 && errno != EEXIST) return false;
  }
  // EEXIST above is also reported for a plain file of that name, so only this test tells that a
  // folder is there.
  return FolderExists(aPath);
}

bool ForcePrivateFolder(const std::string& aPath) {
  std::string path = aPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  // Refuses a bare name and a folder directly below the root.
  if (slash == std::string::npos || slash == 0) return false;
  if (!ForceFolders(path.substr(0, slash), 0700)) return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // O_NOFOLLOW makes a link in the last place fail. Owner and mode are then checked and set
  // through the descriptor, so they concern the very folder that was opened even if the name
  // changes meanwhile.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                  ((st.st_mode & 0777) == 0700 || fchmod(fd, 0700) == 0);
  close(fd);
  return ok;
}

std::string JoinPath(const std::string& aFolder, const std::string& aName) {
  if (aFolder.empty()) return aName;
  if (aFolder.back() == '/') return aFolder + aName;
  return aFolder + "/" + aName;
}

}  // namespace vf
