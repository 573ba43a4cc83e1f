/*
 * Reads, applies and writes the tuple variations of one glyph. Loading takes the headers first and
 * then each header's data, whose packed deltas are spread over the default master's points, with
 * unlisted points inferred from listed ones. Interpolation copies the default outline and adds
 * each header's deltas, scaled for the layer's location. Saving picks point numbers for the
 * headers, lets some of them share one set, and builds headers and data in separate streams before
 * joining them. The layers must hold a default master before data is loaded, because its outline
 * fixes how many delta positions there are.
 */
#include "variation/tuplevariations.h"

#include <algorithm>
#include <cmath>

#include "fontdata/fontdatatypes.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/glyphlayerlist.h"
#include "variation/baselayer.h"
#include "variation/tuplepointselection.h"
#include "variation/variationregion.h"

namespace vf {

namespace {

constexpr uint16_t cSharedPointNumbers = 0x8000;
constexpr uint16_t cTupleCountMask = 0x0FFF;
constexpr uint16_t cEmbeddedPeakTuple = 0x8000;
constexpr uint16_t cIntermediateRegion = 0x4000;
constexpr uint16_t cPrivatePointNumbers = 0x2000;
constexpr uint16_t cTupleIndexMask = 0x0FFF;
constexpr int cMaxTupleCount = 0x0FFF;
constexpr int cPhantomPoints = 4;
constexpr int64_t cMaxWord = 0xFFFF;

// The default master's outline of the glyph, or nil.
TOutlineBase* DefaultOutline(const TGlyphLayers* aLayers) {
  if (!aLayers) return nullptr;
  TGlyphLayerMaster* main = aLayers->DefaultMaster();
  return main ? &main->Outline() : nullptr;
}

const TBaseLayer* DefaultBaseLayer(const TGlyphLayers* aLayers) {
  if (!aLayers) return nullptr;
  TGlyphLayerMaster* main = aLayers->DefaultMaster();
  return main ? main->GetBaseLayer() : nullptr;
}

// Both coordinates of every position listed, rounded, as X and Y sequences;
// a value beyond 16 bits is refused by the packing.
void WriteDeltas(TStream& aStream, const TCoordinatePointList& aDeltas, const TPackedPointNumbers& aPoints) {
  TPackedDeltas xs, ys;
  // The bounds are those of int32_t, not of a 16-bit word, so an oversized delta reaches the
  // packing as it is instead of being cut to 32767.
  CollectTupleDeltas(aDeltas, aPoints, -2147483648.0, 2147483647.0, xs, ys);
  xs.SaveToStream(aStream);
  ys.SaveToStream(aStream);
}

bool Near(double a, double b) { return std::fabs(a - b) <= 0.0001; }

}  // namespace

// A composite glyph has one position for each component element, other glyphs one for each point;
// a simple outline of 10 points gives 14.
int TupleDeltaPositionCount(TOutlineBase& aOutline) {
  const int n = aOutline.GlyphType() == TGlyphType::gtComposite ? aOutline.NumberOfComponentsElements()
                                                                 : aOutline.NumberOfPoints();
  return n + cPhantomPoints;
}

// --- TDeltaList

int TDeltaList::Active(int aIndex, int aCount) const {
  int result = 0;
  for (int i = aIndex; i < aIndex + aCount; ++i)
    if ((*this)[i].Active()) ++result;
  return result;
}

// Compares the stored deltas only and ignores whether they are available. A range of zero or one
// item counts as the same without any item being read.
bool TDeltaList::Same(int aIndex, int aCount) const {
  for (int i = aIndex + 1; i < aIndex + aCount; ++i)
    if (!(*this)[i].delta.IsEqual((*this)[aIndex].delta)) return false;
  return true;
}

bool TDeltaList::Same(const TDeltaList& aOther) const {
  if (Count() != aOther.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!fItems[static_cast<size_t>(i)].delta.IsEqual(aOther.fItems[static_cast<size_t>(i)].delta)) return false;
  return true;
}

// Unavailable deltas become zero instead of being dropped, so an index here still names the same
// position.
TCoordinatePointList TDeltaList::Points() const {
  TCoordinatePointList result;
  result.reserve(fItems.size());
  for (const TVarDelta& d : fItems) result.push_back(d.available ? d.delta : TCoordinatePoint{0, 0});
  return result;
}

// --- TTupleVariationHeader

TTupleVariationHeader::TTupleVariationHeader(TGlyphLayers* aLayers) : fLayers(aLayers) {}

TTupleVariationHeader::TTupleVariationHeader(TGlyphLayers* aLayers, const TVarTuple& aStartTuple,
                                             const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple,
                                             const TVariationAxes* aVariationAxes)
    : TVarBaseHeader(aStartTuple, aPeakTuple, aEndTuple, aVariationAxes), fLayers(aLayers) {}

TExceptionClass TTupleVariationHeader::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// Half a unit on either axis is the limit, so 0.4 is useless and 0.5 is not. An empty list counts
// as useless.
bool TTupleVariationHeader::Useless() const {
  for (int i = 0; i < fDeltas.Count(); ++i) {
    const TCoordinatePoint& d = fDeltas[i].delta;
    if (std::fabs(d.X) >= 0.5 || std::fabs(d.Y) >= 0.5) return false;
  }
  return true;
}

void TTupleVariationHeader::LoadFromStream(TStream& aStream, int aAxisCount, const TVarTuples& aSharedTuples) {
  fVariationDataSize = ReadBigEndianWord(aStream);
  const uint16_t tupleIndex = ReadBigEndianWord(aStream);
  fPeakTuple.Clear();
  fStartTuple.Clear();
  fEndTuple.Clear();
  if (tupleIndex & cEmbeddedPeakTuple) {
    fPeakTuple.LoadFromStream(aStream, aAxisCount);
  } else {
    // The low bits are used as an index only without an embedded peak; 0x2003 means shared tuple 3
    // with private point numbers.
    const int index = tupleIndex & cTupleIndexMask;
    if (index >= aSharedTuples.Count())
      throw EArgumentOutOfRangeException(
          SafeFormat("Shared tuple index %d out of range (%d shared tuples)", {index, aSharedTuples.Count()}));
    fPeakTuple.Assign(aSharedTuples[index]);
  }
  if (tupleIndex & cIntermediateRegion) {
    fStartTuple.LoadFromStream(aStream, aAxisCount);
    fEndTuple.LoadFromStream(aStream, aAxisCount);
  } else {
    // Without stored bounds the region runs between zero and the peak: a peak of 1 gives 0 to 1, a
    // peak of -0.5 gives -0.5 to 0. SaveToStreams leaves the bounds out by the same rule.
    for (int i = 0; i < fPeakTuple.Count(); ++i) {
      const double p = fPeakTuple[i];
      fStartTuple.Add(p > 0 ? 0 : p);
      fEndTuple.Add(p > 0 ? p : 0);
    }
  }
  fHasPrivatePointNumbers = (tupleIndex & cPrivatePointNumbers) != 0;
}

void TTupleVariationHeader::LoadVariationData(TStream& aStream, const TPackedPointNumbers& aSharedPointNumbers) {
  // The tuple's data is exactly its declared bytes: reading stays inside
  // them, and the next tuple starts right after them.
  if (fVariationDataSize > aStream.Remaining())
    RaiseError("Variation data of %d bytes runs past the %d bytes that remain", {fVariationDataSize, aStream.Remaining()});
  std::vector<uint8_t> data(fVariationDataSize);
  if (!data.empty()) aStream.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
  TReadOnlyMemoryStream s(data.data(), static_cast<int64_t>(data.size()));
  try {
    fPrivatePointNumbers.Reset();
    if (fHasPrivatePointNumbers) {
      fPrivatePointNumbers.LoadFromFontStream(s);
      ReadDeltas(s, fPrivatePointNumbers);
    } else {
      if (aSharedPointNumbers.IsEmpty()) RaiseError("No Point Numbers");
      ReadDeltas(s, aSharedPointNumbers);
    }
  } catch (const EReadError&) {
    RaiseError("Variation data overruns its declared size of %d bytes", {fVariationDataSize});
  }
  // Leftover bytes are only logged, because the main stream has already moved past the whole block
  // and the next tuple is not affected.
  if (s.Position() != static_cast<int64_t>(fVariationDataSize))
    LogWarning("Variation data size mismatch: fVariationDataSize: %d vDeterminedSize: %d",
               {fVariationDataSize, s.Position()});
}

void TTupleVariationHeader::ReadDeltas(TStream& aStream, const TPackedPointNumbers& aPoints) {
  TOutlineBase* outline = DefaultOutline(fLayers);
  if (!outline) RaiseError("Glyph variations need a default master layer");
  const int positions = TupleDeltaPositionCount(*outline);
  fDeltas.Init(positions);
  const int n = aPoints.UseAll() ? positions : aPoints.Count();
  TPackedDeltas values;
  // All X values come before all Y values, so with n = 3 the last point has its X at index 2 and
  // its Y at index 5.
  values.LoadFromStream(aStream, n);
  if (aPoints.UseAll()) {
    for (int i = 0; i < n; ++i) fDeltas[i].ProcessDelta(values[i], values[n + i]);
    return;
  }
  for (int k = 0; k < n; ++k) {
    const int32_t p = aPoints[k];
    if (p < 0 || p >= positions)
      throw EArgumentOutOfRangeException(
          SafeFormat("Point number %d out of range (%d delta positions)", {p, positions}));
    fDeltas[p].ProcessDelta(values[k], values[n + k]);
  }
  InferUntouchedDeltas();
}

void TTupleVariationHeader::InferUntouchedDeltas() {
  TOutlineBase* outline = DefaultOutline(fLayers);
  // Component offsets have no neighbours on a contour to infer from, so only simple outlines go
  // on.
  if (!outline || outline->GlyphType() != TGlyphType::gtSimple) return;
  int base = 0;
  for (const TContour* contour : outline->Elements().OutlineContours()) {
    const int n = contour->Count();
    if (base + n > fDeltas.Count()) return;
    // Collected before any inference on this contour, so inferred points do not serve as
    // references.
    std::vector<int> touched;
    for (int i = 0; i < n; ++i)
      if (fDeltas[base + i].available) touched.push_back(i);
    if (!touched.empty() && static_cast<int>(touched.size()) < n) {
      // Each run of untouched points between two touched ones, cyclic; with
      // one touched point it is both references.
      for (size_t t = 0; t < touched.size(); ++t) {
        const int t1 = touched[t], t2 = touched[(t + 1) % touched.size()];
        const TCoordinatePoint c1 = (*contour)[t1]->Coordinate, c2 = (*contour)[t2]->Coordinate;
        const TCoordinatePoint d1 = fDeltas[base + t1].delta, d2 = fDeltas[base + t2].delta;
        // With n = 4 and points 1 and 3 touched, the first run fills 2 and the second wraps round
        // to fill 0. Neighbouring touched points give an empty run, and a single touched point
        // gives a run over all the others.
        for (int i = (t1 + 1) % n; i != t2; i = (i + 1) % n) {
          const TCoordinatePoint p = (*contour)[i]->Coordinate;
          fDeltas[base + i].ProcessInferredDelta(InferredDelta(c1.X, c2.X, p.X, d1.X, d2.X),
                                                 InferredDelta(c1.Y, c2.Y, p.Y, d1.Y, d2.Y));
        }
      }
    }
    base += n;
  }
}

// True also covers a header that has nothing to add at this location. False is returned before
// this header has changed anything.
bool TTupleVariationHeader::Apply(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const {
  const TBaseLayer* location = aGlyphOutlineLayer.GetBaseLayer();
  if (!location) return true;
  const double s = CalcAxisScalar(location->GetTuple(), aAllowExtrapolation);
  if (std::fabs(s) <= 0.0001) return true;
  // Tested after the scalar, so an incompatible header does not cause a failure at locations where
  // it has no influence.
  if (fIncompatible) return false;
  TOutlineBase& outline = aGlyphOutlineLayer.Outline();
  const TElementContours& contours = outline.Elements().OutlineContours();
  const TOutlineComponents& components = outline.Elements().OutlineComponents();
  int needed = cPhantomPoints + components.Count();
  for (const TContour* c : contours) needed += c->Count();
  // Deltas for another point structure cannot be applied.
  if (fDeltas.Count() < needed) return false;
  // pos runs on from the contour points into the components, the order in which the deltas are
  // stored.
  int pos = 0;
  for (TContour* c : contours)
    for (int i = 0; i < c->Count(); ++i, ++pos)
      if (fDeltas[pos].available) {
        (*c)[i]->Coordinate.X += s * fDeltas[pos].delta.X;
        (*c)[i]->Coordinate.Y += s * fDeltas[pos].delta.Y;
      }
  for (int k = 0; k < components.Count(); ++k, ++pos) {
    TCompositeMember& m = *components[k];
    if (fDeltas[pos].available) {
      m.offsetX += s * fDeltas[pos].delta.X;
      m.offsetY += s * fDeltas[pos].delta.Y;
    }
    if (k < static_cast<int>(fTransform.size())) {
      const TVarCompMatrix& t = fTransform[static_cast<size_t>(k)];
      m.xScale += s * t.xScale;
      m.yScale += s * t.yScale;
      m.scale01 += s * t.scale01;
      m.scale10 += s * t.scale10;
    }
  }
  outline.Elements().NotifyChanged();
  // The first phantom point is the origin: when it moves, the outline keeps
  // its place and so sits the other way from the new origin. The third is
  // the top metric line. Each advance is the distance between its two
  // phantom points.
  const int last = fDeltas.Count() - cPhantomPoints;
  // With s = 0.5 and X deltas of 20 and 60 on the first two phantom points, origin is 10, so the
  // first metric changes by -10 and the advance by 30 - 10 = 20.
  const double origin = s * fDeltas[last].delta.X;
  const double top = s * fDeltas[last + 2].delta.Y;
  aGlyphOutlineLayer.Metrics().VFInc(-origin, s * fDeltas[last + 1].delta.X - origin, top,
                                     top - s * fDeltas[last + 3].delta.Y);
  return true;
}

// The source only refers to the local deltas and contours, so both must live until
// PrepareTuplePoints returns. For a glyph that is not simple the contour list is null, and the
// point selection then lists just the positions with a nonzero delta.
void TTupleVariationHeader::PrepareForSave() {
  TOutlineBase* outline = DefaultOutline(fLayers);
  std::vector<const TContour*> contours;
  const bool simple = outline && outline->GlyphType() == TGlyphType::gtSimple;
  if (simple)
    for (const TContour* c : outline->Elements().OutlineContours()) contours.push_back(c);
  const TCoordinatePointList deltas = fDeltas.Points();
  PrepareTuplePoints(*this, TTuplePointSource{simple ? &contours : nullptr, deltas});
}

// Runs after PrepareForSave and ChooseSharedPoints, which settle the private flag and the point
// set used here.
void TTupleVariationHeader::SaveToStreams(TStream& aStreamHeaders, TStream& aStreamData, TVarTuples& aSharedTuples,
                                          const TPackedPointNumbers& aSharedPointNumbers) {
  TMemoryStream data;
  if (fHasPrivatePointNumbers) fPrivatePointNumbers.SaveToFontStream(data);
  WriteDeltas(data, fDeltas.Points(), fHasPrivatePointNumbers ? fPrivatePointNumbers : aSharedPointNumbers);
  if (data.Size() > cMaxWord)
    RaiseError("Variation data of %d bytes exceeds the 65535 bytes of a tuple", {data.Size()});
  fVariationDataSize = static_cast<uint16_t>(data.Size());
  // The peak always goes through the shared list, so the embedded-peak flag is not set on writing.
  // The limit keeps the index within its twelve bits.
  const int shared = aSharedTuples.Force(fPeakTuple);
  if (aSharedTuples.Count() > cMaxTupleCount) RaiseError("Too many shared tuples.");
  uint16_t tupleIndex = static_cast<uint16_t>(shared);
  // A peak of 0.5 with bounds 0 and 0.5 needs no stored region, while a start of 0.25 sets the
  // flag and writes both tuples.
  bool implied = fStartTuple.Count() == fPeakTuple.Count() && fEndTuple.Count() == fPeakTuple.Count();
  for (int i = 0; implied && i < fPeakTuple.Count(); ++i) {
    const double p = fPeakTuple[i];
    implied = p < 0 ? Near(fStartTuple[i], p) && Near(fEndTuple[i], 0)
                    : Near(fEndTuple[i], p) && Near(fStartTuple[i], 0);
  }
  if (!implied) tupleIndex |= cIntermediateRegion;
  if (fHasPrivatePointNumbers) tupleIndex |= cPrivatePointNumbers;
  WriteBigEndianWord(aStreamHeaders, fVariationDataSize);
  WriteBigEndianWord(aStreamHeaders, tupleIndex);
  if (!implied) {
    fStartTuple.SaveToStream(aStreamHeaders);
    fEndTuple.SaveToStream(aStreamHeaders);
  }
  data.SetPosition(0);
  // Appended in the same order as the headers, since a reader finds each tuple's data by adding up
  // the sizes before it.
  aStreamData.CopyFrom(data, data.Size());
}

// --- TTupleVariationHeaders

TTupleVariationHeaders::TTupleVariationHeaders(TGlyphLayers* aLayers)
    : TObjectVarHeaderList<TTupleVariationHeader>(DefaultBaseLayer(aLayers)), fLayers(aLayers) {}

TExceptionClass TTupleVariationHeaders::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

double TTupleVariationHeaders::DeltaDeviation(int b, int a, double s) const {
  return varheaders::DeltaDeviationOf((*this)[b].fDeltas.Points(), (*this)[a].fDeltas.Points(), s);
}

int TTupleVariationHeaders::GlyphIndex() const {
  TLayerGlyph* glyph = fLayers ? fLayers->GlyphObject() : nullptr;
  TGlyphAccess* access = glyph ? glyph->LayerGlyphAccess() : nullptr;
  return access ? access->GetGlyphIndex() : -1;
}

void TTupleVariationHeaders::LoadFromStream(TStream& aStream, const TVarTuples& aSharedTuples, int aAxisCount) {
  // The data offset counts from here, not from the start of the stream.
  const int64_t start = aStream.Position();
  const uint16_t tupleVariationCount = ReadBigEndianWord(aStream);
  const uint16_t dataOffset = ReadBigEndianWord(aStream);
  const int count = tupleVariationCount & cTupleCountMask;
  // Every header takes at least four bytes.
  if (int64_t{count} * 4 > aStream.Remaining())
    RaiseError("Glyph variation data: %d tuple headers cannot fit in the %d bytes that remain",
               {count, aStream.Remaining()});
  for (int i = 0; i < count; ++i) {
    TTupleVariationHeader& h = Add(std::make_unique<TTupleVariationHeader>(fLayers));
    h.LoadFromStream(aStream, aAxisCount, aSharedTuples);
  }
  // A larger offset is accepted and skips the gap; a smaller one would read header bytes as data.
  if (dataOffset < aStream.Position() - start)
    RaiseError("Glyph variation data: data offset %d points into the tuple headers", {dataOffset});
  aStream.SetPosition(start + dataOffset);
  TPackedPointNumbers shared;
  if (tupleVariationCount & cSharedPointNumbers) shared.LoadFromFontStream(aStream);
  // Goes over the whole list, not just the headers added above, so the list should be empty before
  // loading.
  for (const auto& h : fItems) h->LoadVariationData(aStream, shared);
}

void TTupleVariationHeaders::SaveToStream(TStream& aStream, TVarTuples& aSharedTuples) {
  // A single incompatible header keeps the whole glyph from being written.
  if (!FullyCompatible()) return;
  if (Count() > cMaxTupleCount)
    RaiseError("Too many tuple variation headers (%d) for glyph %d", {Count(), GlyphIndex()});
  // Runs backwards because deleting an item shifts the later ones down. Empty headers are dropped
  // from the list itself, not just from the output.
  for (int i = Count() - 1; i >= 0; --i) {
    (*this)[i].PrepareForSave();
    if ((*this)[i].Empty()) Delete(i);
  }
  if (Count() == 0) return;
  std::vector<TTupleVariationHeader*> headers;
  // Pointers are taken only after the deletions, so none refers to a removed header.
  for (const auto& h : fItems) headers.push_back(h.get());
  TPackedPointNumbers sharedPoints;
  ChooseSharedPoints(headers, sharedPoints);
  TMemoryStream headerStream, dataStream;
  for (TTupleVariationHeader* h : headers) h->SaveToStreams(headerStream, dataStream, aSharedTuples, sharedPoints);
  // The 4 stands for the count word and the offset word; two headers of 4 bytes each put the data
  // at 12.
  const int64_t dataOffset = 4 + headerStream.Size();
  if (dataOffset > cMaxWord)
    RaiseError("Tuple variation headers of %d bytes for glyph %d exceed the 16-bit data offset",
               {headerStream.Size(), GlyphIndex()});
  // The flag and the set written below follow the same test, as LoadFromStream reads a set only
  // when the flag is there.
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Count() | (sharedPoints.IsEmpty() ? 0 : cSharedPointNumbers)));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(dataOffset));
  headerStream.SetPosition(0);
  aStream.CopyFrom(headerStream, headerStream.Size());
  if (!sharedPoints.IsEmpty()) sharedPoints.SaveToFontStream(aStream);
  dataStream.SetPosition(0);
  aStream.CopyFrom(dataStream, dataStream.Size());
}

bool TTupleVariationHeaders::InterpolateFromDeltas(TBaseGlyphLayer& aGlyphOutlineLayer,
                                                   bool aAllowExtrapolation) const {
  // Each header adds its share to this fresh copy, so a repeated call does not pile up deltas.
  aGlyphOutlineLayer.DuplicateDefaultOutline_C111();
  for (const auto& h : fItems)
    if (!h->Apply(aGlyphOutlineLayer, aAllowExtrapolation)) {
      // Earlier headers may already have moved points, so the half-done outline is cleared and the
      // metrics go back to the default master's.
      aGlyphOutlineLayer.Outline().Clear();
      if (TGlyphLayerMaster* main = fLayers ? fLayers->DefaultMaster() : nullptr)
        aGlyphOutlineLayer.Metrics().Assign(main->Metrics());
      return false;
    }
  return true;
}

// An existing layer for the master is left alone. When interpolation fails, the new layer stays
// with an empty outline.
void TTupleVariationHeaders::GenerateLayer(TFontMaster* aMaster) {
  if (!fLayers || fLayers->FindByMaster(aMaster)) return;
  InterpolateFromDeltas(fLayers->AddMaster(aMaster), false);
}

// An empty list counts as compatible.
bool TTupleVariationHeaders::FullyCompatible() const {
  return std::none_of(fItems.begin(), fItems.end(), [](const auto& h) { return h->Incompatible(); });
}

}  // namespace vf
