// The export's removal of glyphs left out and of glyphs nothing uses, on
// small fonts made in memory: which glyphs a file keeps, which users of a
// removed glyph are decomposed and into what, through chains, shared
// components, cycles, colour layers, variation sequences and layout classes;
// alternates whose layout flags lag a round behind the composite flags (a
// font made by fontTools); and chains of components deeper than any real
// font, one left out whole and one kept whole with its maxp figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "foundation/stream.h"
#include "layout/glyphclass.h"
#include "layout/opentypefeatureset.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// A font of .notdef and space and then the glyphs of aEntries in order:
// "name" a glyph of paths, "name=b+c" a composite of the glyphs named (which
// may come later, the k-th moved by (100k, 10)); a leading '@' maps the glyph to a private-use code point,
// a leading '!' leaves it out of every export.
void MakeRemovalFont(TFontContainer& aFont, const std::vector<std::string>& aEntries) {
  aFont.Init(false, 8);
  aFont.BeginUpdate();
  std::vector<std::pair<int, std::string>> composites;
  for (std::string entry : aEntries) {
    const bool mapped = entry[0] == '@', excluded = entry[0] == '!';
    if (mapped || excluded) entry.erase(0, 1);
    const size_t equals = entry.find('=');
    TGlyphContainer* glyph = aFont.AddGlyph();
    glyph->SetName(entry.substr(0, equals));
    if (equals == std::string::npos)
      aFont.ForceNotdefOutline(glyph);
    else
      composites.emplace_back(glyph->GlyphIndex(), entry);
    if (mapped) aFont.AddCharacter(0xE000 + glyph->GlyphIndex(), glyph->GlyphIndex());
    if (excluded) glyph->SetExportOptions({TGlyphExportOption::eoNone});
  }
  for (const auto& [index, definition] : composites) {
    aFont.DoAddGlyphByDefinition(definition, index, false);
    TOutlineElements& elements = aFont[index]->Layers().DefaultMaster()->Outline().Elements();
    for (int32_t c = 0; c < elements.OutlineComponents().Count(); ++c)
      elements.OutlineComponents()[c]->Move(100.0 * (c + 1), 10);
  }
  aFont.EndUpdate();
}

// The glyphs in order: a composite as its component glyphs and their
// offsets, a glyph of paths as its contour count and ink box.
std::string GlyphsOf(TFontContainer& aFont) {
  std::string text;
  for (int i = 0; i < aFont.Count(); ++i) {
    TGlyphContainer& glyph = *aFont[i];
    text += (text.empty() ? "" : " ") + glyph.Name();
    TGlyphLayerMaster* layer = glyph.Layers().DefaultMaster();
    if (!layer) continue;
    TOutlineBase& outline = layer->Outline();
    TOutlineElements& elements = outline.Elements();
    if (elements.OutlineComponents().Count() > 0) {
      std::string members;
      for (int32_t c = 0; c < elements.OutlineComponents().Count(); ++c) {
        const TCompositeMember& member = *elements.OutlineComponents()[c];
        members += (c ? "+" : "") + member.GlyphName() + "@" + std::to_string(std::lround(member.offsetX)) + "," +
                   std::to_string(std::lround(member.offsetY));
      }
      text += "=" + members;
    } else if (!elements.OutlineContours().empty()) {
      const TDoubleRect& box = outline.BoundingBoxInk();
      text += "#" + std::to_string(elements.OutlineContours().size()) + "[" + std::to_string(std::lround(box.Left)) +
              "," + std::to_string(std::lround(box.Bottom)) + "," + std::to_string(std::lround(box.Right)) + "," +
              std::to_string(std::lround(box.Top)) + "]";
    }
  }
  return text;
}

// The working copy of an export of aFont to a TrueType file.
void ExportCopy(TFontContainer& aFont, const std::function<void(TFontContainer&)>& aCheck) {
  TCustomTTFExportOptions options;
  options.ExportVar = TExportVar::evSingleInstance;
  options.ColorFormat = TColorFormat::cfCOLR;
  TOpenTypeExporter exporter(aFont, options, nullptr, TExportSource::esCopy);
  TMemoryStream stream;
  exporter.ExportToStream(stream);
  aCheck(exporter.FontContainer());
}

struct TRemovalCase {
  const char* Name;
  std::vector<std::string> Entries;
  // Colour layers, sequences or classes added after the glyphs.
  std::function<void(TFontContainer&)> Extra;
  // The glyphs after .notdef and space (GlyphsOf).
  const char* Kept;
};

const std::string kFirst = ".notdef#2[180,1280,1204,0] space";

int Index(TFontContainer& aFont, const char* aName) { return aFont.GlyphIndexByName(aName); }

TEST(ExportRemoval, GlyphsKeptAndUsersDecomposedAsRoundByRound) {
  const TRemovalCase cases[] = {
      {"a chain over a mapped glyph", {"@a", "c1=a", "c2=c1", "c3=c2", "c4=c3"}, nullptr, "a#2[180,1434,1255,0]"},
      {"a chain under a mapped glyph",
       {"@a", "c1=a", "c2=c1", "@top=c2"},
       nullptr,
       "a#2[180,1434,1255,0] c1=a@100,10 c2=c1@100,10 top=c2@100,10"},
      {"the foot of a chain under a mapped glyph left out",
       {"!low", "mid=low", "@top=mid"},
       nullptr,
       "top#2[380,1454,1455,20]"},
      {"a link of a chain left out",
       {"@a", "c1=a", "c2=c1", "!c3=c2", "c4=c3", "@top=c4"},
       nullptr,
       "a#2[180,1434,1255,0] top#2[680,1484,1755,50]"},
      {"a glyph left out over a component a mapped glyph uses",
       {"low", "mid=low", "!top=mid", "@k=low"},
       nullptr,
       "low#2[180,1434,1255,0] k=low@100,10"},
      {"a glyph left out over a chain whose foot is not mapped", {"low", "mid=low", "!top=mid"}, nullptr, ""},
      {"two links sharing a component", {"@s", "u1=s", "u2=s", "v=u1+u2"}, nullptr, "s#2[180,1434,1255,0]"},
      {"two links sharing a component, one kept by a mapped glyph",
       {"@s", "u1=s", "u2=s", "v=u1+u2", "@k=u2"},
       nullptr,
       "s#2[180,1434,1255,0] u2=s@100,10 k=u2@100,10"},
      {"the foot of a chain in reverse glyph order left out",
       {"@top=c3", "c3=c2", "c2=c1", "c1=low", "!low"},
       nullptr,
       "top#2[580,1474,1655,40]"},
      {"the second component of a glyph leads to a glyph left out",
       {"@u=p+q", "p=s", "q=r", "r=low", "s", "!low"},
       nullptr,
       "u#4[380,1464,1655,20]"},
      {"a cycle and a chain over it", {"x=y", "y=x", "z=x", "w=z"}, nullptr, "x=y@100,10 y=x@100,10"},
      {"a chain over a colour layer",
       {"b", "c1=b", "c2=c1", "@col"},
       [](TFontContainer& f) { f.AddColorLayer(Index(f, "col"), Index(f, "b"), 0); },
       "b#2[180,1434,1255,0] col#2[180,1434,1255,0]"},
      {"a chain over a variation sequence's glyph",
       {"b", "c1=b", "c2=c1", "@base"},
       [](TFontContainer& f) { f.UniVarSequences().AddSequence(0xE000 + Index(f, "base"), 0xFE00, f[Index(f, "b")]); },
       "b#2[180,1434,1255,0] base#2[180,1434,1255,0]"},
      {"a chain with a link in a layout class",
       {"@a", "c1=a", "c2=c1", "c3=c2"},
       [](TFontContainer& f) { f.GetFeatureSet().GlyphClasses().ForceByGlyph(f[Index(f, "c2")]); },
       "a#2[180,1434,1255,0]"},
      {"a chain with a link that has colour layers",
       {"@a", "c1=a", "c2=c1", "c3=c2", "@p"},
       [](TFontContainer& f) { f.AddColorLayer(Index(f, "c2"), Index(f, "p"), 0); },
       "a#2[180,1434,1255,0] p#2[180,1434,1255,0]"},
  };
  for (const TRemovalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFontContainer font;
    MakeRemovalFont(font, c.Entries);
    if (c.Extra) {
      font.BeginUpdate();
      c.Extra(font);
      font.EndUpdate();
    }
    ExportCopy(font,
               [&](TFontContainer& aCopy) { EXPECT_EQ(GlyphsOf(aCopy), kFirst + (*c.Kept ? " " : "") + c.Kept); });
  }
}

TEST(ExportRemoval, AlternatesKeptByTheCompositeFlagsOfTheRoundBefore) {
  // The layout's flags come from the composite flags of the round before: y
  // and z, alternates of each other, stay used for one round after their
  // composite user t went, and go in the round after that, which the chain
  // c1, c2, c3 under u (removed with u, ahead of their rounds) would still
  // have brought.
  const test::TScratch scratch("exportremoval_alternates");
  const std::string path = scratch.fPath + "/alternates.ttf";
  const test::TProcessResult peer = test::RunPython(R"PY(
import sys
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

order = [".notdef", "A", "u", "t", "y", "z", "c1", "c2", "c3"]

def glyph(components=(), box=False):
    pen = TTGlyphPen({name: None for name in order})
    if box:
        pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((550, 700)); pen.lineTo((550, 0)); pen.closePath()
    for name in components:
        pen.addComponent(name, (1, 0, 0, 1, 0, 0))
    return pen.glyph()

fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x41: "A"})
fb.setupGlyf({".notdef": glyph(box=True), "A": glyph(box=True), "u": glyph(["t", "c1"]), "t": glyph(["y", "z"]),
              "y": glyph(box=True), "z": glyph(box=True), "c1": glyph(["c2"]), "c2": glyph(["c3"]), "c3": glyph(["A"])})
fb.setupHorizontalMetrics({n: (600, 50) for n in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Alternates", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
addOpenTypeFeaturesFromString(fb.font, "feature salt { sub y from [z]; sub z from [y]; } salt;")
fb.save(sys.argv[1])
)PY",
                                                    {path});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  ExportCopy(font, [&](TFontContainer& aCopy) {
    std::string names;
    for (int i = 0; i < aCopy.Count(); ++i) names += (i ? " " : "") + aCopy[i]->Name();
    EXPECT_EQ(names, ".notdef A");
  });
}

// Adds aDepth composites after the glyphs of aFont: link ci uses c(i-1) as
// its only component, c0 uses glyph aFoot. The links are stored from c0 up,
// or with aTopFirst from the top down. Answers the top.
TGlyphContainer* AddChain(TFontContainer& aFont, const char* aFoot, int aDepth, bool aTopFirst = false) {
  aFont.BeginUpdate();
  std::vector<TGlyphContainer*> links;
  for (int i = 0; i < aDepth; ++i) {
    links.push_back(aFont.AddGlyph());
    links.back()->SetName("c" + std::to_string(aTopFirst ? aDepth - 1 - i : i));
  }
  if (aTopFirst) std::reverse(links.begin(), links.end());
  TGlyphContainer* below = aFont[Index(aFont, aFoot)];
  for (TGlyphContainer* link : links) {
    link->Layers().DefaultMaster()->Outline().Elements().AddComponent()->Component().SetGlyph(below);
    below = link;
  }
  aFont.EndUpdate();
  return below;
}

// The file an export of aFont writes, TrueType or CFF.
std::vector<uint8_t> ExportedFile(TFontContainer& aFont, bool aCFF = false) {
  TCustomTTFExportOptions options;
  options.ExportVar = TExportVar::evSingleInstance;
  options.ExportAsCFF = aCFF;
  TOpenTypeExporter exporter(aFont, options, nullptr, TExportSource::esCopy);
  TMemoryStream stream;
  exporter.ExportToStream(stream);
  const auto* data = static_cast<const uint8_t*>(stream.Memory());
  return {data, data + stream.Size()};
}

// Where table aTag starts in aFile; 0 when it has none.
size_t TableAt(const std::vector<uint8_t>& aFile, const std::string& aTag) {
  for (int t = 0; t < Be16At(aFile, 4); ++t)
    if (std::string(aFile.begin() + 12 + 16 * t, aFile.begin() + 16 + 16 * t) == aTag)
      return static_cast<size_t>(Be16At(aFile, 20 + 16 * t)) << 16 | static_cast<size_t>(Be16At(aFile, 22 + 16 * t));
  return 0;
}

// The maxp figures of a file whose composites form one chain of aDepth
// links down to a foot of aPoints points in aContours contours (or whose
// deepest composite has aElements components and decomposes into that).
void ExpectChainMaxp(const std::vector<uint8_t>& aFile, int aGlyphs, int aPoints, int aContours, int aDepth,
                     int aElements = 1) {
  const size_t maxp = TableAt(aFile, "maxp");
  ASSERT_GT(maxp, 0u);
  EXPECT_EQ(Be16At(aFile, maxp + 4), aGlyphs);
  EXPECT_EQ(Be16At(aFile, maxp + 10), aPoints);    // composite points
  EXPECT_EQ(Be16At(aFile, maxp + 12), aContours);  // composite contours
  EXPECT_EQ(Be16At(aFile, maxp + 28), aElements);  // component elements
  EXPECT_EQ(Be16At(aFile, maxp + 30), aDepth);     // component depth
}

TEST(ExportRemoval, AChainOfTwentyThousandUnusedComposites) {
  // Each link uses the one before as its only component, the first uses a
  // mapped glyph: the whole chain goes, the mapped glyph stays.
  constexpr int kDepth = 20000;
  TFontContainer font;
  MakeRemovalFont(font, {"@a"});
  AddChain(font, "a", kDepth);
  ASSERT_EQ(font.Count(), kDepth + 3);
  ExportCopy(font, [&](TFontContainer& aCopy) { EXPECT_EQ(GlyphsOf(aCopy), kFirst + " a#2[180,1434,1255,0]"); });
}

TEST(ExportRemoval, AKeptChainOfTwentyThousandCompositesHasItsDepthInMaxp) {
  // The top of the chain is mapped, so the file keeps every link; the
  // deepest composite is the top, whose decomposed outline is the foot's.
  constexpr int kDepth = 20000;
  TFontContainer font;
  MakeRemovalFont(font, {"a"});
  TGlyphContainer* top = AddChain(font, "a", kDepth);
  font.AddCharacter(0xE000, top->GlyphIndex());
  TOutlineBase& foot = font[Index(font, "a")]->Layers().DefaultMaster()->Outline();
  const int points = foot.NumberOfPoints(), contours = foot.NumberOfContours();
  ASSERT_GT(points, 0);

  ExpectChainMaxp(ExportedFile(font), kDepth + 3, points, contours, kDepth);
}

TEST(ExportRemoval, AChainOfTwentyThousandStoredTopFirstOpensAndExportsOnASmallStack) {
  // The top of the chain is glyph 2, each link uses the glyph after it, the
  // last link the foot; read back from its TrueType file, the chain keeps
  // its order and its depth, and its top decomposed into the CFF file is
  // the foot. With a composite after the chain whose first component is the
  // foot at the foot's width and whose second is the top, the open gives
  // that composite the foot's metrics, which decomposes it whole.
  constexpr int kDepth = 20000;
  for (const bool metricUser : {false, true}) {
    SCOPED_TRACE(metricUser ? "with a composite taking its metrics from the foot" : "alone");
    TFontContainer font;
    MakeRemovalFont(font, {});
    TGlyphContainer* top = AddChain(font, ".notdef", kDepth, true);
    ASSERT_EQ(top->GlyphIndex(), 2);
    font.AddCharacter(0xE000, 2);
    const int chainEnd = kDepth + 2;
    constexpr int kFootWidth = 500;
    if (metricUser) {
      font.BeginUpdate();
      TGlyphContainer* user = font.AddGlyph();
      user->SetName("user");
      for (TGlyphContainer* member : {font[0], top})
        user->Layers().DefaultMaster()->Outline().Elements().AddComponent()->Component().SetGlyph(member);
      font.AddCharacter(0xE001, user->GlyphIndex());
      font.EndUpdate();
    }
    // Widths that differ from link to link, as a direct count gives them.
    const auto width = [&](int aGlyph) { return aGlyph < chainEnd ? 400 + aGlyph % 7 : kFootWidth; };
    font.BeginUpdate();
    font[0]->DefaultMetrics()->InitAW(kFootWidth);
    for (int i = 2; i < font.Count(); ++i) font[i]->DefaultMetrics()->InitAW(width(i));
    font.EndUpdate();
    TOutlineBase& foot = font[0]->Layers().DefaultMaster()->Outline();
    const int points = foot.NumberOfPoints(), contours = foot.NumberOfContours();
    ASSERT_GT(points, 0);
    const std::vector<uint8_t> written = ExportedFile(font);

    test::OnSmallStack([&] {
      TFontContainer read;
      TReadOnlyMemoryStream stream(written.data(), static_cast<int64_t>(written.size()));
      TOpenTypeImporter(read).ImportFromStream(stream, TImportContext::Normal);
      ASSERT_EQ(read.Count(), chainEnd + (metricUser ? 1 : 0));
      for (int i = 2; i < read.Count(); ++i) {
        std::vector<TGlyphAccess*> components;
        read[i]->ComponentStateGlyphs(components);
        std::vector<int> indexes;
        for (TGlyphAccess* c : components) indexes.push_back(c->GetGlyphIndex());
        const std::vector<int> expected =
            i < chainEnd ? std::vector<int>{i + 1 < chainEnd ? i + 1 : 0} : std::vector<int>{0, 2};
        ASSERT_EQ(indexes, expected) << i;
      }

      const std::vector<uint8_t> file = ExportedFile(read);
      if (metricUser)
        ExpectChainMaxp(file, chainEnd + 1, 2 * points, 2 * contours, kDepth + 1, 2);
      else
        ExpectChainMaxp(file, chainEnd, points, contours, kDepth);
      const size_t hhea = TableAt(file, "hhea"), hmtx = TableAt(file, "hmtx");
      ASSERT_GT(hhea, 0u);
      ASSERT_GT(hmtx, 0u);
      // Every link keeps its advance width, the metric-taking composite the foot's.
      const int metrics = Be16At(file, hhea + 34);
      ASSERT_GT(metrics, 0);
      for (int i = 2; i < read.Count(); ++i)
        ASSERT_EQ(Be16At(file, hmtx + 4 * static_cast<size_t>(std::min(i, metrics - 1))), width(i)) << i;

      const std::vector<uint8_t> cff = ExportedFile(read, true);
      TFontContainer decomposed;
      TReadOnlyMemoryStream cffStream(cff.data(), static_cast<int64_t>(cff.size()));
      TOpenTypeImporter(decomposed).ImportFromStream(cffStream, TImportContext::Normal);
      ASSERT_EQ(decomposed.Count(), read.Count());
      for (int i = 2; i < decomposed.Count(); i += chainEnd - 2) {
        TOutlineBase& outline = decomposed[i]->Layers().DefaultMaster()->Outline();
        const int copies = i < chainEnd ? 1 : 2;
        EXPECT_FALSE(outline.HasComposites());
        EXPECT_EQ(outline.NumberOfContours(), copies * contours);
        const TDoubleRect box = outline.BoundingBox(), footBox = foot.BoundingBox();
        EXPECT_EQ(box.Left, footBox.Left);
        EXPECT_EQ(box.Right, footBox.Right);
        EXPECT_EQ(box.Top, footBox.Top);
        EXPECT_EQ(box.Bottom, footBox.Bottom);
      }
    });
  }
}

}  // namespace
}  // namespace vf
