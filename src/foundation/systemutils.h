// TSystemUtils: the program's dealings with the operating system that several
// parts share: its name and version, the folders of settings, data files,
// error reports and fonts, data-file lookup with a per-user override, starting
// other programs and documents, careful file replacement and deletion, unique
// and valid file names, and the platform's names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/enumset.h"
#include "foundation/exceptions.h"

namespace vf {

// The keyboard and mouse state of an input event.
enum class TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

// A file that should exist does not.
class EFileNotFoundException : public Exception { using Exception::Exception; };
// A file operation the system refused.
class EInOutError : public Exception { using Exception::Exception; };

struct TFileVersion {
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
};

class TSystemUtils {
public:
  // Program identity.
  static std::string AppFileName();
  static std::string ModuleFileName();
  static std::string AppPath();  // with a trailing slash
  static std::string AppName();
  static std::string AppVersion();
  static void AppVersion(uint16_t& aMajor, uint16_t& aMinor, uint16_t& aBuild);
  static bool GetFileVersionEx(const std::string& aFileName, TFileVersion& aVersion);
  static std::string AppNameVersion();
  static std::string AppNameVersion(const TFileVersion& aVersion);
  static std::string ModuleHash();
  static TDateTime LinkerTimestamp();

  // Folders (with a trailing slash where noted).
  static std::string GetUserAppDataFolder();
  static std::string GetProductDataFolder();
  static std::string GetSettingsFolder();
  static std::string GetUserDataFolder();
  static std::string GetPublicPath();
  static std::string ErrorFolder();  // trailing slash
  static std::string PersonalFontsFolder();
  static std::string FontsFolderEx();
  static std::string FontsFolderPath(const std::string& aFileName);
  static bool IsFontsFolder(const std::string& aFolder);
  static std::string ExcludeFontsFolder(const std::string& aPath);
  static std::string IncludeFontsFolder(const std::string& aValue);
  static bool GetAppResourceFolder(const std::string& aFolderName, std::string& aPath);

  // Data files.
  static bool GetDataPath(const std::string& aFolder, const std::string& aFileName, bool aCheckExists,
                          std::string& aPath);
  static bool GetBestDataPath(const std::string& aFolder, const std::string& aFileName, std::string& aPath);
  static bool GetBestSourceDataPath(const std::string& aFolder, const std::string& aFileName, std::string& aPath);
  static std::string GetVellumforgeExeFileName();
  static std::string GetFaceyardExeFileName();

  // Launching.
  static bool LaunchFile(const std::string& aPathOrUrl);
  static bool ExecuteApplication(const std::string& aProgram, const std::vector<std::string>& aArguments);
  static void LaunchExternal(const std::string& aFileName, const std::string& aTitle = "external application");
  static void LaunchWindowsFontsFolder();
  static void LaunchFaceyard();
  static void OpenUserManualPDF();

  // Files.
  static int64_t GetFileSize(const std::string& aFileName);
  static std::string GetValidFileName(const std::string& aText);
  static std::string ExtractFileNameFromURL(const std::string& aUrl);
  static bool TryGetTempFileName(std::string& aFileName);
  static void DeleteFile(const std::string& aPath);
  static bool TryDeleteFile(const std::string& aPath);
  static void DeleteFileEx(const std::string& aPath);
  static bool ReplaceFile(const std::string& aSource, const std::string& aDestination);
  static void ReplaceFileEx(const std::string& aSource, const std::string& aDestination);
  static std::string ForceUniqueFileName(const std::string& aPath);

  // Platform.
  static std::string GetOSPlatform();
  static std::string GetOSArchitecture();
  static bool IncludesCtrlCommand(TShiftState aShift);

  // How error messages reach the user: the user interface installs the
  // localized message dialog here; without one, messages are dropped.
  using TErrorMessageProc = std::function<void(const std::string& aMessage)>;
  static void SetErrorMessageProc(TErrorMessageProc aProc);
  static void ShowErrorMessage(const std::string& aMessage);
};

TDateTime UnixTimeToLocalDateTime(int64_t aSeconds);
TDateTime UnixSecondsToDateTime(int64_t aSeconds);
int64_t DateTimeToUnixSeconds(TDateTime aValue);

}  // namespace vf
