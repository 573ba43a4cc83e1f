/*
 * Reads the variation tables of a font into its container and turns their deltas into masters and
 * glyph layers. fvar has to come first, because it creates the axes that the other tables are
 * checked against or decoded with. gvar and MVAR only collect tuple headers, value records and a
 * store in members; InstantiateMasters later creates the masters at their locations, applies the
 * metric deltas and generates the glyph layers. HVAR and VVAR change the metrics of layers that
 * already exist, so they take effect on the generated layers only after that step. Sizes and
 * offsets are checked against the stream before the data behind them is read.
 */
#include "sfnt/variationimport.h"

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "outline/glyphlayerlist.h"
#include "outline/glyphlayer.h"
#include "outline/outlinemetrics.h"
#include "sfnt/fonttables.h"
#include "variation/fontmasters.h"
#include "variation/interpolator.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/variationregion.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// Signed 16.16 fixed point: 0xFFFF8000 is -32768 as a signed number and gives -0.5.
double Fixed(uint32_t aRaw) { return static_cast<int32_t>(aRaw) / 65536.0; }

// aBytes bytes from aOffset must lie inside the stream.
void NeedBytes(TStream& aStream, int64_t aOffset, int64_t aBytes, const char* aTag) {
  // The size is compared with what remains after the offset, so no sum of two large values is
  // needed. Zero bytes at the very end of the stream pass.
  if (aOffset < 0 || aBytes < 0 || aOffset > aStream.Size() || aBytes > aStream.Size() - aOffset)
    RaiseFontExceptionFmt("The %s table is cut short.", {aTag});
}

}  // namespace

// Returns one (outer, inner) pair per glyph, whatever the length of the stored map, reading from
// the stream's current position.
std::vector<std::pair<int, int>> ReadDeltaSetIndexMap(TStream& aStream, int aGlyphCount) {
  const uint8_t format = ReadByte(aStream);
  const uint8_t entryFormat = ReadByte(aStream);
  if (format > 1) RaiseFontExceptionFmt("Unknown delta-set index map format %d", {format});
  const uint32_t mapCount = format == 0 ? ReadBigEndianWord(aStream) : ReadBigEndianCardinal(aStream);
  // The entry format packs the byte size and the width of the inner index. 0x13 means entries of 2
  // bytes with 4 inner bits, so the entry 0x0025 splits into outer 2 and inner 5.
  const int entrySize = ((entryFormat >> 4) & 3) + 1;
  const int innerBits = (entryFormat & 15) + 1;
  // Entries beyond the glyph count are neither required nor read.
  const int64_t used = std::min<int64_t>(mapCount, aGlyphCount);
  NeedBytes(aStream, aStream.Position(), used * entrySize, "delta-set index map of a");
  std::vector<std::pair<int, int>> result;
  result.reserve(static_cast<size_t>(std::max(aGlyphCount, 0)));
  std::pair<int, int> last{0, 0};
  for (int i = 0; i < aGlyphCount; ++i) {
    if (i < used) {
      const uint32_t entry = static_cast<uint32_t>(ReadBigEndianUIntOfSize(aStream, entrySize));
      last = {static_cast<int>(entry >> innerBits), static_cast<int>(entry & ((1u << innerBits) - 1))};
    }
    // Glyphs past the end of the map repeat its last entry, as the format asks: with 3 entries and
    // 5 glyphs, glyphs 3 and 4 take the pair of glyph 2. An empty map gives each glyph (0, 0).
    result.push_back(last);
  }
  return result;
}

void TVarImporter::LoadFromStreamFvar(TStream& aStream) {
  ReadTableData(TTag("fvar"), [&] {
    const int64_t start = aStream.Position();
    const uint16_t major = ReadBigEndianWord(aStream), minor = ReadBigEndianWord(aStream);
    if (major != 1) RaiseFontExceptionFmt("Unknown fvar table version (%d.%d)", {major, minor});
    const uint16_t axesOffset = ReadBigEndianWord(aStream);
    ReadBigEndianWord(aStream);
    const uint16_t axisCount = ReadBigEndianWord(aStream), axisSize = ReadBigEndianWord(aStream);
    const uint16_t instanceCount = ReadBigEndianWord(aStream), instanceSize = ReadBigEndianWord(aStream);
    // A record needs 20 bytes: the tag, three fixed values, the flags and the name ID. Longer
    // records are accepted and their extra bytes skipped.
    if (axisCount > 0 && axisSize < 20) RaiseFontExceptionFmt("fvar axis records of %d bytes", {axisSize});
    // The smallest instance has two words and one fixed coordinate per axis, so 12 bytes with two
    // axes.
    if (instanceCount > 0 && instanceSize < 4 + 4 * axisCount)
      RaiseFontExceptionFmt("fvar instance records of %d bytes", {instanceSize});
    // Axis and instance records lie back to back and are checked together before the first axis is
    // added, so a table cut short here leaves the model unchanged.
    NeedBytes(aStream, start + axesOffset,
              int64_t{axisCount} * axisSize + int64_t{instanceCount} * instanceSize, "fvar");
    TVariationAxes& axes = fFontContainer.VariationAxes();
    TFontMasters& masters = fFontContainer.FontMasters();
    for (int i = 0; i < axisCount; ++i) {
      // Each record is found by the size the table declares, not by where the last read ended.
      aStream.SetPosition(start + axesOffset + int64_t{i} * axisSize);
      TVariationAxis& axis = axes.AddVariationAxis();
      // The gvar, MVAR, HVAR and VVAR readers take their axis count from Used(), so an imported
      // axis must be marked as used.
      axis.axisUsed = true;
      // Runs before the values are read, so the file's range, default and name ID replace whatever
      // it set for the tag.
      axis.InitByTag(ReadTag(aStream));
      axis.minValue = Fixed(ReadBigEndianCardinal(aStream));
      axis.defaultValue = Fixed(ReadBigEndianCardinal(aStream));
      axis.maxValue = Fixed(ReadBigEndianCardinal(aStream));
      axis.axisHidden = (ReadBigEndianWord(aStream) & 1) != 0;
      axis.axisNameID = ReadBigEndianWord(aStream);
      axis.SetSelected(i == 0);
      // The masters learn of the axis by its index, which is the last one because it was just
      // added.
      masters.AddVariationAxis(axes.Count() - 1);
    }
    axes.RebuildIds();
    aStream.SetPosition(start + axesOffset + int64_t{axisCount} * axisSize);
    fFontContainer.VarInstances().LoadFromFontStream(aStream, instanceCount, instanceSize);
  });
}

void TVarImporter::LoadFromStreamGvar(TStream& aStream) {
  ReadTableData(TTag("gvar"), [&] {
    const int64_t start = aStream.Position();
    const int64_t size = aStream.Size() - start;
    const uint16_t major = ReadBigEndianWord(aStream), minor = ReadBigEndianWord(aStream);
    if (major != 1) RaiseFontExceptionFmt("Unknown gvar table version (%d.%d)", {major, minor});
    const int axisCount = ReadBigEndianWord(aStream);
    // Tuples are read with one coordinate per axis, so a different count would misread all the
    // data that follows.
    if (axisCount != fFontContainer.VariationAxes().Used()) RaiseClassError("Unexpected value for AxisCount in gvar", ExceptionClassOf<EVARException>());
    const uint16_t sharedTupleCount = ReadBigEndianWord(aStream);
    const uint32_t sharedTuplesOffset = ReadBigEndianCardinal(aStream);
    const int glyphCount = ReadBigEndianWord(aStream);
    if (glyphCount != fFontContainer.Count()) RaiseClassError("Unexpected value for GlyphCount in gvar", ExceptionClassOf<EVARException>());
    const uint16_t flags = ReadBigEndianWord(aStream);
    const uint32_t dataOffset = ReadBigEndianCardinal(aStream);
    const bool longOffsets = (flags & 1) != 0;
    const int64_t offsetsAt = aStream.Position();
    // There is one offset more than there are glyphs; the last one marks the end of the last
    // glyph's data.
    NeedBytes(aStream, offsetsAt, (int64_t{glyphCount} + 1) * (longOffsets ? 4 : 2), "gvar");
    NeedBytes(aStream, start + sharedTuplesOffset, int64_t{sharedTupleCount} * axisCount * 2, "gvar");
    TVarTuples shared;
    // The shared tuples are needed to decode the glyph headers, so they are read first; the stream
    // then returns to the offset array.
    aStream.SetPosition(start + sharedTuplesOffset);
    shared.LoadFromStream(aStream, sharedTupleCount, axisCount);
    aStream.SetPosition(offsetsAt);
    std::vector<int64_t> offsets(static_cast<size_t>(glyphCount) + 1);
    // Short offsets are stored halved: a stored 300 stands for byte 600.
    for (int64_t& o : offsets) o = longOffsets ? ReadBigEndianCardinal(aStream) : 2 * int64_t{ReadBigEndianWord(aStream)};
    // Every glyph's data lies inside the table (else the table is cut short,
    // and no glyph after the cut could keep its variations). Glyphs whose
    // offsets share bytes are read again for each of them: the bytes read for
    // all glyphs together stay within twice the table.
    int64_t read = 0;
    for (size_t i = 0; i + 1 < offsets.size(); ++i) {
      // Equal or descending offsets mean that the glyph has no variation data; the loading loop
      // below skips the same glyphs.
      if (offsets[i + 1] <= offsets[i]) continue;
      NeedBytes(aStream, start + dataOffset + offsets[i], offsets[i + 1] - offsets[i], "gvar");
      read += offsets[i + 1] - offsets[i];
    }
    // In a table of 1000 bytes, three glyphs that each claim the same 800 bytes add up to 2400 and
    // are refused, before any of the data is loaded.
    if (read > 2 * size)
      RaiseFontExceptionFmt("The gvar table is not valid, as its glyphs share more data than the table holds.", {});
    fGlyphVariations.Clear();
    std::vector<uint8_t> bytes;
    for (int i = 0; i < glyphCount; ++i) {
      // A glyph without data also gets its empty headers, which keeps the index in
      // fGlyphVariations equal to the glyph index.
      TTupleVariationHeaders& headers =
          fGlyphVariations.Add(std::make_unique<TTupleVariationHeaders>(&fFontContainer[i]->Layers()));
      const int64_t from = offsets[static_cast<size_t>(i)], to = offsets[static_cast<size_t>(i) + 1];
      if (to <= from) continue;
      bytes.resize(static_cast<size_t>(to - from));
      aStream.SetPosition(start + dataOffset + from);
      aStream.ReadBuffer(bytes.data(), bytes.size());
      // The headers see only this glyph's bytes, so a damaged count cannot make them read into the
      // next glyph.
      TReadOnlyMemoryStream data(bytes.data(), static_cast<int64_t>(bytes.size()));
      try {
        headers.LoadFromStream(data, shared, axisCount);
      } catch (const Exception& e) {
        RaiseFontExceptionFmt("The gvar table is not valid, as the variation data of glyph %d cannot be read: %s",
                              {i, std::string(e.what())});
      }
    }
  });
}

void TVarImporter::LoadFromStreamAvar(TStream& aStream) {
  ReadTableData(TTag("avar"), [&] {
    const uint16_t major = ReadBigEndianWord(aStream);
    ReadBigEndianWord(aStream);
    // A table of another major version is ignored without an error, and the axes stay as fvar left
    // them.
    if (major != 1) return;
    ReadBigEndianWord(aStream);
    const int axisCount = ReadBigEndianWord(aStream);
    TVariationAxes& axes = fFontContainer.VariationAxes();
    // Fewer maps than axes are accepted; the axes without one are not touched.
    if (axisCount > axes.Count())
      RaiseFontExceptionFmt("The avar table has %d axes, the font %d", {axisCount, axes.Count()});
    // Every axis has its segment map, an empty one at least a pair count.
    for (int i = 0; i < axisCount; ++i) {
      NeedBytes(aStream, aStream.Position(), 2, "avar");
      axes[i].LoadValueMapsFromStream(aStream);
    }
  });
}

void TVarImporter::LoadFromStreamSTAT(TStream& aStream) {
  ReadTableData(TTag("STAT"), [&] {
    const int64_t start = aStream.Position();
    const uint16_t major = ReadBigEndianWord(aStream);
    if (major != 1) return;
    // The version was only peeked at; the loader gets the stream at the start of the table.
    aStream.SetPosition(start);
    fFontContainer.StyleAttributes().LoadFromFontStream(aStream);
  });
}

void TVarImporter::LoadFromStreamMVAR(TStream& aStream) {
  ReadTableData(TTag("MVAR"), [&] {
    const int64_t start = aStream.Position();
    const uint16_t major = ReadBigEndianWord(aStream), minor = ReadBigEndianWord(aStream);
    if (major != 1) RaiseFontExceptionFmt("Unknown MVAR table version (%d.%d)", {major, minor});
    ReadBigEndianWord(aStream);
    const uint16_t recordSize = ReadBigEndianWord(aStream), recordCount = ReadBigEndianWord(aStream);
    const uint16_t storeOffset = ReadBigEndianWord(aStream);
    if (recordCount > 0 && recordSize < 8) RaiseFontExceptionFmt("MVAR value records of %d bytes", {recordSize});
    NeedBytes(aStream, start + 12, int64_t{recordCount} * recordSize, "MVAR");
    for (int i = 0; i < recordCount; ++i) {
      // Records follow the 12-byte header at the declared stride, so longer ones are stepped over
      // correctly.
      aStream.SetPosition(start + 12 + int64_t{i} * recordSize);
      TMVValueRecord& r = fValueRecords.Add();
      r.valueTag = ReadTag(aStream);
      r.deltaSetOuterIndex = ReadBigEndianWord(aStream);
      r.deltaSetInnerIndex = ReadBigEndianWord(aStream);
    }
    // Offset 0 means there is no store; the records read so far are kept.
    if (storeOffset == 0) return;
    NeedBytes(aStream, start + storeOffset, 8, "MVAR");
    aStream.SetPosition(start + storeOffset);
    fItemVariationStore.LoadFromStream(aStream, fFontContainer.VariationAxes().Used());
  });
}

// Runs once, after the axes, gvar and MVAR were read. The order matters: all masters are created
// first, then metric deltas are applied, then masters with metrics of their own are promoted, and
// only then are the glyph layers generated.
void TVarImporter::InstantiateMasters() {
  TVariationAxes& axes = fFontContainer.VariationAxes();
  TFontMasters& masters = fFontContainer.FontMasters();
  TVarInstances& instances = fFontContainer.VarInstances();
  for (int i = 0; i < instances.Count(); ++i) {
    TVarCoordinates design;
    axes.UserToDesignSpace(instances[i].Coordinates(), design);
    // Replaces the user coordinates in place, so a second call would convert values that are
    // already design coordinates.
    instances[i].Coordinates().Assign(design);
  }
  const auto forEachTuple = [&](auto aVisit) {
    for (int g = 0; g < fGlyphVariations.Count(); ++g) {
      TTupleVariationHeaders& headers = fGlyphVariations[g];
      for (int h = 0; h < headers.Count(); ++h)
        for (const TVarTuple* t : {&headers[h].PeakTuple(), &headers[h].StartTuple(), &headers[h].EndTuple()}) {
          // ForceMaster works on a copy, so the header's own tuple stays as it was read.
          TVarTuple tuple;
          tuple.Assign(*t);
          aVisit(headers, masters.ForceMaster(tuple, true));
        }
    }
  };
  // This pass visits nothing and exists to create the masters at every peak, start and end, so
  // that the steps below see the complete set.
  forEachTuple([](TTupleVariationHeaders&, TFontMaster&) {});
  if (fValueRecords.Count() > 0)
    for (int m = 0; m < masters.Count(); ++m) {
      TFontMaster& master = masters[m];
      // The default master keeps the metrics of the font's own tables, to which the deltas are
      // relative.
      if (!master.IsPrimary() || &master == masters.DefaultMaster()) continue;
      for (int r = 0; r < fValueRecords.Count(); ++r) {
        const TMVValueRecord& record = fValueRecords[r];
        master.Metrics().ProcessDelta(
            record.valueTag,
            fItemVariationStore.GetDelta(master.GetTuple(), record.deltaSetOuterIndex, record.deltaSetInnerIndex));
      }
    }
  // A master at the location of one of the metric interpolator's headers
  // carries metrics of its own from now on. ForcePrimary drops the
  // interpolator, so the masters are found first.
  std::vector<TFontMaster*> promoted;
  {
    const TFontMetricsHeaders& headers = masters.GetInterpolator().FontMetricsHeaders();
    for (int h = 0; h < headers.Count(); ++h) {
      TFontMaster* master = nullptr;
      if (masters.FindByTuple(headers[h].PeakTuple(), master) && !master->IsPrimary() &&
          std::find(promoted.begin(), promoted.end(), master) == promoted.end())
        promoted.push_back(master);
    }
  }
  for (TFontMaster* master : promoted) masters.ForcePrimary(*master);
  masters.InvalidateInstance();
  forEachTuple([](TTupleVariationHeaders& aHeaders, TFontMaster& aMaster) {
    // The default master already has the base outlines and gets no layer. Peak, start and end are
    // visited separately, so a header whose peak and end are equal asks for the same master's
    // layer twice.
    if (!aMaster.IsDefault()) aHeaders.GenerateLayer(&aMaster);
  });
}

// Sets one metric on each layer other than the default master's to the default value plus the
// store's delta at that layer's master. A default advance of 500 with a delta of -40 becomes 460.
// Glyphs beyond the end of aMap keep their metrics.
void TVarImporter::ApplyMetricDeltas(const TItemVariationStore& aStore, const std::vector<std::pair<int, int>>& aMap,
                                     TMetricKind aKind) {
  const TFontMaster* defaultMaster = fFontContainer.FontMasters().DefaultMaster();
  for (int i = 0; i < fFontContainer.Count() && i < static_cast<int>(aMap.size()); ++i) {
    TGlyphLayers& layers = fFontContainer[i]->Layers();
    const TGlyphLayerMaster* base = layers.DefaultMaster();
    // Without a default layer there is no value the delta could be added to.
    if (!base) continue;
    const TOutlineMetrics& m = base->Metrics();
    const double baseValue = aKind == TMetricKind::mkAdvanceWidth    ? m.IntValueAW()
                             : aKind == TMetricKind::mkAdvanceHeight ? m.IntValueAH()
                                                                     : Round(m.VerticalOffset());
    const auto [outer, inner] = aMap[static_cast<size_t>(i)];
    for (int l = 0; l < layers.Count(); ++l) {
      TGlyphLayerMaster& layer = layers[l];
      if (layer.Master() == defaultMaster) continue;
      const double value = baseValue + aStore.GetDelta(layer.Master()->GetTuple(), outer, inner);
      switch (aKind) {
        // Advances are held at 0 or above, while the vertical origin below may well be negative.
        case TMetricKind::mkAdvanceWidth: layer.Metrics().InitAW(std::max(0.0, value)); break;
        case TMetricKind::mkAdvanceHeight: layer.Metrics().InitAH(std::max(0.0, value)); break;
        case TMetricKind::mkVerticalOrigin: layer.Metrics().SetVerticalOffset(value); break;
      }
    }
  }
}

// aMapOffset is a position in the stream, not in the table, and 0 stands for an absent map.
void TVarImporter::ApplyMetricMap(TStream& aStream, const TItemVariationStore& aStore, uint32_t aMapOffset,
                                  TMetricKind aKind, const char* aMissingMessage) {
  std::vector<std::pair<int, int>> map;
  if (aMapOffset != 0) {
    // Four bytes are the smallest map header: format, entry format and a 16-bit count.
    NeedBytes(aStream, aMapOffset, 4, "variation metrics");
    aStream.SetPosition(aMapOffset);
    map = ReadDeltaSetIndexMap(aStream, fFontContainer.Count());
  } else {
    if (aMissingMessage) LogWarning(aMissingMessage);
    // Without a map the glyph index itself is the inner index in the first data subtable, so glyph
    // 7 uses (0, 7).
    for (int i = 0; i < fFontContainer.Count(); ++i) map.emplace_back(0, i);
  }
  ApplyMetricDeltas(aStore, map, aKind);
}

void TVarImporter::LoadFromStreamHVAR(TStream& aStream) {
  ReadTableData(TTag("HVAR"), [&] {
    const int64_t start = aStream.Position();
    if (ReadBigEndianWord(aStream) != 1) return;
    ReadBigEndianWord(aStream);
    const uint32_t storeOffset = ReadBigEndianCardinal(aStream), advanceOffset = ReadBigEndianCardinal(aStream);
    TItemVariationStore store;
    NeedBytes(aStream, start + storeOffset, 8, "HVAR");
    aStream.SetPosition(start + storeOffset);
    store.LoadFromStream(aStream, fFontContainer.VariationAxes().Used());
    // An absent map must stay 0; adding the table's start would turn it into a position that is
    // read as a map.
    ApplyMetricMap(aStream, store, advanceOffset == 0 ? 0 : static_cast<uint32_t>(start + advanceOffset),
                   TMetricKind::mkAdvanceWidth, "Advance width -> mapping table is not provided!");
  });
}

void TVarImporter::LoadFromStreamVVAR(TStream& aStream) {
  ReadTableData(TTag("VVAR"), [&] {
    const int64_t start = aStream.Position();
    if (ReadBigEndianWord(aStream) != 1) return;
    ReadBigEndianWord(aStream);
    const uint32_t storeOffset = ReadBigEndianCardinal(aStream), advanceOffset = ReadBigEndianCardinal(aStream);
    // The offsets of the top and bottom side bearing maps are read only to reach the vertical
    // origin's.
    ReadBigEndianCardinal(aStream);
    ReadBigEndianCardinal(aStream);
    const uint32_t originOffset = ReadBigEndianCardinal(aStream);
    TItemVariationStore store;
    NeedBytes(aStream, start + storeOffset, 8, "VVAR");
    aStream.SetPosition(start + storeOffset);
    store.LoadFromStream(aStream, fFontContainer.VariationAxes().Used());
    ApplyMetricMap(aStream, store, advanceOffset == 0 ? 0 : static_cast<uint32_t>(start + advanceOffset),
                   TMetricKind::mkAdvanceHeight, "Advance height -> mapping table is not provided!");
    // Unlike the advance height, the vertical origin has no implicit map: without an offset the
    // origins are left as they are.
    if (originOffset != 0)
      ApplyMetricMap(aStream, store, static_cast<uint32_t>(start + originOffset), TMetricKind::mkVerticalOrigin,
                     nullptr);
  });
}

}  // namespace vf
