// The metric, info and colour tables of the sfnt folder, each read, moved
// into the font model and back as the importer and exporter do, and written.
// Leading bytes: the table tag (4 bytes), the font's glyph count (Word, at
// most cMaxGlyphs), the long metrics count of hmtx and vmtx (Word) and the
// loca format (Byte).
#include <memory>

#include "font/fontcontainer.h"
#include "font/palettes.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/fontinfo.h"
#include "fontdata/globalmetrics.h"
#include "fuzzinput.h"
#include "sfnt/colourexchange.h"
#include "sfnt/colourtables.h"
#include "sfnt/gasptable.h"
#include "sfnt/infoexchange.h"
#include "sfnt/metatable.h"
#include "sfnt/metricexchange.h"
#include "sfnt/metrictables.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "sfnt/signaturetables.h"
#include "sfnt/svgtable.h"
#include "sfnt/tablefactory.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// Builds one sfnt table from the tag at the front of the input, loads the rest of the bytes into
// it, passes it through the font model and writes the results. The target sets the counts some
// tables need, then loads; Exchange imports the table into fresh model objects and exports those
// into new tables, saving each; last, the loaded table itself is saved. The tag ties the steps
// together, as it decides both the class created and the cast made in Exchange.
constexpr int cMaxGlyphs = 512;
constexpr int cPaletteEntries = 16;

void Save(const TFontTable& aTable) {
  TMemoryStream out;
  aTable.SaveToStream(out);
}

// The glyphs and one palette, for the colour tables to refer to.
std::unique_ptr<TFontContainer> ColourFont(int aGlyphs) {
  auto font = std::make_unique<TFontContainer>();
  font->BeginUpdate();
  for (int i = 0; i < aGlyphs; ++i) font->AddGlyph();
  font->EndUpdate(false);
  TFontPalette& palette = font->Palettes().Add();
  // Opaque and distinct colours: the product stays within the low 16 bits, so the top byte remains
  // FF. Entry 1 is 0xFF00100F and entry 15 is 0xFF00F0E1.
  for (int i = 0; i < cPaletteEntries; ++i) palette.Add(0xFF000000u | static_cast<uint32_t>(i * 0x100F));
  return font;
}

// The static casts rely on aTable having been created for aTag, so a tag and a table of another
// class must not be paired. A tag without a branch here does nothing, and its table is only loaded
// and saved.
void Exchange(const TTag& aTag, TFontTable& aTable, int aGlyphs) {
  TGlobalMetrics global;
  TVariationMetricsInterpolated metrics{TVarTuple()};
  TVariationMetricsExInterpolated extended{TVarTuple()};
  TVarInstance instance;
  const TCalculatedProperties props;
  if (aTag == TTag("head")) {
    GlobalMetricsImport(static_cast<TTableHead&>(aTable), global);
    TTableHead out;
    MetricsExport(out, global, instance, props);
    Save(out);
  } else if (aTag == TTag("hhea")) {
    auto& hhea = static_cast<TTableHhea&>(aTable);
    VariationMetricsImport(hhea, metrics, extended);
    TTableHhea out;
    // The long metrics count goes directly from the table read to the export, beside the model
    // objects.
    MetricsExport(out, global, metrics, hhea.NumberOfHMetrics, props, extended);
    Save(out);
  } else if (aTag == TTag("vhea")) {
    VariationMetricsImport(static_cast<TTableVhea&>(aTable), metrics);
    TTableVhea out;
    MetricsExport(out, metrics, props);
    Save(out);
  } else if (aTag == TTag("maxp")) {
    GlobalMetricsImport(static_cast<TTableMaxp&>(aTable), global);
    TTableMaxp out;
    ExportData(out, global, props, aGlyphs, false, true);
    Save(out);
  } else if (aTag == TTag("OS/2")) {
    auto& os2 = static_cast<TTableOS_2&>(aTable);
    GlobalMetricsImport(os2, global);
    VariationMetricsImport(os2, metrics);
    VarInstanceImport(os2, instance);
    TGeneralFontInfoItem info;
    AddGeneralFontInfo(os2, info);
    TTableOS_2 out;
    ExportData(out, global, metrics, false, props, instance);
    Save(out);
  } else if (aTag == TTag("post")) {
    auto& post = static_cast<TTablePost&>(aTable);
    GlobalMetricsImport(post, extended);
    VariationMetricsImport(post, metrics);
    TTablePost out;
    ExportData(out, metrics, extended, instance);
    Save(out);
  } else if (aTag == TTag("meta")) {
    GlobalMetricsImport(static_cast<TTableMeta&>(aTable), global);
    TTableMeta out;
    GlobalMetricsExport(out, global);
    Save(out);
  } else if (aTag == TTag("gasp")) {
    VariationMetricsImport(static_cast<TTableGasp&>(aTable), metrics);
    TTableGasp out;
    MetricsExport(out, metrics);
    Save(out);
  } else if (aTag == TTag("COLR") || aTag == TTag("CPAL") || aTag == TTag("SVG ")) {
    // A new font for each call, so no palette or layer carries over from an earlier input. With
    // aGlyphs 0 it has a palette but no added glyphs.
    auto font = ColourFont(aGlyphs);
    if (aTag == TTag("COLR")) ImportColorLayers(static_cast<TTableCOLR&>(aTable), *font);
    if (aTag == TTag("CPAL")) ImportPalettes(static_cast<TTableCPAL&>(aTable), *font);
    if (aTag == TTag("SVG ")) ImportSVGDocuments(static_cast<TTableSVG&>(aTable), *font);
    TTableCOLR colr;
    TTableCPAL cpal;
    TTableSVG svg;
    // All three tables are exported whichever one was read, since ExportColorGlyphs fills both
    // colr and svg from the same font.
    ExportPalettes(*font, cpal);
    ExportColorGlyphs(*font, colr, svg);
    Save(colr);
    Save(cpal);
    Save(svg);
  }
}

}  // namespace
}  // namespace vf

VF_FUZZ_TARGET(sfnttables)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  // A braced list evaluates its items left to right, so the bytes keep their input order; as
  // arguments of an ordinary call they could be read in any order.
  const char tag[4] = {static_cast<char>(in.Byte()), static_cast<char>(in.Byte()), static_cast<char>(in.Byte()),
                       static_cast<char>(in.Byte())};
  const vf::TTag tableTag(tag[0], tag[1], tag[2], tag[3]);
  // Gives 0 to 512: 512 stays 512, 513 becomes 0 and 600 becomes 87.
  const int glyphs = in.Word() % (vf::cMaxGlyphs + 1);
  // Not reduced to the glyph count, so it may be larger than glyphs.
  const int longMetrics = in.Word();
  const int locaFormat = in.Byte();
  std::unique_ptr<vf::TFontTable> table;
  // DSIG is created directly, without asking TableDisposition.
  if (tableTag == vf::TTag("DSIG"))
    table = std::make_unique<vf::TTableDSIG>();
  else if (vf::TableDisposition(tableTag) == vf::TTableDisposition::tdParsed)
    table = vf::CreateTableObject(tableTag);
  if (!table || tableTag == vf::TTag("cmap") || tableTag == vf::TTag("CFF ")) return 0;  // their own targets
  // These tables don't store their own counts, so they must be set before LoadFromStream.
  if (auto* hmtx = dynamic_cast<vf::TTableHmtx*>(table.get())) {
    hmtx->InitializeNumGlyphs(glyphs);
    hmtx->SetNumberOfHMetrics(longMetrics);
  } else if (auto* vmtx = dynamic_cast<vf::TTableVmtx*>(table.get())) {
    vmtx->InitializeNumGlyphs(glyphs);
    vmtx->SetNumOfLongVerMetrics(longMetrics);
  } else if (auto* loca = dynamic_cast<vf::TTableLoca*>(table.get())) {
    loca->indexToLocFormat = static_cast<int16_t>(locaFormat);
    loca->NumGlyphs = static_cast<uint16_t>(glyphs);
  }
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    // If the load throws, neither the exchange nor the final save runs.
    table->LoadFromStream(s);
    vf::Exchange(tableTag, *table, glyphs);
    vf::Save(*table);
  });
}
