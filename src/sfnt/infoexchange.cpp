/*
 * Each import function copies fields of one parsed table into the model object it is given, and
 * each export function writes them back into a table object the caller supplies. Functions that
 * handle the same table are mirror images, so a change to a unit, sign or byte order in one needs
 * the same change in its partner. No state is kept between calls. The fsSelection bits are split
 * over two owners: the instance keeps the whole word, while the global metrics hold bit 7 and
 * decide it on export.
 */
#include "sfnt/infoexchange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fontdata/fontdatatypes.h"
#include "fontdata/fontinfo.h"
#include "fontdata/globalmetrics.h"
#include "sfnt/clampedfields.h"
#include "sfnt/gasptable.h"
#include "sfnt/metatable.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

constexpr uint16_t kUseTypoMetrics = 0x80;
// Both gasp loops stop at this number or at the table's own range count, whichever is smaller.
constexpr int kGaspValues = 10;

TPanose PanoseOf(const std::array<uint8_t, 10>& aBytes) {
  return {aBytes[0], aBytes[1], aBytes[2], aBytes[3], aBytes[4],
          aBytes[5], aBytes[6], aBytes[7], aBytes[8], aBytes[9]};
}

// The order must stay that of PanoseOf, because the bytes are matched to the fields by position
// alone.
std::array<uint8_t, 10> BytesOf(const TPanose& aPanose) {
  return {aPanose.FamilyType, aPanose.SerifStyle,      aPanose.Weight,   aPanose.Proportion, aPanose.Contrast,
          aPanose.StrokeVariation, aPanose.ArmStyle, aPanose.Letterform, aPanose.Midline, aPanose.XHeight};
}

}  // namespace

void GlobalMetricsImport(const TTableOS_2& aOS2, TGlobalMetrics& aGlobalMetrics) {
  aGlobalMetrics.fFontEmbedding = aOS2.fsType;
  aGlobalMetrics.fCodePageRange1 = aOS2.ulCodePageRange1;
  aGlobalMetrics.fCodePageRange2 = aOS2.ulCodePageRange2;
  aGlobalMetrics.fUnicodeRange1 = aOS2.ulUnicodeRange1;
  aGlobalMetrics.fUnicodeRange2 = aOS2.ulUnicodeRange2;
  aGlobalMetrics.fUnicodeRange3 = aOS2.ulUnicodeRange3;
  aGlobalMetrics.fUnicodeRange4 = aOS2.ulUnicodeRange4;
  const auto& v = aOS2.achVendID;
  aGlobalMetrics.fVendID = TTag(static_cast<char>(v[0]), static_cast<char>(v[1]), static_cast<char>(v[2]),
                                static_cast<char>(v[3]));
  aGlobalMetrics.fUseTypoMetrics = (aOS2.fsSelection & kUseTypoMetrics) != 0;
}

void VariationMetricsImport(const TTableOS_2& aOS2, TVariationMetrics& aMetrics) {
  aMetrics.f_hasc = aOS2.sTypoAscender;
  aMetrics.f_hdsc = aOS2.sTypoDescender;
  aMetrics.f_hlgp = aOS2.sTypoLineGap;
  aMetrics.f_hcla = aOS2.usWinAscent;
  // The table stores the descent as a positive distance, while the model keeps it negative below
  // the baseline: 200 becomes -200. The cast to a signed 32-bit value holds even 65535 negated.
  aMetrics.f_hcld = -static_cast<int32_t>(aOS2.usWinDescent);
  aMetrics.f_xhgt = aOS2.sxHeight;
  aMetrics.f_cpht = aOS2.sCapHeight;
  aMetrics.f_sbxs = aOS2.ySubscriptXSize;
  aMetrics.f_sbys = aOS2.ySubscriptYSize;
  aMetrics.f_sbxo = aOS2.ySubscriptXOffset;
  aMetrics.f_sbyo = aOS2.ySubscriptYOffset;
  aMetrics.f_spxs = aOS2.ySuperscriptXSize;
  aMetrics.f_spys = aOS2.ySuperscriptYSize;
  aMetrics.f_spxo = aOS2.ySuperscriptXOffset;
  aMetrics.f_spyo = aOS2.ySuperscriptYOffset;
  aMetrics.f_strs = aOS2.yStrikeoutSize;
  aMetrics.f_stro = aOS2.yStrikeoutPosition;
}

void VarInstanceImport(const TTableOS_2& aOS2, TVarInstance& aVarInstance) {
  aVarInstance.SetWidthClass(aOS2.usWidthClass);
  aVarInstance.SetWeightClass(aOS2.usWeightClass);
  aVarInstance.SetPanose(PanoseOf(aOS2.panose));
  aVarInstance.SetFamilyClass(aOS2.sFamilyClass);
  // The whole word is kept, bit 7 included; on export that bit is replaced by the font-wide flag.
  aVarInstance.SetSelection(aOS2.fsSelection);
}

// Model values may lie outside what a table field can hold. They saturate instead of wrapping: a
// line gap of 40000 is written as 32767.
void ExportData(TTableOS_2& aOS2, const TGlobalMetrics& aGlobalMetrics, const TVariationMetrics& aVariationMetrics,
                bool aIsSymbol, const TCalculatedProperties& aCalculatedProperties, const TVarInstance& aVarInstance) {
  const TVariationMetrics& m = aVariationMetrics;
  aOS2.Version = aIsSymbol ? 1 : 4;
  aOS2.xAvgCharWidth = ClampedInt16(aCalculatedProperties.AvgCharWidth);
  aOS2.usBreakChar = ClampedUInt16(aCalculatedProperties.BreakChar);
  aOS2.usWeightClass = ClampedUInt16(aVarInstance.WeightClass());
  aOS2.usWidthClass = ClampedUInt16(aVarInstance.WidthClass());
  aOS2.sFamilyClass = ClampedInt16(aVarInstance.FamilyClass());
  aOS2.panose = BytesOf(aVarInstance.Panose());
  aOS2.fsType = ClampedUInt16(aGlobalMetrics.fFontEmbedding);
  aOS2.ySubscriptXSize = ClampedInt16(m.f_sbxs);
  aOS2.ySubscriptYSize = ClampedInt16(m.f_sbys);
  aOS2.ySubscriptXOffset = ClampedInt16(m.f_sbxo);
  aOS2.ySubscriptYOffset = ClampedInt16(m.f_sbyo);
  aOS2.ySuperscriptXSize = ClampedInt16(m.f_spxs);
  aOS2.ySuperscriptYSize = ClampedInt16(m.f_spys);
  aOS2.ySuperscriptXOffset = ClampedInt16(m.f_spxo);
  aOS2.ySuperscriptYOffset = ClampedInt16(m.f_spyo);
  aOS2.yStrikeoutSize = ClampedInt16(m.f_strs);
  aOS2.yStrikeoutPosition = ClampedInt16(m.f_stro);
  aOS2.sTypoAscender = ClampedInt16(m.f_hasc);
  aOS2.sTypoDescender = ClampedInt16(m.f_hdsc);
  aOS2.sTypoLineGap = ClampedInt16(m.f_hlgp);
  aOS2.usWinAscent = ClampedUInt16(m.f_hcla);
  // Turns the sign back, so -200 is written as 200. A descent above the baseline gives a negative
  // number here and is clamped to 0.
  aOS2.usWinDescent = ClampedUInt16(-static_cast<double>(m.f_hcld));
  aOS2.sxHeight = ClampedInt16(m.f_xhgt);
  aOS2.sCapHeight = ClampedInt16(m.f_cpht);
  // The range fields are bit sets, so they are copied as they are; clamping would change which
  // bits are set.
  aOS2.ulUnicodeRange1 = aGlobalMetrics.fUnicodeRange1;
  aOS2.ulUnicodeRange2 = aGlobalMetrics.fUnicodeRange2;
  aOS2.ulUnicodeRange3 = aGlobalMetrics.fUnicodeRange3;
  aOS2.ulUnicodeRange4 = aGlobalMetrics.fUnicodeRange4;
  aOS2.ulCodePageRange1 = aGlobalMetrics.fCodePageRange1;
  aOS2.ulCodePageRange2 = aGlobalMetrics.fCodePageRange2;
  // The tag is split with its highest byte first: 0x41424344 gives 0x41, 0x42, 0x43, 0x44.
  const uint32_t vendor = aGlobalMetrics.fVendID.ToCardinal();
  aOS2.achVendID = {static_cast<uint8_t>(vendor >> 24), static_cast<uint8_t>(vendor >> 16),
                    static_cast<uint8_t>(vendor >> 8), static_cast<uint8_t>(vendor)};
  // Flags are cut to their low 16 bits, not clamped, since clamping an oversized value would set
  // every bit.
  uint16_t selection = static_cast<uint16_t>(aVarInstance.Selection());
  // The global flag wins over the bit the instance carries: a selection of 0xC0 without
  // typographic metrics is written as 0x40, and 0x40 with them as 0xC0.
  selection = aGlobalMetrics.fUseTypoMetrics ? (selection | kUseTypoMetrics) : (selection & ~kUseTypoMetrics);
  aOS2.fsSelection = selection;
  aOS2.usFirstCharIndex = ClampedUInt16(aCalculatedProperties.FirstCharacter);
  aOS2.usLastCharIndex = ClampedUInt16(aCalculatedProperties.LastCharacter);
  // These two fields have no counterpart in the model, so an imported value is not carried through
  // to the export.
  aOS2.usDefaultChar = 0;
  aOS2.usMaxContext = 0;
}

void AddGeneralFontInfo(const TTableOS_2& aOS2, TGeneralFontInfoItem& aGeneralFontInfoItem) {
  aGeneralFontInfoItem.Weight = aOS2.usWeightClass;
  aGeneralFontInfoItem.FontSelection = aOS2.fsSelection;
  // Bit 6 of fsSelection is the regular style and bit 0 is italic.
  aGeneralFontInfoItem.IsRegular = (aOS2.fsSelection & 0x40) != 0;
  aGeneralFontInfoItem.Italic = (aOS2.fsSelection & 0x01) != 0 ? 1 : 0;
  // The code page fields exist only from version 1 of the table on, hence the version test first.
  // Bit 31 of the first one stands for the symbol character set.
  aGeneralFontInfoItem.IsSymbol = aOS2.Version >= 1 && (aOS2.ulCodePageRange1 & 0x80000000u) != 0;
}

void GlobalMetricsImport(const TTablePost& aPost, TMetricsExtended& aMetricsExtended) {
  // The angle is a signed 16.16 fixed-point number held in an unsigned field. Without the signed
  // cast a negative angle would come out as a huge positive one: 0xFFF40000 is -786432, which
  // divided by 65536 gives -12 degrees.
  aMetricsExtended.fItalicAngle = static_cast<int32_t>(aPost.fItalicAngle) / 65536.0;
}

void VariationMetricsImport(const TTablePost& aPost, TVariationMetrics& aMetrics) {
  aMetrics.f_unds = aPost.fUnderlineThickness;
  aMetrics.f_undo = aPost.fUnderlinePosition;
}

void ExportData(TTablePost& aPost, const TVariationMetrics& aVariationMetrics,
                const TMetricsExtended& aMetricsExtended, const TVarInstance& aVarInstance) {
  // The scaled angle is limited to the 32-bit signed range before rounding, so that the narrowing
  // cast below keeps its value. An angle of -12 becomes -786432 and is stored as 0xFFF40000.
  const double angle = std::clamp(aMetricsExtended.fItalicAngle * 65536.0, -2147483648.0, 2147483647.0);
  aPost.fItalicAngle = static_cast<uint32_t>(static_cast<int32_t>(std::lround(angle)));
  const TPanose& panose = aVarInstance.Panose();
  aPost.fIsFixedPitch = panose.FamilyType == 2 && panose.Proportion == 9 ? 1 : 0;
  aPost.fUnderlineThickness = ClampedInt16(aVariationMetrics.f_unds);
  aPost.fUnderlinePosition = ClampedInt16(aVariationMetrics.f_undo);
}

void GlobalMetricsImport(const TTableMeta& aMeta, TGlobalMetrics& aGlobalMetrics) {
  aGlobalMetrics.fDataDlng = aMeta.fDataDlng;
  aGlobalMetrics.fDataSlng = aMeta.fDataSlng;
}

void GlobalMetricsExport(TTableMeta& aMeta, const TGlobalMetrics& aGlobalMetrics) {
  aMeta.fDataDlng = aGlobalMetrics.fDataDlng;
  aMeta.fDataSlng = aGlobalMetrics.fDataSlng;
}

void VariationMetricsImport(const TTableGasp& aGasp, TVariationMetrics& aMetrics) {
  // When the table has fewer ranges than the limit, the remaining model values stay untouched.
  for (int i = 0; i < kGaspValues && i < aGasp.Count(); ++i) aMetrics.SetGasp(i, aGasp.Get(i).RangeMaxPPEM);
}

void MetricsExport(TTableGasp& aGasp, const TVariationMetrics& aVariationMetrics) {
  // Only ranges the table already has are updated, and none is added: with four ranges, values 0
  // to 3 are written. The other data of a range stays as it is.
  for (int i = 0; i < kGaspValues && i < aGasp.Count(); ++i)
    aGasp.FList[static_cast<size_t>(i)].RangeMaxPPEM = ClampedUInt16(aVariationMetrics.GetGasp(i));
}

}  // namespace vf
