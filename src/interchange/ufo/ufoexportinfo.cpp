// The property lists of the UFO exporter that describe the font rather than
// its glyphs: metainfo.plist, fontinfo.plist (the model's names, metrics,
// OS/2 and head values of the exported master) and lib.plist.
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "fontdata/streamprimitives.h"
#include "foundation/textconv.h"
#include "interchange/ufo/ufoexporter.h"
#include "interchange/ufo/ufofontinfolist.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// The reverse-domain identifier of this writer in metainfo.plist.
constexpr const char* kCreator = "example.quillstone.vellumforge.ufoexporter";

// The bits UFO 3 lets each bit list hold: the head flags 0 to 14; of the
// OS/2 selection not italic, bold and regular (0, 5, 6: the style-map style
// name says those); of the embedding type 0 to 3, 8 and 9.
constexpr uint32_t kHeadFlagsBits = 0x7FFF;
constexpr uint32_t kSelectionBits = 0x039E;
constexpr uint32_t kEmbeddingBits = 0x030F;
constexpr uint32_t kUseTypoMetricsBit = 0x80;

// The key number of a fontinfo.plist key name.
int Key(std::string_view aName) { return UFONameToKey(aName); }

// The style-map family name and style name.
void StyleMapNames(TFontContainer& aFont, TVarInstance& aInstance, std::string& aFamily, std::string& aStyle) {
  std::string style;
  if (aInstance.NameFontFamily().GetContainsDefault()) {
    aFamily = aInstance.NameFontFamily().GetDefaultName();
    style = aInstance.NameFontSubfamily().GetDefaultName();
  } else {
    const std::string family = Trim(aFont.GlobalMetrics().fFontName.GetDefaultName());
    std::string rest;
    SplitStyleFromFamilyName(Trim(aInstance.StyleName().GetDefaultName()), aInstance.WeightClass() == 700, rest,
                             style);
    aFamily = Trim(family + " " + rest);
  }
  aStyle = style == "Italic" ? "italic" : style == "Bold" ? "bold" : style == "Bold Italic" ? "bold italic" : "regular";
}

}  // namespace

void TUFOExporter::SaveInfoList(const std::string& aName, TUFOFontInfoList& aList) {
  TStringList body{"<dict>"};
  aList.Export(body);
  body.emplace_back("</dict>");
  SavePlist(aName, body);
}

void TUFOExporter::ExportMetaInfo() {
  if (fAbort) return;
  DoProgress("Exporting meta info", 24);
  TUFOFontInfoList list;
  list.AddPair(std::string("creator"), std::string(kCreator));
  list.AddPair(std::string("formatVersion"), int64_t{3});
  SaveInfoList("metainfo.plist", list);
}

void TUFOExporter::ExportFontInfo() {
  if (fAbort) return;
  DoProgress("Exporting font info", 26);
  TFontContainer& font = *fFontContainer;
  TGlobalMetrics& global = font.GlobalMetrics();
  TVarInstance& instance = *font.GetDefaultVarInstance();
  const TVariationMetrics& metrics = fMetricsInstance->Metrics();
  const TMetricsExtended& extended = fMetricsInstance->MetricsEx();
  TUFOFontInfoList list;
  const auto name = [&](std::string_view aKey, const TSingleNameList& aNames) {
    list.AddPair(Key(aKey), aNames.GetDefaultName());
  };
  const auto integer = [&](std::string_view aKey, int64_t aValue) { list.AddPair(Key(aKey), aValue); };
  name("familyName", global.fFontName);
  name("styleName", instance.StyleName());
  std::string styleMapFamily, styleMapStyle;
  StyleMapNames(font, instance, styleMapFamily, styleMapStyle);
  list.AddPair(Key("styleMapFamilyName"), styleMapFamily);
  list.AddPair(Key("styleMapStyleName"), styleMapStyle);
  integer("versionMajor", global.fFontRevision.Major);
  // Thousandths, as the reader and every other tool read the minor version.
  integer("versionMinor", global.fFontRevision.GetFractionThousandths());
  name("copyright", global.fNameCopyright);
  name("trademark", global.fNameTrademark);
  if (global.fUnitsPerEm >= 0) integer("unitsPerEm", global.fUnitsPerEm);
  integer("descender", metrics.f_hdsc);
  integer("xHeight", metrics.f_xhgt);
  integer("capHeight", metrics.f_cpht);
  integer("ascender", metrics.f_hasc);
  list.AddPair(Key("italicAngle"), extended.fItalicAngle);
  if (fLayerIsMaster) list.AddPair(Key("note"), fLayer->AsMaster().Note());
  list.AddGaspRangeRecords(Key("openTypeGaspRangeRecords"), font.GaspRanges(), metrics);
  list.AddDateTime(Key("openTypeHeadCreated"), LongDateTimeToDateTime(global.fCreated));
  if (global.fLowestRecPPEM >= 0) integer("openTypeHeadLowestRecPPEM", global.fLowestRecPPEM);
  list.AddBitNumbers(Key("openTypeHeadFlags"), static_cast<uint32_t>(global.fFlags) & kHeadFlagsBits);
  integer("openTypeHheaAscender", extended.fAscender);
  integer("openTypeHheaDescender", extended.fDescender);
  integer("openTypeHheaLineGap", extended.fLineGap);
  integer("openTypeHheaCaretSlopeRise", metrics.f_hcrs);
  integer("openTypeHheaCaretSlopeRun", metrics.f_hcrn);
  integer("openTypeHheaCaretOffset", metrics.f_hcof);
  name("openTypeNameDesigner", global.fNameDesigner);
  name("openTypeNameDesignerURL", global.fNameDesignerURL);
  name("openTypeNameManufacturer", global.fNameVendor);
  name("openTypeNameManufacturerURL", global.fNameVendorURL);
  name("openTypeNameLicense", global.fNameLicense);
  name("openTypeNameLicenseURL", global.fNameLicenseURL);
  name("openTypeNameVersion", instance.NameVersion());
  name("openTypeNameUniqueID", instance.NameUniqueFontID());
  name("openTypeNameDescription", global.fNameDescription);
  name("openTypeNamePreferredFamilyName", global.fFontName);
  name("openTypeNamePreferredSubfamilyName", instance.StyleName());
  name("openTypeNameCompatibleFullName", instance.NameCompatibleFull());
  name("openTypeNameSampleText", global.fNameSample);
  name("openTypeNameWWSFamilyName", instance.NameWWSFamily());
  name("openTypeNameWWSSubfamilyName", instance.NameWWSSubfamily());
  list.AddNameRecords(Key("openTypeNameRecords"), font);
  // Values the format does not allow are left out.
  if (instance.WidthClass() >= 1 && instance.WidthClass() <= 9) integer("openTypeOS2WidthClass", instance.WidthClass());
  if (instance.WeightClass() >= 0) integer("openTypeOS2WeightClass", instance.WeightClass());
  // Bit 7 (use the typo metrics) is the font's setting, as in the fonts it
  // exports.
  const uint32_t selection = (static_cast<uint32_t>(instance.Selection()) & ~kUseTypoMetricsBit) |
                             (global.fUseTypoMetrics ? kUseTypoMetricsBit : 0);
  list.AddBitNumbers(Key("openTypeOS2Selection"), selection & kSelectionBits);
  list.AddPair(Key("openTypeOS2VendorID"), global.fVendID.ToString());
  list.AddPanose(Key("openTypeOS2Panose"), instance.Panose());
  const auto familyClass = static_cast<int16_t>(instance.FamilyClass() & 0xFFFF);
  if (familyClass >= 0 && familyClass / 256 <= 14 && familyClass % 256 <= 15)
    list.AddFamilyClass(Key("openTypeOS2FamilyClass"), familyClass);
  list.AddUnicodeRanges(Key("openTypeOS2UnicodeRanges"), global);
  list.AddCodePageRanges(Key("openTypeOS2CodePageRanges"), global);
  integer("openTypeOS2TypoAscender", metrics.f_hasc);
  integer("openTypeOS2TypoDescender", metrics.f_hdsc);
  integer("openTypeOS2TypoLineGap", metrics.f_hlgp);
  if (metrics.f_hcla >= 0) integer("openTypeOS2WinAscent", metrics.f_hcla);
  if (metrics.f_hcld <= 0) integer("openTypeOS2WinDescent", -int64_t{metrics.f_hcld});
  list.AddBitNumbers(Key("openTypeOS2Type"), static_cast<uint32_t>(global.fFontEmbedding) & kEmbeddingBits);
  integer("openTypeOS2SubscriptXSize", metrics.f_sbxs);
  integer("openTypeOS2SubscriptYSize", metrics.f_sbys);
  integer("openTypeOS2SubscriptXOffset", metrics.f_sbxo);
  integer("openTypeOS2SubscriptYOffset", metrics.f_sbyo);
  integer("openTypeOS2SuperscriptXSize", metrics.f_spxs);
  integer("openTypeOS2SuperscriptYSize", metrics.f_spys);
  integer("openTypeOS2SuperscriptXOffset", metrics.f_spxo);
  integer("openTypeOS2SuperscriptYOffset", metrics.f_spyo);
  integer("openTypeOS2StrikeoutSize", metrics.f_strs);
  integer("openTypeOS2StrikeoutPosition", metrics.f_stro);
  if (font.IncludesVertical()) {
    integer("openTypeVheaVertTypoAscender", metrics.f_vasc);
    integer("openTypeVheaVertTypoDescender", metrics.f_vdsc);
    integer("openTypeVheaVertTypoLineGap", metrics.f_vlgp);
    integer("openTypeVheaCaretSlopeRise", metrics.f_vcrs);
    integer("openTypeVheaCaretSlopeRun", metrics.f_vcrn);
    integer("openTypeVheaCaretOffset", metrics.f_vcof);
  }
  name("postscriptFontName", instance.NamePostScript());
  // The full name (name 4), which the style names alone do not give back.
  name("postscriptFullName", instance.NameFullFontName());
  // Fixed pitch as the exported post table has it: from the PANOSE
  // proportion of a Latin text face.
  const TPanose& panose = instance.Panose();
  if (panose.FamilyType == 2 && panose.Proportion == 9) list.AddBoolean(Key("postscriptIsFixedPitch"), true);
  integer("postscriptUnderlineThickness", metrics.f_unds);
  integer("postscriptUnderlinePosition", metrics.f_undo);
  SaveInfoList("fontinfo.plist", list);
}

void TUFOExporter::ExportLib() {
  if (fAbort) return;
  DoProgress("Exporting lib", 85);
  TUFOFontInfoList list;
  list.AddGlyphOrder(*fFontContainer);
  list.AddMeta(*fFontContainer);
  list.AddOpenTypeCategories(*fFontContainer);
  list.AddSkipExportGlyphs(*fFontContainer);
  list.AddUnicodeVariationSequences(*fFontContainer);
  SaveInfoList("lib.plist", list);
}

}  // namespace vf
