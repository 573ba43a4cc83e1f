// The options of a font export: what the exporter writes (outline flavour,
// hinting, colour tables, names, which glyphs) and where (one file, a folder
// of masters or instances, desktop or web fonts), with what happens to an
// existing target file. TCustomTTFExportOptions holds the built-in defaults;
// TIniFileTTFExportOptions reads a section of the project's export settings.
// The exporter normalises some fields while it runs, so one options object
// serves one export.
#pragma once

#include <cstdint>
#include <string>

#include "font/fontoptions.h"
#include "fontdata/componentaction.h"
#include "fontdata/opencontours.h"
#include "foundation/enumset.h"

namespace vf {

class TMemIniFile;

enum class TGlyphNameStyle : uint8_t { gnsNone, gnsRelease, gnsProduction };
enum class TContourAction : uint8_t { conNoChange, conRemoveOverlap };
// Hinting: tsvDefault keeps the font's own TrueType hinting, tsvAlways hints
// with ttfautohint, tsvNever writes none.
enum class TTTFETriStateValue : uint8_t { tsvDefault, tsvAlways, tsvNever };
using TTTFEIncludeHinting = TTTFETriStateValue;
enum class TColorFormat : uint8_t { cfNone, cfBoth, cfCOLR, cfSVGCPAL, cfSVG };
enum class TExportAutoCalc : uint8_t { eacModified, eacCharRanges, eacFamilyNames, eacExtendedNames, eacMetrics };
using TExportAutoCalcs = TSet<TExportAutoCalc>;
enum class TFontDestination : uint8_t { fdDesktop, fdWeb };
enum class TExistingFileAction : uint8_t { efaRenameExisting, efaOverwrite, efaSkip, efaForceUnique };

// The automatic updates the section "options" of a project's export
// settings switches, each by its key, with the key's value when absent. The
// exporter and the font properties' check boxes read them from here.
struct TExportAutoCalcKey {
  TExportAutoCalc Calc;
  const char* Key;
  bool Default;
};
inline constexpr const char* kExportAutoCalcSection = "options";
inline constexpr TExportAutoCalcKey kExportAutoCalcKeys[] = {
    {TExportAutoCalc::eacModified, "automodified", true},
    {TExportAutoCalc::eacCharRanges, "autocharranges", true},
    {TExportAutoCalc::eacExtendedNames, "autocalcnaming", true},
    {TExportAutoCalc::eacFamilyNames, "autocalcnaming2", true},
    {TExportAutoCalc::eacMetrics, "autometrics", false},
};
// Whether aSettings switch aCalc on.
bool ExportAutoCalcOn(const TMemIniFile& aSettings, TExportAutoCalc aCalc);

class TAbstractTTFExportOptions {
public:
  // Every field zero or empty, except ExcludeLegacyFontData (the application
  // setting FontExportExcludeLegacy) and ExportOption (eoAll).
  TAbstractTTFExportOptions();
  virtual ~TAbstractTTFExportOptions() = default;

  // ".otf" for CFF outlines, else ".ttf".
  std::string FileExtension() const { return ExportAsCFF ? ".otf" : ".ttf"; }

  TGlyphNameStyle IncludeGlyphNames = TGlyphNameStyle::gnsNone;
  bool ExportAsCFF = false;
  TComponentAction ComponentAction = TComponentAction::comNoChange;
  TContourAction ContourAction = TContourAction::conNoChange;
  TTTFEIncludeHinting IncludeHinting = TTTFEIncludeHinting::tsvDefault;
  TColorFormat ColorFormat = TColorFormat::cfNone;
  std::string Folder;
  // When set it wins over Folder.
  std::string FileName;
  std::string FontFamily;
  TExportAutoCalcs AutoCalcs;
  TGlyphExportOption ExportOption;
  TOpenContours OpenContours = TOpenContours::ocClose;
  // No Macintosh cmap subtable, no Macintosh names, no DSIG.
  bool ExcludeLegacyFontData = false;
  bool ExcludeDSIG = false;
  TFontDestination FontDestination = TFontDestination::fdDesktop;
  TExportVar ExportVar = TExportVar::evVariable;
  TExistingFileAction ExistingFiles = TExistingFileAction::efaRenameExisting;
  // 0 WOFF and WOFF2, 1 WOFF only, 2 WOFF2 only.
  int32_t WOFFVersions = 0;
};

class TCustomTTFExportOptions : public TAbstractTTFExportOptions {};

class TIniFileTTFExportOptions : public TAbstractTTFExportOptions {
public:
  // The defaults, then the keys of aSection and of the section "options".
  // Member numbers out of range fall back to the field's default.
  TIniFileTTFExportOptions(const TMemIniFile& aSettings, const std::string& aSection);
};

}  // namespace vf
