/*
 * Moves metrics between the font model and the head, hhea, vhea, maxp, hmtx and vmtx tables.
 * Imports copy table fields into the model; exports narrow the model's values to the tables'
 * 16-bit fields and take extremes such as bounding boxes and largest advances from calculated
 * properties, so those must be up to date before an export. Per-glyph metrics go through each
 * glyph's default master layer, or into the record of a master that is still pending.
 */
#include "sfnt/metricexchange.h"

#include <algorithm>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/pendingmasters.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/globalmetrics.h"
#include "sfnt/clampedfields.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinemetrics.h"
#include "sfnt/metrictables.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

void GlobalMetricsImport(const TTableHead& aHead, TGlobalMetrics& aGlobalMetrics) {
  // Splits a 16.16 number: 0x00018000 gives Major 1 and Minor 0x8000, which stands for 1.5.
  aGlobalMetrics.fFontRevision.Major = static_cast<int16_t>(aHead.fFontRevision >> 16);
  aGlobalMetrics.fFontRevision.Minor = static_cast<uint16_t>(aHead.fFontRevision & 0xFFFF);
  aGlobalMetrics.fUnitsPerEm = aHead.fUnitsPerEm;
  aGlobalMetrics.fCreated = aHead.Created;
  aGlobalMetrics.fModified = aHead.Modified;
  aGlobalMetrics.fLowestRecPPEM = aHead.LowestRecPPEM;
  aGlobalMetrics.fFlags = aHead.fFlags;
}

void MetricsExport(TTableHead& aHead, const TGlobalMetrics& aGlobalMetrics, const TVarInstance& aVarInstance,
                   const TCalculatedProperties& aCalculatedProperties) {
  const TFixedRec& revision = aGlobalMetrics.fFontRevision;
  // Major passes through an unsigned 16-bit type first, so a negative one does not spread sign
  // bits: -1 with Minor 0 gives 0xFFFF0000.
  aHead.fFontRevision = static_cast<uint32_t>(static_cast<uint16_t>(revision.Major)) << 16 | revision.Minor;
  aHead.fUnitsPerEm = ClampedUInt16(aGlobalMetrics.fUnitsPerEm);
  aHead.Created = aGlobalMetrics.fCreated;
  aHead.Modified = aGlobalMetrics.fModified;
  // A set of bits, so the low 16 are kept as they are instead of being clamped as a quantity would
  // be.
  aHead.fFlags = static_cast<uint16_t>(aGlobalMetrics.fFlags);
  // Never goes below 7, even when the model holds 0.
  aHead.LowestRecPPEM = std::max<uint16_t>(7, ClampedUInt16(aGlobalMetrics.fLowestRecPPEM));
  const int selection = aVarInstance.Selection();
  // The selection bits follow the OS/2 fsSelection layout, which orders the styles differently
  // from macStyle. A bold italic selection of 0x21 becomes 1 | 2 = 3.
  uint16_t style = 0;
  if (selection & 0x20) style |= 1;  // bold
  if (selection & 0x01) style |= 2;  // italic
  if (selection & 0x02) style |= 4;  // underline
  if (selection & 0x08) style |= 8;  // outline
  aHead.MacStyle = style;
  const TDoubleRect& box = aCalculatedProperties.BoundingBoxInfo.BoundingBox;
  // Taking the smaller and larger of each pair of edges makes the result independent of whether
  // Top or Bottom holds the greater value.
  aHead.xMin = ClampedInt16(std::min(box.Left, box.Right));
  aHead.xMax = ClampedInt16(std::max(box.Left, box.Right));
  aHead.yMin = ClampedInt16(std::min(box.Top, box.Bottom));
  aHead.yMax = ClampedInt16(std::max(box.Top, box.Bottom));
}

// The line metrics go to the extended metrics, the caret fields to the variation metrics. The
// advance, bearing and extent limits are not imported, since the export takes them from the
// calculated properties.
void VariationMetricsImport(const TTableHhea& aHhea, TVariationMetrics& aMetrics, TMetricsExtended& aMetricsExtended) {
  aMetricsExtended.fAscender = aHhea.Ascender;
  aMetricsExtended.fDescender = aHhea.Descender;
  aMetricsExtended.fLineGap = aHhea.LineGap;
  aMetrics.f_hcrs = aHhea.CaretSlopeRise;
  aMetrics.f_hcrn = aHhea.CaretSlopeRun;
  aMetrics.f_hcof = aHhea.CaretOffset;
}

void MetricsExport(TTableHhea& aHhea, const TGlobalMetrics& /*aGlobalMetrics*/,
                   const TVariationMetrics& aVariationMetrics, int aNumberOfHMetrics,
                   const TCalculatedProperties& aCalculatedProperties, const TMetricsExtended& aMetricsExtended) {
  // Version 1.0 as a 16.16 number.
  aHhea.fVersion = 0x00010000;
  aHhea.Ascender = ClampedInt16(aMetricsExtended.fAscender);
  aHhea.Descender = ClampedInt16(aMetricsExtended.fDescender);
  aHhea.LineGap = ClampedInt16(aMetricsExtended.fLineGap);
  aHhea.AdvanceWidthMax = ClampedUInt16(aCalculatedProperties.AdvanceWidthMax);
  aHhea.MinLeftSideBearing = ClampedInt16(aCalculatedProperties.MinLeftSideBearing);
  aHhea.MinRightSideBearing = ClampedInt16(aCalculatedProperties.MinRightSideBearing);
  aHhea.xMaxExtent = ClampedInt16(aCalculatedProperties.MaxXExtent);
  aHhea.CaretSlopeRise = ClampedInt16(aVariationMetrics.f_hcrs);
  aHhea.CaretSlopeRun = ClampedInt16(aVariationMetrics.f_hcrn);
  aHhea.CaretOffset = ClampedInt16(aVariationMetrics.f_hcof);
  aHhea.FReserved1 = aHhea.FReserved2 = aHhea.FReserved3 = aHhea.FReserved4 = 0;
  aHhea.FMetricDataFormat = 0;
  // Has to match the hmtx table saved with this one: readers use it to tell where the full advance
  // and bearing records end and the bare bearings begin.
  aHhea.NumberOfHMetrics = ClampedUInt16(aNumberOfHMetrics);
}

void VariationMetricsImport(const TTableVhea& aVhea, TVariationMetrics& aMetrics) {
  aMetrics.f_vasc = aVhea.VertTypoAscender;
  aMetrics.f_vdsc = aVhea.VertTypoDescender;
  aMetrics.f_vlgp = aVhea.VertTypoLineGap;
  aMetrics.f_vcrs = aVhea.CaretSlopeRise;
  aMetrics.f_vcrn = aVhea.CaretSlopeRun;
  aMetrics.f_vcof = aVhea.CaretOffset;
}

// Sets the line, caret and extreme fields only; the table's version and its number of long metrics
// keep the values they had.
void MetricsExport(TTableVhea& aVhea, const TVariationMetrics& aVariationMetrics,
                   const TCalculatedProperties& aCalculatedProperties) {
  aVhea.VertTypoAscender = ClampedInt16(aVariationMetrics.f_vasc);
  aVhea.VertTypoDescender = ClampedInt16(aVariationMetrics.f_vdsc);
  aVhea.VertTypoLineGap = ClampedInt16(aVariationMetrics.f_vlgp);
  aVhea.CaretSlopeRise = ClampedInt16(aVariationMetrics.f_vcrs);
  aVhea.CaretSlopeRun = ClampedInt16(aVariationMetrics.f_vcrn);
  aVhea.CaretOffset = ClampedInt16(aVariationMetrics.f_vcof);
  aVhea.advanceHeightMax = ClampedUInt16(aCalculatedProperties.AdvanceHeightMax);
  aVhea.minTopSideBearing = ClampedInt16(aCalculatedProperties.MinTopSideBearing);
  aVhea.minBottomSideBearing = ClampedInt16(aCalculatedProperties.MinBottomSideBearing);
  aVhea.yMaxExtent = ClampedInt16(aCalculatedProperties.MaxYExtent);
}

// Takes over the limits that belong to the font's instructions. Glyph count, point, contour and
// component limits are left out because ExportData gets them from its other arguments.
void GlobalMetricsImport(const TTableMaxp& aMaxp, TGlobalMetrics& aGlobalMetrics) {
  aGlobalMetrics.fMaxZones = aMaxp.maxZones;
  aGlobalMetrics.fMaxTwilightPoints = aMaxp.maxTwilightPoints;
  aGlobalMetrics.fMaxStorage = aMaxp.maxStorage;
  aGlobalMetrics.fMaxFunctionDefs = aMaxp.maxFunctionDefs;
  aGlobalMetrics.fMaxInstructionDefs = aMaxp.maxInstructionDefs;
  aGlobalMetrics.fMaxStackElements = aMaxp.maxStackElements;
  aGlobalMetrics.fMaxSizeOfInstructions = aMaxp.maxSizeOfInstructions;
}

void ExportData(TTableMaxp& aMaxp, const TGlobalMetrics& aGlobalMetrics,
                const TCalculatedProperties& aCalculatedProperties, int aGlyphCount, bool aAsCFF,
                bool aIncludeHinting) {
  const TCalculatedProperties& p = aCalculatedProperties;
  // maxp version 0.5 goes with CFF outlines and 1.0 with TrueType ones. The remaining fields are
  // filled in either way.
  aMaxp.fVersion = aAsCFF ? 0x00005000 : 0x00010000;
  aMaxp.fNumGlyphs = ClampedUInt16(aGlyphCount);
  aMaxp.maxPoints = ClampedUInt16(p.MaxPoints);
  aMaxp.maxContours = ClampedUInt16(p.MaxContours);
  aMaxp.maxCompositePoints = ClampedUInt16(p.MaxCompositePoints);
  aMaxp.maxCompositeContours = ClampedUInt16(p.MaxCompositeContours);
  if (aIncludeHinting) {
    aMaxp.maxZones = ClampedUInt16(aGlobalMetrics.fMaxZones);
    aMaxp.maxTwilightPoints = ClampedUInt16(aGlobalMetrics.fMaxTwilightPoints);
    aMaxp.maxStorage = ClampedUInt16(aGlobalMetrics.fMaxStorage);
    aMaxp.maxFunctionDefs = ClampedUInt16(aGlobalMetrics.fMaxFunctionDefs);
    aMaxp.maxInstructionDefs = ClampedUInt16(aGlobalMetrics.fMaxInstructionDefs);
    aMaxp.maxStackElements = ClampedUInt16(aGlobalMetrics.fMaxStackElements);
    // Unlike the other hinting limits, this one comes from the calculated properties and not from
    // the imported value.
    aMaxp.maxSizeOfInstructions = ClampedUInt16(p.MaxSizeOfInstructions);
  } else {
    // Without hinting no limit needs room for instructions, so only the one mandatory zone
    // remains.
    aMaxp.maxZones = 1;
    aMaxp.maxTwilightPoints = aMaxp.maxStorage = aMaxp.maxFunctionDefs = aMaxp.maxInstructionDefs = 0;
    aMaxp.maxStackElements = aMaxp.maxSizeOfInstructions = 0;
  }
  // Only 1 and 2 are valid zone counts; an imported 0 or 3 becomes 1.
  if (aMaxp.maxZones == 0 || aMaxp.maxZones > 2) aMaxp.maxZones = 1;
  aMaxp.maxComponentElements = ClampedUInt16(p.MaxComponentElements);
  aMaxp.maxComponentDepth = ClampedUInt16(p.MaxComponentDepth);
}

void GlyphMetricsImport(const TTableHmtx& aHmtx, const TTableVmtx* aVmtx, bool aAdvanceOnly, TFontContainer& aFont) {
  // The font and the table may differ in length; glyphs past the end of hmtx keep the width they
  // have.
  const int horizontal = std::min(aFont.Count(), aHmtx.Count());
  const TFontMaster* master = aFont.FontMasters().DefaultMaster();
  // Used only to compare with the angle at which a pending record's boxes were measured.
  const double angle = master ? aFont.ItalicAngle(aFont.MasterLayer(master)) : 0;
  for (int i = 0; i < aFont.Count(); ++i) {
    // A pending master notes the values, as the metrics below would take
    // them: the top side bearing against the read's ink box, which holds
    // while the angle does (else the master is made and measured).
    if (TPendingMaster* record = aFont[i]->PendingMasterToFill();
        record && aAdvanceOnly && (!aVmtx || i >= aVmtx->Count() || record->Facts.Angle == angle)) {
      if (i < horizontal) {
        record->HasAdvanceWidth = true;
        record->AdvanceWidth = aHmtx.GetHorizontalMetricsWidth(i);
      }
      if (aVmtx && i < aVmtx->Count()) {
        const double bottom = record->Facts.Boxes.BoundingBoxInk.Bottom;
        record->HasVerticalMetrics = record->BoxesAsked = true;
        // Works out as top side bearing plus the box's Bottom: a bearing of 100 with Bottom at 700
        // gives 100 - (0 - 700) = 800.
        record->VerticalOffset = 0.0 + (aVmtx->GetVerticalMetricsTopSide(i) - (0.0 - bottom));
        record->AdvanceHeight = aVmtx->GetVerticalMetricsHeight(i);
      }
      // Skips the layer access below, so the master can stay pending.
      continue;
    }
    TGlyphLayerMaster* layer = aFont[i]->Layers().DefaultMaster();
    // A glyph without a default master has nowhere to keep metrics and is passed over.
    if (!layer) continue;
    TOutlineMetrics& metrics = layer->Metrics();
    // With aAdvanceOnly the left side bearing from the table is not used at all; otherwise it is
    // noted together with the width, for the second loop to act on.
    if (i < horizontal) {
      if (aAdvanceOnly)
        metrics.InitAW(aHmtx.GetHorizontalMetricsWidth(i));
      else
        metrics.InitHmtxMetrics(aHmtx.GetHorizontalMetricsLeftSide(i), aHmtx.GetHorizontalMetricsWidth(i));
    }
    if (aVmtx && i < aVmtx->Count())
      metrics.InitVerticalMetrics(aVmtx->GetVerticalMetricsTopSide(i), aVmtx->GetVerticalMetricsHeight(i));
  }
  // No left side bearing was noted in this mode, so there is no difference to process.
  if (aAdvanceOnly) return;
  // Only once every bearing is noted: a composite's shift is measured on
  // the components as they were read.
  for (int i = 0; i < aFont.Count(); ++i)
    if (TGlyphLayerMaster* layer = aFont[i]->Layers().DefaultMaster()) layer->ProcessHorDiff();
}

// Rebuilds both tables from the default masters, one row per glyph in glyph order.
void GlyphMetricsExport(const TFontContainer& aFont, TTableHmtx& aHmtx, TTableVmtx* aVmtx) {
  aHmtx.Clear();
  if (aVmtx) aVmtx->Clear();
  for (int i = 0; i < aFont.Count(); ++i) {
    const TGlyphLayerMaster* layer = aFont[i]->Layers().DefaultMaster();
    const TOutlineMetrics* metrics = layer ? &layer->Metrics() : nullptr;
    // A glyph without a default master still gets a row of zeros. The row's position is the glyph
    // index, so leaving it out would shift the metrics of all later glyphs.
    aHmtx.AddHorizontalMetrics(metrics ? ClampedInt16(metrics->IntValueHmxtLSB()) : 0,
                               metrics ? ClampedUInt16(metrics->IntValueAW()) : 0);
    if (aVmtx)
      aVmtx->AddVerticalMetrics(metrics ? ClampedInt16(metrics->IntValueHmxtTSB()) : 0,
                                metrics ? ClampedUInt16(metrics->IntValueAH()) : 0);
  }
  // Runs after the last row, because the number of long metrics depends on the advances at the end
  // of the complete list.
  aHmtx.UpdateNumberOfHMetrics();
  if (aVmtx) aVmtx->UpdateNumberOfVMetrics();
}

}  // namespace vf
