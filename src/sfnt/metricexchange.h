// The exchange between the metric tables (head, hhea, vhea, maxp) and the
// font model: the importer copies table values into the font-wide values and
// the variation metrics, the exporter fills the tables from them and from
// the properties computed over the outlines. Values are rounded and clamped
// to the range of the field they go into.
#pragma once

namespace vf {

class TFontContainer;
class TGlobalMetrics;
class TMetricsExtended;
class TTableHead;
class TTableHhea;
class TTableHmtx;
class TTableMaxp;
class TTableVhea;
class TTableVmtx;
class TVariationMetrics;
class TVarInstance;
struct TCalculatedProperties;

// Font revision, units per em, dates, lowest recommended size and flags.
void GlobalMetricsImport(const TTableHead& aHead, TGlobalMetrics& aGlobalMetrics);
// The same values back (the lowest size at least 7), the style bits from the
// instance's selection flags and the bounding box from the properties.
void MetricsExport(TTableHead& aHead, const TGlobalMetrics& aGlobalMetrics, const TVarInstance& aVarInstance,
                   const TCalculatedProperties& aCalculatedProperties);

// Line metrics into the extended metrics, the caret into the variation metrics.
void VariationMetricsImport(const TTableHhea& aHhea, TVariationMetrics& aMetrics, TMetricsExtended& aMetricsExtended);
void MetricsExport(TTableHhea& aHhea, const TGlobalMetrics& aGlobalMetrics, const TVariationMetrics& aVariationMetrics,
                   int aNumberOfHMetrics, const TCalculatedProperties& aCalculatedProperties,
                   const TMetricsExtended& aMetricsExtended);

// The vertical line metrics and caret; version and long-metrics count stay.
void VariationMetricsImport(const TTableVhea& aVhea, TVariationMetrics& aMetrics);
void MetricsExport(TTableVhea& aVhea, const TVariationMetrics& aVariationMetrics,
                   const TCalculatedProperties& aCalculatedProperties);

// The hinting limits.
void GlobalMetricsImport(const TTableMaxp& aMaxp, TGlobalMetrics& aGlobalMetrics);
// Version 0.5 for CFF outlines, else 1.0 with the outline limits; hinting
// limits from the font only with aIncludeHinting.
void ExportData(TTableMaxp& aMaxp, const TGlobalMetrics& aGlobalMetrics,
                const TCalculatedProperties& aCalculatedProperties, int aGlyphCount, bool aAsCFF,
                bool aIncludeHinting);

// Every glyph's default-master advance width from hmtx and, with vmtx, its
// advance height and top side bearing. With aAdvanceOnly (CFF outlines, or
// bit 1 of the head flags) the outlines stay where they are; otherwise each
// outline, and the components that use it, move so that the outline's left
// edge lies at the hmtx left side bearing. Glyphs past the tables' entries
// keep their metrics.
void GlyphMetricsImport(const TTableHmtx& aHmtx, const TTableVmtx* aVmtx, bool aAdvanceOnly, TFontContainer& aFont);
// Clears the tables and adds one entry per glyph from its default-master
// layer: advance and the bearing of its point box; the long-metrics counts
// are recounted.
void GlyphMetricsExport(const TFontContainer& aFont, TTableHmtx& aHmtx, TTableVmtx* aVmtx);

}  // namespace vf
