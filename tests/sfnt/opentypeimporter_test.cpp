// The importer on small fonts cut from Debian's by fontTools' subsetter:
// the table directory's edge cases, the errors of bad input (naming the
// file), truncated and corrupted fonts, abort and progress, the load
// worker, and the variation frames (delta-set index maps).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/referencedatasuite.h"
#include "font/univarsequences.h"
#include "foundation/stream.h"
#include "layout/featuresetlookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "platform/mainthreadqueue.h"
#include "sfnt/cmapcharacters.h"
#include "sfnt/cfftable.h"
#include "sfnt/cmaptable.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "sfnt/variationimport.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"
#include "woffpeer.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

uint32_t Be(const TBytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
  return v;
}

void PutBe(TBytes& b, size_t at, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) b.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v);
}

// The directory record of aTag, or npos.
size_t Record(const TBytes& aFont, const std::string& aTag) {
  const uint32_t count = Be(aFont, 4, 2);
  for (uint32_t i = 0; i < count; ++i)
    if (std::string(aFont.begin() + 12 + 16 * i, aFont.begin() + 16 + 16 * i) == aTag) return 12 + 16 * i;
  return std::string::npos;
}

size_t TableOffset(const TBytes& aFont, const std::string& aTag) { return Be(aFont, Record(aFont, aTag) + 8, 4); }

// A few glyphs of a Debian font, cut by fontTools and cached per run.
const TBytes& SmallFont(const std::string& aRelativePath) {
  static std::map<std::string, TBytes> cache;
  auto it = cache.find(aRelativePath);
  if (it != cache.end()) return it->second;
  const std::string source = test::SystemFont(aRelativePath);
  EXPECT_FALSE(source.empty()) << aRelativePath << " is not installed";
  const test::TScratch folder("importer_small");
  const std::string target = folder.fPath + "/small.font";
  const test::TProcessResult r = test::RunPython(R"PY(
import sys
from fontTools import subset
options = subset.Options(layout_features=['*'], name_IDs=['*'], notdef_outline=True, hinting=True, glyph_names=True)
font = subset.load_font(sys.argv[1], options)
s = subset.Subsetter(options)
s.populate(text='AVfiäé1/2%')
s.subset(font)
font.save(sys.argv[2])
)PY",
                                                 {source, target});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return cache[aRelativePath] = test::ReadFileBytes(target);
}

const char* const kImporterDejaVu = "truetype/dejavu/DejaVuSans.ttf";
const char* const kImporterInter = "truetype/inter-vf/Inter.var.ttf";
const char* const kCantarell = "opentype/cantarell/Cantarell-Regular.otf";

struct TImport {
  TFontContainer Font;
  TOpenTypeImporter Importer{Font};
  std::string Error;

  explicit TImport(const TBytes& aBytes, int aMember = 0,
                   TFixGlyphNames aFixGlyphNames = TFixGlyphNames::fgnAlways,
                   TImportContext aContext = TImportContext::Normal) {
    Importer.FixGlyphNames = aFixGlyphNames;
    TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    Error = test::ExceptionMessage([&] { Importer.ImportFromStream(stream, aContext, aMember); });
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < Font.Count(); ++i) names.push_back(Font[i]->Name());
    return names;
  }
  bool Warned(const std::string& aText) const {
    for (const std::string& w : Importer.Warnings())
      if (w == aText) return true;
    return false;
  }
};

TEST(OpenTypeImporter, ReadsASmallFontWhole) {
  for (const char* path : {kImporterDejaVu, kCantarell, kImporterInter}) {
    SCOPED_TRACE(path);
    TImport in(SmallFont(path));
    ASSERT_EQ(in.Error, "");
    EXPECT_GT(in.Font.Count(), 8);
    EXPECT_GE(in.Font.Characters().Count(), 10);
    EXPECT_FALSE(in.Font.IsUpdating());
    ASSERT_NE(in.Font.FontMasters().DefaultMaster(), nullptr);
    EXPECT_EQ(in.Font.VarInstances().Count() > 0, true);
    TGlyphContainer* a = nullptr;
    ASSERT_TRUE(in.Font.GlyphByCodepoint('A', a));
    EXPECT_EQ(a->Name(), std::string(path) == kImporterInter ? "uni0041" : "A");
    EXPECT_FALSE(a->Layers().DefaultMaster()->Outline().IsEmpty());
    EXPECT_GT(a->DefaultMetrics()->IntValueAW(), 0);
    EXPECT_EQ(in.Importer.FontWasCFF(), std::string(path) == kCantarell);
  }
}

TEST(OpenTypeImporter, BadInputRaisesClearErrorsThatNameTheFile) {
  const test::TScratch folder("importer_bad");
  const auto errorOf = [&](const TBytes& aBytes) {
    const std::string path = folder.fPath + "/bad.ttf";
    test::WriteFileBytes(path, aBytes);
    TFontContainer font;
    TOpenTypeImporter importer(font);
    const std::string error = test::ExceptionMessage([&] { importer.ImportFromFile(path); });
    EXPECT_FALSE(font.IsUpdating());
    EXPECT_EQ(error.compare(0, path.size() + 2, path + ": "), 0) << error;
    return error.size() > path.size() + 2 ? error.substr(path.size() + 2) : error;
  };
  EXPECT_EQ(errorOf({}), "Stream is empty!");

  TBytes noHead = SmallFont(kImporterDejaVu);
  noHead[Record(noHead, "head") + 3] = 'X';
  EXPECT_EQ(errorOf(noHead), "The font is not valid, as the head table is missing.");
  TBytes noMaxp = SmallFont(kImporterDejaVu);
  noMaxp[Record(noMaxp, "maxp") + 3] = 'X';
  EXPECT_EQ(errorOf(noMaxp), "The font is not valid, as the maxp table is missing.");

  TBytes gvar = SmallFont(kImporterInter);
  PutBe(gvar, TableOffset(gvar, "gvar") + 12, Be(gvar, TableOffset(gvar, "gvar") + 12, 2) + 1, 2);
  EXPECT_EQ(errorOf(gvar), "TVarImporter.Unexpected value for GlyphCount in gvar");

  TBytes fvar = SmallFont(kImporterInter);
  PutBe(fvar, TableOffset(fvar, "fvar"), 2, 2);
  EXPECT_EQ(errorOf(fvar), "Unknown fvar table version (2.0)");

  // Variation data cut short or unreadable refuses the font (as fontTools
  // does) instead of leaving some glyphs or an axis without their variations.
  const TBytes& inter = SmallFont(kImporterInter);
  const size_t gvarAt = TableOffset(inter, "gvar");
  const bool longOffsets = (Be(inter, gvarAt + 14, 2) & 1) != 0;
  const auto glyphData = [&](uint32_t aGlyph) {
    return gvarAt + Be(inter, gvarAt + 16, 4) +
           (longOffsets ? Be(inter, gvarAt + 20 + 4 * aGlyph, 4) : 2 * Be(inter, gvarAt + 20 + 2 * aGlyph, 2));
  };
  uint32_t varied = 0;
  while (glyphData(varied + 1) == glyphData(varied)) ++varied;
  const std::string maps = folder.fPath + "/maps.ttf";
  const test::TProcessResult built = test::RunPython(test::FixtureText("variation_axis_maps.py"), {"--build", maps});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  const TBytes mapped = test::ReadFileBytes(maps);
  struct TCase {
    const char* What;
    TBytes Font;
    std::function<void(TBytes&)> Damage;
    std::string Error;
  };
  const TCase cases[] = {
      {"gvar ends in the middle of its glyph data", inter,
       [&](TBytes& f) { PutBe(f, Record(f, "gvar") + 12, static_cast<uint32_t>(glyphData(varied + 1) - gvarAt) - 2, 4); },
       "The gvar table is cut short."},
      {"a glyph announces more tuples than its data holds", inter,
       [&](TBytes& f) { PutBe(f, glyphData(varied), (Be(f, glyphData(varied), 2) & 0xF000) | 0x0FFF, 2); },
       "The gvar table is not valid, as the variation data of glyph " + std::to_string(varied) + " cannot be read"},
      {"avar holds its header only", mapped, [&](TBytes& f) { PutBe(f, Record(f, "avar") + 12, 8, 4); },
       "The avar table is cut short."},
  };
  for (const TCase& c : cases) {
    TBytes font = c.Font;
    c.Damage(font);
    EXPECT_EQ(errorOf(font).substr(0, c.Error.size()), c.Error) << c.What;
  }

  TBytes version = SmallFont(kCantarell);
  PutBe(version, 0, 0x12345678, 4);
  EXPECT_EQ(errorOf(version), "The font contains an unknown sfnt version (version number 4660.22136).");
}

TEST(OpenTypeImporter, DirectoryOddities) {
  // A repeated table: the first one counts.
  TBytes duplicate = SmallFont(kImporterDejaVu);
  std::copy_n("cmap", 4, duplicate.begin() + static_cast<std::ptrdiff_t>(Record(duplicate, "post")));
  {
    TImport in(duplicate);
    EXPECT_EQ(in.Error, "");
    EXPECT_TRUE(in.Warned("Duplicate font table: cmap"));
  }
  // An offset inside the directory is refused and the table ignored.
  TBytes zero = SmallFont(kImporterDejaVu);
  PutBe(zero, Record(zero, "GPOS") + 8, 0, 4);
  {
    TImport in(zero);
    EXPECT_EQ(in.Error, "");
    EXPECT_TRUE(in.Warned("Invalid table offset: 0"));
    EXPECT_EQ(in.Importer.Table("GPOS"), nullptr);
  }
  // A last table longer than the file is read up to the end of the file.
  TBytes font = SmallFont(kImporterDejaVu);
  size_t last = 0;
  for (uint32_t i = 0; i < Be(font, 4, 2); ++i)
    if (Be(font, 12 + 16 * i + 8, 4) > Be(font, last + 8, 4) || last == 0) last = 12 + 16 * i;
  PutBe(font, last + 12, Be(font, last + 12, 4) + 1000, 4);
  EXPECT_EQ(TImport(font).Error, "");
  // The metric header records after hmtx in the directory: hhea still
  // reaches hmtx first.
  TImport plain(SmallFont(kImporterDejaVu));
  ASSERT_EQ(plain.Error, "");
  EXPECT_EQ(plain.Importer.Warnings(), std::vector<std::string>{});
}

// A font of aGlyphs glyphs whose loca points every odd glyph at the bytes of
// one glyph of 2,000 points (a few hundred bytes of repeated flags), the
// even ones at an empty range.
TBytes SharedGlyfFont(int aGlyphs) {
  const test::TScratch folder("importer_shared");
  const std::string target = folder.fPath + "/shared.ttf";
  const test::TProcessResult r = test::RunPython(R"PY(
import io, struct, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates
n = int(sys.argv[1])
names = ['.notdef'] + ['g%d' % i for i in range(1, n)]
big = Glyph()
big.numberOfContours, big.endPtsOfContours = 1, [1999]
big.coordinates, big.flags = GlyphCoordinates([(0, 0)] * 2000), bytearray([1] * 2000)
big.program = ttProgram.Program()
big.program.fromBytecode(b'')
glyphs = {name: Glyph() for name in names}
glyphs['g1'] = big
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({0x41: 'g1'})
fb.setupGlyf(glyphs, calcGlyphBounds=False)
fb.setupHorizontalMetrics({name: (500, 0) for name in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupOS2()
fb.setupPost()
buf = io.BytesIO()
fb.font.save(buf)
data = bytearray(buf.getvalue())
records = {bytes(data[12 + 16 * i:16 + 16 * i]): struct.unpack('>III', data[16 + 16 * i:28 + 16 * i])
           for i in range(struct.unpack('>H', data[4:6])[0])}
loca, head = records[b'loca'][1], records[b'head'][1]
short = struct.unpack('>h', data[head + 50:head + 52])[0] == 0
size = 2 if short else 4
get = lambda i: struct.unpack_from('>H' if short else '>I', data, loca + size * i)[0]
start, end = get(1), get(2)
for i in range(2, n):
    struct.pack_into('>H' if short else '>I', data, loca + size * i, end if i % 2 == 0 else start)
struct.pack_into('>H' if short else '>I', data, loca + size * n, end)
open(sys.argv[2], 'wb').write(data)
)PY",
                                                 {std::to_string(aGlyphs), target});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return test::ReadFileBytes(target);
}

TEST(OpenTypeImporter, GlyphsSharingGlyfDataAreReadWithinTwiceTheTable) {
  // Two glyphs on the same bytes are read.
  {
    TImport in(SharedGlyfFont(4));
    ASSERT_EQ(in.Error, "");
    ASSERT_EQ(in.Font.Count(), 4);
    EXPECT_FALSE(in.Font[1]->Layers().DefaultMaster()->Outline().IsEmpty());
    EXPECT_FALSE(in.Font[3]->Layers().DefaultMaster()->Outline().IsEmpty());
  }
  // A thousand would make two million points out of a few kilobytes.
  TImport in(SharedGlyfFont(2000));
  EXPECT_EQ(in.Error, "The font is not valid, as its glyphs share more glyf data than the table holds.");
  EXPECT_FALSE(in.Font.IsUpdating());
}

TEST(OpenTypeImporter, GlyphsSharingGvarDataAreReadWithinTwiceTheTable) {
  // Every odd glyph's variation data made the whole data block.
  TBytes font = SmallFont(kImporterInter);
  const size_t gvar = TableOffset(font, "gvar");
  const uint32_t glyphs = Be(font, gvar + 12, 2);
  const bool longOffsets = (Be(font, gvar + 14, 2) & 1) != 0;
  const int width = longOffsets ? 4 : 2;
  const uint32_t all = Be(font, gvar + 20 + width * glyphs, width);
  ASSERT_GE(glyphs, 8u);
  for (uint32_t i = 1; i < glyphs; ++i) PutBe(font, gvar + 20 + width * i, i % 2 ? 0 : all, width);
  TImport in(font);
  EXPECT_EQ(in.Error, "The gvar table is not valid, as its glyphs share more data than the table holds.");
  EXPECT_FALSE(in.Font.IsUpdating());
}

// The small DejaVu Sans with glyphs made composites of the components
// given ("name=part+part", a part "glyph65520" by its index), written by
// fontTools without boxes, so that it does not follow the components.
TBytes DamagedComposites(const std::vector<std::string>& aGlyphs) {
  const test::TScratch folder("importer_composites");
  const std::string source = folder.fPath + "/small.ttf", target = folder.fPath + "/damaged.ttf";
  test::WriteFileBytes(source, SmallFont(kImporterDejaVu));
  std::vector<std::string> args{source, target};
  args.insert(args.end(), aGlyphs.begin(), aGlyphs.end());
  const test::TProcessResult r = test::RunPython(R"PY(
import copy, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1], recalcBBoxes=False)
glyf = font['glyf']
order = font.getGlyphOrder()
glyf.getGlyphID = lambda name: order.index(name) if name in order else int(name[len('glyph'):])
for edit in sys.argv[3:]:
    name, parts = edit.split('=')
    glyph = copy.deepcopy(glyf['adieresis'])
    glyph.components = [copy.deepcopy(glyph.components[0]) for _ in parts.split('+')]
    for component, part in zip(glyph.components, parts.split('+')):
        component.glyphName = part
    glyf[name] = glyph
font.save(sys.argv[2])
)PY",
                                                 args);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return test::ReadFileBytes(target);
}

// A composite whose components lead back to it opens with its outline
// cleared as the font's own set-up clears it (glyph by glyph in glyph order,
// so that a cleared glyph frees the cycles of the glyphs after it), and a
// component of a glyph beyond the font is dropped; each is reported. The
// export then passes the sanitizer, and fontTools draws every glyph of it.
TEST(OpenTypeImporter, ComponentCyclesAreClearedAndMissingComponentsDroppedWithAWarning) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Glyphs;
    std::vector<std::string> Cleared;  // in glyph order
    std::vector<std::string> Warnings;
  };
  const std::string cleared = "its components reach a cycle of components; its outline is cleared.";
  // Of the 18 glyphs of DejaVu's small copy, one is glyph 3, adieresis 13,
  // eacute 14 and uniFB00 15.
  const TCase cases[] = {
      {"a glyph of itself", {"adieresis=adieresis+dieresis"}, {"adieresis"}, {"[fixed] Glyph index 13: " + cleared}},
      {"two glyphs of each other: the first goes, which frees the second",
       {"adieresis=eacute+dieresis", "eacute=adieresis+acute"},
       {"adieresis"},
       {"[fixed] Glyph index 13: " + cleared}},
      {"a glyph over a cycle before it goes with the cycle",
       {"one=adieresis", "adieresis=eacute+dieresis", "eacute=adieresis+acute"},
       {"one", "adieresis"},
       {"[fixed] Glyph index 3: " + cleared, "[fixed] Glyph index 13: " + cleared}},
      {"a glyph over a cycle after it stays", {"uniFB00=eacute", "adieresis=eacute+dieresis", "eacute=adieresis+acute"},
       {"adieresis"},
       {"[fixed] Glyph index 13: " + cleared}},
      {"a component beyond the glyphs",
       {"adieresis=glyph65520+dieresis"},
       {},
       {"[fixed] Glyph index 13: its component of glyph index 65520, beyond the font's 18 glyphs, is dropped."}},
  };
  const test::TScratch scratch("importer_cycles_export");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImport in(DamagedComposites(c.Glyphs));
    ASSERT_EQ(in.Error, "");
    ASSERT_EQ(in.Font.Count(), 18);
    EXPECT_EQ(in.Importer.Warnings(), c.Warnings);
    std::vector<std::string> empty;
    for (int i = 0; i < in.Font.Count(); ++i)
      if (in.Font[i]->Layers().DefaultMaster()->Outline().IsEmpty())
        empty.push_back(in.Font[i]->Name());
    EXPECT_EQ(empty, c.Cleared);
    TCustomTTFExportOptions options;
    options.ExportVar = TExportVar::evSingleInstance;
    TOpenTypeExporter exporter(in.Font, options, nullptr, TExportSource::esCopy);
    TMemoryStream stream;
    exporter.ExportToStream(stream);
    const std::string out = scratch.fPath + "/exported.ttf";
    test::WriteFileBytes(out, stream.Bytes());
    test::ExpectSanitized(out);
    const test::TProcessResult drawn = test::RunPython(R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
glyf = font['glyf']
for name in font.getGlyphOrder():
    glyf[name].getCoordinates(glyf)
)PY",
                                                       {out});
    EXPECT_EQ(drawn.ExitCode, 0) << drawn.Errors;
  }
}

TEST(OpenTypeImporter, TruncatedAndCorruptedFontsFailCleanly) {
  for (const char* path : {kImporterDejaVu, kCantarell, kImporterInter}) {
    SCOPED_TRACE(path);
    test::ReadMutations(
        SmallFont(path), 7,
        [](const TBytes& aBytes) {
          TFontContainer font;
          TOpenTypeImporter importer(font);
          TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
          try {
            importer.ImportFromStream(stream, TImportContext::Normal);
          } catch (...) {
            EXPECT_FALSE(font.IsUpdating());
            throw;
          }
          EXPECT_FALSE(font.IsUpdating());
        },
        48, 150);
  }
}

TEST(OpenTypeImporter, AbortDuringTheOutlinesLeavesOutlinesWithoutMetrics) {
  const TBytes& bytes = SmallFont(kImporterDejaVu);
  TFontContainer font;
  TOpenTypeImporter importer(font);
  int checks = 0;
  std::vector<int> progress;
  importer.OnProgress = [&](TObjectEx*, const std::string& aActivity, int aPercentage, bool aForced) {
    EXPECT_EQ(aActivity, "Loading Font...");
    EXPECT_FALSE(aForced);
    progress.push_back(aPercentage);
  };
  // The first check stands before the glyphs, the second after the outlines.
  importer.OnCheckAbortEx = [&](void*, bool& aAbort) { aAbort = ++checks == 2; };
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  importer.ImportFromStream(stream, TImportContext::Normal);
  EXPECT_EQ(checks, 2);
  EXPECT_FALSE(font.IsUpdating());
  TGlyphContainer* a = nullptr;
  ASSERT_TRUE(font.GlyphByCodepoint('A', a));
  EXPECT_FALSE(a->Layers().DefaultMaster()->Outline().IsEmpty());
  EXPECT_EQ(a->DefaultMetrics()->IntValueAW(), 0);
  EXPECT_EQ(font.GetFeatureSet().Lookups().Count(), 0);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 1);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(progress.back(), 100);
}

TEST(FontLoadThread, ImportsOnTheWorkerWithProgressAndAbort) {
  TMainThreadQueue::SetMainThread();
  const TBytes& bytes = SmallFont(kImporterDejaVu);
  {
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    TFontContainer font;
    auto thread = TThreadEx::New<TFontLoadThread>(stream, TFixGlyphNames::fgnAuto, font);
    std::vector<int> reports;
    thread->SetOnProgress([&](TProgressThreadEx*, const std::string&, int aPercentage) { reports.push_back(aPercentage); });
    thread->Start();
    ASSERT_TRUE(thread->WaitFor(20000));
    TMainThreadQueue::ProcessPending();
    EXPECT_EQ(thread->FinishedState(), TProgressThreadState::tfCompleted) << thread->FinishedText();
    EXPECT_GT(font.Count(), 8);
    EXPECT_FALSE(reports.empty());
    EXPECT_EQ(thread->OpenTypeImporter().FixGlyphNames, TFixGlyphNames::fgnAuto);
  }
  {
    // Aborted before it starts: the import stops at its first check.
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    TFontContainer font;
    auto thread = TThreadEx::New<TFontLoadThread>(stream, TFixGlyphNames::fgnAlways, font);
    thread->Abort();
    thread->Start();
    ASSERT_TRUE(thread->WaitFor(20000));
    TMainThreadQueue::ProcessPending();
    EXPECT_EQ(font.Count(), 0);
    EXPECT_FALSE(font.IsUpdating());
  }
  {
    // A failure ends the job with the error's text.
    const TBytes empty{0};
    TReadOnlyMemoryStream stream(empty.data(), 0);
    TFontContainer font;
    auto thread = TThreadEx::New<TFontLoadThread>(stream, TFixGlyphNames::fgnAlways, font);
    thread->Start();
    ASSERT_TRUE(thread->WaitFor(20000));
    TMainThreadQueue::ProcessPending();
    EXPECT_EQ(thread->FinishedState(), TProgressThreadState::tfError);
    EXPECT_EQ(thread->FinishedText(), "Stream is empty!");
  }
}

// The file's bytes go once the tables are read and the CFF data once the
// outlines are made from it; the font read is the same as when both stay.
TEST(OpenTypeImporter, FileBytesAndCFFDataAreFreedOnceRead) {
  const TBytes& bytes = SmallFont(kCantarell);
  TImport kept(bytes);
  ASSERT_EQ(kept.Error, "");
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.FixGlyphNames = TFixGlyphNames::fgnAlways;
  importer.ReleaseStreamAfterTables = true;
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  importer.ImportFromStream(stream, TImportContext::Normal);
  EXPECT_EQ(stream.Size(), 0);
  ASSERT_EQ(font.Count(), kept.Font.Count());
  for (int i = 0; i < font.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(font[i]->Name(), kept.Font[i]->Name());
    TOutlineBase& ours = font[i]->Layers().DefaultMaster()->Outline();
    TOutlineBase& theirs = kept.Font[i]->Layers().DefaultMaster()->Outline();
    EXPECT_EQ(ours.GetNumberOfPoints(), theirs.GetNumberOfPoints());
    const TDoubleRect a = ours.BoundingBoxInk(), b = theirs.BoundingBoxInk();
    EXPECT_EQ(a.Left, b.Left);
    EXPECT_EQ(a.Top, b.Top);
    EXPECT_EQ(a.Right, b.Right);
    EXPECT_EQ(a.Bottom, b.Bottom);
    EXPECT_EQ(font[i]->DefaultMetrics()->IntValueAW(), kept.Font[i]->DefaultMetrics()->IntValueAW());
  }
  // The table stays listed, holding nothing, and refuses to be written.
  auto* cff = dynamic_cast<TTableCFF*>(importer.Table("CFF "));
  ASSERT_NE(cff, nullptr);
  EXPECT_TRUE(cff->Released());
  EXPECT_EQ(cff->GetGlyphCount(), 0);
  TMemoryStream out;
  EXPECT_EQ(test::ExceptionMessage([&] { cff->SaveToStream(out); }),
            "The CFF table's data was released after the glyphs were read");
  // Without the option a memory stream keeps its bytes.
  TFontContainer other;
  TOpenTypeImporter keeping(other);
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  keeping.ImportFromStream(stream, TImportContext::Normal);
  EXPECT_EQ(stream.Size(), static_cast<int64_t>(bytes.size()));
}

TEST(OpenTypeImporter, CollectionMembersByIndex) {
  const std::string path = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_FALSE(path.empty());
  // Only the header and directory are needed to tell a missing member.
  TFontContainer font;
  TOpenTypeImporter importer(font);
  EXPECT_EQ(test::ExceptionMessage([&] { importer.ImportFromFile(path, 10); }),
            path + ": The collection has no font 10 (it has 10).");
  EXPECT_TRUE(TOpenTypeImporter::IsValidTrueType(test::SystemFont(kImporterDejaVu)));
  EXPECT_FALSE(TOpenTypeImporter::IsValidTrueType("/nonexistent"));
}

TEST(VariationImport, DeltaSetIndexMapsOfBothFormats) {
  struct TCase {
    TBytes Bytes;
    int Glyphs;
    std::vector<std::pair<int, int>> Expected;
  };
  const std::vector<TCase> cases = {
      // format 0, one-byte entries with 4 inner bits, three entries for five glyphs
      {{0x00, 0x03, 0x00, 0x03, 0x12, 0x34, 0x56}, 5, {{1, 2}, {3, 4}, {5, 6}, {5, 6}, {5, 6}}},
      // format 1: a 32-bit count, two-byte entries with 8 inner bits
      {{0x01, 0x17, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02, 0x03, 0x04}, 3, {{1, 2}, {3, 4}, {3, 4}}},
      // empty: every glyph (0, 0)
      {{0x00, 0x00, 0x00, 0x00}, 2, {{0, 0}, {0, 0}}},
  };
  for (const TCase& c : cases) {
    TReadOnlyMemoryStream s(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
    EXPECT_EQ(ReadDeltaSetIndexMap(s, c.Glyphs), c.Expected);
  }
  // A count beyond the data, and an unknown format.
  for (const TBytes& bad : {TBytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, TBytes{0x02, 0x00, 0x00, 0x00}}) {
    TReadOnlyMemoryStream s(bad.data(), static_cast<int64_t>(bad.size()));
    EXPECT_NE(test::ExceptionMessage([&] { ReadDeltaSetIndexMap(s, 3); }), "");
  }
}

TEST(OpenTypeImporter, VariationSequencesFromTheUnicodeRecord) {
  TFontContainer font;
  font.Init(false, 8);  // .notdef and space on U+0020
  font.BeginUpdate();
  font.AddGlyph()->SetName("a.alt");
  font.EndUpdate(false);
  TTableCmap cmap;
  TCmapEncodingSubTable* record = cmap.AddNewPlatform(0, 5);
  record->UnicodeVariationSequences().AddSequence(0x20, 0xFE00, -1);  // default: the glyph of U+0020
  record->UnicodeVariationSequences().AddSequence(0x21, 0xFE00, -1);  // U+0021 is not mapped
  record->UnicodeVariationSequences().AddSequence(0x20, 0xFE01, 2);
  record->UnicodeVariationSequences().AddSequence(0x20, 0xFE02, 9);  // no such glyph
  ImportVariationSequences(cmap, font);
  ASSERT_EQ(font.UniVarSequences().Count(), 2);
  EXPECT_EQ(font.UniVarSequences().Items(0).Glyph, font[1]);
  EXPECT_EQ(font.UniVarSequences().Items(1).Selector, 0xFE01);
  EXPECT_EQ(font.UniVarSequences().Items(1).Glyph, font[2]);
}

// Glyph names are regenerated (as the font's own naming gives them, after
// the layout is read) always with fgnAlways, and with fgnAuto only for a
// TrueType font without post names opened as a file.
TEST(OpenTypeImporter, GlyphNamesRegeneratedAsAsked) {
  TBytes noNames = SmallFont(kImporterDejaVu);
  PutBe(noNames, TableOffset(noNames, "post"), 0x00030000, 4);  // post format 3: no names
  const struct {
    const char* Name;
    TBytes Font;
    TFixGlyphNames Fix;
    TImportContext Context;
    bool Regenerated;
  } cases[] = {
      {"TrueType always", SmallFont(kImporterDejaVu), TFixGlyphNames::fgnAlways, TImportContext::Normal, true},
      {"TrueType auto", SmallFont(kImporterDejaVu), TFixGlyphNames::fgnAuto, TImportContext::Normal, false},
      {"TrueType never", SmallFont(kImporterDejaVu), TFixGlyphNames::fgnNever, TImportContext::Normal, false},
      {"no post names auto", noNames, TFixGlyphNames::fgnAuto, TImportContext::Normal, true},
      {"no post names never", noNames, TFixGlyphNames::fgnNever, TImportContext::Normal, false},
      {"no post names from a project", noNames, TFixGlyphNames::fgnAuto, TImportContext::FromProject, false},
      {"CFF auto", SmallFont(kCantarell), TFixGlyphNames::fgnAuto, TImportContext::Normal, false},
      {"CFF always", SmallFont(kCantarell), TFixGlyphNames::fgnAlways, TImportContext::Normal, true},
      {"variable always", SmallFont(kImporterInter), TFixGlyphNames::fgnAlways, TImportContext::Normal, true},
      {"variable auto", SmallFont(kImporterInter), TFixGlyphNames::fgnAuto, TImportContext::Normal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TImport kept(c.Font, 0, TFixGlyphNames::fgnNever, c.Context);
    ASSERT_EQ(kept.Error, "");
    TImport generated(c.Font, 0, TFixGlyphNames::fgnNever, c.Context);
    generated.Font.AutoNameGlyphs();
    TImport in(c.Font, 0, c.Fix, c.Context);
    ASSERT_EQ(in.Error, "");
    EXPECT_EQ(in.Names(), c.Regenerated ? generated.Names() : kept.Names());
  }
  // The cases tell the two apart.
  EXPECT_NE(TImport(noNames, 0, TFixGlyphNames::fgnNever).Names(), TImport(noNames).Names());
}

// Whole real fonts opened with their names made by the font's own naming,
// pinned as that naming gave them before it was made faster: the count, a
// digest of every name in glyph order, and a few names.
struct TPinnedNames {
  const char* Path;
  int Member;
  bool NoPostNames;  // post format 3: every glyph is named afresh
  int Count;
  uint64_t Digest;
  std::vector<std::pair<int, const char*>> Samples;
};

void ExpectPinnedNames(const std::vector<TPinnedNames>& aCases) {
  for (const TPinnedNames& c : aCases) {
    SCOPED_TRACE(std::string(c.Path) + (c.NoPostNames ? " without post names" : ""));
    const std::string path = test::SystemFont(c.Path);
    ASSERT_FALSE(path.empty()) << c.Path << " is not installed";
    TBytes bytes = test::ReadFileBytes(path);
    if (c.NoPostNames) PutBe(bytes, TableOffset(bytes, "post"), 0x00030000, 4);
    TImport in(bytes, c.Member);
    ASSERT_EQ(in.Error, "");
    const std::vector<std::string> names = in.Names();
    uint64_t digest = 1469598103934665603ull;  // FNV-1a of the names, each ended by a line break
    for (const std::string& name : names)
      for (const char ch : name + "\n") digest = (digest ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
    EXPECT_EQ(static_cast<int>(names.size()), c.Count);
    EXPECT_EQ(digest, c.Digest);
    for (const auto& [index, name] : c.Samples) EXPECT_EQ(names.at(static_cast<size_t>(index)), name) << index;
  }
}

// Without the program's name lists, as the command-line driver opens fonts:
// the glyphs keep their old names (Sign Writing's, the CJK's CID names) or
// take "glyph" and their index.
TEST(OpenTypeImporter, GlyphNamesOfRealFontsAreAsPinned) {
  ExpectPinnedNames({
      {"truetype/noto/NotoSansSignWriting-Regular.ttf", 0, false, 37886, 8732446113794581830ull,
       {{100, "u1DA02"}, {1000, "u1D804_F5_R11"}}},
      {"opentype/noto/NotoSansCJK-Regular.ttc", 0, false, 65535, 5110067637319763259ull,
       {{1, "cid1"}, {60000, "cid60000"}}},
      {"truetype/noto/NotoNaskhArabic-Regular.ttf", 0, false, 1602, 4281860124665982642ull,
       {{12, "uniFE88.rlig"}, {100, "uni0754.init"}}},
      {"truetype/noto/NotoSans-Regular.ttf", 0, true, 3317, 13031773351110335088ull,
       {{1, ".null"}, {1000, "glyph1000"}}},
      {"opentype/inter/Inter-Regular.otf", 0, false, 2548, 8838628462078174802ull,
       {{3, "uni00C4"}, {1000, "uni1F6A"}}},
  });
}

// With the program's name lists, as the editor opens fonts: names from code
// points, legacy names in their current form, and without post names the
// layout's proposals (ligatures, initial and final forms, small capitals).
class OpenTypeImporterNames : public test::ReferenceDataSuite {};

TEST_F(OpenTypeImporterNames, GlyphNamesOfRealFontsAreAsPinned) {
  ExpectPinnedNames({
      {"truetype/noto/NotoSansSignWriting-Regular.ttf", 0, false, 37886, 11707716693576692140ull,
       {{12, "fillmodifier6comb-sgnw"}, {39, "head-sgnw.high"},
        {1000, "handhingeindex_fillmodifier5comb_rotationmodifier11comb-sgnw.ccmp"}}},
      {"truetype/noto/NotoSansSignWriting-Regular.ttf", 0, true, 37886, 12607726454962472997ull,
       {{39, "head-sgnw.calt"}, {43, "head-sgnw.calt.1"}}},
      {"opentype/noto/NotoSansCJK-Regular.ttc", 0, false, 65535, 14372551305094127548ull,
       {{2198, "squarekarorii-kana"}, {46903, "cjkradicalsimplifiedwheat-hani"},
        {61888, "katakanaku_katakanahiraganasemivoicedsoundmarkcomb-kana.ccmp"}, {63188, "eight.hwid"}}},
      {"truetype/noto/NotoNaskhArabic-Regular.ttf", 0, false, 1602, 14265602592834943116ull,
       {{12, "alefhamzabelow-arab.rlig.fina"}, {100, "behtwodotsbelowdotaccent-arab.init"}}},
      {"truetype/noto/NotoNaskhArabic-Regular.ttf", 0, true, 1602, 16038053268433188817ull,
       {{12, "alefhamzabelow-arab.fina.1"}, {813, "thehnoon-arab.fina"}}},
      {"truetype/noto/NotoSans-Regular.ttf", 0, false, 3317, 17260767440232735780ull,
       {{1916, "alpha_macroncomb_reversedcommacomb_gravecomb-grek"}, {2198, "ccaron.sc"}}},
      {"truetype/noto/NotoSans-Regular.ttf", 0, true, 3317, 18329353731388842388ull,
       {{1916, "alpha_macroncomb_reversedcommacomb_gravecomb-grek.ccmp"}, {2198, "ccaron.smcp"}}},
      {"opentype/inter/Inter-Regular.otf", 0, false, 2548, 12535248506661436636ull,
       {{1000, "Omegapsilivaria-grek"}, {1916, "rightwardsarrow_enclosingsquare.ccmp"}}},
  });
}

}  // namespace
}  // namespace vf
