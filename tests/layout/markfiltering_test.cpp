// Mark filtering sets: a lookup with UseMarkFilteringSet skips the marks
// outside its filter class and stops at the marks inside it. The same
// ligature lookup, built here and compiled by fontTools into a small font,
// must give the glyphs hb-shape gives for that font.
#include <gtest/gtest.h>

#include "layout/glyphpositioning.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// Python source given to RunPython below, with the arguments build and the path where the font is
// to be written.
std::string MarkFilteringPeerScript() {
  return test::FixtureText("markfiltering_peer.py");
}

TEST(MarkFiltering, LigatureSkipsTheMarksOutsideTheSetAsHarfBuzzDoes) {
  RegisterGSUBSimpleLookups();
  // The names must be those of the built font, since the results are compared by glyph name.
  test::TTestFeatureSet fs({".notdef", "f", "i", "f_i", "gravecomb", "acutecomb"});
  TOpenTypeFeatureSet& set = fs.Set;
  TAbstractFeatureSetLookup* lookup = set.AddLookup(TLookupKind::lkLigature);
  TGSUBSimpleItem* item = static_cast<TAbstractGSUBSimpleLookupSub&>(*lookup->AddSubTable()).AddItem();
  item->Input().Add(set.fGlyphClasses.ForceByGlyph(fs.Font["f"]));
  item->Input().Add(set.fGlyphClasses.ForceByGlyph(fs.Font["i"]));
  item->Output().Add(set.fGlyphClasses.ForceByGlyph(fs.Font["f_i"]));
  // Only acutecomb goes into the filter class, so gravecomb is passed over between f and i, while
  // acutecomb stops the match.
  TGlyphClass* filter = set.fGlyphClasses.Add(std::make_unique<TGlyphClass>(&set, TGlyphClassSource::gcsGDEF));
  filter->AddGlyph(fs.Font["acutecomb"]);
  lookup->SetFilterClass(filter);
  // Setting the filter class has to raise the flag by itself; the equality also shows that no
  // other flag is set.
  ASSERT_EQ(lookup->Flags(), cLookupFlagUseMarkFilteringSet);

  const std::string font = test::MakeScratchFolder("markfiltering") + "/filter.ttf";
  const test::TProcessResult built = test::RunPython(MarkFilteringPeerScript(), {"build", font});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;

  const std::vector<std::vector<std::string>> texts = {{"f", "i"},
                                                       {"f", "gravecomb", "i"},
                                                       {"f", "acutecomb", "i"},
                                                       {"f", "gravecomb", "acutecomb", "i"},
                                                       {"f", "acutecomb", "gravecomb", "i"},
                                                       {"f", "gravecomb", "gravecomb", "i"}};
  for (const auto& text : texts) {
    std::string utf8, names;
    TScriptSegment segment;
    for (const std::string& name : text) {
      TGlyphPositioning* p = segment.Add(nullptr, fs.Font[name]);
      const bool mark = name.find("comb") != std::string::npos;
      // The type is set by hand from the name: the two names containing "comb" become marks, the
      // rest bases.
      p->fOTType = mark ? TGlyphOpenTypeType::gotMark : TGlyphOpenTypeType::gotBase;
      // The same text as characters, because hb-shape takes a string and maps it to glyphs through
      // the font.
      utf8 += name == "f" ? "f" : name == "i" ? "i" : name == "gravecomb" ? "\u0300" : "\u0301";
      names += (names.empty() ? "" : " ") + name;
    }
    SCOPED_TRACE(names);
    // The segment is changed in place, so the result is read back from it, joined with "|" as
    // hb-shape prints it.
    lookup->ApplyToRunFull(segment, 0);
    std::string ours;
    for (int i = 0; i < segment.Count(); ++i) ours += (i ? "|" : "") + fs.Font.GlyphName(segment.Items(i)->fGlyph);

    const test::TProcessResult hb = test::RunProcess({"hb-shape", "--no-positions", "--no-clusters", font, utf8});
    ASSERT_EQ(hb.ExitCode, 0) << hb.Errors;
    // Keeps what stands between the brackets: for "[f_i|gravecomb]" they are at 0 and 14, so 14 -
    // 0 - 1 = 13 characters are taken from position 1.
    const std::string theirs = hb.Output.substr(hb.Output.find('[') + 1, hb.Output.find(']') - hb.Output.find('[') - 1);
    EXPECT_EQ(ours, theirs);
  }
}

}  // namespace
}  // namespace vf
