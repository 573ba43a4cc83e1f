#pragma once

// The document side of an open font: its file name and origin, the data a
// font file cannot hold (project settings, export settings, meta data), the
// dirty state of all of it, and the reading and writing of the project file.
// The font itself belongs to the font controller, which lends it here.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/inifile.h"
#include "foundation/objectex.h"
#include "foundation/progressthread.h"

namespace vf {

class TFontContainer;
class TStream;
class TVellumforgeProjectSettings;
class TAnchorSettings;
class TGridSettings;
class TGuideLineSettings;
class TMetricsSettings;

enum class TVXProjectState { psNewProject, psProjectFromFont, psSavedProject, psOlderProject, psProjectFromIges };

// The in-memory INI with an update count and a change event.
class TMemIniFileEx;
using TOnMemIniFileChanged = std::function<void(TMemIniFileEx& aSender)>;
class TMemIniFileEx : public TMemIniFile {
public:
  void BeginUpdate() { ++fUpdateCount; }
  // Signals a change when the outermost bracket closes.
  void EndUpdate();
  void EndUpdateNoNotify();
  // Every typed write goes through here; signals a change outside a bracket.
  void WriteString(const std::string& aSection, const std::string& aKey, const std::string& aValue) override;
  void SetOnChange(TOnMemIniFileChanged aHandler) { fOnChange = std::move(aHandler); }

private:
  int32_t fUpdateCount = 0;
  TOnMemIniFileChanged fOnChange;
};

// The meta block: "initial" written at creation, "current" at every save,
// each with "metaversion" 1, "vxversion" (the program's version) and
// "saved" (local date and time). A loaded block replaces the whole INI.
class TVellumforgeProjectMeta : public TObjectEx {
public:
  static constexpr int32_t cMetaVersion = 1;

  TVellumforgeProjectMeta();
  ~TVellumforgeProjectMeta() override;
  std::string ClassName() const override { return "TVellumforgeProjectMeta"; }
  uint32_t LogTag() const override;
  // The INI (UTF-16 text) from the stream's position to its end; a text
  // that cannot be read raises and keeps the INI as it was.
  void LoadFromStream(TStream& aStream);
  // Refreshes "current", then writes the whole INI at the stream's position.
  void SaveToStream(TStream& aStream);
  const TMemIniFile& Ini() const { return fIni; }
  void Assign(const TVellumforgeProjectMeta& aSource) { fIni = aSource.fIni; }

private:
  TMemIniFile fIni;
};

class TVellumforgeProject;
using TOnFontModifiedClearNeeded = std::function<void(TVellumforgeProject& aSender)>;
using TOnProjectNameChange = std::function<void(TVellumforgeProject& aSender, const std::string& aNewFileName)>;
using TOnProjectProgress =
    std::function<void(TVellumforgeProject& aSender, const std::string& aText, bool aFlag, int aPercent)>;

class TVellumforgeProject : public TObjectEx {
public:
  // aFontContainer stays owned by the caller (the font controller).
  explicit TVellumforgeProject(TFontContainer* aFontContainer);
  ~TVellumforgeProject() override;
  TVellumforgeProject(const TVellumforgeProject&) = delete;
  TVellumforgeProject& operator=(const TVellumforgeProject&) = delete;
  std::string ClassName() const override { return "TVellumforgeProject"; }

  // Reads FileName() into the font container and the project parts; raises on failure.
  // The small blocks (META, XPRT, PSET) are read whole before anything
  // changes, and none may inflate past 16 MiB; a loaded project is clean
  // unless its export settings had to be upgraded.
  void LoadFromFile();
  // Writes the project to FileName(): the container is made in memory,
  // written to a fresh temporary file in the target's folder (mkstemp),
  // flushed to the disk and renamed over the target, so a failed save
  // leaves the old file as it was. Raises on failure.
  bool SaveToFile();
  void LoadAbort();
  // Asks the next SaveToFile to keep the file it replaces under the same
  // name with extension ".bck" (replacing an older backup). The backup is
  // made only once the new file is complete, and the old file stays in
  // place until the new one replaces it.
  void CreateBackup();
  bool BackupRequested() const { return fBackupRequested; }
  // The name CreateBackup keeps the previous file under.
  std::string BackupFileName() const;
  void FontDirtyChanged(bool aValue);
  void ClearDirtyAfterLoad();
  void UpgradeExportSettings();

  TAnchorSettings& Anchors() const;
  TGridSettings& Grid() const;
  TGuideLineSettings& GuideLines() const;
  TMetricsSettings& Metrics() const;
  TVellumforgeProjectSettings& Settings() const { return *fSettings; }
  TMemIniFileEx& ExportSettings() const { return *fExportSettings; }
  TVellumforgeProjectMeta& Meta() const { return *fMeta; }
  const std::string& FileName() const { return fFileName; }
  void SetFileName(const std::string& aFileName);
  TFontContainer* FontContainer() const { return fFontContainer; }
  void SetFontContainer(TFontContainer* aFontContainer) { fFontContainer = aFontContainer; }
  TVXProjectState State() const { return fState; }
  void SetState(TVXProjectState aState) { fState = aState; }
  bool MaskVisible() const { return fMaskVisible; }
  void SetMaskVisible(bool aValue) { fMaskVisible = aValue; }
  bool MaskSnapTo() const { return fMaskSnapTo; }
  void SetMaskSnapTo(bool aValue) { fMaskSnapTo = aValue; }
  bool ElementsSnapTo() const { return fElementsSnapTo; }
  void SetElementsSnapTo(bool aValue) { fElementsSnapTo = aValue; }
  TCompatibilityOptions ShowCompatibility() const { return fShowCompatibility; }
  void SetShowCompatibility(TCompatibilityOptions aValue) { fShowCompatibility = aValue; }
  // Export setting "opencontours" of "options.ttf".
  int32_t OpenContours() const;
  bool HasWarnings() const { return !fWarnings.empty(); }
  const std::vector<std::string>& Warnings() const { return fWarnings; }
  const std::vector<std::string>& UserNotesLegacy() const { return fUserNotesLegacy; }
  bool IsDirty() const { return fProjectDirty; }
  bool FontDirty() const { return fFontDirty; }
  bool SettingsDirty() const { return fSettingsDirty; }
  bool ExportSettingsDirty() const { return fExportSettingsDirty; }
  int32_t Progress() const { return fProgress; }
  bool ProjectIsLoading() const { return fProjectIsLoading; }
  std::string Name() const;
  void SetBeforeFontSaveProgress(int32_t aValue) { fBeforeFontSaveProgress = aValue; }

  void SetOnFontModifiedClearNeeded(TOnFontModifiedClearNeeded aHandler) { fOnFontModifiedClearNeeded = std::move(aHandler); }
  void SetOnNameChange(TOnProjectNameChange aHandler) { fOnNameChange = std::move(aHandler); }
  void SetOnProgress(TOnProjectProgress aHandler) { fOnProgress = std::move(aHandler); }
  const TOnProjectProgress& OnProgress() const { return fOnProgress; }

private:
  void RecomputeDirty();
  void DoProgress(const std::string& aText, int32_t aPercent);

  int32_t fBeforeFontSaveProgress = 0;
  std::unique_ptr<TMemIniFileEx> fExportSettings;
  bool fExportSettingsDirty = false;
  bool fFontDirty = false;
  bool fSettingsDirty = false;
  bool fProjectDirty = false;
  std::string fFileName;
  TFontContainer* fFontContainer = nullptr;
  TOnFontModifiedClearNeeded fOnFontModifiedClearNeeded;
  TOnProjectNameChange fOnNameChange;
  TOnProjectProgress fOnProgress;
  int32_t fProgress = 0;
  bool fProjectIsLoading = false;
  std::unique_ptr<TVellumforgeProjectSettings> fSettings;
  std::unique_ptr<TVellumforgeProjectMeta> fMeta;
  TVXProjectState fState = TVXProjectState::psNewProject;
  std::vector<std::string> fUserNotesLegacy;
  std::vector<std::string> fWarnings;
  bool fMaskVisible = false;
  bool fMaskSnapTo = false;
  bool fElementsSnapTo = false;
  bool fBackupRequested = false;
  TCompatibilityOptions fShowCompatibility{TCompatibilityOption::copOffset, TCompatibilityOption::copIncompatible};
  std::atomic<bool> fAborted{false};
};

// The project's load and save workers: each makes itself the project's
// progress sink for its lifetime (text and percentage go to the progress
// dialog); Abort also stops a running load at its next check.
class TProjectThread : public TProgressThreadEx {
public:
  explicit TProjectThread(TVellumforgeProject& aProject, const std::string& aName = std::string());
  ~TProjectThread() override;
  void Abort() override;
  TVellumforgeProject& Project() const { return fProject; }

protected:
  TVellumforgeProject& fProject;

private:
  TOnProjectProgress fPreviousOnProgress;  // given back when the worker goes
};

class TProjectLoadThread : public TProjectThread {
public:
  explicit TProjectLoadThread(TVellumforgeProject& aProject) : TProjectThread(aProject, "TProjectLoadThread") {}
  void Perform() override;
};

class TProjectSaveThread : public TProjectThread {
public:
  explicit TProjectSaveThread(TVellumforgeProject& aProject) : TProjectThread(aProject, "TProjectSaveThread") {}
  void Perform() override;
  bool Saved() const { return fSaved.load(); }

private:
  std::atomic<bool> fSaved{false};
};

}  // namespace vf
