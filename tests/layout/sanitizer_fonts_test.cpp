// The GSUB and GPOS subtables of real fonts, read and written again (child
// tables placed normally and compactly), in a copy of the font whose GSUB
// and GPOS hold nothing else: the sanitizer must accept them.
#include <gtest/gtest.h>

#include "anchortestfont.h"
#include "fontdata/lookuptypes.h"
#include "fontsubtables.h"
#include "foundation/stream.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/tableoptimizer.h"
#include "support/fixtures.h"
#include "support/sanitizer.h"

namespace vf {
namespace {

// Each parameter pairs a font path with the placement switch, so every font listed below is
// written both ways. All three registrations are needed because the test creates lookups of both
// tables from the type numbers it finds in the font, contextual ones included.
class SanitizedSubtables : public ::testing::TestWithParam<std::tuple<const char*, bool>> {
protected:
  static void SetUpTestSuite() {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
    RegisterGPOSLookups();
  }
};

TEST_P(SanitizedSubtables, WrittenSubtablesPassTheSanitizer) {
  const auto [name, compact] = GetParam();
  const std::string path = test::SystemFont(name);
  if (path.empty()) GTEST_SKIP() << name << " is not installed";
  const std::vector<uint8_t> font = test::ReadFileBytes(path);
  test::TAnchorTestFeatureSet fs(test::GlyphNames(font));
  // This bracket spans the loading for both tables and closes below the loop, so an early return
  // added in between would leave it open.
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  std::vector<test::TTableBytes> tables;
  for (TLookupTable table : {TLookupTable::ltGSUB, TLookupTable::ltGPOS}) {
    const char* tag = table == TLookupTable::ltGSUB ? "GSUB" : "GPOS";
    const std::vector<uint8_t> bytes = test::FontTable(font, tag);
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> written;
    for (const test::TSampleSubtable& s : test::SampleSubtables(bytes, table)) {
      // An extension subtable just names the type and place of another subtable, so it has no
      // content of its own to write again.
      if (s.Type == (table == TLookupTable::ltGSUB ? cGSUBExtensionLookupType : cGPOSExtensionLookupType)) continue;
      std::unique_ptr<TAbstractFeatureSetLookup> lookup = test::LookupOfType(fs.Set, table, s.Type);
      // The stream begins at the subtable itself because the offsets inside count from there. It
      // runs to the end of the table, since a subtable does not state its length.
      TReadOnlyMemoryStream in(bytes.data() + s.Offset, static_cast<int64_t>(bytes.size() - s.Offset));
      TAbstractFeatureSetLookupSub* sub = lookup->SubTables().Add(lookup->CreateSubTable());
      sub->LoadFromFontStream(in);
      TMemoryStream out;
      TTableOptimizer optimizer(out, 0);
      optimizer.fCompressOTLF = compact;
      sub->SaveToFontStream(out, &optimizer);
      // Child tables are placed and their offsets filled in here, so the bytes may be taken only
      // afterwards.
      optimizer.ProcessAll(out);
      // A contextual lookup is written in its chained form: the lookup's kind gives the type.
      written.emplace_back(LookupTypeToOpenTypeType(lookup->GetLookupKind()), out.Bytes());
    }
    // The word at 8 is the offset of the lookup list, whose first word is the number of lookups.
    // Contextual subtables name other lookups by index, so the font's own count is passed on.
    const size_t lookupCount = test::WordAt(bytes, test::WordAt(bytes, 8));
    if (!written.empty())
      tables.emplace_back(tag, test::LayoutTableAround(written, table == TLookupTable::ltGSUB ? "ccmp" : "kern", lookupCount));
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  // Without a single written table the sanitizer would judge nothing new and the test would pass
  // emptily.
  ASSERT_FALSE(tables.empty());
  const test::TScratch folder("layout_sanitized");
  const test::TProcessResult r = test::SanitizeWithTables(path, tables, folder.fPath);
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, SanitizedSubtables,
                         ::testing::Combine(::testing::Values("truetype/dejavu/DejaVuSans.ttf",
                                                              "truetype/noto/NotoSansArabic-Regular.ttf",
                                                              "truetype/noto/NotoSansDevanagari-Regular.ttf"),
                                            ::testing::Bool()));

}  // namespace
}  // namespace vf
