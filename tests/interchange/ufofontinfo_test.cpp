// fontinfo.plist read into the font: real UFOs against ufoLib2's reading of
// them, and the edge cases of the key mapping and its completion one small
// file at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "fontdata/globalmetrics.h"
#include "interchange/ufo/ufoimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ufopeer.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// Reads aFolder's fontinfo.plist into aFont and completes it.
void ImportFontInfo(TFontContainer& aFont, const std::string& aFolder) {
  TUFOReader reader(aFont, aFolder);
  aFont.BeginUpdate();
  try {
    reader.ReadFontInfo();
    reader.CompleteFontInfo();
  } catch (...) {
    aFont.EndUpdate();
    throw;
  }
  aFont.EndUpdate();
}

// A property-list text as ReadString gives it: trimmed, CR LF line breaks.
std::string PlistString(const std::string& aText) {
  std::string t = aText;
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.pop_back();
  size_t b = 0;
  while (b < t.size() && static_cast<unsigned char>(t[b]) <= ' ') ++b;
  std::string out;
  for (char c : t.substr(b)) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

uint64_t Bits(const nlohmann::json& aNumbers) {
  uint64_t bits = 0;
  for (int n : aNumbers) bits |= uint64_t{1} << n;
  return bits;
}

TEST(UFOFontInfo, RealUFOsReadAsUfoLib2ReadsThem) {
  for (const char* file : {"truetype/dejavu/DejaVuSans.ttf", "opentype/cantarell/Cantarell-Regular.otf"}) {
    SCOPED_TRACE(file);
    const std::string ufo = test::PeerUFOFromFont(test::SystemFont(file));
    ASSERT_FALSE(ufo.empty());
    const nlohmann::json peer = nlohmann::json::parse(test::PeerFontInfo(ufo));
    TFontContainer font;
    ImportFontInfo(font, ufo);
    TGlobalMetrics& g = font.GlobalMetrics();
    TFontMaster& master = *font.FontMasters().DefaultMaster();
    TVariationMetrics& m = master.Metrics();
    TMetricsExtended& ex = master.MetricsEx();
    TVarInstance& instance = *font.GetDefaultVarInstance();
    const struct {
      const char* Key;
      std::function<std::string()> Ours;
    } names[] = {
        {"familyName", [&] { return g.fFontName.GetDefaultName(); }},
        {"styleName", [&] { return instance.StyleName().GetDefaultName(); }},
        {"styleMapFamilyName", [&] { return instance.NameFontFamily().GetDefaultName(); }},
        {"copyright", [&] { return g.fNameCopyright.GetDefaultName(); }},
        {"trademark", [&] { return g.fNameTrademark.GetDefaultName(); }},
        {"openTypeNameDesigner", [&] { return g.fNameDesigner.GetDefaultName(); }},
        {"openTypeNameDesignerURL", [&] { return g.fNameDesignerURL.GetDefaultName(); }},
        {"openTypeNameManufacturer", [&] { return g.fNameVendor.GetDefaultName(); }},
        {"openTypeNameManufacturerURL", [&] { return g.fNameVendorURL.GetDefaultName(); }},
        {"openTypeNameLicense", [&] { return g.fNameLicense.GetDefaultName(); }},
        {"openTypeNameLicenseURL", [&] { return g.fNameLicenseURL.GetDefaultName(); }},
        {"openTypeNameVersion", [&] { return instance.NameVersion().GetDefaultName(); }},
        {"openTypeNameUniqueID", [&] { return instance.NameUniqueFontID().GetDefaultName(); }},
        {"openTypeNameDescription", [&] { return g.fNameDescription.GetDefaultName(); }},
        {"openTypeNameSampleText", [&] { return g.fNameSample.GetDefaultName(); }},
        {"postscriptFontName", [&] { return instance.NamePostScript().GetDefaultName(); }},
    };
    int compared = 0;
    for (const auto& n : names)
      if (peer.contains(n.Key)) {
        EXPECT_EQ(n.Ours(), PlistString(peer[n.Key])) << n.Key;
        ++compared;
      }
    const struct {
      const char* Key;
      std::function<int64_t()> Ours;
    } numbers[] = {
        {"unitsPerEm", [&] { return g.fUnitsPerEm; }},
        {"xHeight", [&] { return m.f_xhgt; }},
        {"capHeight", [&] { return m.f_cpht; }},
        {"italicAngle", [&] { return std::lround(ex.fItalicAngle); }},
        {"openTypeHeadLowestRecPPEM", [&] { return g.fLowestRecPPEM; }},
        {"openTypeHheaAscender", [&] { return ex.fAscender; }},
        {"openTypeHheaDescender", [&] { return ex.fDescender; }},
        {"openTypeHheaLineGap", [&] { return ex.fLineGap; }},
        {"openTypeHheaCaretSlopeRise", [&] { return m.f_hcrs; }},
        {"openTypeHheaCaretSlopeRun", [&] { return m.f_hcrn; }},
        {"openTypeHheaCaretOffset", [&] { return m.f_hcof; }},
        {"openTypeOS2WidthClass", [&] { return instance.WidthClass(); }},
        {"openTypeOS2WeightClass", [&] { return instance.WeightClass(); }},
        {"openTypeOS2TypoAscender", [&] { return m.f_hasc; }},
        {"openTypeOS2TypoDescender", [&] { return m.f_hdsc; }},
        {"openTypeOS2TypoLineGap", [&] { return m.f_hlgp; }},
        {"openTypeOS2WinAscent", [&] { return m.f_hcla; }},
        {"openTypeOS2WinDescent", [&] { return -m.f_hcld; }},  // stored with the descender's sign
        {"openTypeOS2SubscriptXSize", [&] { return m.f_sbxs; }},
        {"openTypeOS2SubscriptYSize", [&] { return m.f_sbys; }},
        {"openTypeOS2SubscriptXOffset", [&] { return m.f_sbxo; }},
        {"openTypeOS2SubscriptYOffset", [&] { return m.f_sbyo; }},
        {"openTypeOS2SuperscriptXSize", [&] { return m.f_spxs; }},
        {"openTypeOS2SuperscriptYSize", [&] { return m.f_spys; }},
        {"openTypeOS2SuperscriptXOffset", [&] { return m.f_spxo; }},
        {"openTypeOS2SuperscriptYOffset", [&] { return m.f_spyo; }},
        {"openTypeOS2StrikeoutSize", [&] { return m.f_strs; }},
        {"openTypeOS2StrikeoutPosition", [&] { return m.f_stro; }},
        {"postscriptUnderlineThickness", [&] { return m.f_unds; }},
        {"postscriptUnderlinePosition", [&] { return m.f_undo; }},
        {"openTypeHeadCreatedSeconds", [&] { return g.fCreated; }},
        {"versionMajor", [&] { return g.fFontRevision.Major; }},
        {"versionMinor", [&] { return g.fFontRevision.GetFractionThousandths(); }},
    };
    for (const auto& n : numbers)
      if (peer.contains(n.Key)) {
        EXPECT_EQ(n.Ours(), std::llrint(peer[n.Key].get<double>())) << n.Key;
        ++compared;
      }
    const struct {
      const char* Key;
      std::function<uint64_t()> Ours;
    } bits[] = {
        {"openTypeHeadFlags", [&] { return static_cast<uint64_t>(g.fFlags); }},
        {"openTypeOS2Selection", [&] { return static_cast<uint64_t>(instance.Selection()); }},
        {"openTypeOS2Type", [&] { return static_cast<uint64_t>(g.fFontEmbedding); }},
        {"openTypeOS2CodePageRanges", [&] { return g.fCodePageRange1 | uint64_t{g.fCodePageRange2} << 32; }},
    };
    for (const auto& b : bits)
      if (peer.contains(b.Key)) {
        EXPECT_EQ(b.Ours(), Bits(peer[b.Key])) << b.Key;
        ++compared;
      }
    if (peer.contains("openTypeOS2UnicodeRanges")) {
      std::array<uint32_t, 4> words{};
      for (int n : peer["openTypeOS2UnicodeRanges"]) words[static_cast<size_t>(n / 32)] |= uint32_t{1} << (n % 32);
      EXPECT_EQ((std::array<uint32_t, 4>{g.fUnicodeRange1, g.fUnicodeRange2, g.fUnicodeRange3, g.fUnicodeRange4}),
                words);
    }
    if (peer.contains("openTypeOS2VendorID")) {
      const std::string id = peer["openTypeOS2VendorID"];
      EXPECT_EQ(g.fVendID.ToString(), (id + "    ").substr(0, 4));
    }
    if (peer.contains("openTypeOS2Panose")) {
      const TPanose& p = instance.Panose();
      EXPECT_EQ((std::vector<int>{p.FamilyType, p.SerifStyle, p.Weight, p.Proportion, p.Contrast, p.StrokeVariation,
                                  p.ArmStyle, p.Letterform, p.Midline, p.XHeight}),
                peer["openTypeOS2Panose"].get<std::vector<int>>());
    }
    const nlohmann::json& gasp = peer["openTypeGaspRangeRecords"];
    ASSERT_EQ(font.GaspRanges().Count(), static_cast<int>(gasp.size()));
    for (size_t i = 0; i < gasp.size(); ++i) {
      EXPECT_EQ(font.GaspRanges()[static_cast<int>(i)].RangeMaxPPEM, gasp[i]["rangeMaxPPEM"].get<int>());
      EXPECT_EQ(static_cast<uint64_t>(font.GaspRanges()[static_cast<int>(i)].RangeGaspBehavior),
                Bits(gasp[i]["rangeGaspBehavior"]));
      if (i < 10) {
        EXPECT_EQ(m.GetGasp(static_cast<int>(i)), gasp[i]["rangeMaxPPEM"].get<int>());
      }
    }
    // The name records of language 1033 reach the default instance's names,
    // but for those a key later in the (sorted) file names again: postscript,
    // style-map and style names and the trademark.
    const std::set<int> namedLater = {1, 2, 6, 7, 17};
    for (const nlohmann::json& r : peer["openTypeNameRecords"]) {
      const int id = r["nameID"].get<int>();
      if (r["languageID"] != 1033 || namedLater.count(id) > 0) continue;
      if (TSingleNameList* list = font.GetSingleNameListByNameID(id)) {
        EXPECT_EQ(list->GetDefaultName(), PlistString(r["string"])) << "name " << id;
      }
    }
    EXPECT_GT(compared, 30);
  }
}

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n";

TEST(UFOFontInfo, KeysAndTheirCompletion) {
  struct TView {
    TGlobalMetrics& g;
    TVariationMetrics& m;
    TMetricsExtended& ex;
    TVarInstance& instance;
  };
  const struct {
    const char* Name;
    const char* Pairs;
    std::function<std::string(const TView&)> Value;
    const char* Expected;  // the value, or the error's start
  } cases[] = {
      {"the ascender fills the three ascents", "<key>ascender</key><integer>750</integer>",
       [](const TView& v) { return std::to_string(v.m.f_hcla) + " " + std::to_string(v.m.f_hasc) + " " + std::to_string(v.ex.fAscender); },
       "750 750 750"},
      {"a win ascent of its own", "<key>ascender</key><integer>750</integer><key>openTypeOS2WinAscent</key><integer>900</integer>",
       [](const TView& v) { return std::to_string(v.m.f_hcla) + " " + std::to_string(v.m.f_hasc) + " " + std::to_string(v.ex.fAscender); },
       "900 750 750"},
      {"the win descent negated", "<key>openTypeOS2WinDescent</key><integer>250</integer><key>openTypeOS2WinAscent</key><integer>1</integer>",
       [](const TView& v) { return std::to_string(v.m.f_hcld); }, "-250"},
      {"the descender as win descent", "<key>descender</key><integer>-250</integer>",
       [](const TView& v) { return std::to_string(v.m.f_hcld) + " " + std::to_string(v.m.f_hdsc) + " " + std::to_string(v.ex.fDescender); },
       "-250 -250 -250"},
      {"no vertical metrics at all", "<key>unitsPerEm</key><integer>1000</integer>",
       [](const TView& v) { return std::to_string(v.m.f_hcla) + " " + std::to_string(v.m.f_hcld) + " " + std::to_string(v.m.f_hlgp); },
       "0 0 0"},
      {"an italic angle rounds half to even", "<key>italicAngle</key><real>-11.5</real>",
       [](const TView& v) { return std::to_string(v.ex.fItalicAngle); }, "-12.000000"},
      {"versionMinor counts thousandths", "<key>versionMajor</key><integer>1</integer><key>versionMinor</key><integer>500</integer>",
       [](const TView& v) { return v.g.fFontRevision.ToFontVersionString(); }, "1.500"},
      {"a versionMinor above 999 is a raw fraction", "<key>versionMajor</key><integer>2</integer><key>versionMinor</key><integer>32768</integer>",
       [](const TView& v) { return std::to_string(v.g.fFontRevision.Raw()); }, "163840"},
      {"a short vendor ID is padded", "<key>openTypeOS2VendorID</key><string>AB</string>",
       [](const TView& v) { return "[" + v.g.fVendID.ToString() + "]"; }, "[AB  ]"},
      {"a long vendor ID is cut", "<key>openTypeOS2VendorID</key><string>ABCDE</string>",
       [](const TView& v) { return v.g.fVendID.ToString(); }, "ABCD"},
      {"bold maps to Bold", "<key>styleMapStyleName</key><string>bold italic</string>",
       [](const TView& v) { return v.instance.NameFontSubfamily().GetDefaultName(); }, "Bold Italic"},
      {"Bold is ignored", "<key>styleMapStyleName</key><string>Bold</string>",
       [](const TView& v) { return "[" + v.instance.NameFontSubfamily().GetDefaultName() + "]"; }, "[]"},
      {"a key in other case is ignored", "<key>familyname</key><integer>1</integer>",
       [](const TView& v) { return "[" + v.g.fFontName.GetDefaultName() + "]"; }, "[]"},
      {"the later of two keys with one target wins",
       "<key>familyName</key><string>A</string><key>openTypeNamePreferredFamilyName</key><string>B</string>",
       [](const TView& v) { return v.g.fFontName.GetDefaultName(); }, "B"},
      {"a name record of language 1033",
       "<key>openTypeNameRecords</key><array><dict><key>nameID</key><integer>0</integer><key>languageID</key>"
       "<integer>1033</integer><key>string</key><string>C</string></dict><dict><key>nameID</key><integer>0</integer>"
       "<key>languageID</key><integer>1031</integer><key>string</key><string>D</string></dict></array>",
       [](const TView& v) { return v.g.fNameCopyright.GetDefaultName() + std::to_string(v.g.fNameCopyright.Count()); },
       "C1"},
      {"gasp ranges", "<key>openTypeGaspRangeRecords</key><array><dict><key>rangeMaxPPEM</key><integer>9</integer>"
                      "<key>rangeGaspBehavior</key><array><integer>0</integer><integer>3</integer></array></dict></array>",
       [](const TView& v) { return std::to_string(v.m.f_gsp0); }, "9"},
      {"the PANOSE bytes and family class",
       "<key>openTypeOS2Panose</key><array><integer>2</integer><integer>11</integer><integer>6</integer><integer>3</integer>"
       "<integer>3</integer><integer>8</integer><integer>4</integer><integer>2</integer><integer>2</integer><integer>4</integer>"
       "</array><key>openTypeOS2FamilyClass</key><array><integer>8</integer><integer>1</integer></array>",
       [](const TView& v) { return std::to_string(v.instance.Panose().Weight) + " " + std::to_string(v.instance.FamilyClass()); },
       "6 2049"},
      {"the selection without bit 7 leaves the typo metrics off",
       "<key>openTypeOS2Selection</key><array><integer>8</integer></array>",
       [](const TView& v) { return std::to_string(v.g.fUseTypoMetrics) + " " + std::to_string(v.instance.Selection()); },
       "0 256"},
      {"the selection's bit 7 turns the typo metrics on",
       "<key>openTypeOS2Selection</key><array><integer>7</integer></array>",
       [](const TView& v) { return std::to_string(v.g.fUseTypoMetrics) + " " + std::to_string(v.instance.Selection()); },
       "1 128"},
      {"postscriptFullName is the full name", "<key>postscriptFullName</key><string>A B</string>",
       [](const TView& v) { return v.instance.NameFullFontName().GetDefaultName(); }, "A B"},
      {"the typo line gap is 0 without its key", "<key>openTypeHheaLineGap</key><integer>5</integer>",
       [](const TView& v) { return std::to_string(v.m.f_hlgp) + " " + std::to_string(v.ex.fLineGap); }, "0 5"},
      {"a weight class of 0", "<key>openTypeOS2WeightClass</key><integer>0</integer>", nullptr,
       "Integer out of range: 0 [1-1000]"},
      {"a PANOSE of nine", "<key>openTypeOS2Panose</key><array><integer>2</integer></array>", nullptr,
       "Expecting 10 integers"},
      {"a selection bit above 15", "<key>openTypeOS2Selection</key><array><integer>16</integer></array>", nullptr,
       "Bit number out of range: 16"},
      {"a negative unitsPerEm", "<key>unitsPerEm</key><integer>-1</integer>", nullptr,
       "Negative integer value not allowed: integer - -1"},
      {"a gasp value that is no array", "<key>openTypeGaspRangeRecords</key><dict/>", nullptr,
       "Expecting an array: dict - "},
      {"a date off the pattern", "<key>openTypeHeadCreated</key><string>10.3.2023</string>", nullptr,
       "'10.3.2023' is not a valid date and time"},
      {"an odd dict", "<key>unitsPerEm</key>", nullptr, "Not an even number of nodes in dict"},
      {"a value of the wrong element", "<key>familyName</key><integer>1</integer>", nullptr,
       "Expecting a string: integer - 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TScratch scratch("ufo_fontinfo");
    test::WriteFileText(scratch.fPath + "/fontinfo.plist", std::string(kHead) + c.Pairs + "\n</dict>\n</plist>\n");
    TFontContainer font;
    const std::string message = test::ExceptionMessage([&] { ImportFontInfo(font, scratch.fPath); });
    if (!c.Value) {
      EXPECT_EQ(message.rfind(c.Expected, 0), 0u) << message;
      EXPECT_NE(message.find(scratch.fPath + "/fontinfo.plist"), std::string::npos) << message;
      continue;
    }
    ASSERT_EQ(message, "");
    TFontMaster& master = *font.FontMasters().DefaultMaster();
    EXPECT_EQ(c.Value({font.GlobalMetrics(), master.Metrics(), master.MetricsEx(), *font.GetDefaultVarInstance()}),
              c.Expected);
  }
}

TEST(UFOFontInfo, NoFileLeavesTheFontAsItWas) {
  test::TScratch scratch("ufo_fontinfo_none");
  TFontContainer font;
  EXPECT_NO_THROW(ImportFontInfo(font, scratch.fPath));
  EXPECT_EQ(font.GlobalMetrics().fUnitsPerEm, 0);
}

}  // namespace
}  // namespace vf
