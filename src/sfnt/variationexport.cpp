/*
 * Writes the variation tables of a variable font from the container's axes, instances, masters and
 * glyph layers. Each method sets the stream to position 0 and writes one whole table, independent
 * of the other methods. Tables whose headers hold counts or offsets of later parts are built in
 * memory first: gvar gathers all glyph data and shared tuples before its header, and HVAR
 * serializes its store before it can place the map. MVAR and HVAR both turn interpolator headers
 * into regions and deltas of an item variation store.
 */
#include "sfnt/variationexport.h"

#include <atomic>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "outline/glyphlayerlist.h"
#include "variation/fontmasters.h"
#include "variation/interpolator.h"
#include "variation/itemvariationbuild.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

constexpr uint16_t kFvarHeaderSize = 16;
constexpr uint16_t kFvarAxisSize = 20;
constexpr uint32_t kGvarHeaderSize = 20;
// Short gvar offsets store offset / 2 in 16 bits.
constexpr int64_t kShortOffsetLimit = 0x20000;
constexpr uint16_t kMVARHeaderSize = 12;
constexpr uint16_t kMVARValueRecordSize = 8;
constexpr uint32_t kHVARHeaderSize = 20;

// Checks the range before narrowing, so that 65536 raises instead of being written as 0.
uint16_t Word(TObjectEx& aOwner, int64_t aValue, const char* aWhat) {
  if (aValue < 0 || aValue > 0xFFFF) aOwner.RaiseError("%s (%d) does not fit 16 bits", {aWhat, aValue});
  return static_cast<uint16_t>(aValue);
}

}  // namespace

TVarExporter::TVarExporter(TFontContainer& aFontContainer) : fFontContainer(aFontContainer) {}

TVarExporter::~TVarExporter() = default;

uint32_t TVarExporter::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "VarExporter");
}

void TVarExporter::SaveToStreamSTAT(TStream& aStream) {
  aStream.SetPosition(0);
  fFontContainer.StyleAttributes().SaveToFontStream(aStream);
}

void TVarExporter::SaveToStreamAvar(TStream& aStream) {
  const TVariationAxes& axes = fFontContainer.VariationAxes();
  axes.RebuildIds();
  aStream.SetPosition(0);
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianWord(aStream, 0);
  // Counts used axes only, so the loop below must skip the unused ones or the count and the maps
  // disagree.
  WriteBigEndianWord(aStream, Word(*this, axes.Used(), "avar axis count"));
  for (int i = 0; i < axes.Count(); ++i)
    if (axes[i].axisUsed) axes[i].SaveValueMapsToStream(aStream);
}

void TVarExporter::SaveToStreamFvar(TStream& aStream) {
  const TVariationAxes& axes = fFontContainer.VariationAxes();
  const TVarInstances& instances = fFontContainer.VarInstances();
  axes.RebuildIds();
  aStream.SetPosition(0);
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianWord(aStream, kFvarHeaderSize);
  // A reserved word that the format fixes at 2.
  WriteBigEndianWord(aStream, 2);
  WriteBigEndianWord(aStream, Word(*this, axes.Used(), "fvar axis count"));
  WriteBigEndianWord(aStream, kFvarAxisSize);
  WriteBigEndianWord(aStream, Word(*this, instances.IncludesCount(), "fvar instance count"));
  WriteBigEndianWord(aStream, Word(*this, instances.FontRecordSize(), "fvar instance size"));
  for (int i = 0; i < axes.Count(); ++i) {
    const TVariationAxis& axis = axes[i];
    if (!axis.axisUsed) continue;
    WriteTag(aStream, axis.AxisTag);
    WriteBigEndianFixedDouble(aStream, axis.minValue);
    WriteBigEndianFixedDouble(aStream, axis.defaultValue);
    WriteBigEndianFixedDouble(aStream, axis.maxValue);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(axis.Flags()));
    WriteBigEndianWord(aStream, axis.axisNameID);
  }
  // The instances follow the axis records without a gap, because readers derive their place from
  // the header: with two axes they start at 16 + 2 * 20 = 56.
  instances.SaveToFontStream(aStream);
}

void TVarExporter::SaveToStreamGvar(TStream& aStream) {
  const TVariationAxes& axes = fFontContainer.VariationAxes();
  axes.RebuildIds();
  const int axisCount = axes.Used();
  const int glyphCount = fFontContainer.Count();
  TVarTuples sharedTuples;
  TMemoryStream data;
  // Starts with 0, so glyph g occupies ends[g] to ends[g + 1] and the list has one entry more than
  // there are glyphs.
  std::vector<int64_t> ends{0};
  ends.reserve(static_cast<size_t>(glyphCount) + 1);
  for (int g = 0; g < glyphCount; ++g) {
    TGlyphLayerInterpolator interpolator(axes, fFontContainer[g]->Layers());
    interpolator.Prepare();
    // Shared tuples are collected while the glyphs are written, so their count is final only after
    // this loop; the header has to wait for it.
    interpolator.TupleVariationHeaders().SaveToStream(data, sharedTuples);
    ends.push_back(data.Size());
  }
  if (ends.back() > 0xFFFFFFFF) RaiseError("gvar glyph data of %d bytes exceeds 32-bit offsets", {ends.back()});
  bool longOffsets = false;
  const std::vector<int64_t> offsets = GvarOffsets(ends, longOffsets);

  const uint32_t offsetArraySize = static_cast<uint32_t>(offsets.size()) * (longOffsets ? 4 : 2);
  // With 3 glyphs and short offsets there are 4 offsets of 2 bytes, so the shared tuples start at
  // 20 + 8 = 28. Two shared tuples on two axes take 8 bytes more and put the glyph data at 36.
  const uint32_t sharedTuplesOffset = kGvarHeaderSize + offsetArraySize;
  const uint16_t sharedCount = Word(*this, sharedTuples.Count(), "gvar shared tuple count");
  aStream.SetPosition(0);
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianWord(aStream, Word(*this, axisCount, "gvar axis count"));
  WriteBigEndianWord(aStream, sharedCount);
  WriteBigEndianCardinal(aStream, sharedTuplesOffset);
  WriteBigEndianWord(aStream, Word(*this, glyphCount, "gvar glyph count"));
  WriteBigEndianWord(aStream, longOffsets ? 1 : 0);
  WriteBigEndianCardinal(aStream, sharedTuplesOffset + uint32_t{sharedCount} * static_cast<uint32_t>(axisCount) * 2);
  for (int64_t o : offsets)
    if (longOffsets)
      WriteBigEndianCardinal(aStream, static_cast<uint32_t>(o));
    else
      WriteBigEndianWord(aStream, static_cast<uint16_t>(o / 2));
  sharedTuples.SaveToStream(aStream);
  for (size_t g = 1; g < ends.size(); ++g) {
    const int64_t length = ends[g] - ends[g - 1];
    aStream.WriteBuffer(static_cast<const uint8_t*>(data.Memory()) + ends[g - 1], static_cast<size_t>(length));
    // The pad byte must match the padding counted by GvarOffsets, or every later glyph would be
    // read from the wrong place.
    if (!longOffsets && (length & 1)) WriteByte(aStream, 0);
  }
}

std::vector<int64_t> TVarExporter::GvarOffsets(const std::vector<int64_t>& aEnds, bool& aLongOffsets) {
  // Short offsets count words: every block is padded to an even length.
  std::vector<int64_t> padded(aEnds.size(), 0);
  for (size_t g = 1; g < aEnds.size(); ++g) {
    const int64_t length = aEnds[g] - aEnds[g - 1];
    // Block ends 0, 5, 8 hold lengths 5 and 3 and become offsets 0, 6, 10. An empty block adds
    // nothing and repeats the offset before it.
    padded[g] = padded[g - 1] + length + (length & 1);
  }
  // The largest short offset is 0x1FFFE, stored as 0xFFFF; an end of 0x20000 would need 0x10000.
  // aEnds must hold at least its leading 0.
  aLongOffsets = aEnds.back() >= kShortOffsetLimit || padded.back() > kShortOffsetLimit - 1;
  return aLongOffsets ? aEnds : padded;
}

void TVarExporter::SaveToStreamMVAR(TStream& aStream) {
  TFontMasters& masters = fFontContainer.FontMasters();
  const TFontMetricsHeaders& headers = masters.GetInterpolator().FontMetricsHeaders();
  const auto& tags = TVariationMetrics::Tags();
  TItemVariationStore store;
  TMVValueRecords records;
  for (int m = 0; m < TVariationMetrics::kValueCount; ++m) {
    TItemVariationDataSubtable row;
    TDeltaSet& deltas = row.AddDeltaSet();
    for (int h = 0; h < headers.Count(); ++h) {
      const int32_t delta = headers[h].Delta(m);
      // Regions without a change are left out of the row; region indexes and deltas are added in
      // pairs and must stay in step.
      if (delta == 0) continue;
      row.RegionIndexes.Add(store.ForceRegion(headers[h]));
      deltas.Add(delta);
    }
    // A metric that varies in no region gets neither a record nor a row in the store.
    if (row.RegionIndexes.Count() == 0) continue;
    TMVValueRecord& record = records.Add();
    record.valueTag = tags[static_cast<size_t>(m)];
    // The record goes in with its row because its outer and inner indexes, written below, are set
    // nowhere else here.
    store.MergeVariation(row, record);
  }
  // The format wants records ordered by tag for binary search. Each record carries its own
  // indexes, so the order can change after merging.
  records.SortByTag();
  const int count = records.Count();
  aStream.SetPosition(0);
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianWord(aStream, kMVARValueRecordSize);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(count));
  // The store follows the records directly: with 3 of them it starts at 12 + 3 * 8 = 36.
  WriteBigEndianWord(aStream, kMVARHeaderSize + kMVARValueRecordSize * count);
  for (int i = 0; i < count; ++i) {
    WriteTag(aStream, records[i].valueTag);
    WriteBigEndianWord(aStream, records[i].deltaSetOuterIndex);
    WriteBigEndianWord(aStream, records[i].deltaSetInnerIndex);
  }
  store.SaveToStream(aStream, fFontContainer.VariationAxes());
}

void TVarExporter::SaveToStreamHVAR(TStream& aStream) {
  const TVariationAxes& axes = fFontContainer.VariationAxes();
  TItemVariationStore store;
  std::vector<const TItemVariationOptimizeEntry*> entries;
  entries.reserve(static_cast<size_t>(fFontContainer.Count()));
  for (int g = 0; g < fFontContainer.Count(); ++g) {
    TGlyphLayerInterpolatorAdvanceWidth interpolator(axes, fFontContainer[g]->Layers());
    interpolator.Prepare();
    const TTupleVariationHeadersAdvanceWidth& headers = interpolator.TupleVariationHeaders();
    auto entry = std::make_unique<TItemVariationOptimizeEntry>();
    for (int h = 0; h < headers.Count(); ++h)
      if (headers[h].DeltaAdvanceWidth() != 0)
        entry->AddDelta(store.ForceRegion(headers[h]), headers[h].DeltaAdvanceWidth());
    // The store takes ownership of the entry and the list keeps a pointer to it in glyph order. A
    // glyph whose width never changes still gets an entry, without deltas, so the map has one item
    // per glyph.
    entries.push_back(&store.CollectVariation(std::move(entry)));
  }
  store.ProcessCollectedEntries();
  TDeltaSetIndexMap map;
  // Runs after ProcessCollectedEntries, since the value records are to be read only once the
  // collected entries have been placed.
  for (const TItemVariationOptimizeEntry* e : entries) map.Add(&e->ValueRecord());
  TMemoryStream storeBytes;
  store.SaveToStream(storeBytes, axes);
  aStream.SetPosition(0);
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianCardinal(aStream, kHVARHeaderSize);
  // The map follows the store, so its offset needs the serialized size: a store of 100 bytes puts
  // it at 120. The two zero offsets after it say that there are no side bearing maps.
  WriteBigEndianCardinal(aStream, kHVARHeaderSize + static_cast<uint32_t>(storeBytes.Size()));
  WriteBigEndianCardinal(aStream, 0);
  WriteBigEndianCardinal(aStream, 0);
  aStream.WriteBuffer(storeBytes.Memory(), static_cast<size_t>(storeBytes.Size()));
  map.SaveToStream(aStream);
}

}  // namespace vf
