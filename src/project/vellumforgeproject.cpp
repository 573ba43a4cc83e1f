#include "project/vellumforgeproject.h"

#include <filesystem>

#include "project/vellumforgeprojectsettings.h"

namespace vf {

void TMemIniFileEx::EndUpdate() {
  if (fUpdateCount > 0 && --fUpdateCount == 0 && fOnChange) fOnChange(*this);
}

void TMemIniFileEx::EndUpdateNoNotify() {
  if (fUpdateCount > 0) --fUpdateCount;
}

void TMemIniFileEx::WriteString(const std::string& aSection, const std::string& aKey, const std::string& aValue) {
  TMemIniFile::WriteString(aSection, aKey, aValue);
  if (fUpdateCount == 0 && fOnChange) fOnChange(*this);
}

TVellumforgeProject::TVellumforgeProject(TFontContainer* aFontContainer)
    : fExportSettings(std::make_unique<TMemIniFileEx>()),
      fFontContainer(aFontContainer),
      fSettings(std::make_unique<TVellumforgeProjectSettings>()),
      fMeta(std::make_unique<TVellumforgeProjectMeta>()) {
  fExportSettings->WriteInteger("options.ttf", "instances", 0);
  fExportSettings->WriteInteger("options.ttf", "psnames", 1);
  fExportSettings->WriteInteger("options.ttf", "hinting", 2);
  fExportSettings->WriteInteger("options.ttf", "files", 0);
  fExportSettings->WriteInteger("options.woff", "instances", 0);
  fExportSettings->WriteInteger("options.woff", "psnames", 0);
  fExportSettings->WriteInteger("options.woff", "hinting", 2);
  fExportSettings->WriteInteger("options.woff", "files", 0);
  fExportSettings->SetOnChange([this](TMemIniFileEx&) {
    fExportSettingsDirty = true;
    RecomputeDirty();
  });
  fSettings->SetOnChange([this](TVellumforgeProjectSettings&) {
    fSettingsDirty = true;
    RecomputeDirty();
  });
}

TVellumforgeProject::~TVellumforgeProject() = default;

TAnchorSettings& TVellumforgeProject::Anchors() const { return fSettings->Anchors(); }
TGridSettings& TVellumforgeProject::Grid() const { return fSettings->Grid(); }
TGuideLineSettings& TVellumforgeProject::GuideLines() const { return fSettings->GuideLines(); }
TMetricsSettings& TVellumforgeProject::Metrics() const { return fSettings->Metrics(); }

void TVellumforgeProject::SetFileName(const std::string& aFileName) {
  if (aFileName == fFileName) return;
  fFileName = aFileName;
  if (fOnNameChange) fOnNameChange(*this, fFileName);
}

int32_t TVellumforgeProject::OpenContours() const {
  return fExportSettings->ReadInteger("options.ttf", "opencontours", 0);
}

std::string TVellumforgeProject::Name() const {
  if (fState == TVXProjectState::psProjectFromIges) return "New Font Project";
  const std::filesystem::path path(fFileName);
  if (fState == TVXProjectState::psProjectFromFont) return path.filename().string();
  return path.stem().string();
}

void TVellumforgeProject::FontDirtyChanged(bool aValue) {
  if (fFontDirty == aValue) return;
  fFontDirty = aValue;
  RecomputeDirty();
}

void TVellumforgeProject::ClearDirtyAfterLoad() {
  fExportSettingsDirty = false;
  fFontDirty = false;
  fSettingsDirty = false;
  RecomputeDirty();
}

void TVellumforgeProject::RecomputeDirty() { fProjectDirty = fExportSettingsDirty || fFontDirty || fSettingsDirty; }

void TVellumforgeProject::LoadAbort() { fAborted.store(true); }

}  // namespace vf

namespace vf {

TVellumforgeProjectMeta::TVellumforgeProjectMeta() = default;
TVellumforgeProjectMeta::~TVellumforgeProjectMeta() = default;

}  // namespace vf
