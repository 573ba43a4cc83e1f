// A glyph window's controller over DejaVu Sans with stand-in windows and a
// headless painter, for the key and text-tool tests: keys go in as Qt key
// codes, the way the window hands them over.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "layout/opentypefeature.h"
#include "platform/drawing.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/glyphedit/panelgrab.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/fakeglyphhost.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "ui/glyphedit/recordingglyphcommands.h"

namespace vf::test {

// The font overview as the controller sees it: counts the guideline
// repaints and the mask toggles.
class TKeyFontHost final : public IControllerFontActions {
public:
  int fGlyphFormUpdates = 0, fMaskToggles = 0;
  void UpdateAllGlyphForms() override { ++fGlyphFormUpdates; }
  TScriptLanguageInfo GetScriptLanguageInfo() override { return {}; }
  int32_t AlternateIndex() override { return 0; }
  void ToggleShowMask() override { ++fMaskToggles; }
};

class GlyphKeyHarness : public ::testing::Test {
protected:
  void SetUp() override {
    // The painter's texts need the application's fonts.
    PanelTestApp();
    InstallQtDrawing();
    fFontFile = SystemFont("truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(fFontFile.empty()) << "fonts-dejavu-core is needed";
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(fFontFile);
    fSavedFilled = AppSettings().FilledOutline;
    AppSettings().FilledOutline = true;
  }
  void TearDown() override {
    fController.reset();
    AppSettings().FilledOutline = fSavedFilled;
  }
  // The controller on glyph aName; with aRecord its commands go to the
  // recorder instead of the font controller.
  TControllerGlyph& Open(const std::string& aName, bool aRecord = false) {
    fHelper = std::make_unique<TGlyphSelectionHelper>(fManager, aRecord ? &fRecorder : nullptr);
    fController = OpenControllerOnGlyph(fManager, &fFontHost, fHost, fHelper.get(), &fPainter, aName);
    EXPECT_NE(fController->GlyphContainer(), nullptr) << aName;
    return *fController;
  }
  TFontContainer& Font() { return fManager.FontContainer(); }

  // One key press as the window hands it over: down, its text, up. The key
  // codes as the controller left them.
  struct TKeyOutcome {
    int fDown, fUp;
  };
  TKeyOutcome Press(int aKey, TShiftState aShift = {}, char32_t aText = 0, bool aKeypad = false) {
    int down = aKey;
    fController->FormKeyDown(down, aShift, aKeypad);
    if (aText) fController->FormKeyPress(aText);
    int up = aKey;
    fController->FormKeyUp(up, aShift, aKeypad);
    return {down, up};
  }
  int Down(int aKey, TShiftState aShift = {}, bool aKeypad = false) {
    fController->FormKeyDown(aKey, aShift, aKeypad);
    return aKey;
  }
  int Up(int aKey, TShiftState aShift = {}) {
    fController->FormKeyUp(aKey, aShift);
    return aKey;
  }
  // A frame as the window paints it (the run of the last frame stays in the
  // painter).
  void PaintFrame() {
    TBitmap frame(fHost.fWidth, fHost.fHeight);
    fController->PaintTheGlyph([&](TGlyphEditPainterBase& aPainter) { aPainter.PaintOnBitmap(frame); });
  }

  TTrueTypeFontManager fManager;
  TFakeGlyphHost fHost;
  TKeyFontHost fFontHost;
  TGlyphEditPainterBase fPainter;
  TRecordingGlyphController fRecorder{fManager};
  std::unique_ptr<TGlyphSelectionHelper> fHelper;
  std::unique_ptr<TControllerGlyph> fController;
  std::string fFontFile;
  bool fSavedFilled = false;
};

inline constexpr TShiftState kKeyShift{TShiftStateItem::ssShift};
inline constexpr TShiftState kKeyCtrl{TShiftStateItem::ssCtrl};
inline constexpr TShiftState kKeyAlt{TShiftStateItem::ssAlt};

}  // namespace vf::test
