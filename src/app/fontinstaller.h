// What installing a font means on this desktop: the file goes into the
// user's fonts folder ($XDG_DATA_HOME/fonts), an installed file of the same
// font goes to the desktop's trash first, and fontconfig's cache of the
// folder is brought up to date by fc-cache, run as a child process with an
// argument list. The font installation wizard drives it.
#pragma once

#include <memory>
#include <string>

#include "foundation/consoleapprunner.h"

namespace vf {

class TFontInstaller {
public:
  // The program that refreshes fontconfig's cache; tests put another there.
  static std::string& FontCacheProgram();

  // The user's fonts folder, where fonts are installed.
  static std::string FontsFolder();
  // Whether the file lies in one of the user's font folders
  // ($XDG_DATA_HOME/fonts, ~/.fonts): only those are the user's to replace.
  static bool IsUserFontFile(const std::string& aFileName);
  // The installed file of the user's fonts that has a face named
  // aRegistryName (as fontconfig lists it), or empty when there is none.
  static std::string FindInstalledFont(const std::string& aRegistryName);
  // aFileName in the fonts folder, or, when a file of that name is there
  // already and is not aInstalledFile, "<name>_<n><extension>" with the
  // first n from 0 that is free.
  static std::string InstallLocation(const std::string& aFileName, const std::string& aInstalledFile);

  // Moves an installed file to the trash; false when it could not be moved.
  static bool RemoveInstalled(const std::string& aInstalledFile);
  // Makes the fonts folder (false when it cannot be made).
  static bool PrepareFontsFolder(std::string& aError);
  // Moves the exported file to aTarget in the fonts folder, replacing a file
  // there in one step. Raises std::system_error.
  static void Install(const std::string& aExportedFile, const std::string& aTarget);
  // A paused runner of the font cache program over the fonts folder.
  static std::unique_ptr<TThreadedConsoleAppRunner> NewFontCacheRunner();
};

}  // namespace vf
