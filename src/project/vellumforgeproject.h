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

// The meta block: "initial" written at creation, "current" at every save.
class TVellumforgeProjectMeta : public TObjectEx {
public:
  TVellumforgeProjectMeta();
  ~TVellumforgeProjectMeta() override;
  std::string ClassName() const override { return "TVellumforgeProjectMeta"; }
  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream);
  const TMemIniFile& Ini() const { return fIni; }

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
  void LoadFromFile();
  // Writes the project to FileName() through a temporary file in its folder.
  bool SaveToFile();
  void LoadAbort();
  // Moves an existing project file to its ".bck" name.
  void CreateBackup();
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
  TCompatibilityOptions fShowCompatibility{TCompatibilityOption::copOffset, TCompatibilityOption::copIncompatible};
  std::atomic<bool> fAborted{false};
};

}  // namespace vf
