#include "sfnt/woffexport.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "fontdata/glyfflags.h"
#include "fontdata/streamprimitives.h"
#include "foundation/parallel.h"
#include "outline/compositemember.h"
#include "platform/files.h"

namespace vf {

namespace {

constexpr TTag kHead('h', 'e', 'a', 'd');
constexpr TTag kGlyf('g', 'l', 'y', 'f');
constexpr TTag kLoca('l', 'o', 'c', 'a');
constexpr TTag kMaxp('m', 'a', 'x', 'p');
constexpr TTag kDSIG('D', 'S', 'I', 'G');
// head.flags bit 11: the font went through a lossless modifying transform.
constexpr uint8_t kHeadFlagsTransformedBit = 0x08;  // in the flags' high byte, head offset 16
// The largest window of a standard brotli stream (2^24 bytes): larger ones
// need the large-window extension, which browsers and decoders refuse.
constexpr int kBrotliWindow = BROTLI_MAX_WINDOW_BITS;
constexpr int kBrotliQuality = 11;

uint16_t WordAt(TMemoryStream& s, int64_t aOffset) {
  const uint8_t* p = s.Memory() + aOffset;
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t CardinalAt(TMemoryStream& s, int64_t aOffset) {
  return (static_cast<uint32_t>(WordAt(s, aOffset)) << 16) | WordAt(s, aOffset + 2);
}

void WriteBytes(TStream& s, const std::vector<uint8_t>& aBytes) {
  if (!aBytes.empty()) s.WriteBuffer(aBytes.data(), aBytes.size());
}

void WriteStream(TStream& s, TMemoryStream& aSource) {
  if (aSource.Size() > 0) s.WriteBuffer(aSource.Memory(), static_cast<size_t>(aSource.Size()));
}

// One point of a simple glyph in the triplet encoding: the flag byte (bit 7
// for an off-curve point) and 1 to 4 data bytes, from the first entry of the
// encoding table whose ranges hold the delta. A zero delta counts as negative
// where both signs would do, which is the lower entry.
void WriteTriplet(TStream& aFlags, TStream& aGlyphs, bool aOnCurve, int32_t dx, int32_t dy) {
  const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const int xSign = dx > 0 ? 1 : 0, ySign = dy > 0 ? 2 : 0;
  const uint8_t offCurve = aOnCurve ? 0 : 0x80;
  if (dx == 0 && ay < 1280) {
    WriteByte(aFlags, static_cast<uint8_t>(offCurve | ((ay >> 8) << 1) | (ySign >> 1)));
    WriteByte(aGlyphs, static_cast<uint8_t>(ay & 0xFF));
  } else if (dy == 0 && ax < 1280) {
    WriteByte(aFlags, static_cast<uint8_t>(offCurve | (10 + ((ax >> 8) << 1) + xSign)));
    WriteByte(aGlyphs, static_cast<uint8_t>(ax & 0xFF));
  } else if (ax >= 1 && ax <= 64 && ay >= 1 && ay <= 64) {
    const int x = ax - 1, y = ay - 1;
    WriteByte(aFlags, static_cast<uint8_t>(offCurve | (20 + (x & 0x30) + ((y & 0x30) >> 2) + xSign + ySign)));
    WriteByte(aGlyphs, static_cast<uint8_t>(((x & 0x0F) << 4) | (y & 0x0F)));
  } else if (ax >= 1 && ax <= 768 && ay >= 1 && ay <= 768) {
    const int x = ax - 1, y = ay - 1;
    WriteByte(aFlags, static_cast<uint8_t>(offCurve | (84 + 12 * (x >> 8) + ((y >> 8) << 2) + xSign + ySign)));
    WriteByte(aGlyphs, static_cast<uint8_t>(x & 0xFF));
    WriteByte(aGlyphs, static_cast<uint8_t>(y & 0xFF));
  } else if (ax < 4096 && ay < 4096) {
    WriteByte(aFlags, static_cast<uint8_t>(offCurve | (120 + xSign + ySign)));
    WriteByte(aGlyphs, static_cast<uint8_t>(ax >> 4));
    WriteByte(aGlyphs, static_cast<uint8_t>(((ax & 0x0F) << 4) | (ay >> 8)));
    WriteByte(aGlyphs, static_cast<uint8_t>(ay & 0xFF));
  } else {
    WriteByte(aFlags, static_cast<uint8_t>(offCurve | (124 + xSign + ySign)));
    WriteBigEndianWord(aGlyphs, static_cast<uint16_t>(ax));
    WriteBigEndianWord(aGlyphs, static_cast<uint16_t>(ay));
  }
}

// Brotli's stream of the pieces' bytes, one after the other, at our
// settings with brotli's input blocks of 2^aBlockBits bytes (0: brotli's own
// choice); empty when brotli fails. Brotli copies the input into its own
// window as it goes, so the pieces are fed where they lie and the output is
// the same as from one buffer holding them all. aOffset is where the pieces
// begin in the data block: a part after the first continues the stream
// another encoder began, without its header, and every part but the last
// ends flushed to a whole byte, so the parts put one after the other are one
// stream (brotli's stream offset).
std::vector<uint8_t> CompressBrotli(std::span<const TWOFF2Piece> aPieces, size_t aSize, size_t aOffset, bool aLast,
                                    int aBlockBits) {
  BrotliEncoderState* state = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return {};
  BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, kBrotliQuality);
  BrotliEncoderSetParameter(state, BROTLI_PARAM_LGWIN, kBrotliWindow);
  BrotliEncoderSetParameter(state, BROTLI_PARAM_MODE, BROTLI_MODE_FONT);
  BrotliEncoderSetParameter(state, BROTLI_PARAM_LGBLOCK, static_cast<uint32_t>(aBlockBits));
  BrotliEncoderSetParameter(state, BROTLI_PARAM_SIZE_HINT, static_cast<uint32_t>(aSize));
  // Every offset from the window's size on means the same to brotli, and it
  // takes none over 2^30.
  if (aOffset > 0)
    BrotliEncoderSetParameter(state, BROTLI_PARAM_STREAM_OFFSET,
                              static_cast<uint32_t>(std::min(aOffset, size_t{1} << 30)));
  // Room for the largest stream and a flush, left uncleared: only the pages
  // brotli writes become resident.
  const size_t capacity = BrotliEncoderMaxCompressedSize(aSize) + 16;
  const std::unique_ptr<uint8_t[]> packed(new uint8_t[capacity]);
  size_t availableOut = capacity;
  uint8_t* nextOut = packed.get();
  // The output has room for the largest stream, so brotli never waits for
  // more of it.
  bool ok = true;
  for (const TWOFF2Piece& piece : aPieces) {
    size_t availableIn = piece.size();
    const uint8_t* nextIn = piece.data();
    while (ok && availableIn > 0)
      ok = BrotliEncoderCompressStream(state, BROTLI_OPERATION_PROCESS, &availableIn, &nextIn, &availableOut, &nextOut,
                                       nullptr) != BROTLI_FALSE &&
           availableOut > 0;
  }
  size_t availableIn = 0;
  const uint8_t* nextIn = nullptr;
  const auto done = [&] { return aLast ? BrotliEncoderIsFinished(state) != BROTLI_FALSE : !BrotliEncoderHasMoreOutput(state); };
  do
    ok = ok &&
         BrotliEncoderCompressStream(state, aLast ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_FLUSH, &availableIn,
                                     &nextIn, &availableOut, &nextOut, nullptr) != BROTLI_FALSE &&
         (availableOut > 0 || done());
  while (ok && !done());
  BrotliEncoderDestroyInstance(state);
  if (!ok) return {};
  return std::vector<uint8_t>(packed.get(), nextOut);
}

// Where the parts of a large data block begin, as piece indexes, and the
// count of pieces: the largest piece (glyf or CFF, most of the time) in a
// part of its own, the pieces before it in one and those after it in one;
// a part under 4 KB joins its neighbour.
std::vector<size_t> PartCuts(std::span<const TWOFF2Piece> aPieces, size_t aSize) {
  constexpr size_t kSmallestPart = 4096;
  const size_t largest = static_cast<size_t>(
      std::max_element(aPieces.begin(), aPieces.end(),
                       [](const TWOFF2Piece& a, const TWOFF2Piece& b) { return a.size() < b.size(); }) -
      aPieces.begin());
  size_t before = 0;
  for (size_t i = 0; i < largest; ++i) before += aPieces[i].size();
  std::vector<size_t> cuts = {0};
  if (before >= kSmallestPart) cuts.push_back(largest);
  if (aSize - before - aPieces[largest].size() >= kSmallestPart) cuts.push_back(largest + 1);
  cuts.push_back(aPieces.size());
  return cuts;
}

}  // namespace

std::vector<uint8_t> CompressWOFF2Data(std::span<const TWOFF2Piece> aPieces) {
  size_t size = 0;
  for (const TWOFF2Piece& piece : aPieces) size += piece.size();
  // Brotli's output swings by a few tenths of a percent either way with its
  // input block size, differently from font to font and from one changed
  // byte to the next. Up to 2 MB two tries with input blocks of 2^16 and
  // 2^17 bytes run side by side on two threads and the smaller stream is
  // kept. Over 110 TrueType and CFF fonts of 20 to 800 KB on a Debian
  // desktop that is no larger than woff2_compress's file on 80 of them
  // (brotli's own 2^18 with 2^17 beside it: 64; 2^16 alone: 73), and 0.1%
  // less in total than that pair, 0.16% less than woff2_compress. Data
  // that fit in one block of 2^16 bytes make the same stream either way,
  // so there the first try is the only one.
  //
  // Brotli's time at one setting swings by up to 15% with a few changed
  // bytes (Noto Sans at 2^18: 7.7 to 9.0 G instructions as four bytes of
  // head or of the flag stream change), so one try costs about what
  // woff2_compress's one pass costs, on average and not font by font. One
  // try alone at 2^16 or at brotli's own 2^18 is no larger than
  // woff2_compress's file on 244 and 207 of 399 Debian fonts, against 277
  // for the pair, and is larger on DejaVu Sans; 2^16 with 2^18 makes 276;
  // other distance parameters (generic mode) cost more and win less.
  //
  // Larger data go to brotli in parts compressed side by side, each at
  // brotli's own block size, and stitched into one stream: the largest
  // piece, the pieces before it and those after it (PartCuts). Back
  // references seldom reach from one table into another, and in data this
  // large the few that are lost weigh little: Noto Sans SignWriting comes
  // out 0.7% smaller than as one stream in 0.63 of the time (9.8 s against
  // 15.3 s), unifont_sample 3.8% smaller in 0.83 of it; fonts whose other
  // tables are under 4 KB (Noto Serif Tangut, unifont) stay one stream.
  // Below 2 MB the same cuts cost up to 1% (DejaVu Sans and Noto Naskh
  // Arabic as Debian ships them), and brotli's quality 9 does not tell
  // which fonts they cost, so smaller data stay one stream.
  constexpr size_t kSecondTryLimit = size_t{2} << 20;
  constexpr int kBlockBits[2] = {16, 17};
  if (size <= size_t{1} << kBlockBits[0]) return CompressBrotli(aPieces, size, 0, true, kBlockBits[0]);
  if (size <= kSecondTryLimit) {
    std::vector<uint8_t> packed[2];
    ParallelFor(2, [&](size_t i) { packed[i] = CompressBrotli(aPieces, size, 0, true, kBlockBits[i]); });
    if (packed[0].empty() || packed[1].empty()) return {};
    return std::move(packed[1].size() < packed[0].size() ? packed[1] : packed[0]);
  }
  const std::vector<size_t> cuts = PartCuts(aPieces, size);
  return CompressWOFF2Parts(aPieces, cuts);
}

std::vector<uint8_t> CompressWOFF2Parts(std::span<const TWOFF2Piece> aPieces, std::span<const size_t> aCuts) {
  if (aCuts.size() < 2 || aCuts.front() != 0 || aCuts.back() != aPieces.size() ||
      !std::is_sorted(aCuts.begin(), aCuts.end()))
    return {};
  // A part without bytes adds nothing to the stream: it is left out.
  std::vector<size_t> cuts = {0}, offsets = {0};
  for (size_t part = 0; part + 1 < aCuts.size(); ++part) {
    size_t end = offsets.back();
    for (size_t i = aCuts[part]; i < aCuts[part + 1]; ++i) end += aPieces[i].size();
    if (end == offsets.back()) continue;
    if (offsets.size() > 1) cuts.push_back(aCuts[part]);
    offsets.push_back(end);
  }
  cuts.push_back(aPieces.size());
  if (offsets.size() == 1) return CompressBrotli(aPieces, 0, 0, true, 0);
  const size_t parts = cuts.size() - 1;
  std::vector<std::vector<uint8_t>> packed(parts);
  ParallelFor(parts, [&](size_t part) {
    packed[part] = CompressBrotli(aPieces.subspan(cuts[part], cuts[part + 1] - cuts[part]),
                                  offsets[part + 1] - offsets[part], offsets[part], part + 1 == parts, 0);
  });
  size_t total = 0;
  for (const std::vector<uint8_t>& part : packed) {
    if (part.empty()) return {};
    total += part.size();
  }
  std::vector<uint8_t> stream;
  stream.reserve(total);
  for (const std::vector<uint8_t>& part : packed) stream.insert(stream.end(), part.begin(), part.end());
  return stream;
}

std::vector<uint8_t> CompressWOFF2Data(const uint8_t* aData, size_t aSize) {
  const TWOFF2Piece piece(aData, aSize);
  return CompressWOFF2Data(std::span<const TWOFF2Piece>(&piece, 1));
}

TWOFFExporter::TWOFFExporter() = default;
TWOFFExporter::~TWOFFExporter() = default;

uint32_t TWOFFExporter::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "TTF2WOFF");
}

void TWOFFExporter::CheckAborted() const {
  if (fAborted) throw EWOFFExportAborted("The conversion was aborted.");
}

// The light font copies each table out of the input as it reads it.
void TWOFFExporter::LoadTTFFromFile(const std::string& aFileName) {
  TSimpleTrueTypeFont light;
  light.LoadFromFile(aFileName);
  fFontLight = std::move(light);
}

void TWOFFExporter::LoadTTFFromStream(TStream& aStream) {
  TSimpleTrueTypeFont light;
  light.LoadFromStream(aStream);
  fFontLight = std::move(light);
}

void TWOFFExporter::CheckHead() const {
  TTrueTypeTableInfo* head = fFontLight.Tables().GetTableByTag(kHead);
  if (!head || head->fStream.Size() < 54)
    RaiseError("Input font does not contain a (valid) HEAD table");
}

// --- WOFF 1.0

void TWOFFExporter::BuildWoff() {
  CheckHead();
  TTrueTypeTableInfoList& tables = fFontLight.Tables();
  const int count = tables.Count();
  fWOFFStream.Clear();
  fTableStream.Clear();
  fTableStream.SetSize(20 * int64_t{count});
  const std::vector<uint8_t> skipped(44 + 20 * static_cast<size_t>(count), 0);
  WriteBytes(fWOFFStream, skipped);
  // The data keeps the input's data order, the directory its record order.
  tables.SortByOffset();
  std::vector<uint8_t> packed;
  for (int i = 0; i < count; ++i) {
    TTrueTypeTableInfo& t = tables[i];
    const int64_t offset = fWOFFStream.Position();
    const uint32_t origLength = static_cast<uint32_t>(t.fStream.Size());
    uint32_t compLength = origLength;
    if (origLength > 0) {
      uLongf size = compressBound(origLength);
      packed.resize(size);
      if (compress2(packed.data(), &size, t.fStream.Memory(), origLength, Z_BEST_COMPRESSION) != Z_OK)
        RaiseError("Compressing the table %s failed", {t.TableTag().ToString()});
      if (size < origLength) {
        compLength = static_cast<uint32_t>(size);
        fWOFFStream.WriteBuffer(packed.data(), size);
      } else {
        fWOFFStream.WriteBuffer(t.fStream.Memory(), origLength);
      }
    }
    PadStreamToAlignment(fWOFFStream, 4);
    fTableStream.SetPosition(20 * int64_t{t.fId - 1});
    WriteBigEndianCardinal(fTableStream, t.Entry.Tag);
    WriteBigEndianCardinal(fTableStream, static_cast<uint32_t>(offset));
    WriteBigEndianCardinal(fTableStream, compLength);
    WriteBigEndianCardinal(fTableStream, origLength);
    WriteBigEndianCardinal(fTableStream, t.Entry.CheckSum);
  }
  CheckAborted();
  TMemoryStream& head = fFontLight.Tables().GetTableByTag(kHead)->fStream;
  const int64_t length = fWOFFStream.Size();
  fWOFFStream.SetPosition(0);
  WriteBigEndianCardinal(fWOFFStream, kWOFFSignature);
  WriteBigEndianCardinal(fWOFFStream, fFontLight.Header().SFNTVersion);
  WriteBigEndianCardinal(fWOFFStream, static_cast<uint32_t>(length));
  WriteBigEndianWord(fWOFFStream, static_cast<uint16_t>(count));
  WriteBigEndianWord(fWOFFStream, 0);
  WriteBigEndianCardinal(fWOFFStream, static_cast<uint32_t>(fFontLight.Size()));
  WriteBigEndianWord(fWOFFStream, WordAt(head, 4));  // head.fontRevision, integer half
  WriteBigEndianWord(fWOFFStream, WordAt(head, 6));  // and fraction half
  for (int i = 0; i < 5; ++i) WriteBigEndianCardinal(fWOFFStream, 0);  // no metadata, no private block
  WriteStream(fWOFFStream, fTableStream);
  fWOFFStream.SetPosition(length);
}

// --- WOFF2

bool TWOFFExporter::BuildTransformedGlyf() {
  fTransformGlyf.Clear();
  TTrueTypeTableInfoList& tables = fFontLight.Tables();
  TTrueTypeTableInfo* head = tables.GetTableByTag(kHead);
  TTrueTypeTableInfo* loca = tables.GetTableByTag(kLoca);
  TTrueTypeTableInfo* glyf = tables.GetTableByTag(kGlyf);
  if (!loca) RaiseError("Input font does not contain a (valid) loca table");
  TTrueTypeTableInfo* maxp = tables.GetTableByTag(kMaxp);
  if (!head || !glyf || !maxp || maxp->fStream.Size() < 6) return false;
  TMemoryStream& glyfBytes = glyf->fStream;
  TMemoryStream& locaBytes = loca->fStream;
  const int16_t indexFormat = static_cast<int16_t>(WordAt(head->fStream, 50));
  const int numGlyphs = WordAt(maxp->fStream, 4);
  if ((indexFormat != 0 && indexFormat != 1) || numGlyphs > 0xFFFF) return false;
  // The decoder rebuilds loca with one entry per glyph and one more: the
  // input's loca must have that size, or the rebuilt font would differ.
  const int64_t entrySize = indexFormat == 0 ? 2 : 4;
  if (locaBytes.Size() != (int64_t{numGlyphs} + 1) * entrySize) return false;
  const auto offset = [&](int i) -> int64_t {
    return indexFormat == 0 ? 2 * int64_t{WordAt(locaBytes, 2 * int64_t{i})} : CardinalAt(locaBytes, 4 * int64_t{i});
  };

  TMemoryStream nContours, nPoints, flags, glyphs, composites, boxes, instructions;
  std::vector<uint8_t> bitmap(4 * ((static_cast<size_t>(numGlyphs) + 31) / 32), 0);
  // The box the input stores for a glyph goes with it: a decoder computes
  // the box of a simple glyph from its points unless one is given.
  const auto writeBox = [&](int aGlyph, const int16_t (&aBox)[4]) {
    for (int16_t v : aBox) WriteBigEndianSmallInt(boxes, v);
    bitmap[static_cast<size_t>(aGlyph) >> 3] |= static_cast<uint8_t>(0x80 >> (aGlyph & 7));
  };
  const auto storedBox = [&](int64_t aStart, int64_t aLength, int16_t (&aBox)[4]) {
    if (aLength < 10 || aStart + 10 > glyfBytes.Size()) return false;
    for (int k = 0; k < 4; ++k) aBox[k] = static_cast<int16_t>(WordAt(glyfBytes, aStart + 2 + 2 * k));
    return true;
  };
  const uint8_t* glyfData = glyfBytes.Memory();
  const int64_t glyfSize = glyfBytes.Size();
  const auto word = [&](int64_t aAt) { return static_cast<uint16_t>((glyfData[aAt] << 8) | glyfData[aAt + 1]); };
  std::vector<uint16_t> ends;
  std::vector<uint8_t> flagBytes;
  std::vector<int32_t> xValues, yValues;
  std::vector<TCompositeMember> members;
  // A decoder writes each glyph anew and pads it to four bytes, where the
  // input may pad to two: this is the most the rebuilt glyf can take, each
  // point with a flag byte of its own and each coordinate in its shortest
  // form, the rest as the transform carries it.
  int64_t rebuiltGlyf = 0;
  const auto rebuilt = [&](int64_t aBytes) { rebuiltGlyf += (aBytes + 3) & ~int64_t{3}; };
  for (int i = 0; i < numGlyphs; ++i) {
    const int64_t start = offset(i);
    const int64_t dataLength = offset(i + 1) - start;
    if (dataLength < 0 || start + dataLength > glyfSize) return false;
    const int16_t contourCount = dataLength < 10 ? 0 : static_cast<int16_t>(word(start));
    if (contourCount == 0) {
      // More than a bare header: the transform would lose the glyph.
      if (dataLength > 10) return false;
      WriteBigEndianSmallInt(nContours, 0);
      continue;
    }
    const int64_t end = start + dataLength;
    int64_t at = start + 10;
    int16_t box[4];
    storedBox(start, dataLength, box);
    if (contourCount > 0) {
      // The contours' end points, then the instructions, the flags and the
      // two coordinate arrays, each point's value a delta to the last one.
      if (at + 2 * int64_t{contourCount} + 2 > end) return false;
      ends.clear();
      int32_t last = -1;
      for (int c = 0; c < contourCount; ++c, at += 2) {
        const int32_t e = word(at);
        if (e < last) return false;
        if (e > last) ends.push_back(static_cast<uint16_t>(e));  // a contour without points is left out
        last = e;
      }
      const int64_t codeLength = word(at);
      at += 2;
      if (at + codeLength > end) return false;
      const int64_t codeStart = at;
      at += codeLength;
      const int32_t points = last + 1;
      if (points > 0xFFFF) return false;
      flagBytes.resize(static_cast<size_t>(points));
      for (int32_t k = 0; k < points;) {
        if (at >= end) return false;
        const uint8_t f = glyfData[at++];
        int run = 1;
        if (f & glyf::kRepeatFlag) {
          if (at >= end) return false;
          run += glyfData[at++];
        }
        if (run > points - k) return false;
        std::fill_n(flagBytes.begin() + k, run, f);
        k += run;
      }
      xValues.resize(static_cast<size_t>(points));
      for (int axis = 0; axis < 2; ++axis) {
        const uint8_t isShort = axis == 0 ? glyf::kXShortVector : glyf::kYShortVector;
        const uint8_t sameOrPositive = axis == 0 ? glyf::kXIsSameOrPositive : glyf::kYIsSameOrPositive;
        int32_t v = 0;
        for (int32_t k = 0; k < points; ++k) {
          const uint8_t f = flagBytes[static_cast<size_t>(k)];
          if (f & isShort) {
            if (at >= end) return false;
            v += (f & sameOrPositive) ? glyfData[at] : -int32_t{glyfData[at]};
            ++at;
          } else if (!(f & sameOrPositive)) {
            if (at + 2 > end) return false;
            v += static_cast<int16_t>(word(at));
            at += 2;
          }
          // The glyf table holds 16-bit coordinates.
          const int32_t stored = static_cast<int16_t>(static_cast<uint16_t>(v));
          if (axis == 0)
            xValues[static_cast<size_t>(k)] = stored;
          else
            yValues[static_cast<size_t>(k)] = stored;
        }
        if (axis == 0) yValues.resize(static_cast<size_t>(points));
      }
      if (ends.empty()) {
        WriteBigEndianSmallInt(nContours, 0);
        continue;
      }
      WriteBigEndianSmallInt(nContours, static_cast<int16_t>(ends.size()));
      int32_t lastX = 0, lastY = 0;  // deltas run on across contours
      int16_t pointBox[4] = {32767, 32767, -32768, -32768};
      int64_t pointBytes = 0;
      const auto coordinateBytes = [](int32_t aDelta) { return aDelta == 0 ? 0 : aDelta > -256 && aDelta < 256 ? 1 : 2; };
      int32_t first = 0;
      for (const uint16_t e : ends) {
        Write255UInt16(nPoints, static_cast<uint16_t>(e + 1 - first));
        first = e + 1;
      }
      for (int32_t k = 0; k < points; ++k) {
        const int32_t x = xValues[static_cast<size_t>(k)], y = yValues[static_cast<size_t>(k)];
        WriteTriplet(flags, glyphs, (flagBytes[static_cast<size_t>(k)] & glyf::kOnCurvePoint) != 0, x - lastX, y - lastY);
        pointBytes += 1 + coordinateBytes(x - lastX) + coordinateBytes(y - lastY);
        lastX = x;
        lastY = y;
        pointBox[0] = static_cast<int16_t>(std::min<int32_t>(pointBox[0], x));
        pointBox[1] = static_cast<int16_t>(std::min<int32_t>(pointBox[1], y));
        pointBox[2] = static_cast<int16_t>(std::max<int32_t>(pointBox[2], x));
        pointBox[3] = static_cast<int16_t>(std::max<int32_t>(pointBox[3], y));
      }
      if (!std::equal(box, box + 4, pointBox)) writeBox(i, box);
      rebuilt(10 + 2 * static_cast<int64_t>(ends.size()) + 2 + codeLength + pointBytes);
      Write255UInt16(glyphs, static_cast<uint16_t>(codeLength));
      if (codeLength > 0) instructions.WriteBuffer(glyfData + codeStart, static_cast<size_t>(codeLength));
      continue;
    }
    // A composite glyph: its component records as the glyf writer writes
    // them (the overlap bit and unknown bits dropped, each value in its
    // shortest form), then its instructions and its stored box.
    WriteBigEndianSmallInt(nContours, -1);
    members.clear();
    uint16_t componentFlags;
    do {
      if (at + 4 > end) return false;
      componentFlags = word(at);
      const uint16_t glyphIndex = word(at + 2);
      at += 4;
      const bool xy = (componentFlags & glyf::kArgsAreXYValues) != 0;
      int32_t arg1, arg2;
      if (componentFlags & glyf::kArg1And2AreWords) {
        if (at + 4 > end) return false;
        arg1 = xy ? static_cast<int16_t>(word(at)) : word(at);
        arg2 = xy ? static_cast<int16_t>(word(at + 2)) : word(at + 2);
        at += 4;
      } else {
        if (at + 2 > end) return false;
        arg1 = xy ? static_cast<int8_t>(glyfData[at]) : glyfData[at];
        arg2 = xy ? static_cast<int8_t>(glyfData[at + 1]) : glyfData[at + 1];
        at += 2;
      }
      double xScale = 1, yScale = 1, scale01 = 0, scale10 = 0;
      const int scaleWords = (componentFlags & glyf::kWeHaveAScale)         ? 1
                             : (componentFlags & glyf::kWeHaveAnXAndYScale) ? 2
                             : (componentFlags & glyf::kWeHaveATwoByTwo)    ? 4
                                                                      : 0;
      if (at + 2 * scaleWords > end) return false;
      if (scaleWords == 1) {
        xScale = yScale = F2Dot14ToDouble(word(at));
      } else if (scaleWords == 2) {
        xScale = F2Dot14ToDouble(word(at));
        yScale = F2Dot14ToDouble(word(at + 2));
      } else if (scaleWords == 4) {
        xScale = F2Dot14ToDouble(word(at));
        scale01 = F2Dot14ToDouble(word(at + 2));
        scale10 = F2Dot14ToDouble(word(at + 4));
        yScale = F2Dot14ToDouble(word(at + 6));
      }
      at += 2 * scaleWords;
      TCompositeMember& member = members.emplace_back();
      member.GlyphIndexOrg = glyphIndex;
      member.AreXYValues = xy;
      if (xy) {
        member.offsetX = arg1;
        member.offsetY = arg2;
      } else {
        member.Match1 = static_cast<uint16_t>(arg1);
        member.Match2 = static_cast<uint16_t>(arg2);
      }
      member.UseRound = (componentFlags & glyf::kRoundXYToGrid) != 0;
      member.UseMetrics = (componentFlags & glyf::kUseMyMetrics) != 0;
      member.ScaledComponentOffset = (componentFlags & glyf::kScaledComponentOffset) != 0;
      member.UnscaledComponentOffset = (componentFlags & glyf::kUnscaledComponentOffset) != 0;
      member.xScale = xScale;
      member.yScale = yScale;
      member.scale01 = scale01;
      member.scale10 = scale10;
    } while (componentFlags & glyf::kMoreComponents);
    int64_t codeLength = 0;
    if (componentFlags & glyf::kWeHaveInstructions) {
      if (at + 2 > end) return false;
      codeLength = word(at);
      at += 2;
      if (at + codeLength > end) return false;
    }
    const int64_t recordsStart = composites.Size();
    for (size_t k = 0; k < members.size(); ++k)
      WriteGlyfComponentRecord(composites, members[k],
                               k + 1 < members.size() ? glyf::kMoreComponents
                               : codeLength > 0       ? glyf::kWeHaveInstructions
                                                      : 0);
    if (codeLength > 0) {
      Write255UInt16(glyphs, static_cast<uint16_t>(codeLength));
      instructions.WriteBuffer(glyfData + at, static_cast<size_t>(codeLength));
    }
    rebuilt(10 + composites.Size() - recordsStart + (codeLength > 0 ? 2 + codeLength : 0));
    writeBox(i, box);
  }
  // Short offsets reach 2 x 65535 bytes; past that the rebuilt loca is long
  // (and head says so, below), else its offsets would wrap.
  const int16_t rebuiltFormat = indexFormat == 0 && rebuiltGlyf > 2 * int64_t{0xFFFF} ? 1 : indexFormat;
  fTransformLocaLength = (int64_t{numGlyphs} + 1) * (rebuiltFormat == 0 ? 2 : 4);

  WriteBigEndianWord(fTransformGlyf, 0);  // reserved
  WriteBigEndianWord(fTransformGlyf, 0);  // optionFlags
  WriteBigEndianWord(fTransformGlyf, static_cast<uint16_t>(numGlyphs));
  WriteBigEndianWord(fTransformGlyf, static_cast<uint16_t>(rebuiltFormat));
  for (TMemoryStream* s : {&nContours, &nPoints, &flags, &glyphs, &composites})
    WriteBigEndianCardinal(fTransformGlyf, static_cast<uint32_t>(s->Size()));
  WriteBigEndianCardinal(fTransformGlyf, static_cast<uint32_t>(bitmap.size() + static_cast<size_t>(boxes.Size())));
  WriteBigEndianCardinal(fTransformGlyf, static_cast<uint32_t>(instructions.Size()));
  for (TMemoryStream* s : {&nContours, &nPoints, &flags, &glyphs, &composites}) WriteStream(fTransformGlyf, *s);
  WriteBytes(fTransformGlyf, bitmap);
  WriteStream(fTransformGlyf, boxes);
  WriteStream(fTransformGlyf, instructions);
  return true;
}

void TWOFFExporter::BuildWoff2() {
  CheckHead();
  TTrueTypeTableInfoList& tables = fFontLight.Tables();
  // WOFF2 names each table once: the glyf transform and head's copy below
  // stand for the first table of a tag, and a decoder refuses a second.
  std::vector<uint32_t> tags;
  tags.reserve(static_cast<size_t>(tables.Count()));
  for (int i = 0; i < tables.Count(); ++i) tags.push_back(tables[i].TableTag().ToCardinal());
  std::sort(tags.begin(), tags.end());
  if (const auto twice = std::adjacent_find(tags.begin(), tags.end()); twice != tags.end())
    RaiseError("The font has more than one \"%s\" table.", {TTag::FromCardinal(*twice).ToString()});
  tables.SortByWOFF2Order();
  fWOFFStream.Clear();
  fGlyfTransformed = false;
  TTrueTypeTableInfo* glyf = tables.GetTableByTag(kGlyf);
  TTrueTypeTableInfo* loca = tables.GetTableByTag(kLoca);
  if (glyf && loca && BuildTransformedGlyf())
    fGlyfTransformed = fTransformGlyf.Size() <= int64_t{glyf->Entry.Length} + loca->Entry.Length;

  // A decoder never rebuilds the input byte for byte, so a digital
  // signature could not hold: WOFF2 leaves it out, and head says that the
  // font was transformed. The data block goes to brotli as the tables' own
  // bytes where they lie, head's first bytes from a copy with that bit set.
  TMemoryStream directory;
  std::vector<TWOFF2Piece> data;
  size_t plainSize = 0;
  const auto addPiece = [&](const uint8_t* aBytes, size_t aSize) {
    if (aSize == 0) return;
    data.emplace_back(aBytes, aSize);
    plainSize += aSize;
  };
  uint8_t headBytes[54];
  int written = 0;
  int64_t sfntSize = fFontLight.Size();
  for (int i = 0; i < tables.Count(); ++i) {
    CheckAborted();
    TTrueTypeTableInfo& t = tables[i];
    const TTag tag = t.TableTag();
    if (tag == kDSIG) continue;
    ++written;
    const int index = FindWOFF2KnownTag(tag);
    const bool glyfOrLoca = tag == kGlyf || tag == kLoca;
    const int version = glyfOrLoca && !fGlyfTransformed ? 3 : 0;
    WriteByte(directory, static_cast<uint8_t>(index | (version << 6)));
    if (index == kWOFF2UnknownTagIndex) WriteTag(directory, tag);
    // A transformed loca is the one the decoder rebuilds.
    const int64_t origLength = tag == kLoca && fGlyfTransformed ? fTransformLocaLength : t.fStream.Size();
    WriteUIntBase128(directory, static_cast<uint32_t>(origLength));
    sfntSize += origLength - t.fStream.Size();
    if (glyfOrLoca && fGlyfTransformed) {
      WriteUIntBase128(directory, tag == kGlyf ? static_cast<uint32_t>(fTransformGlyf.Size()) : 0);
      if (tag == kGlyf) addPiece(fTransformGlyf.Memory(), static_cast<size_t>(fTransformGlyf.Size()));
    } else if (tag == kHead) {
      // CheckHead made sure of the 54 bytes; any more stay as they are.
      std::memcpy(headBytes, t.fStream.Memory(), sizeof headBytes);
      headBytes[16] |= kHeadFlagsTransformedBit;
      if (fGlyfTransformed && fTransformLocaLength != loca->fStream.Size()) {
        headBytes[50] = 0;  // indexToLocFormat: long, as the rebuilt loca
        headBytes[51] = 1;
      }
      addPiece(headBytes, sizeof headBytes);
      addPiece(t.fStream.Memory() + sizeof headBytes, static_cast<size_t>(t.fStream.Size()) - sizeof headBytes);
    } else {
      addPiece(t.fStream.Memory(), static_cast<size_t>(t.fStream.Size()));
    }
  }

  if (BrotliEncoderMaxCompressedSize(plainSize) == 0 || plainSize > 0xFFFFFFFFu)
    RaiseError("The font is too large for WOFF2.");
  std::vector<uint8_t> packed = CompressWOFF2Data(data);
  // The transformed glyf has gone into the stream.
  fTransformGlyf.Clear();
  if (packed.empty()) RaiseError("Compressing the font data failed.");
  const size_t packedSize = packed.size();

  const std::vector<uint8_t> skipped(48, 0);
  WriteBytes(fWOFFStream, skipped);
  WriteStream(fWOFFStream, directory);
  WriteBytes(fWOFFStream, packed);
  PadStreamToAlignment(fWOFFStream, 4);
  CheckAborted();
  TMemoryStream& head = tables.GetTableByTag(kHead)->fStream;
  const int64_t length = fWOFFStream.Size();
  fWOFFStream.SetPosition(0);
  WriteBigEndianCardinal(fWOFFStream, kWOFF2Signature);
  WriteBigEndianCardinal(fWOFFStream, fFontLight.Header().SFNTVersion);
  WriteBigEndianCardinal(fWOFFStream, static_cast<uint32_t>(length));
  WriteBigEndianWord(fWOFFStream, static_cast<uint16_t>(written));
  WriteBigEndianWord(fWOFFStream, 0);
  WriteBigEndianCardinal(fWOFFStream, static_cast<uint32_t>(sfntSize));
  WriteBigEndianCardinal(fWOFFStream, static_cast<uint32_t>(packedSize));
  WriteBigEndianWord(fWOFFStream, WordAt(head, 4));
  WriteBigEndianWord(fWOFFStream, WordAt(head, 6));
  for (int i = 0; i < 5; ++i) WriteBigEndianCardinal(fWOFFStream, 0);
  fWOFFStream.SetPosition(length);
}

// --- output

void TWOFFExporter::SaveWOFFToStreamWoff(TStream& aStream) {
  BuildWoff();
  aStream.SetPosition(0);
  WriteStream(aStream, fWOFFStream);
}

void TWOFFExporter::SaveWOFFToStreamWoff2(TStream& aStream) {
  BuildWoff2();
  aStream.SetPosition(0);
  WriteStream(aStream, fWOFFStream);
}

void TWOFFExporter::WriteOutput(const std::string& aFileName) {
  try {
    WriteFileReplacing(aFileName, std::string_view(reinterpret_cast<const char*>(fWOFFStream.Memory()),
                                                   static_cast<size_t>(fWOFFStream.Size())));
  } catch (const std::system_error& e) {
    RaiseError("Cannot write %s: %s", {aFileName, std::string(e.what())});
  }
}

void TWOFFExporter::SaveWOFFToFileWoff(const std::string& aFileName) {
  BuildWoff();
  WriteOutput(aFileName);
}

void TWOFFExporter::SaveWOFFToFileWoff2(const std::string& aFileName) {
  BuildWoff2();
  WriteOutput(aFileName);
}

}  // namespace vf
