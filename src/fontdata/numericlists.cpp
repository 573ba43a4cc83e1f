/*
 * Holds the arithmetic, comparisons and stream formats behind the font model's numeric lists.
 * Tuples and coordinate lists compare with small tolerances, and each loader that reads or is
 * given a count checks it against the bytes left before it reads a value. An offset list has a
 * fixed order of use: once its items are in, Finalize picks the width and fills the short copy,
 * and only then do GetSize and SaveToFontStream agree with the items.
 */
#include "fontdata/numericlists.h"

#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/rounding.h"

namespace vf {

bool TVarTuple::Equals(const TVarTuple& o) const {
  if (o.Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (std::fabs(fValues[i] - o.fValues[i]) >= 0.999 / 16384) return false;
  return true;
}

bool TVarTuple::IsDefault() const {
  for (double v : fValues)
    if (!FuzzyEqualCoarse(v, 0)) return false;
  return true;
}

bool TVarTuple::OnAxis() const {
  int nonZero = 0;
  for (double v : fValues)
    if (!FuzzyEqualCoarse(v, 0)) ++nonZero;
  return nonZero <= 1;
}

// Walks this tuple's axes, so a shorter argument raises EListError, while extra axes in a longer
// one are ignored.
double TVarTuple::Distance(const TVarTuple& o) const {
  double sum = 0;
  for (int i = 0; i < Count(); ++i) {
    if (i >= o.Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
    const double d = fValues[i] - o.fValues[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

double TVarTuple::DistanceToDefault() const {
  double sum = 0;
  for (double v : fValues) sum += v * v;
  return std::sqrt(sum);
}

std::string TVarTuple::ToLogString() const {
  std::string out;
  for (double v : fValues) out += FormatFloatDotSep(v) + " | ";
  return out;
}

void TVarTuple::LoadFromStream(TStream& s, int aAxisCount) {
  fValues.clear();
  // The product is formed in 64 bits so that a large count cannot wrap. A zero or negative count
  // leaves the tuple empty.
  if (aAxisCount > 0 && static_cast<int64_t>(aAxisCount) * 2 > s.Remaining()) TStream::RaiseReadError();
  for (int i = 0; i < aAxisCount; ++i) fValues.push_back(ReadBigEndianF2Dot14(s));
}

void TVarTuple::SaveToStream(TStream& s) const {
  for (double v : fValues) WriteBigEndianF2Dot14(s, v);
}

void TVarTuple::LoadFromStreamEx2(TStream& s) {
  fValues.clear();
  const int32_t n = ReadInteger(s);
  if (n <= 0) return;
  if (static_cast<int64_t>(n) * 8 > s.Remaining()) TStream::RaiseReadError();
  for (int i = 0; i < n; ++i) fValues.push_back(ReadDouble(s));
}

void TVarTuple::SaveToStreamEx2(TStream& s) const {
  WriteInteger(s, Count());
  for (double v : fValues) WriteDouble(s, v);
}

void TVarTuple::LoadFromStreamExOld(TStream& s) {
  fValues.clear();
  const int32_t n = ReadInteger(s);
  if (n <= 0) return;
  if (static_cast<int64_t>(n) * 2 > s.Remaining()) TStream::RaiseReadError();
  for (int i = 0; i < n; ++i) fValues.push_back(ReadBigEndianF2Dot14(s));
}

int TSingleList::AddUnique(double aValue) {
  // Narrowed before the search because the list stores floats: 0.1 as a double differs from 0.1f
  // and would not match its own stored copy.
  const float v = static_cast<float>(aValue);
  for (int i = 0; i < Count(); ++i)
    if (fValues[i] == v) return i;
  fValues.push_back(v);
  return Count() - 1;
}

float TSingleList::Pop() {
  if (fValues.empty()) throw EListError("List index out of bounds (-1)");
  const float v = fValues.back();
  fValues.pop_back();
  return v;
}

bool TVarCoordinates::Equals(const TVarCoordinates& o) const {
  if (o.Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!FuzzyEqualCoarse(fValues[i], o.fValues[i])) return false;
  return true;
}

// One lower axis is enough, so Less and More can both hold, as for (0, 1) against (1, 0). Lists of
// different length give true in both.
bool TVarCoordinates::Less(const TVarCoordinates& o) const {
  if (o.Count() != Count()) return true;
  for (int i = 0; i < Count(); ++i)
    if (FuzzyLess(fValues[i], o.fValues[i])) return true;
  return false;
}

bool TVarCoordinates::More(const TVarCoordinates& o) const {
  if (o.Count() != Count()) return true;
  for (int i = 0; i < Count(); ++i)
    if (FuzzyGreater(fValues[i], o.fValues[i])) return true;
  return false;
}

void TVarCoordinates::LoadFromStreamVX14(TStream& s) {
  fValues.clear();
  const int32_t n = ReadInteger(s);
  if (n <= 0) return;
  if (static_cast<int64_t>(n) * 4 > s.Remaining()) TStream::RaiseReadError();
  for (int i = 0; i < n; ++i) fValues.push_back(ReadSingle(s));
}

void TVarCoordinates::SaveToStreamVX14(TStream& s) const {
  WriteInteger(s, Count());
  for (float v : fValues) WriteSingle(s, v);
}

void TVarCoordinates::SaveToFontStream(TStream& s) const {
  for (float v : fValues) WriteBigEndianFixedDouble(s, v);
}

namespace {
// Shorter lists come first. Otherwise the first axis whose difference, in units of 0.00001, does
// not round to zero decides: 0.5 against 0.500004 gives -0.4, which rounds to 0 and counts as
// equal.
template <class L>
int CompareLists(const L& a, const L& b) {
  if (a.Count() != b.Count()) return a.Count() - b.Count();
  for (int i = 0; i < a.Count(); ++i) {
    const int64_t d = Round((static_cast<double>(a[i]) - static_cast<double>(b[i])) * 100000.0);
    if (d != 0) return d < 0 ? -1 : 1;
  }
  return 0;
}
}  // namespace

int CompareVarTuples(const TVarTuple& a, const TVarTuple& b) { return CompareLists(a, b); }
int CompareVarCoordinates(const TVarCoordinates& a, const TVarCoordinates& b) { return CompareLists(a, b); }

void TOffsets::Finalize() {
  fFormat = TOffsetFormat::ofuint16;
  fOffsets16.Clear();
  if (Empty()) return;
  // The short format stores half of each offset in 16 bits, so 0xFFFF * 2 = 0x1FFFE is the largest
  // it can hold.
  if (Last() >= 0x20000) {
    fFormat = TOffsetFormat::ofuint32;
    return;
  }
  int64_t shift = 0;
  fOffsets16.Reserve(Count());
  for (int32_t a : fItems) {
    // shift carries the padding added so far. Offsets 0, 3, 6 become 0, 4, 8: 3 rounds up to 4
    // (shift 1), then 6 + 1 rounds up to 8 (shift 2).
    const int64_t b = (a + shift + 1) & ~int64_t{1};
    fOffsets16.Add(static_cast<int32_t>(b));
    shift = b - a;
  }
  // Padding can push the end past the limit even when the raw end fitted, so the test is repeated
  // on the padded value.
  if (fOffsets16.Last() > 0x1FFFF) {
    fFormat = TOffsetFormat::ofuint32;
    fOffsets16.Clear();
  }
}

void TOffsets::LoadFromFontStream(TStream& s, int aCount, TOffsetFormat aFormat) {
  if (aCount < 0) return;
  const int64_t width = aFormat == TOffsetFormat::ofuint16 ? 2 : 4;
  if ((static_cast<int64_t>(aCount) + 1) * width > s.Remaining()) TStream::RaiseReadError();
  fItems.reserve(fItems.size() + static_cast<size_t>(aCount) + 1);
  // Runs up to and including aCount, because the table holds one more offset than it has entries;
  // the last one marks the end.
  for (int i = 0; i <= aCount; ++i) {
    if (aFormat == TOffsetFormat::ofuint16) fItems.push_back(ReadBigEndianWord(s) * 2);
    else fItems.push_back(static_cast<int32_t>(ReadBigEndianCardinal(s)));
  }
  Notify();
}

void TOffsets::SaveToFontStream(TStream& s) const {
  if (fFormat == TOffsetFormat::ofuint16) {
    for (int32_t v : fOffsets16) WriteBigEndianWord(s, static_cast<uint16_t>(v / 2));
  } else {
    for (int32_t v : fItems) WriteBigEndianCardinal(s, static_cast<uint32_t>(v));
  }
}

void TOffsets::LoadFromStreamVX13(TStream& s) { ReadIntegerList(*this, s); }

void ReadIntegerList(TIntegerList& aList, TStream& s) {
  aList.Clear();
  const uint32_t n = ReadBigEndianCardinal(s);
  if (static_cast<int64_t>(n) * 4 > s.Remaining()) TStream::RaiseReadError();
  aList.Reserve(static_cast<int>(n));
  for (uint32_t i = 0; i < n; ++i) aList.Add(ReadBigEndianInteger(s));
}

}  // namespace vf
