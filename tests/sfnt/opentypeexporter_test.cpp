// The exporter on small fonts made in memory: the sfnt container (record
// and data order, override file, alignment, checksums, binary-search
// values), the glyf layout, the .notdef rule, glyph inclusion, cmap records,
// style bits, colour formats, variation modes and their files, the
// existing-file policy, abort, safe file names and the export options read
// from the project's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "font/rawtablelists.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/fonttable.h"
#include "fontdata/opentypetags.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/inifile.h"
#include "foundation/stream.h"
#include "layout/opentypefeature.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "layout/opentypefeatureset.h"
#include "platform/folders.h"
#include "sfnt/cmaptable.h"
#include "sfnt/exportoptions.h"
#include "sfnt/fonttables.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "sfnt/rawtables.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/variablefonts.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// Every file of a folder, hidden temporary files too.
size_t FilesIn(const std::string& aFolder) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(aFolder)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

struct TRecord {
  std::string Tag;
  uint32_t Checksum, Offset, Length;
};

uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
  return uint32_t{b.at(o)} << 24 | uint32_t{b.at(o + 1)} << 16 | uint32_t{b.at(o + 2)} << 8 | b.at(o + 3);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t o) { return static_cast<uint16_t>(b.at(o) << 8 | b.at(o + 1)); }

std::vector<TRecord> Records(const std::vector<uint8_t>& aFont) {
  std::vector<TRecord> records;
  for (int i = 0; i < U16(aFont, 4); ++i) {
    const size_t at = 12 + 16 * static_cast<size_t>(i);
    records.push_back({std::string(aFont.begin() + static_cast<long>(at), aFont.begin() + static_cast<long>(at) + 4),
                       U32(aFont, at + 4), U32(aFont, at + 8), U32(aFont, at + 12)});
  }
  return records;
}

std::string RecordOrder(const std::vector<TRecord>& aRecords) {
  std::string text;
  for (const TRecord& r : aRecords) text += (text.empty() ? "" : ",") + r.Tag;
  return text;
}

std::string DataOrder(std::vector<TRecord> aRecords) {
  std::stable_sort(aRecords.begin(), aRecords.end(), [](const TRecord& a, const TRecord& b) { return a.Offset < b.Offset; });
  return RecordOrder(aRecords);
}

uint32_t Sum(const std::vector<uint8_t>& aBytes, size_t aFrom, size_t aLength) {
  uint32_t sum = 0;
  for (size_t i = 0; i < aLength; i += 4) sum += U32(aBytes, aFrom + i);
  return sum;
}

// A new font with .notdef, space and the letters given, each letter with a
// box outline so that nothing counts as unused.
void MakeFont(TFontContainer& aFont, const std::u32string& aLetters = U"AB") {
  aFont.Init(false, 8);
  aFont.BeginUpdate();
  for (char32_t c : aLetters) aFont.AddCharacterEx(static_cast<int32_t>(c));
  aFont.EndUpdate();
}

TCustomTTFExportOptions PlainOptions() {
  TCustomTTFExportOptions options;
  options.IncludeHinting = TTTFEIncludeHinting::tsvDefault;
  options.ExportVar = TExportVar::evSingleInstance;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  return options;
}

std::vector<uint8_t> ExportBytes(TFontContainer& aFont, TAbstractTTFExportOptions& aOptions,
                                 std::unique_ptr<TOpenTypeExporter>* aKeep = nullptr,
                                 TExportSource aSource = TExportSource::esCopy) {
  auto exporter = std::make_unique<TOpenTypeExporter>(aFont, aOptions, nullptr, aSource);
  TMemoryStream stream;
  exporter->ExportToStream(stream);
  if (aKeep) *aKeep = std::move(exporter);
  return stream.Bytes();
}

void AddRaw(TFontContainer& aFont, bool aHinting, const char* aTag, std::vector<uint8_t> aBytes) {
  TTableStream& table = aHinting ? static_cast<TTableStream&>(aFont.HintingTables().Add(TTag(aTag)))
                                 : static_cast<TTableStream&>(aFont.UnknownTables().Add(TTag(aTag)));
  table.Stream().WriteBuffer(aBytes.data(), aBytes.size());
}

// --- the sfnt container

TEST(SfntContainer, RecordsInTagOrderAndDataInThePreferredOrder) {
  TFontContainer font;
  MakeFont(font);
  font.GaspRanges().Clear();
  for (const char* tag : {"cvt ", "fpgm", "prep"}) AddRaw(font, true, tag, {0, 1, 2, 3});
  TCustomTTFExportOptions options = PlainOptions();
  std::vector<uint8_t> bytes = ExportBytes(font, options);
  std::vector<TRecord> records = Records(bytes);
  EXPECT_EQ(RecordOrder(records), "OS/2,cmap,cvt ,fpgm,glyf,head,hhea,hmtx,loca,maxp,name,post,prep");
  EXPECT_EQ(DataOrder(records), "head,hhea,maxp,OS/2,hmtx,cmap,fpgm,prep,cvt ,loca,glyf,name,post");

  // Tables the list does not name follow it in tag order; DSIG is named.
  for (const char* tag : {"DSIG", "GDEF", "GPOS", "GSUB"}) AddRaw(font, false, tag, {0, 0, 0, 1, 0, 0, 0, 0});
  bytes = ExportBytes(font, options);
  EXPECT_EQ(DataOrder(Records(bytes)), "head,hhea,maxp,OS/2,hmtx,cmap,fpgm,prep,cvt ,loca,glyf,name,post,DSIG,GDEF,GPOS,GSUB");
}

TEST(SfntContainer, AnOverrideFileOfCommentsOnlyGivesTheRecordOrder) {
  const test::TScratch scratch("exporter_override");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string old = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", scratch.fPath.c_str(), 1);
  const std::string folder = scratch.fPath + "/Quillstone/Vellumforge/15.0";
  ASSERT_TRUE(ForceFolders(folder));
  std::ofstream(folder + "/TableOffsetOrder.txt") << "; the data in directory order\r\n;head\r\n";
  TFontContainer font;
  MakeFont(font);
  TCustomTTFExportOptions options = PlainOptions();
  const std::vector<TRecord> records = Records(ExportBytes(font, options));
  EXPECT_EQ(DataOrder(records), RecordOrder(records));
  // A listed tag goes first; "cvt" is padded to "cvt ", " head" cut to " hea".
  std::ofstream(folder + "/TableOffsetOrder.txt", std::ios::trunc) << "name\n head\ncvt\n";
  EXPECT_EQ(DataOrder(Records(ExportBytes(font, options))).substr(0, 9), "name,OS/2");
  if (saved)
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(sfnt::ParseTableOffsetOrder("; x\ncvt\n head\nglyf\r\n"), (std::vector<std::string>{"cvt ", " hea", "glyf"}));
}

TEST(SfntContainer, AlignmentPaddingChecksumsAndAdjustment) {
  TFontContainer font;
  MakeFont(font);
  AddRaw(font, false, "zzz5", {1, 2, 3, 4, 5});
  TCustomTTFExportOptions options = PlainOptions();
  const std::vector<uint8_t> bytes = ExportBytes(font, options);
  ASSERT_EQ(bytes.size() % 4, 0u);
  EXPECT_EQ(Sum(bytes, 0, bytes.size()), 0xB1B0AFBAu);
  const std::vector<TRecord> records = Records(bytes);
  uint16_t range = 0, selector = 0, shift = 0;
  CalcBinarySearchHeader(static_cast<int>(records.size()), 16, range, selector, shift);
  EXPECT_EQ(U16(bytes, 6), range);
  EXPECT_EQ(U16(bytes, 8), selector);
  EXPECT_EQ(U16(bytes, 10), shift);
  for (const TRecord& r : records) {
    SCOPED_TRACE(r.Tag);
    EXPECT_EQ(r.Offset % 4, 0u);
    const uint32_t padded = (r.Length + 3) & ~3u;
    uint32_t sum = Sum(bytes, r.Offset, padded);
    if (r.Tag == "head") sum -= U32(bytes, r.Offset + 8);  // the record covers the adjustment as 0
    EXPECT_EQ(sum, r.Checksum);
    if (r.Tag == "zzz5") {
      EXPECT_EQ(r.Length, 5u);
      EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + r.Offset + 5, bytes.begin() + r.Offset + 8),
                (std::vector<uint8_t>{0, 0, 0}));
    }
  }
}

TEST(SfntContainer, BinarySearchValuesOfTheDirectory) {
  struct TCase {
    int Count;
    uint16_t Range, Selector, Shift;
  };
  for (const TCase& c : {TCase{0, 0, 0, 0}, TCase{1, 16, 0, 0}, TCase{20, 256, 4, 64}, TCase{13, 128, 3, 80}}) {
    uint16_t range = 1, selector = 1, shift = 1;
    CalcBinarySearchHeader(c.Count, 16, range, selector, shift);
    EXPECT_EQ(range, c.Range) << c.Count;
    EXPECT_EQ(selector, c.Selector) << c.Count;
    EXPECT_EQ(shift, c.Shift) << c.Count;
  }
}

TEST(SfntContainer, GlyfRecordsPaddedToEvenLengthsOnlyForShortOffsets) {
  EXPECT_EQ(TOpenTypeExporter::GlyfOffsets({11, 12, 13}), (std::vector<uint32_t>{0, 12, 24, 38}));
  EXPECT_EQ(TOpenTypeExporter::GlyfOffsets({}), (std::vector<uint32_t>{0}));
  // 0x1FFFF + 1 padded reaches 0x20000: the odd lengths stay odd.
  EXPECT_EQ(TOpenTypeExporter::GlyfOffsets({0x1FFFF, 3}), (std::vector<uint32_t>{0, 0x1FFFF, 0x20002}));
}

// --- glyphs

TEST(ExportPreparation, NotdefRule) {
  TFontContainer font;
  MakeFont(font);
  // Glyph 0 renamed and mapped: a new .notdef goes in front.
  font.BeginUpdate();
  font[0]->SetName("zero");
  font.EndUpdate();
  font.AddCharacter(0x41 + 25, 0);
  TCustomTTFExportOptions options = PlainOptions();
  std::unique_ptr<TOpenTypeExporter> exporter;
  ExportBytes(font, options, &exporter);
  EXPECT_EQ(exporter->FontContainer()[0]->Name(), ".notdef");
  EXPECT_EQ(exporter->FontContainer()[1]->Name(), "zero");
  EXPECT_EQ(exporter->FontContainer().Count(), font.Count() + 1);

  // Unmapped glyph 0 takes the name; a named .notdef elsewhere moves to 0.
  TFontContainer second;
  MakeFont(second);
  second.BeginUpdate();
  second[0]->SetName("first");
  second.EndUpdate();
  TCustomTTFExportOptions options2 = PlainOptions();
  ExportBytes(second, options2, &exporter);
  EXPECT_EQ(exporter->FontContainer()[0]->Name(), ".notdef");
  EXPECT_EQ(exporter->FontContainer().Count(), second.Count());
}

TEST(ExportPreparation, GlyphsForTheWebOnlyStayOutOfDesktopFonts) {
  TFontContainer font;
  MakeFont(font, U"ABC");
  TGlyphContainer* b = nullptr;
  ASSERT_TRUE(font.GlyphByCodepoint('B', b));
  b->SetExportOptions({TGlyphExportOption::eoWeb});
  for (TGlyphExportOption option : {TGlyphExportOption::eoDesktop, TGlyphExportOption::eoWeb}) {
    TCustomTTFExportOptions options = PlainOptions();
    options.ExportOption = option;
    std::unique_ptr<TOpenTypeExporter> exporter;
    ExportBytes(font, options, &exporter);
    EXPECT_EQ(exporter->FontContainer().GlyphIndexByCodepoint('B') >= 0, option == TGlyphExportOption::eoWeb);
    EXPECT_GE(exporter->FontContainer().GlyphIndexByCodepoint('C'), 0);
  }
}

TEST(ExportPreparation, ExcludedComponentsAreDecomposedInTheirUsers) {
  TFontContainer font;
  MakeFont(font, U"A");
  font.BeginUpdate();
  TGlyphContainer* part = font.AddGlyph();
  part->SetName("part");
  font.ForceNotdefOutline(part);
  part->SetExportOptions({TGlyphExportOption::eoNone});
  TGlyphContainer* user = font.DoAddGlyphByDefinition("C=part", font.Count(), true);
  font.EndUpdate();
  ASSERT_TRUE(user);
  if (font.GlyphIndexByCodepoint('C') < 0) font.AddCharacter('C', user->GlyphIndex());
  ASSERT_EQ(font.GlyphIndexByCodepoint('C'), user->GlyphIndex());
  ASSERT_EQ(user->MainOutline()->NumberOfComponentsElements(), 1);
  TCustomTTFExportOptions options = PlainOptions();
  std::unique_ptr<TOpenTypeExporter> exporter;
  ExportBytes(font, options, &exporter);
  TFontContainer& copy = exporter->FontContainer();
  EXPECT_EQ(copy.GlyphIndexByName("part"), -1);
  TGlyphContainer* c = nullptr;
  ASSERT_TRUE(copy.GlyphByCodepoint('C', c));
  const TOutlineBase* outline = c->MainOutline();
  ASSERT_TRUE(outline);
  EXPECT_FALSE(outline->IsEmpty());
  EXPECT_EQ(const_cast<TOutlineBase*>(outline)->NumberOfComponentsElements(), 0);
}

TEST(ExportPreparation, GlyphsLeftOutTakeNoLinkOfTheOthersWithThem) {
  // Glyphs left out between kept ones: the kept glyphs close up in order,
  // and their characters, variation sequences, components and colour layers
  // still name the glyphs they named.
  TFontContainer font;
  MakeFont(font, U"ABCDEFGH");
  font.BeginUpdate();
  for (char32_t c : std::u32string_view(U"ABCDEFGH")) {
    TGlyphContainer* glyph = font[font.GlyphIndexByCodepoint(static_cast<int32_t>(c))];
    glyph->SetName(std::string(1, char(c)));
    font.ForceNotdefOutline(glyph);
  }
  for (char32_t c : std::u32string_view(U"BDF"))
    font[font.GlyphIndexByCodepoint(static_cast<int32_t>(c))]->SetExportOptions({TGlyphExportOption::eoNone});
  TGlyphContainer* alt = font.DoAddGlyphByDefinition("E.alt=E", font.Count(), true);
  font.EndUpdate();
  ASSERT_TRUE(alt);
  ASSERT_EQ(alt->MainOutline()->NumberOfComponentsElements(), 1);
  font.AddCharacter('e', alt->GlyphIndex());
  const int a = font.GlyphIndexByCodepoint('A');
  font.AddColorLayer(a, font.GlyphIndexByCodepoint('G'), 1);
  font.AddColorLayer(a, font.GlyphIndexByCodepoint('C'), 2);
  font.UniVarSequences().AddSequence('H', 0xFE00, font[font.GlyphIndexByCodepoint('C')]);
  TCustomTTFExportOptions options = PlainOptions();
  options.ColorFormat = TColorFormat::cfCOLR;
  std::unique_ptr<TOpenTypeExporter> exporter;
  ExportBytes(font, options, &exporter);
  TFontContainer& copy = exporter->FontContainer();
  copy.UpdateIndexes();
  std::vector<std::string> names;
  for (int i = 0; i < copy.Count(); ++i) {
    EXPECT_EQ(copy[i]->GlyphIndex(), i);
    names.push_back(copy[i]->Name());
  }
  EXPECT_EQ(names, (std::vector<std::string>{".notdef", "space", "A", "C", "E", "G", "H", "E.alt"}));
  for (char32_t c : std::u32string_view(U"ACEGH")) {
    TGlyphContainer* g = nullptr;
    ASSERT_TRUE(copy.GlyphByCodepoint(static_cast<int32_t>(c), g)) << char(c);
    EXPECT_EQ(g->Name(), std::string(1, char(c)));
  }
  for (char32_t c : std::u32string_view(U"BDF"))
    EXPECT_LT(copy.GlyphIndexByCodepoint(static_cast<int32_t>(c)), 0) << char(c);
  TGlyphContainer* kept = copy[copy.GlyphIndexByName("E.alt")];
  ASSERT_EQ(kept->MainOutline()->NumberOfComponentsElements(), 1);
  const TOutlineComponent* component = kept->MainOutline()->Elements()[0]->AsComponent();
  ASSERT_TRUE(component && component->Component().fGlyph);
  EXPECT_EQ(component->Component().fGlyph->GetGlyphIndex(), copy.GlyphIndexByName("E"));
  const TColorGlyphs& layers = copy[copy.GlyphIndexByName("A")]->ColorGlyphs();
  ASSERT_EQ(layers.Count(), 2);
  EXPECT_EQ(layers.Items(0).fGlyph->Name(), "G");
  EXPECT_EQ(layers.Items(1).fGlyph->Name(), "C");
  ASSERT_EQ(copy.UniVarSequences().Count(), 1);
  EXPECT_EQ(copy.UniVarSequences().Items(0).Glyph->Name(), "C");
}

TEST(ExportPreparation, NoIncludedGlyphsIsAnError) {
  TFontContainer font;
  MakeFont(font);
  for (int i = 0; i < font.Count(); ++i) font[i]->SetExportOptions({TGlyphExportOption::eoNone});
  TCustomTTFExportOptions options = PlainOptions();
  AppSettings().FontExportForceNotdef = false;
  EXPECT_EQ(test::ExceptionMessage([&] { ExportBytes(font, options); }),
            "There are no glyphs included for this export. Can't save font files without glyphs.");
  TFontContainer empty;
  EXPECT_EQ(test::ExceptionMessage([&] { ExportBytes(empty, options); }), "Can't save font files with zero glyphs.");
  AppSettings().FontExportForceNotdef = true;
}

std::string CmapRecords(const TTableCmap& aCmap) {
  std::string text;
  for (int i = 0; i < aCmap.NumberOfEncodingTables(); ++i)
    text += "(" + std::to_string(aCmap.GetCmapEncodingTableEntry(i)->PlatFormID) + "," +
            std::to_string(aCmap.GetCmapEncodingTableEntry(i)->PlatformSpecificEncodingID) + ")";
  return text;
}

TEST(ExportPreparation, CmapRecordsForSupplementaryCharacters) {
  TFontContainer font;
  MakeFont(font, U"A\U0001F600");
  for (bool legacy : {false, true}) {
    TCustomTTFExportOptions options = PlainOptions();
    options.ExcludeLegacyFontData = legacy;
    std::unique_ptr<TOpenTypeExporter> exporter;
    ExportBytes(font, options, &exporter);
    std::vector<std::string> expected{"(0,3)", "(0,4)", "(1,0)", "(3,1)", "(3,10)"};
    std::string records = CmapRecords(*exporter->FontTableCmap());
    for (const std::string& r : expected)
      EXPECT_EQ(records.find(r) != std::string::npos, !(legacy && r == "(1,0)")) << r << " in " << records;
  }
}

TEST(ExportPreparation, StyleBitsFromTheStyleName) {
  struct TCase {
    const char* Style;
    int Bits;  // of fsSelection bits 0, 5, 6
  };
  for (const TCase& c : {TCase{"Bold Italic", 1 | 32}, TCase{"Italic Bold", 1 | 32}, TCase{"bold", 0},
                         TCase{"Regular", 64}, TCase{"Italic", 1}, TCase{"Semibold", 0}}) {
    TFontContainer font;
    MakeFont(font);
    font.GetDefaultVarInstance()->StyleName().SetDefaultName(c.Style);
    TCustomTTFExportOptions options = PlainOptions();
    std::unique_ptr<TOpenTypeExporter> exporter;
    ExportBytes(font, options, &exporter);
    const int selection = exporter->FontContainer().GetDefaultVarInstance()->Selection();
    EXPECT_EQ(selection & (1 | 32 | 64), c.Bits) << c.Style;
    EXPECT_EQ(selection & 256, 256) << c.Style;
  }
}

TEST(ExportTables, ColourFormats) {
  TFontContainer font;
  MakeFont(font, U"AB");
  font.BeginUpdate();
  font.AddDefaultPalette();
  font.AddColorLayer(font.GlyphIndexByCodepoint('A'), font.GlyphIndexByCodepoint('B'), 0);
  TGlyphContainer* b = nullptr;
  ASSERT_TRUE(font.GlyphByCodepoint('B', b));
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"10\" height=\"10\"/></svg>";
  b->ColorSVGDocument().WriteBuffer(svg.data(), svg.size());
  font.EndUpdate();
  struct TCase {
    TColorFormat Format;
    const char* Tables;  // COLR, CPAL, "SVG " present
  };
  for (const TCase& c : {TCase{TColorFormat::cfCOLR, "COLR CPAL"}, TCase{TColorFormat::cfNone, ""},
                         TCase{TColorFormat::cfBoth, "COLR CPAL SVG"}, TCase{TColorFormat::cfSVG, "SVG"}}) {
    TCustomTTFExportOptions options = PlainOptions();
    options.ColorFormat = c.Format;
    std::unique_ptr<TOpenTypeExporter> exporter;
    ExportBytes(font, options, &exporter);
    std::string tables;
    for (const char* tag : {"COLR", "CPAL", "SVG "})
      if (exporter->Table(tag)) tables += (tables.empty() ? "" : " ") + std::string(tag).substr(0, 4 - (tag[3] == ' '));
    EXPECT_EQ(tables, c.Tables) << static_cast<int>(c.Format);
  }
}

TEST(ExportTables, AFontWithOnlyGPOSKerning) {
  const test::TScratch scratch("exporter_gposonly");
  const std::string path = scratch.fPath + "/kerned.ttf";
  const test::TProcessResult r = test::RunPython(test::FixtureText("exporter_peer.py"), {"gposonly", path});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  struct TCase {
    bool Legacy, DSIG;  // ExcludeLegacyFontData, ExcludeDSIG
    const char* Tables;
  };
  for (const TCase& c : {TCase{false, false, "DSIG GDEF GPOS"}, TCase{true, false, "GDEF GPOS"},
                         TCase{false, true, "GDEF GPOS"}}) {
    TCustomTTFExportOptions options = PlainOptions();
    options.ExcludeLegacyFontData = c.Legacy;
    options.ExcludeDSIG = c.DSIG;
    std::unique_ptr<TOpenTypeExporter> exporter;
    const std::vector<uint8_t> bytes = ExportBytes(font, options, &exporter);
    std::string tables;
    for (const char* tag : {"DSIG", "GDEF", "GPOS", "GSUB"})
      if (exporter->Table(tag)) tables += (tables.empty() ? "" : " ") + std::string(tag);
    EXPECT_EQ(tables, c.Tables);
    EXPECT_EQ(exporter->FeatureTags().Count(), 1);
  }
}

// The setting for compact storage of layout features reaches the GSUB and
// GPOS writer: equal anchors of the font's mark attachment subtables are
// stored once, and the export still passes the sanitizer and shapes the
// font's stacks as the source does, glyph for glyph by outline.
TEST(ExportTables, CompactLayoutStorageSharesEqualChildTables) {
  const std::string source = test::SystemFont("truetype/noto/NotoSerifTibetan-Regular.ttf");
  ASSERT_FALSE(source.empty()) << "NotoSerifTibetan-Regular.ttf is not installed";
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(source);
  const test::TScratch scratch("exporter_compactlayout");
  const std::string text = scratch.fPath + "/text.txt";
  std::ofstream(text) << "ཉི་ ཝྺྩི་ ཙྷྐཱོུ་ སཱཿ་ ཀྼྞཱོ་ ཝྴྟུ་ ཞྑཱྀྀ་ ཪཻ་ ནཱྀ་ ཡྱྻཱུཾ་\n"
                         "ཡྶྒོུ་ ཛྨི་ ཡཹ་ མྑྯ་ ཨྺྛཹྂ་ ཌྷྪྀ་ ཞྻ་ ཡྲཷ་ ཟྵཹ་ བྷྦྷྐླྀ་\n"
                         "བཀྲ་ཤིས་བདེ་ལེགས། བསྒྲུབས་རྒྱལ་སྐྱེས་ཀྵ ཧཱུྃ་ཧྲཱིཿ་སྒྲིབ་རྟོགས་ཀྱི་ཛྙཱ་ཎྜྲཱི\n";
  const auto shape = [&](const std::string& aFont) {
    const test::TProcessResult r = test::RunPython(test::FixtureText("exporter_peer.py"), {"shapeglyphs", aFont, text});
    EXPECT_EQ(r.ExitCode, 0) << r.Errors;
    return r.Output;
  };
  const std::string expected = shape(source);
  int64_t gpos[2] = {0, 0};
  for (const bool compact : {false, true}) {
    AppSettings().FontExportCompressOTLF = compact;
    TCustomTTFExportOptions options = PlainOptions();
    std::unique_ptr<TOpenTypeExporter> exporter;
    std::vector<uint8_t> bytes;
    try {
      bytes = ExportBytes(font, options, &exporter);
    } catch (const std::exception& e) {
      ADD_FAILURE() << (compact ? "compact: " : "normal: ") << e.what();
    }
    AppSettings().FontExportCompressOTLF = false;
    if (bytes.empty()) continue;
    const auto* table = dynamic_cast<const TTableGPOS*>(exporter->Table("GPOS"));
    ASSERT_NE(table, nullptr);
    gpos[compact] = const_cast<TTableGPOS*>(table)->Stream().Size();
    const std::string out = scratch.fPath + (compact ? "/compact.ttf" : "/normal.ttf");
    test::WriteFileBytes(out, bytes);
    const test::TProcessResult r = test::RunProcess({"ots-sanitize", out, scratch.fPath + "/clean.ttf"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
    EXPECT_EQ(shape(out), expected) << (compact ? "compact" : "normal");
  }
  EXPECT_LT(gpos[1], gpos[0] * 3 / 4);
}

// --- variation modes and files

const TFontContainer& Inter() {
  static TFontContainer* font = [] {
    auto* f = new TFontContainer();
    TOpenTypeImporter(*f).ImportFromFile(test::SystemFont("truetype/inter-vf/Inter.var.ttf"));
    return f;
  }();
  return *font;
}

TEST(OpenTypeExporter, ASingleInstanceOfAVariableFontKeepsSTATOnly) {
  TFontContainer& font = const_cast<TFontContainer&>(Inter());
  TCustomTTFExportOptions options = PlainOptions();
  std::unique_ptr<TOpenTypeExporter> exporter;
  const std::vector<uint8_t> bytes = ExportBytes(font, options, &exporter);
  const std::string records = RecordOrder(Records(bytes));
  EXPECT_NE(records.find("STAT"), std::string::npos);
  for (const char* tag : {"fvar", "gvar", "avar", "MVAR"}) EXPECT_EQ(records.find(tag), std::string::npos) << tag;
  EXPECT_EQ(exporter->FeatureTags().IndexOf(TOpenTypeFeatureTagRec::FromSignature(OTTag("rvrn"))), -1);
  EXPECT_GT(exporter->FeatureTags().Count(), 5);
  EXPECT_EQ(Sum(bytes, 0, bytes.size()), 0xB1B0AFBAu);
}

TEST(OpenTypeExporter, StreamExportsOfUnsupportedModes) {
  TFontContainer plain;
  MakeFont(plain);
  TCustomTTFExportOptions options = PlainOptions();
  options.ExportVar = TExportVar::evAllMasters;
  // Not variable: the mode becomes single-instance before the check.
  EXPECT_FALSE(ExportBytes(plain, options).empty());
  TCustomTTFExportOptions variable = PlainOptions();
  variable.ExportVar = TExportVar::evAllMasters;
  EXPECT_EQ(test::ExceptionMessage([&] { ExportBytes(const_cast<TFontContainer&>(Inter()), variable); }),
            "This ExportVar is not supported!");
}

TEST(OpenTypeExporter, FolderExportOfInstancesWithOneExcluded) {
  TFontContainer font;
  font.AssignVX14(const_cast<TFontContainer&>(Inter()));
  while (font.VarInstances().Count() > 3) font.DeleteInstance(font.VarInstances().Count() - 1);
  for (int i = 0; i < 3; ++i) font.VarInstances()[i].SetInclude(i != 1);
  const test::TScratch scratch("exporter_instances");
  TCustomTTFExportOptions options = PlainOptions();
  options.ExportVar = TExportVar::evAllInstances;
  TOpenTypeExporter exporter(font, options, nullptr);
  std::map<int, std::pair<int, int>> ranges;  // file -> lowest and highest overall percentage
  exporter.OnProgress = [&](TObjectEx*, const std::string&, int aPercentage, bool) {
    auto [it, added] = ranges.try_emplace(exporter.CurrentExport(), aPercentage, aPercentage);
    it->second.first = std::min(it->second.first, aPercentage);
    it->second.second = std::max(it->second.second, aPercentage);
  };
  exporter.ExportToFolder(scratch.fPath);
  EXPECT_EQ(exporter.NumberOfExports(), 3);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], std::make_pair(0, 33));
  // The third file's first report is its step 1: (1 + 200) div 3.
  EXPECT_EQ(ranges[2], std::make_pair(67, 100));
  EXPECT_EQ(FilesIn(scratch.fPath), 2u);
}

// The project form of every glyph's layers, glyph by glyph.
std::vector<std::vector<uint8_t>> StoredLayers(TFontContainer& aFont) {
  std::vector<std::vector<uint8_t>> layers;
  for (int i = 0; i < aFont.Count(); ++i) {
    TMemoryStream stream;
    aFont[i]->Layers().SaveToStreamVX14(stream);
    layers.push_back(stream.Bytes());
  }
  return layers;
}

// A font given up to a one-file export is prepared in place and gives the
// bytes a copy gives (the variable export, whose layout writers build the
// variation store anew); a normal export leaves the font as it was.
TEST(OpenTypeExporter, AGivenUpFontWritesTheBytesOfACopiedOne) {
  // As read, with the variation store a copy leaves behind.
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(test::SystemFont("truetype/inter-vf/Inter.var.ttf"));
  const std::vector<std::vector<uint8_t>> before = StoredLayers(font);
  const int masters = font.FontMasters().Count();
  TCustomTTFExportOptions options = PlainOptions();
  options.ExportVar = TExportVar::evVariable;
  const std::vector<uint8_t> copied = ExportBytes(font, options);
  EXPECT_EQ(font.FontMasters().Count(), masters);
  EXPECT_TRUE(StoredLayers(font) == before);
  std::unique_ptr<TOpenTypeExporter> exporter;
  TCustomTTFExportOptions again = PlainOptions();
  again.ExportVar = TExportVar::evVariable;
  EXPECT_TRUE(ExportBytes(font, again, &exporter, TExportSource::esGivenUp) == copied);
  EXPECT_EQ(&exporter->FontContainer(), &font);
  // Its model is the export's now: a second export from it is refused.
  TMemoryStream stream;
  EXPECT_EQ(test::ExceptionMessage([&] { exporter->ExportToStream(stream); }),
            "The font was given up to an earlier export.");
}

// Several files from a given-up font: each is made from a copy of the font
// as it was, so the files are those of a kept font.
TEST(OpenTypeExporter, AGivenUpFontWritesSeveralFilesFromCopies) {
  TFontContainer font;
  font.AssignVX14(const_cast<TFontContainer&>(Inter()));
  while (font.VarInstances().Count() > 2) font.DeleteInstance(font.VarInstances().Count() - 1);
  const std::vector<std::vector<uint8_t>> before = StoredLayers(font);
  const test::TScratch scratch("exporter_given_up_instances");
  std::vector<std::string> written[2];
  for (TExportSource source : {TExportSource::esCopy, TExportSource::esGivenUp}) {
    const std::string folder = scratch.fPath + (source == TExportSource::esCopy ? "/kept" : "/given");
    std::filesystem::create_directories(folder);
    TCustomTTFExportOptions options = PlainOptions();
    options.ExportVar = TExportVar::evAllInstances;
    TOpenTypeExporter exporter(font, options, nullptr, source);
    exporter.ExportToFolder(folder);
    EXPECT_TRUE(StoredLayers(font) == before);
    for (const std::string& file : exporter.WrittenFiles())
      written[static_cast<int>(source)].push_back(std::filesystem::path(file).filename().string());
  }
  ASSERT_EQ(written[0].size(), 2u);
  ASSERT_EQ(written[0], written[1]);
  for (const std::string& name : written[0])
    EXPECT_TRUE(test::ReadFileBytes(scratch.fPath + "/kept/" + name) == test::ReadFileBytes(scratch.fPath + "/given/" + name))
        << name;
}

// The working copy holds every glyph's layers as their project form has
// them, with what that form leaves out besides: the record flags and point
// numbers of a component, metrics at full precision; the points' working
// flags start clear.
TEST(ExportPreparation, TheCopyOfAFontKeepsTheStoredLayersAndTheComponentRecords) {
  TFontContainer source;
  TOpenTypeImporter(source).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  int composite = -1, simple = -1;
  for (int i = 0; i < source.Count() && (composite < 0 || simple < 0); ++i) {
    TOutlineElements& e = source[i]->Layers().DefaultMaster()->Outline().Elements();
    if (composite < 0 && e.OutlineComponents().Count() > 0) composite = i;
    if (simple < 0 && e.OutlineComponents().Count() == 0 && !e.OutlineContours().empty()) simple = i;
  }
  ASSERT_GE(composite, 0);
  ASSERT_GE(simple, 0);
  TCompositeMember& member = *source[composite]->Layers().DefaultMaster()->Outline().Elements().OutlineComponents()[0];
  member.AreXYValues = false;
  member.Match1 = 3;
  member.Match2 = 7;
  member.UseRound = member.ScaledComponentOffset = member.OverlapCompound = true;
  TGlyphLayerMaster& layer = *source[simple]->Layers().DefaultMaster();
  layer.Outline().Elements().OutlineContours()[0]->Items(0)->Flags.Include(TTrueTypePointFlag::ttpfSelected);
  layer.Metrics().InitAW(500.1);
  layer.CopyToMask(false);

  TFontContainer copy;
  copy.AssignVX14(source);
  EXPECT_TRUE(StoredLayers(copy) == StoredLayers(source));
  const TCompositeMember& copied = *copy[composite]->Layers().DefaultMaster()->Outline().Elements().OutlineComponents()[0];
  EXPECT_EQ(copied.fGlyph, copy[member.fGlyph->GetGlyphIndex()]);
  EXPECT_FALSE(copied.AreXYValues);
  EXPECT_EQ(copied.Match1, 3);
  EXPECT_EQ(copied.Match2, 7);
  EXPECT_TRUE(copied.UseRound && copied.ScaledComponentOffset && copied.OverlapCompound);
  TGlyphLayerMaster& copiedLayer = *copy[simple]->Layers().DefaultMaster();
  const TTrueTypePoint& point = *copiedLayer.Outline().Elements().OutlineContours()[0]->Items(0);
  EXPECT_EQ(point.Flags, TTrueTypePointFlags{});
  EXPECT_TRUE(point.IsEqual(*layer.Outline().Elements().OutlineContours()[0]->Items(0)));
  EXPECT_EQ(copiedLayer.Metrics().ValueAW(), 500.1);
  EXPECT_EQ(copiedLayer.Mask().Outline().Elements().Count(), layer.Outline().Elements().Count());
}

TEST(OpenTypeExporter, ExistingFilesAndAbort) {
  TFontContainer font;
  MakeFont(font);
  const test::TScratch scratch("exporter_existing");
  const std::string target = scratch.fPath + "/font.ttf";
  test::WriteFileBytes(target, {'o', 'l', 'd'});

  TCustomTTFExportOptions skip = PlainOptions();
  skip.ExistingFiles = TExistingFileAction::efaSkip;
  TOpenTypeExporter(font, skip, nullptr).ExportToFile(target);
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));

  // Aborted while the tables are written: the old file stays, no temporary file is left.
  TCustomTTFExportOptions overwrite = PlainOptions();
  TOpenTypeExporter aborted(font, overwrite, nullptr);
  aborted.OnProgress = [&](TObjectEx*, const std::string&, int aPercentage, bool) {
    if (aPercentage >= 75) aborted.Abort();
  };
  EXPECT_THROW(aborted.ExportToFile(target), ETTFExportAborted);
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(FilesIn(scratch.fPath), 1u);

  TCustomTTFExportOptions unique = PlainOptions();
  unique.ExistingFiles = TExistingFileAction::efaForceUnique;
  TOpenTypeExporter(font, unique, nullptr).ExportToFile(target);
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(FileExists(scratch.fPath + "/font(1).ttf"));

  TCustomTTFExportOptions rename = PlainOptions();
  rename.ExistingFiles = TExistingFileAction::efaRenameExisting;
  TOpenTypeExporter installed(font, rename, nullptr);
  installed.IsInstalledFont = [](const std::string&) { return true; };
  EXPECT_NE(test::ExceptionMessage([&] { installed.ExportToFile(target); }).find("You can't rename a font file"),
            std::string::npos);
  TOpenTypeExporter(font, rename, nullptr).ExportToFile(target);
  EXPECT_EQ(test::ReadFileBytes(scratch.fPath + "/font(2).ttf"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(U32(test::ReadFileBytes(target), 0), 0x00010000u);
}

TEST(OpenTypeExporter, FileNamesFromFontDataStayInTheFolder) {
  EXPECT_NE(test::ExceptionMessage([] { sfnt::SafeBaseName("../x"); }), "");
  EXPECT_NE(test::ExceptionMessage([] { sfnt::SafeBaseName("/etc/passwd"); }), "");
  EXPECT_NE(test::ExceptionMessage([] { sfnt::SafeBaseName("a/../../b"); }), "");
  EXPECT_EQ(sfnt::SafeBaseName("sub/name.ttf"), "name.ttf");
  EXPECT_EQ(sfnt::SafeBaseName(std::string("a\x01:b\x7f", 6)), "ab\x7f");
  EXPECT_EQ(sfnt::SafeBaseName(""), "Font");

  // A variable-font entry named "../x" is refused before anything is written.
  TFontContainer font;
  font.AssignVX14(const_cast<TFontContainer&>(Inter()));
  font.VariableFonts().Add().SetFileName("../x");
  const test::TScratch scratch("exporter_names");
  const std::string inner = scratch.fPath + "/inner";
  ASSERT_TRUE(ForceFolders(inner));
  TCustomTTFExportOptions options = PlainOptions();
  options.ExportVar = TExportVar::evVariable;
  EXPECT_NE(test::ExceptionMessage([&] { TOpenTypeExporter(font, options, nullptr).ExportToFolder(inner); }), "");
  EXPECT_FALSE(FileExists(scratch.fPath + "/x.ttf"));

  // Family and style names that look like paths make a plain name in the folder.
  TFontContainer plain;
  MakeFont(plain);
  plain.GlobalMetrics().fFontName.SetDefaultName("../../etc/passwd");
  plain.GetDefaultVarInstance()->StyleName().SetDefaultName("/a/b");
  TCustomTTFExportOptions single = PlainOptions();
  TOpenTypeExporter(plain, single, nullptr).ExportToFolder(inner);
  EXPECT_EQ(FilesIn(inner), 1u);
  EXPECT_EQ(FilesIn(scratch.fPath), 0u);
  for (const auto& entry : std::filesystem::directory_iterator(inner))
    EXPECT_EQ(entry.path().filename().string().find('/'), std::string::npos);
}

// --- options

TEST(ExportOptions, KeysOfTheProjectSettings) {
  TMemIniFile ini;
  ini.LoadFromText("[options.ttf]\ninstances=3\noutlinefmt=1\ncolor=3\nfiles=2\npath=/out\n[options]\nautometrics=1\n");
  TIniFileTTFExportOptions options(ini, "options.ttf");
  EXPECT_EQ(options.ExportVar, TExportVar::evSingleInstance);
  EXPECT_TRUE(options.ExportAsCFF);
  EXPECT_EQ(options.FileExtension(), ".otf");
  EXPECT_EQ(options.ColorFormat, TColorFormat::cfSVGCPAL);
  EXPECT_EQ(options.ExistingFiles, TExistingFileAction::efaSkip);
  EXPECT_EQ(options.Folder, "/out");
  EXPECT_EQ(options.IncludeHinting, TTTFEIncludeHinting::tsvNever);  // no "hinting" key
  EXPECT_EQ(options.ComponentAction, TComponentAction::comDecomposeScaled);
  EXPECT_TRUE(options.AutoCalcs.Contains(TExportAutoCalc::eacMetrics));
  EXPECT_TRUE(options.AutoCalcs.Contains(TExportAutoCalc::eacModified));
  EXPECT_EQ(options.ExportOption, TGlyphExportOption::eoAll);

  struct TCase {
    const char* Key;
    int Value;
    std::function<bool(const TIniFileTTFExportOptions&)> Check;
  };
  const std::vector<TCase> cases{
      {"instances", 4, [](const auto& o) { return o.ExportVar == TExportVar::evFromAxisValues; }},
      {"instances", 1, [](const auto& o) { return o.ExportVar == TExportVar::evAllMasters; }},
      {"instances", 9, [](const auto& o) { return o.ExportVar == TExportVar::evVariable; }},
      {"hinting", 2, [](const auto& o) { return o.IncludeHinting == TTTFEIncludeHinting::tsvDefault; }},
      {"hinting", 1, [](const auto& o) { return o.IncludeHinting == TTTFEIncludeHinting::tsvAlways; }},
      {"hinting", 7, [](const auto& o) { return o.IncludeHinting == TTTFEIncludeHinting::tsvDefault; }},
      {"color", 4, [](const auto& o) { return o.ColorFormat == TColorFormat::cfBoth; }},
      {"color", 2, [](const auto& o) { return o.ColorFormat == TColorFormat::cfSVG; }},
      {"color", 5, [](const auto& o) { return o.ColorFormat == TColorFormat::cfNone; }},
      {"outlinefmt", 2, [](const auto& o) { return !o.ExportAsCFF; }},
      {"psnames", 2, [](const auto& o) { return o.IncludeGlyphNames == TGlyphNameStyle::gnsProduction; }},
      {"opencontours", 3, [](const auto& o) { return o.OpenContours == TOpenContours::ocDoubleStroke; }},
      {"versions", 2, [](const auto& o) { return o.WOFFVersions == 2; }},
  };
  for (const TCase& c : cases) {
    TMemIniFile one;
    one.WriteInteger("s", c.Key, c.Value);
    EXPECT_TRUE(c.Check(TIniFileTTFExportOptions(one, "s"))) << c.Key << "=" << c.Value;
  }
}

}  // namespace
}  // namespace vf
