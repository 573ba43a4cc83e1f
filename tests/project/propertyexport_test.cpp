// The glyph-property export: which glyphs each scope hands to the exporter,
// and the block and script lookups it is given.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "interchange/interchangeformats.h"
#include "foundation/unicodereferencedata.h"
#include "vfpaths.h"
#include "layout/unicodescripts.h"
#include "project/fontactionrunner.h"

namespace vf::test {
namespace {

// The initializer of a function-local static runs once, so the tables are loaded a single time
// however many tests call this. Calling it at the start of each test lets either one run alone.
void LoadPropertyExportUnicodeData() {
  static const bool loaded = [] {
    LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
    MutableUnicodeScripts().LoadFromFile(std::string(VF_BUILD_DATA_DIR) + "/Unicode/Scripts.txt");
    return true;
  }();
  (void)loaded;
}

// Lives in the test, outside the exporter, because the exporter is handed over as a unique_ptr and
// the test has no pointer left to ask for results.
struct TRecordedPropertyExport {
  std::vector<std::string> Glyphs;
  bool Finished = false;
  std::string BlockOfA, ScriptOfA;
};

class TRecordingPropertiesExporter : public TGlyphPropertiesExporter {
public:
  TRecordingPropertiesExporter(TRecordedPropertyExport& aRecord, TBlockNameFunc aBlockOf, TScriptNameFunc aScriptOf)
      : fRecord(aRecord) {
    // Tries both lookups once with a known letter, which is enough to show that working functions
    // were passed in.
    fRecord.BlockOfA = aBlockOf(U'A');
    fRecord.ScriptOfA = aScriptOf(U'A');
  }
  void ConsiderGlyph(TGlyphContainer& aGlyph) override { fRecord.Glyphs.push_back(aGlyph.Name()); }
  void Finish() override { fRecord.Finished = true; }

private:
  TRecordedPropertyExport& fRecord;
};

class TRecordingPropertyFormats : public TInterchangeFormats {
public:
  explicit TRecordingPropertyFormats(TRecordedPropertyExport& aRecord) : fRecord(aRecord) {}
  std::unique_ptr<TGlyphPropertiesExporter> NewGlyphPropertiesExporter(const TExportOptions&, TBlockNameFunc aBlockOf,
                                                                       TScriptNameFunc aScriptOf) override {
    return std::make_unique<TRecordingPropertiesExporter>(fRecord, aBlockOf, aScriptOf);
  }

private:
  TRecordedPropertyExport& fRecord;
};

TEST(PropertyExport, WebScopeTakesGlyphsMarkedForAllOrWebOnly) {
  LoadPropertyExportUnicodeData();
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  TRecordedPropertyExport record;
  // The replaced formats are kept and put back before the checks. The substitute refers to the
  // local record, so it must not stay installed once the test ends.
  std::unique_ptr<TInterchangeFormats> previous =
      SetInterchangeFormats(std::make_unique<TRecordingPropertyFormats>(record));
  // Clears the marks on the whole font first, so that nothing but the three glyphs marked next can
  // reach the exporter.
  for (int32_t g = 0; g < font.Font().Count(); ++g)
    font.Font().Items(g)->SetExportOptions(TGlyphExportOptions{TGlyphExportOption::eoNone});
  font.Font().Items(font.Glyph("A"))->SetExportOptions(TGlyphExportOptions{TGlyphExportOption::eoAll});
  font.Font().Items(font.Glyph("B"))->SetExportOptions(TGlyphExportOptions{TGlyphExportOption::eoWeb});
  font.Font().Items(font.Glyph("C"))->SetExportOptions(TGlyphExportOptions{TGlyphExportOption::eoDesktop});
  // Stands in for the dialog: it picks the web scope, and returning true accepts it. The setter is
  // static, so it is emptied after the export to keep the choice from affecting other tests.
  TTrueTypeFontManager::SetExportGlyphPropertiesDialog([](TExportOptions& aOptions) {
    aOptions.Scope = TExportScope::esMarkedForExportWeb;
    return true;
  });
  EXPECT_TRUE(font.Manager().ExportGlyphProperties());
  TTrueTypeFontManager::SetExportGlyphPropertiesDialog({});
  SetInterchangeFormats(std::move(previous));
  // A is marked for all and B for web; C, marked for desktop, must be missing.
  EXPECT_EQ(record.Glyphs, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(record.Finished);
  EXPECT_EQ(record.BlockOfA, "Basic Latin");
  EXPECT_FALSE(record.ScriptOfA.empty());
  // Neither marking the glyphs nor exporting them leaves an undo step.
  EXPECT_EQ(font.UndoCount(), 0);
}

TEST(PropertyExport, CodePointsOutsideBlocksAndScriptsGiveEmptyColumns) {
  LoadPropertyExportUnicodeData();
  // U+2FFFF is a noncharacter at the end of its plane, so both lookups miss and return an empty
  // string; the Cyrillic letter shows that the same tables do find entries.
  EXPECT_EQ(TTrueTypeFontManager::GlyphPropertiesBlockName(0x2FFFF), "");
  EXPECT_EQ(TTrueTypeFontManager::GlyphPropertiesScriptName(0x2FFFF), "");
  EXPECT_EQ(TTrueTypeFontManager::GlyphPropertiesBlockName(0x0416), "Cyrillic");
  EXPECT_EQ(TTrueTypeFontManager::GlyphPropertiesScriptName(0x0416), "Cyrillic");
}

}  // namespace
}  // namespace vf::test
