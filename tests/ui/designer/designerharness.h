// The designer's tests beyond the window itself: a font opened through the
// controller, a designer made on a copy of its feature set as the controller
// makes it (shown, not modal), the settings and the error folder in a scratch
// home, and the controller's glyph picker answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "outline/glyphlayer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/appsettings.h"
#include "layout/featuresetlookup.h"
#include "layout/opentypefeatureset.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tools/fonttools.h"
#include "tools/opticalmetrics.h"
#include "tree/featuretreeharness.h"
#include "ui/designer/opentypedesignerform.h"

namespace vf::test {

inline const char* const cLibertine = "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf";

// The glyph picker of the controller: answers with fChosen (Cancel when
// fCancel), remembering the requests.
class TDesignerGlyphPicker final : public TFontTools {
public:
  std::vector<int32_t> fChosen;
  bool fCancel = false;
  std::vector<TCompositeMemberRequest> fRequests;
  bool ShowSelectCompositeGlyphMemberForm(const TCompositeMemberRequest& aRequest,
                                          std::vector<int32_t>& aChosen) override {
    fRequests.push_back(aRequest);
    if (fCancel) return false;
    aChosen = fChosen;
    return true;
  }
  // The optical metrics engines the designer asks for (the real one unless
  // set).
  std::function<std::unique_ptr<TOpticalMetrics>(TFontContainer&, const TBaseLayer*)> fNewEngine;
  std::unique_ptr<TOpticalMetrics> NewOpticalMetrics(TFontContainer& aFont, const TBaseLayer* aLayer) override {
    return fNewEngine ? fNewEngine(aFont, aLayer) : std::make_unique<TOpticalMetrics>(aFont, aLayer);
  }
};

class DesignerTest : public ::testing::Test {
protected:
  void SetUp() override {
    FeatureTreeApplication();
    TMainThreadQueue::SetMainThread();
    setenv("XDG_CONFIG_HOME", (fHome.fPath + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (fHome.fPath + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (fHome.fPath + "/state").c_str(), 1);
    fSavedSettings = AppSettings().SaveToJsonText();
    AppSettings().WarnBeforeCloseOpenTypeDesigner = false;
    AppSettings().OpenTypeDesignerZoomFactor = 0;
    AppSettings().OpenTypeDesignerPreviewScript.clear();
    AppSettings().OpenTypeDesignerPreviewLanguage.clear();
    fSavedHooks = TTrueTypeFontManager::FontDocumentHooks();
    TFontDocumentHooks documentHooks;
    documentHooks.fShowError = [this](const std::string& aMessage) { fErrors.push_back(aMessage); };
    TTrueTypeFontManager::SetFontDocumentHooks(documentHooks);
    auto picker = std::make_unique<TDesignerGlyphPicker>();
    fPicker = picker.get();
    fSavedTools = SetFontTools(std::move(picker));
  }
  void TearDown() override {
    fForm.reset();
    fCopy.reset();
    fManager.reset();
    SetFontTools(std::move(fSavedTools));
    TTrueTypeFontManager::SetFontDocumentHooks(fSavedHooks);
    AppSettings().LoadFromJsonText(fSavedSettings);
  }

  void Load(const std::string& aFile) {
    fForm.reset();
    fCopy.reset();
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(aFile, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  }
  TFontContainer& Font() { return fManager->FontContainer(); }
  // A designer on a fresh copy of the font's set, shown and laid out.
  TOpenTypeDesignerFrm& Open(TDesignerShellHooks aHooks = {}) {
    fForm.reset();
    fCopy = NewStagedFeatureSet(Font());
    fCopy->AssignVX14(Font().GetFeatureSet());
    fForm = std::make_unique<TOpenTypeDesignerFrm>(nullptr, *fCopy, *fManager, std::move(aHooks));
    fForm->resize(1100, 760);
    fForm->Initialize();
    fForm->show();
    QApplication::processEvents();
    return *fForm;
  }
  static void Grab(QWidget& aWidget, const std::string& aName) {
    QApplication::processEvents();
    GrabFeatureTreeWidget(aWidget, aName);
  }
  // The font with the copy applied as the controller does on OK, exported to
  // aPath (a single instance of a variable font).
  void ExportFont(const std::string& aPath) {
    fManager->ApplyChangesOpenTypeDesigner(*fCopy);
    TCustomTTFExportOptions options;
    options.ExportVar = TExportVar::evSingleInstance;
    TOpenTypeExporter(Font(), options, nullptr).ExportToFile(aPath);
  }
  // HarfBuzz's glyphs of the text in the font file (an exported font keeps
  // the glyph order but names no glyphs) as the names of this font's glyphs.
  std::vector<std::string> ShapedNames(const std::string& aFile, const std::string& aText,
                                       const std::string& aFeatures) {
    std::vector<std::string> names;
    for (const THbGlyph& g : HbShapeGlyphs(aFile, aText, {"--features=" + aFeatures}))
      names.push_back(g.Gid >= 0 && g.Gid < Font().Count() ? Font().Items(g.Gid)->Name() : "?");
    return names;
  }
  TAbstractFeatureSetLookup* FirstOfKind(TOpenTypeFeatureSet& aSet, TLookupKind aKind) {
    for (int i = 0; i < aSet.Lookups().Count(); ++i)
      if (aSet.Lookups()[i]->GetLookupKind() == aKind) return aSet.Lookups()[i];
    return nullptr;
  }

  TScratch fHome{"designer-parts-home"};
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TOpenTypeFeatureSet> fCopy;
  std::unique_ptr<TOpenTypeDesignerFrm> fForm;
  TDesignerGlyphPicker* fPicker = nullptr;
  std::vector<std::string> fErrors;

private:
  std::string fSavedSettings;
  TFontDocumentHooks fSavedHooks;
  std::unique_ptr<TFontTools> fSavedTools;
};

}  // namespace vf::test
