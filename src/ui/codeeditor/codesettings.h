// TOpenTypeFeatureEditorSettings: the feature-code editor's font, colours and
// view switches, kept as INI text in the one application setting
// OTLFEditorSettings. Plain C++: the font is a family name and a point size,
// which the windows turn into a font of their own (EditorQFont,
// opentypedesignersettingsform.h).
//
// The text is outside input (the settings file is the user's): a text that
// is empty, over kMaxEditorSettingsText bytes, or not INI at all gives the
// defaults; each key that is missing or does not parse keeps its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/colorhelpers.h"

namespace vf {

class TAppSettings;

enum class TQuickPickSetting : uint8_t { qpsCustom = 0, qpsLight = 1, qpsDark = 2 };

// Longer texts are not read (the defaults stay).
inline constexpr size_t kMaxEditorSettingsText = 64 * 1024;

struct TEditorFont {
  std::string Name = "Courier New";
  int32_t Size = 8;  // points
  bool operator==(const TEditorFont&) const = default;
};

// The colours of one scheme ($BBGGRR).
struct TEditorSchemeColors {
  TColor EditorFore, EditorBack, LineFore, LineBack;
};
// The light and the dark scheme.
TEditorSchemeColors EditorSchemeColors(TQuickPickSetting aScheme);

class TOpenTypeFeatureEditorSettings {
public:
  TOpenTypeFeatureEditorSettings();

  TQuickPickSetting QuickPick() const { return fQuickPick; }
  // Stores the scheme and loads its colours.
  void SetQuickPick(TQuickPickSetting aValue);
  // Stores the scheme only.
  void ForceQuickPick(TQuickPickSetting aValue) { fQuickPick = aValue; }
  const TEditorFont& EditorFont() const { return fEditorFont; }
  void SetEditorFont(const TEditorFont& aValue) { fEditorFont = aValue; }

  // Reads the INI text over what the object holds (see the file comment):
  // a fresh object thus falls back to the defaults. LoadFromSettings reads
  // the application setting.
  void LoadFromText(const std::string& aText);
  void LoadFromSettings();
  void LoadFromSettings(const TAppSettings& aSettings);
  // The INI text: the options section, and the colour sections for the
  // custom scheme only.
  std::string SaveToText() const;
  // Replaces the whole setting text.
  void SaveToSettings();
  void SaveToSettings(TAppSettings& aSettings) const;
  // The scheme's colours; custom: the light ones, then the stored colours of
  // aText over them.
  void LoadQuickPick(TQuickPickSetting aQuickPick, const std::string& aText = {});
  void Assign(const TOpenTypeFeatureEditorSettings& aSource) { *this = aSource; }

  TColor fEditorForeColor = 0, fEditorBackColor = 0;
  bool fShowLineNumbers = true;
  bool fUseLineWrapping = true;
  TColor fLineForeColor = 0, fLineBackColor = 0;

private:
  TQuickPickSetting fQuickPick = TQuickPickSetting::qpsLight;
  TEditorFont fEditorFont;
};

// "Name, Size" as the settings write it.
std::string EditorFontText(const TEditorFont& aFont);
// The text split at commas: the first part (trimmed) the name when not
// empty, the second the size when it is an integer from 1 to 1638; every
// other part keeps what aFont holds.
void ReadEditorFontText(const std::string& aText, TEditorFont& aFont);

}  // namespace vf
