/*
 * Converts lists of point numbers and of deltas to and from their run-length packed font form. In
 * both, a control byte holds the run's length less one and flags for how its values are stored.
 * The readers finish the run that reaches the wanted count, so a list can end up longer than asked
 * for. The writers go from left to right and start a new run when the storage kind changes or the
 * run is full. Sizes are found by writing to a scratch stream.
 */
#include "variation/packeddeltas.h"

#include "fontdata/fontdatatypes.h"
#include "fontdata/numericlists.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"

namespace vf {

namespace {

constexpr uint8_t cPointsAreWords = 0x80;
constexpr uint8_t cPointRunCountMask = 0x7F;
constexpr int cMaxPointRun = 128;

constexpr uint8_t cDeltasAreZero = 0x80;
constexpr uint8_t cDeltasAreWords = 0x40;
constexpr uint8_t cDeltaRunCountMask = 0x3F;
constexpr int cMaxDeltaRun = 64;
// A run may grow by absorbing following runs only up to this length.
constexpr int cMaxAbsorbedRun = 63;

enum class TDeltaKind { dkZero, dkByte, dkWord };

TDeltaKind KindOf(int32_t aValue) {
  if (aValue == 0) return TDeltaKind::dkZero;
  return FitsShortInt(aValue) ? TDeltaKind::dkByte : TDeltaKind::dkWord;
}

// The longest run of one kind at aStart, at most 64 values.
int BasicRunLength(const std::vector<int32_t>& aValues, size_t aStart) {
  // aStart must lie inside aValues; the result is then at least 1.
  const TDeltaKind kind = KindOf(aValues[aStart]);
  size_t i = aStart + 1;
  while (i < aValues.size() && static_cast<int>(i - aStart) < cMaxDeltaRun && KindOf(aValues[i]) == kind) ++i;
  return static_cast<int>(i - aStart);
}

}  // namespace

// --- TPackedPointNumbers

TExceptionClass TPackedPointNumbers::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

void TPackedPointNumbers::AssignEx(const TPackedPointNumbers& aSource) {
  Assign(aSource);
  fUseAll = aSource.fUseAll;
}

bool TPackedPointNumbers::MatchesEx(const TPackedPointNumbers& aOther) const {
  // Two lists with the flag set match whatever numbers they hold.
  if (fUseAll) return aOther.fUseAll;
  return Matches(aOther);
}

// Loading appends points and never clears fUseAll, so a list that is used again needs this first.
void TPackedPointNumbers::Reset() {
  Clear();
  fUseAll = false;
}

void TPackedPointNumbers::LoadFromFontStream(TStream& aStream) {
  const uint8_t b0 = ReadByte(aStream);
  if (b0 == 0) {
    fUseAll = true;
    return;
  }
  int count = b0;
  // The high bit marks a two-byte count: 0x81 0x2C gives (1 << 8) | 0x2C = 300.
  if (b0 & cPointsAreWords) count = ((b0 & cPointRunCountMask) << 8) | ReadByte(aStream);
  // Every point takes at least one byte.
  if (count > aStream.Remaining())
    RaiseError("Packed point numbers: %d points cannot fit in the %d bytes that remain",
               {count, aStream.Remaining()});
  const int target = Count() + count;
  // Points are stored as differences, and the running sum carries on from one run to the next.
  int32_t point = 0;
  while (Count() < target) {
    const uint8_t control = ReadByte(aStream);
    const int run = (control & cPointRunCountMask) + 1;
    const bool words = (control & cPointsAreWords) != 0;
    // A run is read to its end, even past the count.
    for (int i = 0; i < run; ++i) {
      point += words ? ReadBigEndianWord(aStream) : ReadByte(aStream);
      Add(point);
    }
  }
}

void TPackedPointNumbers::SaveToFontStream(TStream& aStream) const {
  // An empty list writes the same zero byte as fUseAll, and that byte reads back as fUseAll.
  if (fUseAll || Empty()) {
    WriteByte(aStream, 0);
    return;
  }
  const int n = Count();
  if (n > cMaxPointCount) RaiseError("Too many point numbers (%d) for a tuple", {n});
  if (n < 0x80) {
    WriteByte(aStream, static_cast<uint8_t>(n));
  } else {
    WriteByte(aStream, static_cast<uint8_t>((n >> 8) | cPointsAreWords));
    WriteByte(aStream, static_cast<uint8_t>(n & 0xFF));
  }
  std::vector<int32_t> differences(fItems.size());
  for (size_t i = 0; i < fItems.size(); ++i) {
    // The first number is its own difference from 0. The subtraction is done in 64 bits so that it
    // cannot overflow before the range check. Numbers must not descend, though equal neighbours
    // are allowed and give 0.
    const int64_t d = i == 0 ? int64_t{fItems[0]} : int64_t{fItems[i]} - fItems[i - 1];
    if (d < 0 || d > 0xFFFF)
      RaiseError("Point number %d cannot follow %d in a packed point list",
                 {fItems[i], i == 0 ? 0 : fItems[i - 1]});
    differences[i] = static_cast<int32_t>(d);
  }
  // Differences above 128 make a word run, all others a byte run.
  const auto isWord = [](int32_t d) { return d > 128; };
  size_t pos = 0;
  while (pos < differences.size()) {
    // Points 5, 10, 300 have the differences 5, 5, 290: a byte run 01 05 05, then a word run 80 01
    // 22.
    const bool words = isWord(differences[pos]);
    size_t end = pos + 1;
    while (end < differences.size() && static_cast<int>(end - pos) < cMaxPointRun && isWord(differences[end]) == words)
      ++end;
    const int run = static_cast<int>(end - pos);
    WriteByte(aStream, static_cast<uint8_t>((run - 1) | (words ? cPointsAreWords : 0)));
    for (size_t i = pos; i < end; ++i) {
      if (words)
        WriteBigEndianWord(aStream, static_cast<uint16_t>(differences[i]));
      else
        WriteByte(aStream, static_cast<uint8_t>(differences[i]));
    }
    pos = end;
  }
}

int TPackedPointNumbers::CalcDataSize() const {
  // A list that cannot be saved raises here as well, since the size comes from a real save.
  TMemoryStream scratch;
  SaveToFontStream(scratch);
  return static_cast<int>(scratch.Size());
}

void TPackedPointNumbers::LoadFromStreamVX13(TStream& aStream) { ReadIntegerList(*this, aStream); }

// --- TPackedDeltas

TExceptionClass TPackedDeltas::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

void TPackedDeltas::LoadFromStream(TStream& aStream, int aTotal) {
  // Two values are read for each of aTotal, doubled in 64 bits to avoid overflow. Values already
  // in the list count towards this number, so the list should be empty on entry.
  const int64_t wanted = 2 * int64_t{aTotal};
  // One control byte carries at most 64 values.
  if (aTotal < 0 || wanted > aStream.Remaining() * cMaxDeltaRun)
    RaiseError("Packed deltas: %d values cannot fit in the %d bytes that remain", {wanted, aStream.Remaining()});
  while (Count() < wanted) {
    const uint8_t control = ReadByte(aStream);
    const int run = (control & cDeltaRunCountMask) + 1;
    // The zero flag is tested first, and such a run has no data bytes: 0x83 alone adds four zeros.
    // 0x41 is followed by two 16-bit values, 0x02 by three signed bytes.
    if (control & cDeltasAreZero) {
      for (int i = 0; i < run; ++i) Add(0);
    } else if (control & cDeltasAreWords) {
      for (int i = 0; i < run; ++i) Add(ReadBigEndianSmallInt(aStream));
    } else {
      for (int i = 0; i < run; ++i) Add(ReadShortInt(aStream));
    }
  }
}

void TPackedDeltas::SaveToStream(TStream& aStream) const {
  // All values are checked before the first byte is written, so a failure here leaves the stream
  // untouched.
  for (const int32_t v : fItems)
    if (!FitsSmallInt(v)) RaiseError("Delta %d does not fit in 16 bits", {v});
  const size_t total = fItems.size();
  size_t pos = 0;
  while (pos < total) {
    const TDeltaKind kind = KindOf(fItems[pos]);
    int n = BasicRunLength(fItems, pos);
    // Absorb following runs where one escaped value is cheaper than a new run.
    while (kind != TDeltaKind::dkZero && pos + n < total) {
      const TDeltaKind nextKind = KindOf(fItems[pos + n]);
      const int m = BasicRunLength(fItems, pos + n);
      if (n + m > cMaxAbsorbedRun) break;
      const size_t after = pos + n + m;
      // Absorbing pays only when the run's own kind resumes right after the single value. Bytes 5,
      // 0, 7 take four bytes as one run (02 05 00 07) but five as three runs (00 05 80 00 07).
      // With two zeros between them both ways cost the same, so longer runs are left alone.
      const bool afterIsOwnKind = after < total && KindOf(fItems[after]) == kind;
      bool absorb = false;
      // Reached once a single value has been absorbed: the values behind it are of the run's own
      // kind and join it.
      if (nextKind == kind)
        absorb = true;
      else if (kind == TDeltaKind::dkByte && nextKind == TDeltaKind::dkZero && m == 1)
        absorb = afterIsOwnKind;
      else if (kind == TDeltaKind::dkWord && nextKind == TDeltaKind::dkByte && m == 1)
        absorb = afterIsOwnKind;
      if (!absorb) break;
      n += m;
    }
    // n is 1 to 64 here, so n - 1 fits in the six count bits and leaves the flag bits free.
    uint8_t control = static_cast<uint8_t>(n - 1);
    if (kind == TDeltaKind::dkZero) control |= cDeltasAreZero;
    if (kind == TDeltaKind::dkWord) control |= cDeltasAreWords;
    WriteByte(aStream, control);
    // A zero run writes nothing here; its control byte says it all. Absorbed values are written in
    // the width of the run, not of their own kind.
    for (size_t i = pos; i < pos + n; ++i) {
      if (kind == TDeltaKind::dkByte) WriteInt8(aStream, fItems[i]);
      if (kind == TDeltaKind::dkWord) WriteBigEndianSmallInt(aStream, static_cast<int16_t>(fItems[i]));
    }
    pos += n;
  }
}

int TPackedDeltas::CalcDataSize() const {
  TMemoryStream scratch;
  SaveToStream(scratch);
  return static_cast<int>(scratch.Size());
}

void TPackedDeltas::LoadFromStreamVX13(TStream& aStream) { ReadIntegerList(*this, aStream); }

}  // namespace vf
