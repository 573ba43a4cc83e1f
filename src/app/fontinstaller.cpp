/*
 * Finds where a font file belongs in the user's own font folders and moves files in and out of
 * them. A caller looks up an installed file, asks for a location that does not clash with another
 * font, trashes the old file, moves the new one in and then starts the cache runner. Folder tests
 * compare canonical paths, so a path through a link equals the direct one. The only state kept
 * between calls is the name of the cache program.
 */
#include "app/fontinstaller.h"

#include <cerrno>
#include <filesystem>

#include "foundation/format.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/fontfaces.h"
#include "platform/process.h"
#include "platform/trash.h"

namespace vf {

namespace {

// Resolves links and dots as far as the path exists, so a file not yet written can be compared
// too. On an error only the text of the path is tidied.
std::string CanonicalFolder(const std::string& aPath) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(aPath, error);
  if (error) path = std::filesystem::path(aPath).lexically_normal();
  return path.string();
}

// The added slash keeps a sibling out: with /home/u/fonts as the folder, /home/u/fonts2/a.ttf does
// not match.
bool IsInside(const std::string& aFile, const std::string& aFolder) {
  const std::string file = CanonicalFolder(aFile);
  std::string folder = CanonicalFolder(aFolder);
  if (folder.empty()) return false;
  if (folder.back() != '/') folder += '/';
  return file.compare(0, folder.size(), folder) == 0;
}

}  // namespace

std::string& TFontInstaller::FontCacheProgram() {
  static std::string program = "fc-cache";
  return program;
}

std::string TFontInstaller::FontsFolder() { return JoinPath(DataHomeFolder(), "fonts"); }

bool TFontInstaller::IsUserFontFile(const std::string& aFileName) {
  return IsInside(aFileName, FontsFolder()) || IsInside(aFileName, JoinPath(HomeFolder(), ".fonts"));
}

std::string TFontInstaller::FindInstalledFont(const std::string& aRegistryName) {
  for (const std::string& file : FindInstalledFontFiles(aRegistryName))
    if (IsUserFontFile(file) && FileExists(file)) return file;
  return {};
}

std::string TFontInstaller::InstallLocation(const std::string& aFileName, const std::string& aInstalledFile) {
  const std::string location = JoinPath(FontsFolder(), aFileName);
  const auto taken = [&aInstalledFile](const std::string& aPath) {
    return FileExists(aPath) && (aInstalledFile.empty() || CanonicalFolder(aPath) != CanonicalFolder(aInstalledFile));
  };
  if (!taken(location)) return location;
  const std::filesystem::path path(location);
  const std::string stem = (path.parent_path() / path.stem()).string();
  const std::string extension = path.extension().string();
  // With Foo.ttf taken by another font the tries are Foo_0.ttf, Foo_1.ttf and so on.
  for (int n = 0;; ++n) {
    const std::string candidate = SafeFormat("%s_%d%s", {stem, n, extension});
    if (!FileExists(candidate)) return candidate;
  }
}

bool TFontInstaller::RemoveInstalled(const std::string& aInstalledFile) {
  try {
    MoveFileToTrash(aInstalledFile);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TFontInstaller::PrepareFontsFolder(std::string& aError) {
  const std::string folder = FontsFolder();
  if (ForceFolders(folder, 0755)) return true;
  aError = Format("The fonts folder %s cannot be created: %s", {folder, SystemErrorText(errno)});
  return false;
}

void TFontInstaller::Install(const std::string& aExportedFile, const std::string& aTarget) {
  if (!ForceFolders(std::filesystem::path(aTarget).parent_path().string(), 0755))
    throw std::system_error(errno, std::generic_category(), "Cannot create the fonts folder");
  MoveFileReplacing(aExportedFile, aTarget);
}

std::unique_ptr<TThreadedConsoleAppRunner> TFontInstaller::NewFontCacheRunner() {
  std::string program = FindProgram(FontCacheProgram());
  // The bare name stands in when the search finds nothing, so the runner still has a program name.
  if (program.empty()) program = FontCacheProgram();
  auto runner = TThreadEx::New<TThreadedConsoleAppRunner>(program);
  runner->Parameters() = {FontsFolder()};
  return runner;
}

}  // namespace vf
