/*
 * Collects the font folders and file rules of a fontconfig configuration and, on request, the font
 * files those folders hold. Read clears the earlier results and lets a TConfigReader go through
 * the main file and, recursively, its includes; folders go straight to the owner, glob rules stay
 * in the reader. The walk starts after the last configuration file, so a rule applies to every
 * folder wherever it was written. The file list is sorted at the end because Contains searches it
 * by bisection.
 */
#include "sfnt/activefontfiles.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <utility>

#include "foundation/textconv.h"
#include "foundation/xmldocument.h"
#include "platform/folders.h"

namespace vf {

namespace {

constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxFolderDepth = 32;
// Counted over all font folders of one Read together, whereas the depth limit applies to each
// branch.
constexpr int kMaxFolders = 100000;
constexpr std::streamsize kMaxConfigFileSize = 1 << 20;

// Dots and double slashes taken out, no trailing slash: the form the
// configuration library lists its files in.
std::string NormalPath(const std::string& aPath) {
  // Works on the text alone and does not resolve links: "/usr/share/fonts/../x/" becomes
  // "/usr/share/x". The root keeps its slash.
  std::string result = std::filesystem::path(aPath).lexically_normal().string();
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

std::string Trimmed(const char* aText) {
  // The text must not be null; pugixml's child_value gives an empty string for a missing node. The
  // casts below are needed because isspace is undefined for negative char values.
  std::string_view text(aText);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// A leading "~" is the home folder; empty when there is no home folder.
bool ExpandHome(std::string& aPath) {
  // With the home folder "/home/u", "~/fonts" becomes "/home/u/fonts". A form such as "~name" is
  // left as it is and counts as a relative path later.
  if (aPath != "~" && aPath.rfind("~/", 0) != 0) return true;
  const std::string home = HomeFolder();
  if (home.empty()) return false;
  aPath = home + aPath.substr(1);
  return true;
}

std::string ParentFolder(const std::string& aFile) {
  return std::filesystem::path(aFile).parent_path().string();
}

std::string WorkingFolder() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

// Only a regular file: a pipe or a device named by a configuration could
// block the scan or never end. Read in pieces, so that a small file costs
// what it holds, not the limit.
bool ReadSmallFile(const std::string& aPath, std::string& aText) {
  struct stat st {};
  if (::stat(aPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxConfigFileSize) return false;
  std::ifstream in(aPath, std::ios::binary);
  if (!in) return false;
  aText.clear();
  char piece[16384];
  for (;;) {
    in.read(piece, sizeof piece);
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    aText.append(piece, static_cast<size_t>(got));
    // Checked again while reading, since a file can grow after stat or report a smaller size than
    // it delivers.
    if (static_cast<std::streamsize>(aText.size()) > kMaxConfigFileSize) return false;
  }
  // Reaching the end sets the eof and fail bits too, so only the bad bit tells a read error from a
  // normal end.
  return !in.bad();
}

bool IsFolder(const std::string& aPath) {
  struct stat st {};
  return ::stat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool TActiveFontFiles::HasFontExtension(const std::string& aFileName) {
  const size_t dot = aFileName.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "/a.d/font" has no extension.
  if (dot == std::string::npos || aFileName.find('/', dot) != std::string::npos) return false;
  const std::string ext = LowerCaseAscii(std::string_view(aFileName).substr(dot));
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

bool TActiveFontFiles::Contains(const std::string& aFileName) const {
  // Needs the sorted list and the path spelled as the walk built it. After ReadConfiguration the
  // list is empty, so the answer is false.
  return std::binary_search(fFileNames.begin(), fFileNames.end(), aFileName);
}

// The working state of a single Read. fReading and fWalkPath are stacks that serve both to limit
// depth and to detect loops, so each push needs its pop.
struct TActiveFontFiles::TConfigReader {
  TActiveFontFiles& fOwner;
  std::string fConfigRoot;                 // the folder of the main configuration file
  std::vector<std::string> fReading;       // the files being read, outermost first
  std::vector<std::string> fAcceptGlobs, fRejectGlobs;
  std::vector<std::pair<dev_t, ino_t>> fWalkPath;  // the folders on the way to the one walked
  int fFoldersWalked = 0;

  void AddFolder(const std::string& aPath) {
    const std::string path = NormalPath(aPath);
    if (std::find(fOwner.fFontFolders.begin(), fOwner.fFontFolders.end(), path) == fOwner.fFontFolders.end())
      fOwner.fFontFolders.push_back(path);
  }

  void ReadConfigFile(const std::string& aFile) {
    if (static_cast<int>(fReading.size()) >= kMaxIncludeDepth) {
      fOwner.LogWarning("%s: font configuration includes nest too deep", {aFile});
      return;
    }
    std::error_code ec;
    // Links are resolved so that a file including itself under another name is still recognised. A
    // file included twice in succession is read twice, as it has left fReading by then.
    const std::string canonical = std::filesystem::canonical(aFile, ec).string();
    if (ec) return;  // missing
    if (std::find(fReading.begin(), fReading.end(), canonical) != fReading.end()) {
      fOwner.LogWarning("%s: font configuration includes itself", {aFile});
      return;
    }
    std::string text;
    if (!ReadSmallFile(canonical, text)) {
      fOwner.LogWarning("%s: the font configuration file cannot be read", {aFile});
      return;
    }
    pugi::xml_document doc;
    try {
      LoadXmlDocument(doc, text, aFile, ExceptionClassOf<Exception>(), TXmlDocumentType::xdtSkip);
    } catch (const Exception& e) {
      fOwner.LogWarning(e.what());
      return;
    }
    fReading.push_back(canonical);
    // Taken from the name as given, not the resolved one, so a linked file's relative paths start
    // at the link's folder.
    const std::string here = ParentFolder(aFile);
    for (pugi::xml_node node : doc.child("fontconfig").children()) {
      const std::string element = node.name();
      if (element == "dir") {
        ReadDir(node, here);
      } else if (element == "include") {
        ReadInclude(node, here);
      } else if (element == "reset-dirs") {
        // Drops what has been collected so far, including folders from outer files; later dir
        // elements still count. The two home folders are added after all this and stay.
        fOwner.fFontFolders.clear();
      } else if (element == "selectfont") {
        for (pugi::xml_node list : node.children()) {
          const std::string kind = list.name();
          if (kind != "acceptfont" && kind != "rejectfont") continue;
          for (pugi::xml_node glob : list.children("glob"))
            (kind == "acceptfont" ? fAcceptGlobs : fRejectGlobs).push_back(Trimmed(glob.child_value()));
          if (kind == "rejectfont")
            for (pugi::xml_node pattern : list.children("pattern")) {
              const pugi::xml_node element = pattern.child("patelt");
              // Counts only when "scalable" is the pattern's sole condition. With a second patelt
              // the rule covers fewer fonts and does not set the flag.
              if (element && !element.next_sibling("patelt") &&
                  std::string_view(element.attribute("name").value()) == "scalable" &&
                  Trimmed(element.child_value("bool")) == "false")
                fOwner.fRejectsBitmapFonts = true;
            }
        }
      }
    }
    fReading.pop_back();
  }

  void ReadDir(const pugi::xml_node& aNode, const std::string& aHere) {
    std::string path = Trimmed(aNode.child_value());
    if (path.empty()) return;
    const std::string prefix = aNode.attribute("prefix").value();
    if (prefix == "xdg") {
      const std::string data = DataHomeFolder();
      if (data.empty()) return;
      path = JoinPath(data, path);
    } else if (prefix == "relative") {
      path = JoinPath(aHere, path);
    } else {
      if (!ExpandHome(path)) return;
      // A dir without a prefix is relative to the working folder, while an include without one is
      // relative to the main configuration file's folder.
      if (path.front() != '/') {
        const std::string cwd = WorkingFolder();
        if (cwd.empty()) return;
        path = JoinPath(cwd, path);
      }
    }
    AddFolder(path);
  }

  void ReadInclude(const pugi::xml_node& aNode, const std::string& aHere) {
    std::string path = Trimmed(aNode.child_value());
    if (path.empty()) return;
    const std::string prefix = aNode.attribute("prefix").value();
    if (prefix == "xdg") {
      const std::string config = ConfigHomeFolder();
      if (config.empty()) return;
      path = JoinPath(config, path);
    } else if (prefix == "relative") {
      path = JoinPath(aHere, path);
    } else {
      if (!ExpandHome(path)) return;
      if (path.front() != '/') path = JoinPath(fConfigRoot, path);
    }
    // A missing path also goes to ReadConfigFile, which ignores it without a warning.
    if (!IsFolder(path)) {
      ReadConfigFile(path);
      return;
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      const std::string name = entry.path().filename().string();
      // "10-x.conf" passes, "local.conf" does not. The shortest name is like "1.conf", and the
      // length test also keeps the subtraction below from wrapping.
      if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front())) || name.size() < 6 ||
          name.compare(name.size() - 5, 5, ".conf") != 0)
        continue;
      files.push_back(name);
    }
    // Directory order is unspecified, and reset-dirs makes order matter. The sort compares
    // characters, so "10-a.conf" comes before "9-b.conf".
    std::sort(files.begin(), files.end());
    for (const std::string& name : files) ReadConfigFile(JoinPath(path, name));
  }

  bool Accepted(const std::string& aFile) const {
    const auto matches = [&](const std::vector<std::string>& aGlobs) {
      return std::any_of(aGlobs.begin(), aGlobs.end(),
                         [&](const std::string& g) { return ::fnmatch(g.c_str(), aFile.c_str(), 0) == 0; });
    };
    return !matches(fRejectGlobs) || matches(fAcceptGlobs);
  }

  void Walk(const std::string& aFolder, std::vector<std::string>& aFiles) {
    struct stat st {};
    if (::stat(aFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    // Compares with the ancestors only, by device and inode because stat follows links. A folder
    // reached by two separate routes is walked twice and its files are listed under both paths.
    if (std::find(fWalkPath.begin(), fWalkPath.end(), id) != fWalkPath.end()) return;  // a loop
    if (static_cast<int>(fWalkPath.size()) >= kMaxFolderDepth || fFoldersWalked >= kMaxFolders) return;
    ++fFoldersWalked;
    DIR* dir = ::opendir(aFolder.c_str());
    if (!dir) return;
    // Subfolders are gathered first and walked after closedir, so the recursion holds no more than
    // one directory open.
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
      // Skips hidden entries together with "." and "..".
      if (entry->d_name[0] == '.') continue;
      const std::string path = aFolder == "/" ? "/" + std::string(entry->d_name) : aFolder + "/" + entry->d_name;
      struct stat item {};
      if (::stat(path.c_str(), &item) != 0) continue;  // a dangling link
      if (S_ISDIR(item.st_mode))
        folders.push_back(path);
      else if (S_ISREG(item.st_mode) && HasFontExtension(path) && Accepted(path))
        aFiles.push_back(path);
    }
    ::closedir(dir);
    fWalkPath.push_back(id);
    for (const std::string& folder : folders) Walk(folder, aFiles);
    fWalkPath.pop_back();
  }
};

void TActiveFontFiles::ReadAll(const std::string& aConfigFile) { Read(aConfigFile, true); }

void TActiveFontFiles::ReadConfiguration(const std::string& aConfigFile) { Read(aConfigFile, false); }

void TActiveFontFiles::Read(const std::string& aConfigFile, bool aWalk) {
  fFileNames.clear();
  fFontFolders.clear();
  fRejectsBitmapFonts = false;
  TConfigReader reader{*this, ParentFolder(aConfigFile), {}, {}, {}, {}, 0};
  reader.ReadConfigFile(aConfigFile);
  if (const std::string data = DataHomeFolder(); !data.empty()) reader.AddFolder(JoinPath(data, "fonts"));
  if (const std::string home = HomeFolder(); !home.empty()) reader.AddFolder(JoinPath(home, ".fonts"));
  if (!aWalk) return;
  for (const std::string& folder : fFontFolders) reader.Walk(folder, fFileNames);
  std::sort(fFileNames.begin(), fFileNames.end());
  // Overlapping folders list a file twice: with "/a" and "/a/b" configured, "/a/b/x.ttf" is found
  // by both walks. unique removes only neighbours, hence the sort before it.
  fFileNames.erase(std::unique(fFileNames.begin(), fFileNames.end()), fFileNames.end());
}

}  // namespace vf
