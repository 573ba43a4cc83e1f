/*
 * Keeps the code editor's font, line options and colours as INI text and turns that text back into
 * settings. Loading reads each option with the current value as its default, then settles the
 * scheme, and takes the colours from the scheme before custom ones may replace them. Saving writes
 * a fresh INI text, which the TAppSettings overloads store in and load from one string of the
 * application settings. Bad or missing entries fall back to a usable value instead of raising an
 * error here.
 */
#include "ui/codeeditor/codesettings.h"

#include <charconv>

#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/inifile.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

constexpr const char* cOptions = "options";
constexpr const char* cColorsEditor = "colors.editor";
constexpr const char* cColorsLines = "colors.linenumbers";
constexpr int32_t cMaxEditorFontSize = 1638;

// A stored colour: an RGB value; anything else keeps the default.
TColor ReadSchemeColor(const TMemIniFile& aIni, const char* aSection, const char* aKey, TColor aDefault) {
  // Read as 64 bits so the range check sees a larger number before it is narrowed to TColor.
  const int64_t value = aIni.ReadInt64(aSection, aKey, aDefault);
  return value >= 0 && value <= 0xFFFFFF ? static_cast<TColor>(value) : aDefault;
}

// The INI of a settings text; an empty one for a text too long to be ours.
TMemIniFile EditorSettingsIni(const std::string& aText) {
  TMemIniFile ini;
  // Skipping the load leaves the INI without keys, so readers get their defaults.
  if (aText.size() <= kMaxEditorSettingsText) ini.LoadFromText(aText);
  return ini;
}

}  // namespace

TEditorSchemeColors EditorSchemeColors(TQuickPickSetting aScheme) {
  if (aScheme == TQuickPickSetting::qpsDark) return {0xC0C0C0, 0x000000, 0x000000, 0xC0C0C0};
  return {0x000000, 0xFFFFFF, 0x808080, 0xF4F4F4};
}

std::string EditorFontText(const TEditorFont& aFont) {
  return Format("%s, %d", {aFont.Name, aFont.Size});
}

// Changes only the parts that parse: "Courier, 12, x" sets both name and size, "Courier" or
// "Courier, 12pt" only the name, and ", 12" only the size.
void ReadEditorFontText(const std::string& aText, TEditorFont& aFont) {
  const size_t comma = aText.find(',');
  const std::string name = Trim(aText.substr(0, comma));
  if (!name.empty()) aFont.Name = name;
  if (comma == std::string::npos) return;
  const size_t next = aText.find(',', comma + 1);
  const std::string size = Trim(aText.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
  int32_t value = 0;
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), value);
  // from_chars stops at the first non-digit without an error, so the end check is what rejects
  // "12pt".
  if (error == std::errc() && end == size.data() + size.size() && value >= 1 && value <= cMaxEditorFontSize)
    aFont.Size = value;
}

TOpenTypeFeatureEditorSettings::TOpenTypeFeatureEditorSettings() { LoadQuickPick(fQuickPick); }

void TOpenTypeFeatureEditorSettings::SetQuickPick(TQuickPickSetting aValue) {
  fQuickPick = aValue;
  LoadQuickPick(aValue);
}

void TOpenTypeFeatureEditorSettings::LoadQuickPick(TQuickPickSetting aQuickPick, const std::string& aText) {
  const TEditorSchemeColors colors = EditorSchemeColors(aQuickPick);
  fEditorForeColor = colors.EditorFore;
  fEditorBackColor = colors.EditorBack;
  fLineForeColor = colors.LineFore;
  fLineBackColor = colors.LineBack;
  // The scheme colours set above stay as the defaults for custom keys that are missing or out of
  // range.
  if (aQuickPick != TQuickPickSetting::qpsCustom || aText.empty()) return;
  const TMemIniFile ini = EditorSettingsIni(aText);
  fEditorForeColor = ReadSchemeColor(ini, cColorsEditor, "foreground", fEditorForeColor);
  fEditorBackColor = ReadSchemeColor(ini, cColorsEditor, "background", fEditorBackColor);
  fLineForeColor = ReadSchemeColor(ini, cColorsLines, "foreground", fLineForeColor);
  fLineBackColor = ReadSchemeColor(ini, cColorsLines, "background", fLineBackColor);
}

void TOpenTypeFeatureEditorSettings::LoadFromText(const std::string& aText) {
  const TMemIniFile ini = EditorSettingsIni(aText);
  ReadEditorFontText(ini.ReadString(cOptions, "editorfont", EditorFontText(fEditorFont)), fEditorFont);
  fShowLineNumbers = ini.ReadBool(cOptions, "showlinenumbers", fShowLineNumbers);
  fUseLineWrapping = ini.ReadBool(cOptions, "uselinewrapping", fUseLineWrapping);
  const int32_t pick = ini.ReadInteger(cOptions, "quickpick", static_cast<int32_t>(fQuickPick));
  // Checked before the cast, so a stored 3 or -1 keeps the current pick.
  if (pick >= 0 && pick <= 2) fQuickPick = static_cast<TQuickPickSetting>(pick);
  // Must follow the pick, which decides whether the colours in the text count. Unlike the options
  // above, colours missing from the text return to the scheme's values, not the object's previous
  // ones.
  LoadQuickPick(fQuickPick, aText.size() <= kMaxEditorSettingsText ? aText : std::string());
}

void TOpenTypeFeatureEditorSettings::LoadFromSettings() { LoadFromSettings(AppSettings()); }

void TOpenTypeFeatureEditorSettings::LoadFromSettings(const TAppSettings& aSettings) {
  LoadFromText(aSettings.OTLFEditorSettings);
}

std::string TOpenTypeFeatureEditorSettings::SaveToText() const {
  TMemIniFile ini;
  ini.WriteInteger(cOptions, "quickpick", static_cast<int32_t>(fQuickPick));
  ini.WriteString(cOptions, "editorfont", EditorFontText(fEditorFont));
  ini.WriteBool(cOptions, "showlinenumbers", fShowLineNumbers);
  ini.WriteBool(cOptions, "uselinewrapping", fUseLineWrapping);
  // Custom colours are written only under the custom pick, so saving with another pick drops them
  // from the text.
  if (fQuickPick == TQuickPickSetting::qpsCustom) {
    ini.WriteInteger(cColorsEditor, "foreground", fEditorForeColor);
    ini.WriteInteger(cColorsEditor, "background", fEditorBackColor);
    ini.WriteInteger(cColorsLines, "foreground", fLineForeColor);
    ini.WriteInteger(cColorsLines, "background", fLineBackColor);
  }
  return ini.SaveToText();
}

void TOpenTypeFeatureEditorSettings::SaveToSettings() { SaveToSettings(AppSettings()); }

void TOpenTypeFeatureEditorSettings::SaveToSettings(TAppSettings& aSettings) const {
  aSettings.OTLFEditorSettings = SaveToText();
}

}  // namespace vf
