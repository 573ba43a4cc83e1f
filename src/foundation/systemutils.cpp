/*
 * Answers questions about the running program, its folders and its data files, and wraps launching
 * and file changes, mostly by combining the platform helpers. The per-user folder lookups build on
 * base folders from the platform layer and return an empty string when there is none, which
 * callers must test before using the path. Deleting and replacing come in two forms, one raising
 * and one returning false. Error messages go to one handler shared by the whole process and
 * guarded by a mutex.
 */
#include "foundation/systemutils.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace vf {

namespace {

constexpr const char* kMakerFolder = "Quillstone";
constexpr const char* kProductFolder = "Vellumforge";
constexpr const char* kReleaseFolder = "15.0";

// An empty path stays empty; a slash added to it would turn "no folder" into the root folder.
std::string WithSlash(const std::string& aPath) {
  if (aPath.empty() || aPath.back() == '/') return aPath;
  return aPath + "/";
}

// The result keeps its slash, so callers can split off the file name with substr(folder.size()):
// "/a/b.txt" gives "/a/", and "b.txt" gives an empty string.
std::string FolderOfPath(const std::string& aPath) {
  const size_t slash = aPath.rfind('/');
  return slash == std::string::npos ? std::string() : aPath.substr(0, slash + 1);
}

std::mutex& MessageLock() {
  static std::mutex m;
  return m;
}
// Read or replace the result only while holding MessageLock.
TSystemUtils::TErrorMessageProc& MessageProc() {
  static TSystemUtils::TErrorMessageProc proc;
  return proc;
}

}  // namespace

// ---- Program identity ----

std::string TSystemUtils::AppFileName() { return ExecutableFileName(); }
std::string TSystemUtils::ModuleFileName() { return ExecutableFileName(); }
std::string TSystemUtils::AppPath() { return FolderOfPath(AppFileName()); }
std::string TSystemUtils::AppName() { return "Vellumforge"; }

bool TSystemUtils::GetFileVersionEx(const std::string&, TFileVersion&) {
  // Executables here carry no version resource.
  return false;
}

std::string TSystemUtils::AppVersion() {
  TFileVersion v;
  if (!GetFileVersionEx(AppFileName(), v)) return "15.0";
  return SafeFormat("%d.%d.%d.%d", {v.Major, v.Minor, v.Release, v.Build});
}

void TSystemUtils::AppVersion(uint16_t& aMajor, uint16_t& aMinor, uint16_t& aBuild) {
  // The lookup leaves v alone when it fails, so these preset numbers are the ones returned.
  TFileVersion v{15, 0, 0, 0};
  GetFileVersionEx(AppFileName(), v);
  aMajor = v.Major;
  aMinor = v.Minor;
  aBuild = v.Build;
}

std::string TSystemUtils::AppNameVersion(const TFileVersion& aVersion) {
  // A zero minor number is dropped: 15 and 0 give the name with "15", 15 and 2 give it with
  // "15.2".
  if (aVersion.Minor != 0) return SafeFormat("%s %d.%d", {AppName(), aVersion.Major, aVersion.Minor});
  return SafeFormat("%s %d", {AppName(), aVersion.Major});
}

std::string TSystemUtils::AppNameVersion() {
  TFileVersion v;
  AppVersion(v.Major, v.Minor, v.Build);
  return AppNameVersion(v);
}

std::string TSystemUtils::ModuleHash() { return FileMd5Hex(ModuleFileName()); }

TDateTime TSystemUtils::LinkerTimestamp() {
  // The executable's modification time stands in for a link time stamp.
  const int64_t seconds = FileModifiedUnixSeconds(ModuleFileName());
  return seconds < 0 ? 0.0 : UnixSecondsToDateTime(seconds);
}

// ---- Folders ----

std::string TSystemUtils::GetUserAppDataFolder() { return WithSlash(ConfigHomeFolder()); }

std::string TSystemUtils::GetProductDataFolder() {
  const std::string base = ConfigHomeFolder();
  // Without this test the joined path would lack its root and no longer be empty, so callers could
  // not tell that the folder is unknown.
  if (base.empty()) return {};
  return WithSlash(JoinPath(JoinPath(JoinPath(base, kMakerFolder), kProductFolder), kReleaseFolder));
}

std::string TSystemUtils::GetSettingsFolder() { return GetProductDataFolder(); }

std::string TSystemUtils::GetUserDataFolder() {
  const std::string base = DataHomeFolder();
  if (base.empty()) return {};
  return WithSlash(JoinPath(JoinPath(base, kMakerFolder), kProductFolder));
}

std::string TSystemUtils::GetPublicPath() { return GetUserDataFolder(); }

std::string TSystemUtils::ErrorFolder() {
  const std::string base = StateHomeFolder();
  if (base.empty()) return {};
  return WithSlash(JoinPath(JoinPath(JoinPath(base, kMakerFolder), kProductFolder), "errors"));
}

std::string TSystemUtils::PersonalFontsFolder() {
  const std::string docs = DocumentsFolder();
  return docs.empty() ? std::string() : JoinPath(docs, "Fonts");
}

std::string TSystemUtils::FontsFolderEx() {
  const std::string data = DataHomeFolder();
  return data.empty() ? std::string() : JoinPath(data, "fonts");
}

std::string TSystemUtils::FontsFolderPath(const std::string& aFileName) { return JoinPath(FontsFolderEx(), aFileName); }

bool TSystemUtils::IsFontsFolder(const std::string& aFolder) {
  const std::string fonts = FontsFolderEx();
  // This compares text, so a link to the folder does not match. A trailing slash on either side
  // makes no difference, and the empty test keeps an unknown folder from matching an empty
  // argument.
  return !fonts.empty() && WithSlash(aFolder) == WithSlash(fonts);
}

// Shortens only files directly in the fonts folder: a.ttf there becomes "a.ttf", but a path in a
// subfolder stays whole. IncludeFontsFolder turns the short form back.
std::string TSystemUtils::ExcludeFontsFolder(const std::string& aPath) {
  const std::string folder = FolderOfPath(aPath);
  if (!folder.empty() && IsFontsFolder(folder)) return aPath.substr(folder.size());
  return aPath;
}

std::string TSystemUtils::IncludeFontsFolder(const std::string& aValue) {
  const std::string trimmed = Trim(aValue);
  if (!trimmed.empty() && trimmed[0] != '/') return TrimRight(WithSlash(FontsFolderEx()) + aValue);
  return TrimRight(aValue);
}

bool TSystemUtils::GetAppResourceFolder(const std::string& aFolderName, std::string& aPath) {
  aPath = JoinPath(AppPath(), aFolderName);
  return FolderExists(aPath);
}

// ---- Data files ----

bool TSystemUtils::GetDataPath(const std::string& aFolder, const std::string& aFileName, bool aCheckExists,
                               std::string& aPath) {
  const std::string folder = JoinPath(GetSettingsFolder(), aFolder);
  aPath = JoinPath(folder, aFileName);
  // The empty test comes first so that ForceFolders does not run without a settings folder. Mode
  // 0700 is for the owner alone. Without aCheckExists, true means only that the folder is there;
  // aPath is filled in either way.
  if (GetSettingsFolder().empty() || !ForceFolders(folder, 0700)) return false;
  return aCheckExists ? FileExists(aPath) : true;
}

bool TSystemUtils::GetBestDataPath(const std::string& aFolder, const std::string& aFileName, std::string& aPath) {
  const std::string settings = GetSettingsFolder();
  if (!settings.empty()) {
    // The user's own copy wins over the supplied one. Unlike GetDataPath, this creates no folder.
    aPath = JoinPath(JoinPath(settings, aFolder), aFileName);
    if (FileExists(aPath)) return true;
  }
  return GetBestSourceDataPath(aFolder, aFileName, aPath);
}

bool TSystemUtils::GetBestSourceDataPath(const std::string& aFolder, const std::string& aFileName,
                                         std::string& aPath) {
  aPath = JoinPath(JoinPath(AppPath(), aFolder), aFileName);
  if (FileExists(aPath)) return true;
  // The second place to look is beside the installed program, for when the running executable is
  // elsewhere. If that fails too, aPath holds the last path tried.
  const std::string installed = GetVellumforgeExeFileName();
  if (installed.empty()) return false;
  aPath = JoinPath(JoinPath(FolderOfPath(installed), aFolder), aFileName);
  return FileExists(aPath);
}

std::string TSystemUtils::GetVellumforgeExeFileName() { return FindProgram("vellumforge"); }
std::string TSystemUtils::GetFaceyardExeFileName() { return FindProgram("faceyard"); }

// ---- Launching ----

bool TSystemUtils::LaunchFile(const std::string& aPathOrUrl) { return OpenWithDesktop(aPathOrUrl); }

bool TSystemUtils::ExecuteApplication(const std::string& aProgram, const std::vector<std::string>& aArguments) {
  std::vector<std::string> args{aProgram};
  args.insert(args.end(), aArguments.begin(), aArguments.end());
  return StartDetached(args);
}

void TSystemUtils::LaunchExternal(const std::string& aFileName, const std::string& aTitle) {
  if (!FileExists(aFileName)) {
    ShowErrorMessage(SafeFormat("Can not open %s. File not found. %s", {aTitle, aFileName}));
    return;
  }
  if (!LaunchFile(aFileName)) ShowErrorMessage(SafeFormat("Can not open %s.", {aTitle}));
}

void TSystemUtils::LaunchWindowsFontsFolder() {
  const std::string fonts = FontsFolderEx();
  ForceFolders(fonts);
  LaunchFile(fonts);
}

void TSystemUtils::LaunchFaceyard() {
  const std::string exe = GetFaceyardExeFileName();
  if (!exe.empty() && ExecuteApplication(exe, {})) return;
  // Reached when the program was not found or did not start. The bare name is normally not an
  // existing file, so LaunchExternal then reports the error.
  LaunchExternal(exe.empty() ? std::string("faceyard") : exe, "Faceyard");
}

void TSystemUtils::OpenUserManualPDF() { LaunchExternal(AppPath() + "VellumforgeManual.pdf", "user manual"); }

// ---- Files ----

int64_t TSystemUtils::GetFileSize(const std::string& aFileName) { return FileSizeOf(aFileName); }

std::string TSystemUtils::GetValidFileName(const std::string& aText) {
  static const std::string kForbidden = "\"*/:<>?\\|~";
  std::string out;
  // The cast keeps UTF-8 bytes, which as signed char would be negative and fall below 0x20.
  for (char c : Trim(aText))
    if (static_cast<uint8_t>(c) >= 0x20 && kForbidden.find(c) == std::string::npos) out += c;
  // Dropping characters can bare blanks at the ends: "? a" becomes " a", then "a". Text made only
  // of dropped characters, such as "*?", gives "file".
  out = Trim(out);
  return out.empty() ? std::string("file") : out;
}

std::string TSystemUtils::ExtractFileNameFromURL(const std::string& aUrl) {
  const size_t slash = aUrl.rfind('/');
  return slash == std::string::npos ? aUrl : aUrl.substr(slash + 1);
}

bool TSystemUtils::TryGetTempFileName(std::string& aFileName) {
  const int fd = CreateTempFileIn(TempFolder(), "vf", aFileName);
  if (fd < 0) return false;
  // Only the name is handed on, so the caller has to open the file again and remove it after use.
  close(fd);
  return true;
}

void TSystemUtils::DeleteFile(const std::string& aPath) {
  if (!RemoveFile(aPath)) throw EInOutError(SystemErrorText(errno) + ": " + aPath);
}

bool TSystemUtils::TryDeleteFile(const std::string& aPath) { return RemoveFile(aPath); }

void TSystemUtils::DeleteFileEx(const std::string& aPath) {
  // Waits of 100, 200, 300, 400 and 500 ms follow the failed tries, 1.5 seconds in all on the
  // calling thread. The sixth try, through DeleteFile, raises the error.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    if (TryDeleteFile(aPath)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
  }
  DeleteFile(aPath);
}

bool TSystemUtils::ReplaceFile(const std::string& aSource, const std::string& aDestination) {
  try {
    ReplaceFileEx(aSource, aDestination);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TSystemUtils::ReplaceFileEx(const std::string& aSource, const std::string& aDestination) {
  if (!FileExists(aSource)) throw EFileNotFoundException("The specified file was not found: " + aSource);
  // One rename replaces the destination, so it always holds the old or the new file.
  try {
    MoveFileReplacing(aSource, aDestination);
  } catch (const std::system_error& e) {
    // Translated because ReplaceFile catches only Exception, which std::system_error is not.
    throw EInOutError(SystemErrorText(e.code().value()) + "\nMove source: [" + aSource + "]\nMove destination: [" +
                      aDestination + "]");
  }
}

std::string TSystemUtils::ForceUniqueFileName(const std::string& aPath) {
  if (!FileExists(aPath) && !FolderExists(aPath)) return aPath;
  const std::string folder = FolderOfPath(aPath);
  const std::string name = aPath.substr(folder.size());
  const size_t dot = name.rfind('.');
  // The number goes before the last extension: "x.tar.gz" becomes "x.tar(1).gz". A leading dot is
  // not taken for an extension, so ".profile" becomes ".profile(1)".
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int n = 1;; ++n) {
    std::string candidate = folder + base + "(" + std::to_string(n) + ")" + ext;
    if (!FileExists(candidate) && !FolderExists(candidate)) return candidate;
  }
}

// ---- Platform ----

std::string TSystemUtils::GetOSPlatform() {
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "macos";
#elif defined(_WIN32)
  return "windows";
#else
  return "unknown";
#endif
}

std::string TSystemUtils::GetOSArchitecture() {
#if defined(__x86_64__)
  return "x64";
#elif defined(__i386__)
  return "x86";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__arm__)
  return "arm32";
#else
  return "unknown";
#endif
}

bool TSystemUtils::IncludesCtrlCommand(TShiftState aShift) { return aShift.Contains(TShiftStateItem::ssCtrl); }

void TSystemUtils::SetErrorMessageProc(TErrorMessageProc aProc) {
  std::lock_guard<std::mutex> guard(MessageLock());
  MessageProc() = std::move(aProc);
}

void TSystemUtils::ShowErrorMessage(const std::string& aMessage) {
  TErrorMessageProc proc;
  {
    // The handler is copied under the lock and called after it is released, so it may itself call
    // SetErrorMessageProc or ShowErrorMessage without a deadlock. With no handler set, the message
    // is dropped.
    std::lock_guard<std::mutex> guard(MessageLock());
    proc = MessageProc();
  }
  if (proc) proc(aMessage);
}

// ---- Unix time ----

TDateTime UnixTimeToLocalDateTime(int64_t aSeconds) { return UnixMsToLocalDateTime(aSeconds * 1000); }

// A day counts as 1.0 and Unix second 0 is 25569.0, so 43200 gives 25569.5.
TDateTime UnixSecondsToDateTime(int64_t aSeconds) { return static_cast<double>(aSeconds) / 86400.0 + 25569.0; }

// Rounding, not truncating, absorbs the small error of the day fraction, so whole seconds survive
// the trip there and back.
int64_t DateTimeToUnixSeconds(TDateTime aValue) { return Round((aValue - 25569.0) * 86400.0); }

}  // namespace vf
