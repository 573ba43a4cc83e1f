// The code editor's settings as INI text in one application setting: the
// defaults, the round trip of every field, the colour sections only for the
// custom scheme, and texts that are empty, cut short, oversized or no INI.
#include <gtest/gtest.h>

#include <string>

#include "foundation/appsettings.h"
#include "ui/codeeditor/codesettings.h"
#include "ui/codeeditor/guisettings.h"

namespace vf {
namespace {

void ExpectEditorDefaults(const TOpenTypeFeatureEditorSettings& s) {
  EXPECT_EQ(s.EditorFont(), (TEditorFont{"Courier New", 8}));
  EXPECT_TRUE(s.fShowLineNumbers);
  EXPECT_TRUE(s.fUseLineWrapping);
  EXPECT_EQ(s.QuickPick(), TQuickPickSetting::qpsLight);
  EXPECT_EQ(s.fEditorForeColor, 0x000000u);
  EXPECT_EQ(s.fEditorBackColor, 0xFFFFFFu);
  EXPECT_EQ(s.fLineForeColor, 0x808080u);
  EXPECT_EQ(s.fLineBackColor, 0xF4F4F4u);
}

TEST(CodeEditorSettings, BadTextsGiveTheDefaults) {
  const std::string valid =
      "[options]\r\nquickpick=2\r\neditorfont=Mono, 12\r\nshowlinenumbers=0\r\nuselinewrapping=0\r\n";
  const std::string cases[] = {
      "",
      "not an ini at all",
      "[options",                                  // cut short
      "[options]\r\nquickpick=7\r\neditorfont=,\r\n",  // out of range, empty parts
      "[options]\r\nquickpick=x\r\nshowlinenumbers=maybe\r\n",
      std::string(kMaxEditorSettingsText + 1, '['),
      valid + std::string(kMaxEditorSettingsText, ' '),  // oversized, though it starts well
      std::string("\0\xff\xfe[options]\0", 12),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    TOpenTypeFeatureEditorSettings s;
    s.LoadFromText(text);
    ExpectEditorDefaults(s);
  }
}

TEST(CodeEditorSettings, EveryFieldSurvivesTheRoundTrip) {
  TOpenTypeFeatureEditorSettings s;
  s.SetEditorFont({"DejaVu Sans Mono", 11});
  s.fShowLineNumbers = false;
  s.fUseLineWrapping = false;
  s.ForceQuickPick(TQuickPickSetting::qpsCustom);
  s.fEditorForeColor = 0x112233;
  s.fEditorBackColor = 0x445566;
  s.fLineForeColor = 0x778899;
  s.fLineBackColor = 0xAABBCC;
  TAppSettings settings;
  s.SaveToSettings(settings);
  EXPECT_NE(settings.OTLFEditorSettings.find("editorfont=DejaVu Sans Mono, 11"), std::string::npos);
  EXPECT_NE(settings.OTLFEditorSettings.find("[colors.linenumbers]"), std::string::npos);
  TOpenTypeFeatureEditorSettings back;
  back.LoadFromSettings(settings);
  EXPECT_EQ(back.EditorFont(), s.EditorFont());
  EXPECT_FALSE(back.fShowLineNumbers);
  EXPECT_FALSE(back.fUseLineWrapping);
  EXPECT_EQ(back.QuickPick(), TQuickPickSetting::qpsCustom);
  EXPECT_EQ(back.fEditorForeColor, 0x112233u);
  EXPECT_EQ(back.fEditorBackColor, 0x445566u);
  EXPECT_EQ(back.fLineForeColor, 0x778899u);
  EXPECT_EQ(back.fLineBackColor, 0xAABBCCu);
  EXPECT_EQ(back.SaveToText(), s.SaveToText());
}

TEST(CodeEditorSettings, OnlyTheCustomSchemeStoresColours) {
  TOpenTypeFeatureEditorSettings s;
  s.SetQuickPick(TQuickPickSetting::qpsDark);
  const std::string text = s.SaveToText();
  EXPECT_EQ(text.find("colors."), std::string::npos);
  TOpenTypeFeatureEditorSettings back;
  back.LoadFromText(text);
  EXPECT_EQ(back.QuickPick(), TQuickPickSetting::qpsDark);
  EXPECT_EQ(back.fEditorForeColor, 0xC0C0C0u);
  EXPECT_EQ(back.fEditorBackColor, 0x000000u);
  EXPECT_EQ(back.fLineForeColor, 0x000000u);
  EXPECT_EQ(back.fLineBackColor, 0xC0C0C0u);
  // Stored colours of a scheme that is not custom are not read.
  back.LoadFromText(text + "[colors.editor]\r\nforeground=255\r\n");
  EXPECT_EQ(back.fEditorForeColor, 0xC0C0C0u);
  // A custom scheme takes its stored colours over the light ones; a colour
  // that is no RGB value keeps the light one.
  back.LoadFromText("[options]\r\nquickpick=0\r\n[colors.editor]\r\nforeground=255\r\nbackground=-5\r\n");
  EXPECT_EQ(back.fEditorForeColor, 255u);
  EXPECT_EQ(back.fEditorBackColor, 0xFFFFFFu);
  EXPECT_EQ(back.fLineForeColor, 0x808080u);
}

TEST(CodeEditorSettings, FontTextsSetWhatTheyHold) {
  const struct {
    const char* Text;
    TEditorFont Expected;
  } cases[] = {
      {"Mono, 12", {"Mono", 12}},
      {"Mono", {"Mono", 9}},          // no comma: the name only
      {"Mono, big", {"Mono", 9}},     // no integer: the size stays
      {" Mono ,  14 , x", {"Mono", 14}},
      {", 14", {"Keep", 14}},
      {"Mono, 0", {"Mono", 9}},
      {"Mono, 99999999999", {"Mono", 9}},
  };
  for (const auto& c : cases) {
    TEditorFont font{"Keep", 9};
    ReadEditorFontText(c.Text, font);
    EXPECT_EQ(font, c.Expected) << c.Text;
  }
}

TEST(CodeEditorSettings, DesignerSettingsReadTheKerningSettings) {
  TAppSettings settings;
  settings.KerningColorGridLines = 0xFF102030;
  settings.KerningShowGridLines = true;
  settings.KerningShowAnchorCloud = true;
  settings.KerningShowBaseLine = false;
  TDesignerSettings s;
  s.Load(settings);
  EXPECT_EQ(s.fGridColor, 0xFF102030u);
  EXPECT_EQ(s.fBackground, settings.KerningColorBackground);
  EXPECT_TRUE(s.fGridEnabled);
  EXPECT_TRUE(s.fAnchorCloudEnabled);
  EXPECT_FALSE(s.fBaseLineEnabled);
  EXPECT_EQ(s.fBearingsEnabled, settings.KerningShowBearingLines);
}

}  // namespace
}  // namespace vf
