// The reference data the composite recipes and the glyph composer read
// (Unicode characters and scripts, the standard glyph names), loaded for a
// test suite, and a font controller holding a Debian font for one test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "foundation/unicodereferencedata.h"
#include "layout/unicodescripts.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"
#include "vfpaths.h"

namespace vf::test {

inline const char* const kCompositesFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class CompositesFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    LoadUnicodeReferenceData(folder);
    MutableUnicodeScripts().LoadFromFile(folder + "/Scripts.txt");
    auto standard = std::make_unique<TGlyphNames>();
    standard->LoadFromText(BuiltInStandardGlyphList);
    SetStandardGlyphNames(std::move(standard));
    TTrueTypeFontManager::RegisterBuiltInActionClasses();
  }
  static void TearDownTestSuite() {
    LoadUnicodeReferenceData([](const std::string&, std::string&) { return false; });
    MutableUnicodeScripts().Clear();
    SetStandardGlyphNames(nullptr);
  }

  // A controller with the font, its hinting dropped.
  TTrueTypeFontManager& Open(const std::string& aPath = kCompositesFont) {
    fManager = std::make_unique<TTrueTypeFontManager>();
    TOpenTypeImporter(fManager->FontContainer()).ImportFromFile(aPath);
    TFontContainer& font = fManager->FontContainer();
    for (int32_t g = 0; g < font.Count(); ++g)
      if (TGlyphLayerMaster* layer = font.Items(g)->Layers().DefaultMaster()) layer->Outline().RemoveHintingData();
    // DejaVu's OS/2 table is too old to hold the x-height and cap height:
    // the master takes them from x and H, as a designer would enter them.
    TFontMaster& master = *font.FontMasters().DefaultMaster();
    master.Metrics().f_xhgt = static_cast<int32_t>(MainLayer("x").Outline().BoundingBoxInk().Bottom);
    master.Metrics().f_cpht = static_cast<int32_t>(MainLayer("H").Outline().BoundingBoxInk().Bottom);
    font.FontMasters().InvalidateInstance();
    return *fManager;
  }
  TFontContainer& Font() { return fManager->FontContainer(); }
  TGlyphContainer& GlyphNamed(const std::string& aName) {
    TGlyphContainer* glyph = nullptr;
    if (!Font().GlyphByName(aName, glyph)) {
      ADD_FAILURE() << "no glyph " << aName;
      return *Font().Items(0);
    }
    return *glyph;
  }
  TGlyphLayerMaster& MainLayer(const std::string& aName) { return *GlyphNamed(aName).Layers().DefaultMaster(); }
  // The glyph's default layer emptied.
  void Empty(const std::string& aName) {
    MainLayer(aName).Outline().Clear();
    MainLayer(aName).Outline().Changed();
  }
  // A new glyph at the end, a copy of aSource's outline when given.
  TGlyphContainer& AddGlyph(const std::string& aName, const std::string& aSource = {}) {
    TFontContainer& font = Font();
    font.BeginUpdate();
    TGlyphContainer* glyph = font.AddGlyph();
    glyph->SetName(aName);
    if (!aSource.empty()) glyph->Layers().DefaultMaster()->Outline().AssignWithConnections(MainLayer(aSource).Outline());
    font.EndUpdate();
    return *glyph;
  }
  void Select(const std::vector<std::string>& aNames) {
    fManager->SelectedGlyphList().Clear();
    for (const std::string& name : aNames) fManager->SelectedGlyphList().SetSelected(GlyphNamed(name).GlyphIndex(), true);
  }
  // The names of the components of the glyph's default layer.
  std::vector<std::string> ComponentNames(const std::string& aName) {
    std::vector<std::string> names;
    TOutlineElements& elements = MainLayer(aName).Outline().Elements();
    for (int32_t i = 0; i < elements.Count(); ++i)
      if (const TOutlineComponent* c = elements[i]->AsComponent()) names.push_back(c->Component().GlyphName());
    return names;
  }

  std::unique_ptr<TTrueTypeFontManager> fManager;
};

}  // namespace vf::test
