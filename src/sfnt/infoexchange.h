// The exchange between the tables OS/2, post, meta and gasp and the font
// model: font-wide values, variation metrics, the extended metrics and the
// style values of a named instance in on import, and back into the tables on
// export. Values are rounded and clamped to the range of their field.
#pragma once

namespace vf {

class TGeneralFontInfoItem;
class TGlobalMetrics;
class TMetricsExtended;
class TTableGasp;
class TTableMeta;
class TTableOS_2;
class TTablePost;
class TVariationMetrics;
class TVarInstance;
struct TCalculatedProperties;

// Embedding, code page and Unicode ranges, vendor, and the
// use-typographic-metrics flag (fsSelection bit 7).
void GlobalMetricsImport(const TTableOS_2& aOS2, TGlobalMetrics& aGlobalMetrics);
// Typographic and Windows line metrics, x-height, cap height, sub- and
// superscript and strikeout values.
void VariationMetricsImport(const TTableOS_2& aOS2, TVariationMetrics& aMetrics);
// Width, weight and family class, PANOSE and fsSelection.
void VarInstanceImport(const TTableOS_2& aOS2, TVarInstance& aVarInstance);
// Version 1 for a symbol font, else 4; the optical sizes keep their values.
void ExportData(TTableOS_2& aOS2, const TGlobalMetrics& aGlobalMetrics, const TVariationMetrics& aVariationMetrics,
                bool aIsSymbol, const TCalculatedProperties& aCalculatedProperties, const TVarInstance& aVarInstance);
// Weight and style of an installed font or collection member.
void AddGeneralFontInfo(const TTableOS_2& aOS2, TGeneralFontInfoItem& aGeneralFontInfoItem);

// The italic angle.
void GlobalMetricsImport(const TTablePost& aPost, TMetricsExtended& aMetricsExtended);
// Underline thickness and position.
void VariationMetricsImport(const TTablePost& aPost, TVariationMetrics& aMetrics);
// Italic angle, underline, and fixed pitch for a monospaced PANOSE (Latin
// text, proportion 9).
void ExportData(TTablePost& aPost, const TVariationMetrics& aVariationMetrics,
                const TMetricsExtended& aMetricsExtended, const TVarInstance& aVarInstance);

// The design and supported language lists.
void GlobalMetricsImport(const TTableMeta& aMeta, TGlobalMetrics& aGlobalMetrics);
void GlobalMetricsExport(TTableMeta& aMeta, const TGlobalMetrics& aGlobalMetrics);

// The largest sizes of the first ten ranges.
void VariationMetricsImport(const TTableGasp& aGasp, TVariationMetrics& aMetrics);
void MetricsExport(TTableGasp& aGasp, const TVariationMetrics& aVariationMetrics);

}  // namespace vf
