// Malformed input against the outline readers: truncated and corrupted
// copies of DejaVu's glyf records, and of the project, undo and universal
// streams our own writers produce for outlines, glyph layers, anchor layers
// and glyph anchors, and of an old project's anchor block. Each read either
// succeeds or raises; the sanitizer build catches what reads out of bounds.
#include <gtest/gtest.h>

#include "anchorblock.h"
#include "anchortestfont.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "outline/anchorlayers.h"
#include "outline/anchormanager.h"
#include "outline/glyphanchors.h"
#include "support/allocationguard.inc"
#include "support/glyfdata.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "testfont.h"
#include "testlayers.h"
#include "twomasters.h"

namespace vf::test {
namespace {

using TBytes = std::vector<uint8_t>;

// Gives the reader exactly the size of the damaged copy, so a truncated record ends where its
// bytes end.
TReadOnlyMemoryStream StreamOf(const TBytes& aBytes) {
  return TReadOnlyMemoryStream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
}

TBytes Bytes(TMemoryStream& aStream) { return aStream.Bytes(); }

// DejaVu Sans: a few simple glyphs with instructions and a few composites,
// each record read on its own; then the project and universal forms of the
// same outlines.
TEST(MalformedOutline, GlyfRecordsAndOutlineStreams) {
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const TGlyfData data = ReadGlyfData(path);
  TTestFont font;
  LoadGlyphs(font, data);
  // All damaged reads go into this one glyph. The glyphs loaded from the font stay intact and can
  // still be saved below.
  TTestGlyph* scratch = font.Add("scratch");
  int simple = 0, composite = 0;
  // Glyph 0 is skipped, and the bound leaves room for the next offset, which is needed to work out
  // a record's length. The loop ends early once three records of each kind have been read.
  for (size_t gid = 1; gid + 1 < data.Loca.size() && (simple < 3 || composite < 3); ++gid) {
    const size_t start = data.GlyfOffset + data.Loca[gid], length = data.Loca[gid + 1] - data.Loca[gid];
    // A glyph without an outline has a length of 0, and a record starts with a 10-byte header, so
    // anything this short has next to nothing to damage.
    if (length < 12) continue;
    // A record begins with its contour count as a signed big-endian number, which is negative for
    // composites. The top bit of the first byte is therefore enough to tell the two kinds apart.
    const bool isComposite = (data.Font[start] & 0x80) != 0;
    if (isComposite ? composite >= 3 : (simple >= 3 || length < 120)) continue;
    ++(isComposite ? composite : simple);
    const TBytes record(data.Font.begin() + static_cast<std::ptrdiff_t>(start),
                        data.Font.begin() + static_cast<std::ptrdiff_t>(start + length));
    ReadMutations(record, static_cast<uint32_t>(gid), [&](const TBytes& aBytes) {
      // A read that raises can leave an outline half filled, so each damaged copy gets a new one.
      scratch->fOutline = std::make_unique<TOutlineBase>(scratch);
      TReadOnlyMemoryStream s = StreamOf(aBytes);
      scratch->fOutline->LoadFromGlyfStream(s, static_cast<int32_t>(gid), 0, s.Size());
    }, 48, 150);

    TMemoryStream precise, universal;
    // The streams are saved from the intact glyph and not from the scratch glyph, which holds
    // whatever the last damaged read left behind.
    font.Glyph(static_cast<int32_t>(gid))->fOutline->PreciseSaveToStreamEx(precise);
    font.Glyph(static_cast<int32_t>(gid))->fOutline->SaveToUniversalStream(universal);
    ReadMutations(Bytes(precise), static_cast<uint32_t>(gid) + 1000, [&](const TBytes& aBytes) {
      scratch->fOutline = std::make_unique<TOutlineBase>(scratch);
      TReadOnlyMemoryStream s = StreamOf(aBytes);
      scratch->fOutline->PreciseLoadFromStreamEx(s, 9);
    }, 48, 150);
    ReadMutations(Bytes(universal), static_cast<uint32_t>(gid) + 2000, [&](const TBytes& aBytes) {
      scratch->fOutline = std::make_unique<TOutlineBase>(scratch);
      TReadOnlyMemoryStream s = StreamOf(aBytes);
      scratch->fOutline->LoadFromUniversalStream(s, 1);
    }, 48, 150);
  }
  // Without these counts the test would also pass on a font that offered too few suitable glyphs,
  // or none at all.
  EXPECT_EQ(simple, 3);
  EXPECT_EQ(composite, 3);
}

TEST(MalformedOutline, GlyphLayerStreams) {
  TwoMasters f;
  TMemoryStream project, universal, undo;
  f.acute->fLayers.SaveToStreamVX14(project);
  f.acute->fLayers.SaveToUniversalStream(universal);
  // The project and universal streams are written before Bold is marked for deletion and the undo
  // stream after it, so the undo form is saved while a master is about to go.
  f.bold.MarkForDeletion();
  f.acute->fLayers.SaveToUndoStreamMasters(undo);
  // A stream of four bytes or fewer would leave the mutations hardly anything to work on, so the
  // test stops here and doesn't pass without having tried a layer.
  ASSERT_GT(undo.Size(), 4);
  // Each read into a glyph of a font of its own: the undo form adds layers.
  ReadMutations(Bytes(project), 61, [&](const TBytes& aBytes) {
    TwoMasters g;
    TLayerTestGlyph* target = g.font.Add("target");
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    target->fLayers.LoadGlyphFromStreamVX14(s, 20);
  });
  ReadMutations(Bytes(universal), 62, [&](const TBytes& aBytes) {
    TwoMasters g;
    TLayerTestGlyph* target = g.font.Add("target");
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    target->fLayers.LoadFromUniversalStream(s, true, 1.0, {TGlyphPropertyFlag::gpOutline, TGlyphPropertyFlag::gpMask},
                                              {});
  });
  ReadMutations(Bytes(undo), 63, [&](const TBytes& aBytes) {
    TwoMasters g;
    TLayerTestGlyph* target = g.font.Add("target");
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    target->fLayers.LoadFromUndoStreamMasters(s);
  });
}

TEST(MalformedOutline, AnchorLayerAndGlyphAnchorStreams) {
  TAnchorTestFont font;
  TFontMaster& bold = font.AddBold();
  TAnchorClass& top = font.fClasses.CreateClass("top");
  TAnchorClass& bottom = font.fClasses.CreateClass("bottom");
  TAnchorTestGlyph* a = font.Add("a");
  TAnchorTestGlyph* acute = font.Add("acutecomb");
  font.Add("b");
  // Creates the anchor for a glyph, class and master if needed and sets its position. The
  // component index stays 0 in all the calls below.
  const auto force = [&](TGlyphAccess* aGlyph, TAnchorClass& aClass, bool aMark, int16_t aX, int16_t aY,
                         TFontMaster* aMaster, int32_t aComponent = 0) {
    SetAnchor(font.fAnchors.ForceAnchor(aGlyph, &aClass, aMark, aComponent, aMaster), aX, aY);
  };
  // The calls cover different kinds of entry: an anchor with a position in both masters, one in
  // the default master alone, a mark anchor, and one of the entry and exit class.
  force(a, top, false, 100, 700, font.Default());
  force(a, top, false, 120, 720, &bold);
  force(a, bottom, false, 100, -10, font.Default());
  force(acute, top, true, 50, 500, font.Default());
  force(a, font.fClasses.EntryExitClass(), true, 5, 6, font.Default());
  TMemoryStream anchors, undoGlyphs, pasted;
  font.fAnchors.SaveToProjectStream(anchors);
  font.fAnchors.SaveToUndoStream(undoGlyphs);
  font.fAnchors.SaveToUniversalStream(pasted, a);
  // Pasted into a font of its own: a location without a master adds one.
  ReadMutations(Bytes(pasted), 70, [&](const TBytes& aBytes) {
    TAnchorTestFont other;
    TAnchorTestGlyph* target = other.Add("target");
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    other.fAnchors.LoadFromUniversalStream(s, target, 2.0);
  });
  // Unlike the pasted form, this one and the undo form are read into the same font again and
  // again, so each read also starts from what the previous one left. The bytes themselves were
  // saved before the first damaged read.
  ReadMutations(Bytes(anchors), 71, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    font.fAnchors.LoadFromStreamVX14(s);
  });
  ReadMutations(Bytes(undoGlyphs), 72, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    font.fAnchors.LoadFromUndoStream(s);
  });

  TVarAnchorLayers layers(font.DesignSpace());
  SetAnchor(layers.ForceMaster(font.Default(), false).Anchors().ForceAnchor(0), 100, 200);
  SetAnchor(layers.ForceMaster(&bold, false).Anchors().ForceAnchor(0), 300, 400);
  // The second layer is the Bold one created just above. Index 2 is forced while index 1 is not
  // set, so the saved layers differ in how many anchors they hold.
  SetAnchor(layers[1].Anchors().ForceAnchor(2), -5, 9);
  TMemoryStream project, universal;
  layers.SaveToProjectStream(project);
  layers[0].SaveToUniversalStream(universal);
  ReadMutations(Bytes(project), 73, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    // Each damaged copy is read into a new set of layers, so a failed read can't affect the next
    // one.
    TVarAnchorLayers copy(font.DesignSpace());
    copy.LoadFromStreamVX14(s);
  });
  ReadMutations(Bytes(universal), 74, [&](const TBytes& aBytes) {
    TReadOnlyMemoryStream s = StreamOf(aBytes);
    TVarAnchorLayers copy(font.DesignSpace());
    copy.ForceMaster(&bold, false).LoadFromUniversalStream(s, 0.5);
  });
}

TEST(MalformedOutline, LegacyAnchorBlock) {
  for (int32_t format : {1, 2}) {
    Block b(format);
    // A count comes first and matches the entries that follow it, three in the first format and
    // two in the second. Damage can make the two disagree, and the reader has to cope with a count
    // that promises more than is there.
    if (format == 1)
      b.Int(3).Entry1(0, 100, 700, 1, 0).Entry1Counted(1, 50, 500, 1, 1).Entry1(0, 30, 40, 0, 0);
    else
      b.Int(2).Entry2(1, -20, 480, 1, 1).Entry2(0, 10, 20, 1, 0);
    ReadMutations(b.m.Bytes(), 80 + static_cast<uint32_t>(format), [&](const TBytes& aBytes) {
      // The font is built anew for every copy with the same two glyphs, so the anchors from one
      // read are not there for the next.
      TAnchorTestFont font;
      font.Add("A");
      font.Add("acute");
      TReadOnlyMemoryStream s = StreamOf(aBytes);
      TAnchorManager manager(font.fAnchors);
      manager.LoadFromStream(s);
    });
  }
}

}  // namespace
}  // namespace vf::test
