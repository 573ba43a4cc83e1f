// TrueType composite glyphs left pending at open: a composite of Debian's
// TrueType fonts whose components are all placed by offsets opens with no
// element list; it answers its counts, type, component glyphs and
// dependencies as its built list does, and builds the components fontTools
// reads in its record, connected to the glyphs they named at open, even
// after the glyph list changed; it is built once however many threads ask
// for it first; an edit, a copy, the project form and an undo record see the
// built list; damaged composites and those placed by matching points (with
// what they use) are read at open as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "pendingoutlines.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/glyfdata.h"
#include "support/peers.h"

namespace vf::test {
namespace {

const char* const kCompositeFonts[] = {"truetype/noto/NotoSans-Regular.ttf", "truetype/dejavu/DejaVuSans.ttf",
                                       "truetype/noto/NotoNaskhArabic-Regular.ttf"};

bool PendingComposite(TOutlineBase& aOutline) {
  return aOutline.IsPending() && aOutline.NumberOfComponentsElements() > 0;
}

std::vector<int> PendingComposites(TFontContainer& aFont) {
  std::vector<int> glyphs;
  for (int g = 0; g < aFont.Count(); ++g)
    if (PendingComposite(OutlineOf(aFont, g))) glyphs.push_back(g);
  return glyphs;
}

std::string GlyphName(const TGlyphAccess* aGlyph) { return aGlyph ? aGlyph->GetGlyphName() : "-"; }

// A component as read and connected: glyph index, transform, flags, point
// numbers and the name of the glyph it is connected to.
std::string Described(const TCompositeMember& m, const std::string& aConnected) {
  std::ostringstream s;
  s << m.GlyphIndexOrg << " " << m.xScale << " " << m.scale01 << " " << m.scale10 << " " << m.yScale << " "
    << m.offsetX << " " << m.offsetY << " " << m.AreXYValues << m.UseRound << m.UseMetrics << m.OverlapCompound
    << m.ScaledComponentOffset << m.UnscaledComponentOffset << m.OppositeDirection << " " << m.Match1 << " "
    << m.Match2 << " " << aConnected;
  return s.str();
}

// The components of a list as connected.
std::vector<std::string> ComponentsOf(const TOutlineElements& aElements) {
  std::vector<std::string> result;
  for (int32_t e = 0; e < aElements.Count(); ++e)
    if (const TOutlineComponent* c = aElements[e]->AsComponent())
      result.push_back(Described(c->Component(), GlyphName(c->Component().GetGlyph())));
  return result;
}

// Glyph aGlyph's record read on its own by the outline's glyf reader, its
// components connected as the import connects them: to the glyph of aFont
// at their index, those naming no glyph of aFont dropped.
std::vector<std::string> RecordAloneConnected(const TGlyfData& aData, int aGlyph, TFontContainer& aFont,
                                              TOutlineBase& aTarget) {
  TReadOnlyMemoryStream glyf(aData.Font.data() + aData.GlyfOffset, static_cast<int64_t>(aData.GlyfLength));
  const int64_t start = aData.Loca[static_cast<size_t>(aGlyph)], end = aData.Loca[static_cast<size_t>(aGlyph) + 1];
  if (end > start && end <= static_cast<int64_t>(aData.GlyfLength)) {
    try {
      aTarget.LoadFromGlyfStream(glyf, aGlyph, start, end);
    } catch (const Exception&) {
      aTarget.Clear();
    }
  }
  std::vector<std::string> result;
  const TOutlineElements& elements = aTarget.Elements();
  for (int32_t e = 0; e < elements.Count(); ++e)
    if (const TOutlineComponent* c = elements[e]->AsComponent(); c && c->Component().GlyphIndexOrg < aFont.Count())
      result.push_back(Described(c->Component(), aFont[c->Component().GlyphIndexOrg]->Name()));
  return result;
}

std::vector<uint8_t> InstructionsOf(TOutlineBase& aOutline) {
  TMemoryStream& s = aOutline.InstructionStream();
  const auto* at = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(at, at + s.Size());
}

// fontTools' reading of every composite: per glyph, its components as
// "index x y xx xy yx yy".
std::map<int, std::vector<std::string>> PeerComposites(const std::string& aPath) {
  const TProcessResult peer = RunPython(R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
glyf = font['glyf']
for index, name in enumerate(font.getGlyphOrder()):
    glyph = glyf[name]
    if not glyph.isComposite():
        continue
    parts = []
    for c in glyph.components:
        t = getattr(c, 'transform', [[1, 0], [0, 1]])
        parts.append('%d %r %r %r %r %r %r' % (font.getGlyphID(c.glyphName), float(c.x), float(c.y),
                                               float(t[0][0]), float(t[0][1]), float(t[1][0]), float(t[1][1])))
    print(index, '|'.join(parts))
)PY",
                                        {aPath});
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::map<int, std::vector<std::string>> result;
  std::istringstream lines(peer.Output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    std::vector<std::string>& parts = result[std::stoi(line.substr(0, space))];
    std::istringstream rest(line.substr(space + 1));
    std::string part;
    while (std::getline(rest, part, '|')) parts.push_back(part);
  }
  return result;
}

// Our components in the peer's form.
std::vector<std::string> InPeerForm(const TOutlineElements& aElements) {
  std::vector<std::string> result;
  char text[256];
  for (int32_t e = 0; e < aElements.Count(); ++e)
    if (const TOutlineComponent* c = aElements[e]->AsComponent()) {
      const TCompositeMember& m = c->Component();
      std::snprintf(text, sizeof text, "%d %.17g %.17g %.17g %.17g %.17g %.17g", int{m.GlyphIndexOrg}, m.offsetX,
                    m.offsetY, m.xScale, m.scale01, m.scale10, m.yScale);
      result.push_back(text);
    }
  return result;
}

std::vector<std::string> InPeerForm(const std::vector<std::string>& aPeer) {
  std::vector<std::string> result;
  char text[256];
  for (const std::string& part : aPeer) {
    std::istringstream s(part);
    int index = 0;
    double v[6] = {};
    s >> index >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
    std::snprintf(text, sizeof text, "%d %.17g %.17g %.17g %.17g %.17g %.17g", index, v[0], v[1], v[2], v[3], v[4],
                  v[5]);
    result.push_back(text);
  }
  return result;
}

// What a pending composite answers before its list is built: its counts,
// type, component glyphs, first component and dependencies.
struct TCompositeAnswers {
  int32_t Components = 0, Contours = -1, Points = -1;
  TGlyphType Type = TGlyphType::gtEmpty;
  std::vector<std::string> Glyphs;
  std::string First;
  TGlyphContainerStates Changing;
  bool Changed = false, UsesFirst = false, UsesOwn = true;
};

TCompositeAnswers Answers(TFontContainer& aFont, int aGlyph) {
  TOutlineBase& outline = OutlineOf(aFont, aGlyph);
  TCompositeAnswers a;
  a.Components = outline.NumberOfComponentsElements();
  a.Contours = outline.NumberOfContours();
  a.Points = outline.NumberOfPoints();
  a.Type = outline.GlyphType();
  std::vector<TGlyphAccess*> glyphs;
  outline.ComponentGlyphs(glyphs);
  for (const TGlyphAccess* g : glyphs) a.Glyphs.push_back(GlyphName(g));
  TCompositeMember first;
  if (outline.FirstComponent(first)) a.First = Described(first, GlyphName(first.GetGlyph()));
  a.Changing = outline.HasChangingDependancy();
  a.Changed = outline.HasChangedDependancy();
  a.UsesFirst = !glyphs.empty() && glyphs[0] && outline.UsesGlyph(glyphs[0]->GetGlyphIndex());
  a.UsesOwn = outline.UsesGlyph(aGlyph);
  return a;
}

void ExpectSameAnswers(const TCompositeAnswers& aPending, const TCompositeAnswers& aBuilt) {
  EXPECT_EQ(aPending.Components, aBuilt.Components);
  EXPECT_EQ(aPending.Contours, aBuilt.Contours);
  EXPECT_EQ(aPending.Points, aBuilt.Points);
  EXPECT_EQ(aPending.Type, aBuilt.Type);
  EXPECT_EQ(aPending.Glyphs, aBuilt.Glyphs);
  EXPECT_EQ(aPending.First, aBuilt.First);
  EXPECT_EQ(aPending.Changing, aBuilt.Changing);
  EXPECT_EQ(aPending.Changed, aBuilt.Changed);
  EXPECT_EQ(aPending.UsesFirst, aBuilt.UsesFirst);
  EXPECT_EQ(aPending.UsesOwn, aBuilt.UsesOwn);
}

class PendingGlyfComposites : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    fPath = SystemFont(GetParam());
    ASSERT_FALSE(fPath.empty()) << GetParam() << " is not installed";
  }
  std::string fPath;
};

// Every composite reads as its record read on its own and connected, and as
// fontTools reads it; the pending ones answer as their built lists, none of
// them built until asked, each once.
TEST_P(PendingGlyfComposites, AnswerAsTheirBuiltListsAndBuildTheRecordsComponents) {
  const TGlyfData data = ReadGlyfData(fPath);
  const std::map<int, std::vector<std::string>> peer = PeerComposites(fPath);
  ASSERT_GT(peer.size(), 1000u);
  // The reference, the same font read again, is asked the same in the same
  // order, each composite built first: asking changes the glyphs' states.
  TFontContainer font, reference;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  TOpenTypeImporter(reference).ImportFromFile(fPath);
  // A pending composite's master is pending too: before any master is
  // made, its glyph answers its component glyphs and what it uses.
  struct TRecordAnswers {
    bool MasterPending = false, UsesFirst = false;
    std::vector<std::string> Glyphs;
  };
  std::vector<TRecordAnswers> records(static_cast<size_t>(font.Count()));
  for (int g = 0; g < font.Count(); ++g) {
    TRecordAnswers& record = records[static_cast<size_t>(g)];
    record.MasterPending = font[g]->MasterPending();
    const std::span<TGlyphAccess* const> glyphs = font[g]->PendingComponentGlyphs();
    for (const TGlyphAccess* member : glyphs) record.Glyphs.push_back(GlyphName(member));
    record.UsesFirst = !glyphs.empty() && font[g]->UsesGlyph(glyphs[0]->GetGlyphIndex());
  }
  for (int g = 0; g < font.Count(); ++g)
    ASSERT_EQ(font[g]->MasterPending(), records[static_cast<size_t>(g)].MasterPending) << "an answer made a master";
  const int64_t builtBefore = TOutlineBase::BuiltPendingCount();
  int builtReference = 0;
  int pending = 0, composites = 0;
  for (int g = 0; g < font.Count(); ++g) {
    SCOPED_TRACE(g);
    TOutlineBase& outline = OutlineOf(font, g);
    const bool isPending = PendingComposite(outline);
    TCompositeAnswers answers;
    if (isPending) {
      ++pending;
      answers = Answers(font, g);
      const TRecordAnswers& record = records[static_cast<size_t>(g)];
      EXPECT_TRUE(record.MasterPending);
      EXPECT_EQ(record.Glyphs, answers.Glyphs);
      EXPECT_TRUE(record.UsesFirst);
      EXPECT_EQ(answers.Type, TGlyphType::gtComposite);
      EXPECT_TRUE(answers.UsesFirst);
      ASSERT_TRUE(outline.IsPending()) << "an answer built the outline";
      ASSERT_TRUE(OutlineOf(reference, g).IsPending());
      OutlineOf(reference, g).EnsureBuilt();
      ++builtReference;
      ExpectSameAnswers(answers, Answers(reference, g));
    }
    TOutlineBase alone(nullptr);
    const std::vector<std::string> record = RecordAloneConnected(data, g, font, alone);
    const auto inPeer = peer.find(g);
    if (inPeer == peer.end()) {
      EXPECT_FALSE(isPending);
      continue;
    }
    ++composites;
    EXPECT_EQ(ComponentsOf(outline.Elements()), record);
    EXPECT_EQ(InPeerForm(outline.Elements()), InPeerForm(inPeer->second));
    EXPECT_EQ(InstructionsOf(outline), InstructionsOf(alone));
    if (isPending) {
      EXPECT_EQ(ComponentsOf(outline.Elements()), ComponentsOf(OutlineOf(reference, g).Elements()));
      EXPECT_EQ(outline.GlyphType(), TGlyphType::gtComposite);
      EXPECT_EQ(outline.NumberOfComponentsElements(), answers.Components);
    }
  }
  EXPECT_EQ(composites, static_cast<int>(peer.size()));
  EXPECT_EQ(TOutlineBase::BuiltPendingCount() - builtBefore, pending + builtReference)
      << "a pending composite was built before asked";
  EXPECT_GT(pending, composites / 5);
}

// Eight threads ask for the same pending composites first, in different
// orders, their component glyphs and lists: each is built once, with the
// components the same glyph of the font read again builds.
TEST_P(PendingGlyfComposites, ConcurrentFirstUseBuildsEachOutlineOnce) {
  TFontContainer font, reference;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  TOpenTypeImporter(reference).ImportFromFile(fPath);
  const std::vector<int> glyphs = PendingComposites(font);
  ASSERT_GT(glyphs.size(), 200u);
  const int count = static_cast<int>(glyphs.size());
  const int64_t builtBefore = TOutlineBase::BuiltPendingCount();
  std::atomic<int64_t> seen{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      std::vector<TGlyphAccess*> members;
      for (int k = 0; k < count; ++k) {
        TOutlineBase& outline = OutlineOf(font, glyphs[static_cast<size_t>((t % 2 ? count - 1 - k : k + t * 37) % count)]);
        outline.ComponentGlyphs(members);
        const TGlyphContainerStates changing = outline.HasChangingDependancy();
        seen.fetch_add(static_cast<int64_t>(members.size()) + outline.Elements().OutlineComponents().Count() +
                           (changing.Contains(TGlyphContainerState::gsOutlineChanged) ? 1 : 0),
                       std::memory_order_relaxed);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(TOutlineBase::BuiltPendingCount() - builtBefore, count);
  int64_t expected = 0;
  for (const int g : glyphs) {
    SCOPED_TRACE(g);
    EXPECT_FALSE(OutlineOf(font, g).IsPending());
    EXPECT_EQ(ComponentsOf(OutlineOf(font, g).Elements()), ComponentsOf(OutlineOf(reference, g).Elements()));
    expected += 2 * OutlineOf(reference, g).NumberOfComponentsElements() +
                (OutlineOf(reference, g).HasChangingDependancy().Contains(TGlyphContainerState::gsOutlineChanged) ? 1 : 0);
  }
  EXPECT_EQ(seen.load(), 8 * expected);
}

// A pending composite edited, copied and written in its project form, and
// another written in the glyph record undo keeps: each sees the built list.
// After a glyph is put before all others, a pending composite still builds
// its components connected to the glyphs they named at open, and says it
// uses them at their new indexes.
TEST_P(PendingGlyfComposites, EditCopyProjectFormUndoRecordAndNewGlyphsSeeTheBuiltList) {
  TFontContainer font, reference;
  TOpenTypeImporter(font).ImportFromFile(fPath);
  TOpenTypeImporter(reference).ImportFromFile(fPath);
  const std::vector<int> glyphs = PendingComposites(font);
  ASSERT_GT(glyphs.size(), 10u);
  // The glyphs looked at after the insertion follow no expression: with
  // every master made, the insertion's linked metrics measure those that
  // take their metrics from a component, which builds their lists.
  std::vector<int> placed;
  for (const int x : glyphs)
    if (font[x]->GlyphExpression(TExpressionDestination::edAW).empty()) placed.push_back(x);
  ASSERT_GT(placed.size(), 10u);
  const int g = glyphs[0], h = glyphs[1], k = glyphs[2], m = placed[3], n = placed[4];

  TMemoryStream record, recordBuilt;
  font[h]->SaveGlyphDataToStream(record);
  OutlineOf(reference, h).EnsureBuilt();
  reference[h]->SaveGlyphDataToStream(recordBuilt);
  EXPECT_EQ(record.Bytes(), recordBuilt.Bytes());

  ExpectEditCopyAndProjectFormSeeTheBuiltList(font, reference, g, k);
  EXPECT_EQ(ComponentsOf(OutlineOf(font, k).Elements()), ComponentsOf(OutlineOf(reference, k).Elements()));

  font.InsertGlyphEx(0);
  ASSERT_TRUE(OutlineOf(font, m + 1).IsPending());
  ASSERT_TRUE(OutlineOf(font, n + 1).IsPending());
  std::vector<TGlyphAccess*> used;
  OutlineOf(reference, n).ComponentGlyphs(used);
  ASSERT_FALSE(used.empty());
  EXPECT_TRUE(OutlineOf(font, n + 1).UsesGlyph(used[0]->GetGlyphIndex() + 1));
  EXPECT_FALSE(OutlineOf(font, n + 1).UsesGlyph(0));
  const TOutlineComponents& built = OutlineOf(font, m + 1).Elements().OutlineComponents();
  const TOutlineComponents& want = OutlineOf(reference, m).Elements().OutlineComponents();
  ASSERT_EQ(built.Count(), want.Count());
  for (int32_t i = 0; i < built.Count(); ++i) {
    ASSERT_TRUE(built[i]->GetGlyph());
    EXPECT_EQ(built[i]->GetGlyph()->GetGlyphName(), want[i]->GetGlyph()->GetGlyphName());
    EXPECT_EQ(built[i]->GetGlyph()->GetGlyphIndex(), want[i]->GetGlyph()->GetGlyphIndex() + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, PendingGlyfComposites, testing::ValuesIn(kCompositeFonts),
                         [](const auto& aInfo) { return FontParamName(aInfo.param); });

// Damaged composites of DejaVu Sans: a component placed by matching points
// (which also keeps the composite it uses read at open, to be placed against
// as the open found it), one naming no
// glyph of the font, one naming its own glyph, a record whose components
// run beyond its end, and instructions beyond it. Each is read at open as
// its record read on its own and connected, except that the composite of
// its own glyph is cleared; the import's warnings are those of the
// undamaged font and one each for the component naming no glyph and the
// cleared composite, and an undamaged composite beside them stays pending.
TEST(PendingGlyfCompositesDamaged, DamagedCompositesReadAsBefore) {
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  TGlyfData data = ReadGlyfData(path);
  TFontContainer undamaged;
  TOpenTypeImporter undamagedImporter(undamaged);
  undamagedImporter.ImportFromFile(path);
  uint8_t* glyf = data.Font.data() + data.GlyfOffset;
  const auto get16 = [&](int64_t aAt) { return static_cast<uint16_t>((glyf[aAt] << 8) | glyf[aAt + 1]); };
  const auto put16 = [&](int64_t aAt, uint16_t aValue) {
    glyf[aAt] = static_cast<uint8_t>(aValue >> 8);
    glyf[aAt + 1] = static_cast<uint8_t>(aValue);
  };
  const auto at = [&](int aGlyph) { return static_cast<int64_t>(data.Loca[static_cast<size_t>(aGlyph)]); };
  // Pending composites of two components in byte arguments, without
  // instructions, in 24 bytes (two of them padding), far enough apart; and
  // one whose first component, in byte arguments, is a pending composite
  // after it.
  std::vector<int> picked;
  int user = -1, used = -1;
  for (int g = 100; g < undamaged.Count(); ++g) {
    TOutlineBase& outline = OutlineOf(undamaged, g);
    if (!PendingComposite(outline)) continue;
    std::vector<TGlyphAccess*> glyphs;
    outline.ComponentGlyphs(glyphs);
    if (user < 0 && glyphs.size() >= 2 && glyphs[0]->GetGlyphIndex() > g && !(get16(at(g) + 10) & 0x01C9) &&
        PendingComposite(*glyphs[0]->MainOutline())) {
      user = g;
      used = glyphs[0]->GetGlyphIndex();
      continue;
    }
    const uint16_t first = get16(at(g) + 10);
    if (glyphs.size() != 2 || at(g + 1) - at(g) != 24 || (first & 0x01C9) || (get16(at(g) + 16) & 0x01C9)) continue;
    if (picked.empty() || g > picked.back() + 20) picked.push_back(g);
  }
  ASSERT_GE(user, 0);
  picked.erase(std::remove(picked.begin(), picked.end(), used), picked.end());
  ASSERT_GE(picked.size(), 5u);
  // The second component placed by matching its point 0 to point 0 of the
  // outline before it.
  put16(at(user) + 16, get16(at(user) + 16) & ~0x0002);
  glyf[at(user) + 20] = glyf[at(user) + 21] = 0;
  put16(at(picked[0]) + 12, 0xFFF0);                    // no such glyph
  put16(at(picked[1]) + 12, static_cast<uint16_t>(picked[1]));  // its own glyph
  put16(at(picked[2]) + 16, get16(at(picked[2]) + 16) | 0x0020);  // more components than the record holds
  put16(at(picked[3]) + 16, get16(at(picked[3]) + 16) | 0x0100);  // instructions beyond the record
  put16(at(picked[3]) + 22, 0x7FFF);

  TFontContainer font;
  TOpenTypeImporter importer(font);
  TReadOnlyMemoryStream stream(data.Font.data(), static_cast<int64_t>(data.Font.size()));
  importer.ImportFromStream(stream, TImportContext::Normal);
  std::vector<std::string> warnings = undamagedImporter.Warnings();
  warnings.push_back("[fixed] Glyph index " + std::to_string(picked[0]) +
                     ": its component of glyph index 65520, beyond the font's " + std::to_string(font.Count()) +
                     " glyphs, is dropped.");
  warnings.push_back("[fixed] Glyph index " + std::to_string(picked[1]) +
                     ": its components reach a cycle of components; its outline is cleared.");
  EXPECT_EQ(importer.Warnings(), warnings);
  EXPECT_TRUE(PendingComposite(OutlineOf(font, picked[4])));
  EXPECT_TRUE(OutlineOf(font, picked[1]).IsEmpty());
  for (const int g : {user, used, picked[0], picked[2], picked[3]}) {
    SCOPED_TRACE(g);
    TOutlineBase& outline = OutlineOf(font, g);
    EXPECT_FALSE(outline.IsPending());
    TOutlineBase alone(nullptr);
    std::vector<std::string> record = RecordAloneConnected(data, g, font, alone);
    std::vector<std::string> read = ComponentsOf(outline.Elements());
    if (g == user) {
      // Placed against the glyphs connected before it, now by offsets: the
      // composite before it in the outline, after it in the font, was not
      // connected yet and gave no point, so the point met is its own.
      ASSERT_EQ(read.size(), record.size());
      EXPECT_EQ(read[1].substr(0, read[1].find(' ')), record[1].substr(0, record[1].find(' ')));
      const TCompositeMember& placed = *outline.Elements().OutlineComponents()[1];
      EXPECT_TRUE(placed.AreXYValues);
      EXPECT_EQ(placed.offsetX, 0);
      EXPECT_EQ(placed.offsetY, 0);
      read.erase(read.begin() + 1);
      record.erase(record.begin() + 1);
    }
    EXPECT_EQ(read, record);
    EXPECT_EQ(InstructionsOf(outline), InstructionsOf(alone));
  }
  EXPECT_EQ(OutlineOf(font, picked[0]).NumberOfComponentsElements(), 1);
  EXPECT_EQ(OutlineOf(font, picked[2]).NumberOfComponentsElements(), 0) << "the record beyond its end is read empty";
}

}  // namespace
}  // namespace vf::test
