/*
 * Fills the export options from an ini section. The base constructor runs first, so fields without
 * a key here, such as FileName and FontDestination, keep its defaults. The automatic updates come
 * from the shared section "options" whichever section is asked for, through the same lookup that
 * other callers can use.
 */
#include "sfnt/exportoptions.h"

#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/inifile.h"

namespace vf {

namespace {

// The member of an enumeration of aCount members numbered by aValue, else aDefault.
template <class E>
E Member(int32_t aValue, int aCount, E aDefault) {
  return aValue >= 0 && aValue < aCount ? static_cast<E>(aValue) : aDefault;
}

}  // namespace

TAbstractTTFExportOptions::TAbstractTTFExportOptions()
    : ExportOption(TGlyphExportOption::eoAll), ExcludeLegacyFontData(AppSettings().FontExportExcludeLegacy) {}

TIniFileTTFExportOptions::TIniFileTTFExportOptions(const TMemIniFile& aSettings, const std::string& aSection) {
  const auto read = [&](const char* aKey, int32_t aDefault) { return aSettings.ReadInteger(aSection, aKey, aDefault); };
  ExportVar = IntToExportVar(read("instances", 0));
  ExportAsCFF = read("outlinefmt", 0) == 1;
  // A missing key counts as 2, which is in range; comNoChange is the answer only for a number
  // outside 0 to 4.
  ComponentAction = Member(read("components", 2), 5, TComponentAction::comNoChange);
  ContourAction = Member(read("contours", 0), 2, TContourAction::conNoChange);
  // The stored numbers do not follow the enumeration's order (1 means cfCOLR, whose value is 2),
  // so they are mapped one by one instead of cast.
  switch (read("color", 0)) {
    case 1: ColorFormat = TColorFormat::cfCOLR; break;
    case 2: ColorFormat = TColorFormat::cfSVG; break;
    case 3: ColorFormat = TColorFormat::cfSVGCPAL; break;
    case 4: ColorFormat = TColorFormat::cfBoth; break;
    default: ColorFormat = TColorFormat::cfNone; break;
  }
  IncludeGlyphNames = Member(read("psnames", 0), 3, TGlyphNameStyle::gnsNone);
  // A missing key reads as 0 and so turns hinting off, unlike the base default tsvDefault, which
  // here takes a number other than 0 and 1.
  switch (read("hinting", 0)) {
    case 0: IncludeHinting = TTTFEIncludeHinting::tsvNever; break;
    case 1: IncludeHinting = TTTFEIncludeHinting::tsvAlways; break;
    default: IncludeHinting = TTTFEIncludeHinting::tsvDefault; break;
  }
  OpenContours = Member(read("opencontours", 0), 4, TOpenContours::ocClose);
  Folder = aSettings.ReadString(aSection, "path", "");
  ExistingFiles = Member(read("files", 0), 4, TExistingFileAction::efaRenameExisting);
  WOFFVersions = read("versions", 0);

  for (const TExportAutoCalcKey& key : kExportAutoCalcKeys)
    if (ExportAutoCalcOn(aSettings, key.Calc)) AutoCalcs.Include(key.Calc);
}

bool ExportAutoCalcOn(const TMemIniFile& aSettings, TExportAutoCalc aCalc) {
  for (const TExportAutoCalcKey& key : kExportAutoCalcKeys)
    if (key.Calc == aCalc) return aSettings.ReadBool(kExportAutoCalcSection, key.Key, key.Default);
  // Reached only for a value without a row in kExportAutoCalcKeys: a new update stays off until it
  // has one.
  return false;
}

}  // namespace vf
