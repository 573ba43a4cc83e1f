// The fontinfo.plist part of the UFO importer: each key the program knows
// goes to its place in the global metrics, the default master's metrics, the
// default instance, the gasp ranges or the name records; the rest is ignored
// unread. Pairs are handled in file order, so of two keys with one target the
// later wins.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "interchange/ufo/ufoimporter.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

class TDictGaspRangeRecords : public TBaseDictUFO {
public:
  using TBaseDictUFO::TBaseDictUFO;
  std::string ClassName() const override { return "TDictGaspRangeRecords"; }
  uint32_t fRangeGaspBehavior = 0, fRangeMaxPPEM = 0;

protected:
  void ProcessPair(pugi::xml_node aKey, pugi::xml_node aValue) override {
    const std::string key = NodeText(aKey);
    if (key == "rangeGaspBehavior")
      fRangeGaspBehavior = ReadBitSet(aValue);
    else if (key == "rangeMaxPPEM")
      fRangeMaxPPEM = static_cast<uint32_t>(CheckRange(ReadInteger(aValue, true), 0, 65535));
  }
  void AfterDict() override {
    fUFOImporter.fFontContainer.GaspRanges().AddGaspRange(static_cast<int32_t>(fRangeMaxPPEM),
                                                          static_cast<int32_t>(fRangeGaspBehavior));
  }
};

class TDictNameRecords : public TBaseDictUFO {
public:
  using TBaseDictUFO::TBaseDictUFO;
  std::string ClassName() const override { return "TDictNameRecords"; }
  uint32_t fNameID = 0, fPlatformID = 0, fEncodingID = 0, fLanguageID = 0;
  std::string fString;

protected:
  void ProcessPair(pugi::xml_node aKey, pugi::xml_node aValue) override {
    const std::string key = NodeText(aKey);
    if (key == "nameID")
      fNameID = static_cast<uint32_t>(ReadInteger(aValue, false));
    else if (key == "platformID")
      fPlatformID = static_cast<uint32_t>(ReadInteger(aValue, false));
    else if (key == "encodingID")
      fEncodingID = static_cast<uint32_t>(ReadInteger(aValue, false));
    else if (key == "languageID")
      fLanguageID = static_cast<uint32_t>(ReadInteger(aValue, false));
    else if (key == "string")
      fString = ReadString(aValue);
  }
  void AfterDict() override {
    if (fLanguageID == 1033)
      fUFOImporter.fFontContainer.ForceNamingRecord(1033, static_cast<int32_t>(fNameID), fString);
  }
};

template <class THandler>
void ReadArrayOfDicts(TUFOReader& aReader, pugi::xml_node aValue) {
  if (aValue.type() != pugi::node_element || std::string_view(aValue.name()) != "array")
    aReader.RaiseValueError("Expecting an array: %s - %s", aValue);
  for (pugi::xml_node child : ChildNodes(aValue)) THandler(aReader).Process(child);
}

int32_t Negated(int32_t aValue) {
  return static_cast<int32_t>(std::clamp<int64_t>(-int64_t{aValue}, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The style-map style names and the subfamily names they give.
void SetStyleMapStyleName(TUFOReader& aReader, const std::string& aText) {
  static const std::unordered_map<std::string_view, std::string_view> kNames = {
      {"regular", "Regular"}, {"italic", "Italic"}, {"bold", "Bold"}, {"bold italic", "Bold Italic"}};
  if (const auto it = kNames.find(aText); it != kNames.end())
    aReader.Instance().NameFontSubfamily().ForceName(std::string(it->second));
}

using TFontInfoKey = void (*)(TUFOReader&, pugi::xml_node);

// Readers: S ReadString, I ReadInteger, R ReadIntegerOrReal; N: negatives
// allowed ("any sign"), P: not.
#define VF_NAME(key, target) \
  {key, [](TUFOReader& r, pugi::xml_node v) { target.ForceName(r.ReadString(v)); }}
#define VF_METRIC(key, field) \
  {key, [](TUFOReader& r, pugi::xml_node v) { r.Metrics().field = r.ReadIntegerOrReal(v, true); }}

const std::unordered_map<std::string_view, TFontInfoKey>& FontInfoKeys() {
  static const std::unordered_map<std::string_view, TFontInfoKey> kKeys = {
      VF_NAME("familyName", r.Global().fFontName),
      VF_NAME("styleName", r.Instance().StyleName()),
      VF_NAME("styleMapFamilyName", r.Instance().NameFontFamily()),
      {"styleMapStyleName", [](TUFOReader& r, pugi::xml_node v) { SetStyleMapStyleName(r, r.ReadString(v)); }},
      {"versionMajor",
       [](TUFOReader& r, pugi::xml_node v) { r.fVersionMajor = static_cast<uint16_t>(r.ReadInteger(v, false)); }},
      {"versionMinor",
       [](TUFOReader& r, pugi::xml_node v) { r.fVersionMinor = static_cast<int16_t>(r.ReadInteger(v, false)); }},
      VF_NAME("copyright", r.Global().fNameCopyright),
      VF_NAME("trademark", r.Global().fNameTrademark),
      {"unitsPerEm", [](TUFOReader& r, pugi::xml_node v) { r.Global().fUnitsPerEm = r.ReadIntegerOrReal(v, false); }},
      {"descender", [](TUFOReader& r, pugi::xml_node v) { r.fDescender = r.ReadIntegerOrReal(v, true); }},
      VF_METRIC("xHeight", f_xhgt),
      VF_METRIC("capHeight", f_cpht),
      {"ascender", [](TUFOReader& r, pugi::xml_node v) { r.fAscender = r.ReadIntegerOrReal(v, true); }},
      {"italicAngle", [](TUFOReader& r, pugi::xml_node v) { r.MetricsEx().fItalicAngle = r.ReadIntegerOrReal(v, true); }},
      {"note", [](TUFOReader& r, pugi::xml_node v) { r.fMaster->SetNote(r.ReadString(v)); }},
      {"openTypeGaspRangeRecords",
       [](TUFOReader& r, pugi::xml_node v) {
         ReadArrayOfDicts<TDictGaspRangeRecords>(r, v);
         r.fFontContainer.GaspRanges().UpdateMetrics(r.Metrics());
       }},
      {"openTypeHeadCreated",
       [](TUFOReader& r, pugi::xml_node v) {
         r.Global().fCreated = r.Global().fModified = DateTimeToLongDateTime(r.ReadDate(v));
       }},
      {"openTypeHeadLowestRecPPEM",
       [](TUFOReader& r, pugi::xml_node v) { r.Global().fLowestRecPPEM = r.ReadIntegerOrReal(v, false); }},
      {"openTypeHeadFlags",
       [](TUFOReader& r, pugi::xml_node v) { r.Global().fFlags = static_cast<int32_t>(r.ReadBitRanges(v, 0, 15)[0]); }},
      {"openTypeHheaAscender", [](TUFOReader& r, pugi::xml_node v) { r.MetricsEx().fAscender = r.ReadIntegerOrReal(v, true); }},
      {"openTypeHheaDescender",
       [](TUFOReader& r, pugi::xml_node v) { r.MetricsEx().fDescender = r.ReadIntegerOrReal(v, true); }},
      {"openTypeHheaLineGap", [](TUFOReader& r, pugi::xml_node v) { r.MetricsEx().fLineGap = r.ReadIntegerOrReal(v, true); }},
      {"openTypeHheaCaretSlopeRise", [](TUFOReader& r, pugi::xml_node v) { r.Metrics().f_hcrs = r.ReadInteger(v, true); }},
      {"openTypeHheaCaretSlopeRun", [](TUFOReader& r, pugi::xml_node v) { r.Metrics().f_hcrn = r.ReadInteger(v, true); }},
      VF_METRIC("openTypeHheaCaretOffset", f_hcof),
      VF_NAME("openTypeNameDesigner", r.Global().fNameDesigner),
      VF_NAME("openTypeNameDesignerURL", r.Global().fNameDesignerURL),
      VF_NAME("openTypeNameManufacturer", r.Global().fNameVendor),
      VF_NAME("openTypeNameManufacturerURL", r.Global().fNameVendorURL),
      VF_NAME("openTypeNameLicense", r.Global().fNameLicense),
      VF_NAME("openTypeNameLicenseURL", r.Global().fNameLicenseURL),
      VF_NAME("openTypeNameVersion", r.Instance().NameVersion()),
      VF_NAME("openTypeNameUniqueID", r.Instance().NameUniqueFontID()),
      VF_NAME("openTypeNameDescription", r.Global().fNameDescription),
      VF_NAME("openTypeNamePreferredFamilyName", r.Global().fFontName),
      VF_NAME("openTypeNamePreferredSubfamilyName", r.Instance().StyleName()),
      VF_NAME("openTypeNameCompatibleFullName", r.Instance().NameCompatibleFull()),
      VF_NAME("openTypeNameSampleText", r.Global().fNameSample),
      VF_NAME("openTypeNameWWSFamilyName", r.Instance().NameWWSFamily()),
      VF_NAME("openTypeNameWWSSubfamilyName", r.Instance().NameWWSSubfamily()),
      {"openTypeNameRecords", [](TUFOReader& r, pugi::xml_node v) { ReadArrayOfDicts<TDictNameRecords>(r, v); }},
      {"openTypeOS2WidthClass",
       [](TUFOReader& r, pugi::xml_node v) { r.Instance().SetWidthClass(r.CheckRange(r.ReadInteger(v, true), 1, 9)); }},
      {"openTypeOS2WeightClass",
       [](TUFOReader& r, pugi::xml_node v) {
         r.Instance().SetWeightClass(r.CheckRange(r.ReadInteger(v, true), 1, 1000));
       }},
      {"openTypeOS2Selection",
       [](TUFOReader& r, pugi::xml_node v) {
         const int selection = static_cast<int>(r.ReadBitRanges(v, 0, 15)[0]);
         r.Instance().SetSelection(selection);
         // Bit 7 says whether the typo metrics are the line metrics; the
         // font keeps that choice as a setting of its own.
         r.Global().fUseTypoMetrics = (selection & 0x80) != 0;
       }},
      {"openTypeOS2VendorID",
       [](TUFOReader& r, pugi::xml_node v) {
         const std::string text = r.ReadString(v);
         // Four characters, non-ASCII ones as '?'.
         std::string id;
         for (size_t i = 0; i < text.size() && id.size() < 4; ++i) {
           const unsigned char c = static_cast<unsigned char>(text[i]);
           if (c < 0x80)
             id += static_cast<char>(c);
           else if ((c & 0xC0) != 0x80)
             id += '?';
         }
         r.Global().fVendID = TTag((id + "    ").substr(0, 4));
       }},
      {"openTypeOS2Panose",
       [](TUFOReader& r, pugi::xml_node v) {
         const std::vector<int32_t> n = r.ReadIntegerList(v, 10);
         auto b = [&](size_t i) { return static_cast<uint8_t>(n[i]); };
         r.Instance().SetPanose({b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9)});
       }},
      {"openTypeOS2FamilyClass",
       [](TUFOReader& r, pugi::xml_node v) {
         const std::vector<int32_t> n = r.ReadIntegerList(v, 2);
         r.Instance().SetFamilyClass(static_cast<int>(static_cast<int64_t>(n[0]) * 256 + n[1]));
       }},
      {"openTypeOS2UnicodeRanges",
       [](TUFOReader& r, pugi::xml_node v) {
         const std::array<uint32_t, 4> w = r.ReadBitRanges(v, 0, 127);
         TGlobalMetrics& g = r.Global();
         g.fUnicodeRange1 = w[0], g.fUnicodeRange2 = w[1], g.fUnicodeRange3 = w[2], g.fUnicodeRange4 = w[3];
       }},
      {"openTypeOS2CodePageRanges",
       [](TUFOReader& r, pugi::xml_node v) {
         const std::array<uint32_t, 4> w = r.ReadBitRanges(v, 0, 63);
         r.Global().fCodePageRange1 = w[0], r.Global().fCodePageRange2 = w[1];
       }},
      VF_METRIC("openTypeOS2TypoAscender", f_hasc),
      VF_METRIC("openTypeOS2TypoDescender", f_hdsc),
      VF_METRIC("openTypeOS2TypoLineGap", f_hlgp),
      VF_METRIC("openTypeOS2WinAscent", f_hcla),
      {"openTypeOS2WinDescent",
       [](TUFOReader& r, pugi::xml_node v) { r.Metrics().f_hcld = Negated(r.ReadIntegerOrReal(v, true)); }},
      {"openTypeOS2Type",
       [](TUFOReader& r, pugi::xml_node v) {
         r.Global().fFontEmbedding = static_cast<int32_t>(r.ReadBitRanges(v, 0, 15)[0]);
       }},
      VF_METRIC("openTypeOS2SubscriptXSize", f_sbxs),
      VF_METRIC("openTypeOS2SubscriptYSize", f_sbys),
      VF_METRIC("openTypeOS2SubscriptXOffset", f_sbxo),
      VF_METRIC("openTypeOS2SubscriptYOffset", f_sbyo),
      VF_METRIC("openTypeOS2SuperscriptXSize", f_spxs),
      VF_METRIC("openTypeOS2SuperscriptYSize", f_spys),
      VF_METRIC("openTypeOS2SuperscriptXOffset", f_spxo),
      VF_METRIC("openTypeOS2SuperscriptYOffset", f_spyo),
      VF_METRIC("openTypeOS2StrikeoutSize", f_strs),
      VF_METRIC("openTypeOS2StrikeoutPosition", f_stro),
      VF_METRIC("openTypeVheaVertTypoAscender", f_vasc),
      VF_METRIC("openTypeVheaVertTypoDescender", f_vdsc),
      VF_METRIC("openTypeVheaVertTypoLineGap", f_vlgp),
      {"openTypeVheaCaretSlopeRise", [](TUFOReader& r, pugi::xml_node v) { r.fVheaCaretSlopeRise = r.ReadInteger(v, true); }},
      {"openTypeVheaCaretSlopeRun", [](TUFOReader& r, pugi::xml_node v) { r.fVheaCaretSlopeRun = r.ReadInteger(v, true); }},
      VF_METRIC("openTypeVheaCaretOffset", f_vcof),
      VF_NAME("postscriptFontName", r.Instance().NamePostScript()),
      VF_NAME("postscriptFullName", r.Instance().NameFullFontName()),
      VF_METRIC("postscriptUnderlineThickness", f_unds),
      VF_METRIC("postscriptUnderlinePosition", f_undo),
  };
  return kKeys;
}

#undef VF_NAME
#undef VF_METRIC

}  // namespace

void TUFOReader::ProcessFontInfoPair(pugi::xml_node aKey, pugi::xml_node aValue) {
  const std::string key = NodeText(aKey);
  fProcessedKeys.set(static_cast<size_t>(UFONameToKey(key)));
  const auto& keys = FontInfoKeys();
  if (const auto it = keys.find(key); it != keys.end()) it->second(*this, aValue);
}

void TUFOReader::ReadFontInfo() {
  EnsureDefaultMaster();
  const std::string path = (std::filesystem::path(fFolder) / "fontinfo.plist").string();
  ReadPlistDict(path, [this](pugi::xml_node aKey, pugi::xml_node aValue) { ProcessFontInfoPair(aKey, aValue); });
}

void TUFOReader::CompleteFontInfo() {
  EnsureDefaultMaster();
  auto met = [this](std::string_view aKey) { return fProcessedKeys.test(static_cast<size_t>(UFONameToKey(aKey))); };
  // The minor version counts thousandths, as every other tool reads it; a
  // value above 999 can only be a raw 16.16 fraction and is kept as one.
  TFixedRec& revision = Global().fFontRevision;
  revision.Major = static_cast<int16_t>(fVersionMajor);
  const uint16_t minor = static_cast<uint16_t>(fVersionMinor);
  if (minor <= 999)
    revision.SetFractionThousandths(minor);
  else
    revision.Minor = minor;
  TVariationMetrics& m = Metrics();
  TMetricsExtended& ex = MetricsEx();
  if (!met("openTypeOS2WinAscent")) m.f_hcla = fAscender;
  if (!met("openTypeOS2TypoAscender")) m.f_hasc = fAscender;
  if (!met("openTypeHheaAscender")) ex.fAscender = fAscender;
  if (!met("openTypeOS2WinDescent")) m.f_hcld = fDescender;
  if (!met("openTypeOS2TypoDescender")) m.f_hdsc = fDescender;
  if (!met("openTypeHheaDescender")) ex.fDescender = fDescender;
  if (m.f_hcla == 0 && m.f_hcld == 0) {
    m.f_hcla = fAscender;
    m.f_hcld = fDescender;
  }
  if (!met("openTypeOS2TypoLineGap")) m.f_hlgp = 0;
  if (!met("openTypeHheaLineGap")) ex.fLineGap = 0;
}

}  // namespace vf
