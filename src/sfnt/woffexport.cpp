#include "sfnt/woffexport.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "platform/files.h"
#include "sfnt/opentypeimporter.h"

namespace vf {

namespace {

constexpr TTag kHead('h', 'e', 'a', 'd');
constexpr TTag kGlyf('g', 'l', 'y', 'f');
constexpr TTag kLoca('l', 'o', 'c', 'a');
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

// A glyph coordinate as the glyf table holds it.
int32_t GlyfCoordinate(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp<double>(RoundHalfEven(v), -32768, 32767));
}

int16_t BoxValue(double v) { return static_cast<int16_t>(GlyfCoordinate(v)); }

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

}  // namespace

TWOFFExporter::TWOFFExporter() = default;
TWOFFExporter::~TWOFFExporter() = default;

uint32_t TWOFFExporter::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "TTF2WOFF");
}

void TWOFFExporter::CheckAborted() const {
  if (fAborted) throw EWOFFExportAborted("The conversion was aborted.");
}

void TWOFFExporter::LoadTTFFromFile(const std::string& aFileName) {
  TMemoryStream bytes;
  bytes.LoadFromFile(aFileName);
  LoadTTFFromStream(bytes);
}

void TWOFFExporter::LoadTTFFromStream(TStream& aStream) {
  TMemoryStream bytes;
  bytes.CopyFrom(aStream, 0);
  auto container = std::make_unique<TFontContainer>();
  auto importer = std::make_unique<TOpenTypeImporter>(*container);
  // The outlines stay where glyf has them, whatever hmtx says: the glyf
  // transform must carry every point unchanged.
  importer->AllowNonZeroOffset = true;
  bytes.SetPosition(0);
  importer->ImportFromStream(bytes, TImportContext::ForWoffExport);
  TSimpleTrueTypeFont light;
  light.LoadFromStream(bytes);
  fFontLight = std::move(light);
  fImporter = std::move(importer);
  fFontContainer = std::move(container);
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
  if (!fFontContainer || !head || !glyf) return false;
  TMemoryStream& glyfBytes = glyf->fStream;
  TMemoryStream& locaBytes = loca->fStream;
  const int16_t indexFormat = static_cast<int16_t>(WordAt(head->fStream, 50));
  const int numGlyphs = fFontContainer->Count();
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
  for (int i = 0; i < numGlyphs; ++i) {
    TGlyphLayerMaster* layer = (*fFontContainer)[i]->Layers().DefaultMaster();
    TOutlineBase* outline = layer ? &layer->Outline() : nullptr;
    const TGlyphType type = outline ? outline->GlyphType() : TGlyphType::gtEmpty;
    const int64_t dataLength = offset(i + 1) - offset(i);
    switch (type) {
      case TGlyphType::gtEmpty:
        // More than a bare header that the import did not keep: the
        // transform would lose the glyph.
        if (dataLength > 10) return false;
        WriteBigEndianSmallInt(nContours, 0);
        break;
      case TGlyphType::gtSimple: {
        std::vector<const TContour*> contours;
        int64_t total = 0;
        for (const TContour* c : outline->Elements().OutlineContours())
          if (c->Count() > 0) {
            contours.push_back(c);
            total += c->Count();
          }
        if (contours.size() > 32767 || total > 0xFFFF) return false;
        if (contours.empty()) {
          WriteBigEndianSmallInt(nContours, 0);
          break;
        }
        WriteBigEndianSmallInt(nContours, static_cast<int16_t>(contours.size()));
        int32_t lastX = 0, lastY = 0;  // deltas run on across contours
        int16_t pointBox[4] = {32767, 32767, -32768, -32768};
        for (const TContour* c : contours) {
          Write255UInt16(nPoints, static_cast<uint16_t>(c->Count()));
          for (int32_t k = 0; k < c->Count(); ++k) {
            const TTrueTypePoint* p = c->Items(k);
            const int32_t x = GlyfCoordinate(p->Coordinate.X), y = GlyfCoordinate(p->Coordinate.Y);
            WriteTriplet(flags, glyphs, p->OnCurve, x - lastX, y - lastY);
            lastX = x;
            lastY = y;
            pointBox[0] = static_cast<int16_t>(std::min<int32_t>(pointBox[0], x));
            pointBox[1] = static_cast<int16_t>(std::min<int32_t>(pointBox[1], y));
            pointBox[2] = static_cast<int16_t>(std::max<int32_t>(pointBox[2], x));
            pointBox[3] = static_cast<int16_t>(std::max<int32_t>(pointBox[3], y));
          }
        }
        int16_t box[4];
        if (storedBox(offset(i), dataLength, box) && !std::equal(box, box + 4, pointBox)) writeBox(i, box);
        TMemoryStream& code = outline->InstructionStream();
        if (code.Size() > 0xFFFF) return false;
        Write255UInt16(glyphs, static_cast<uint16_t>(code.Size()));
        WriteStream(instructions, code);
        break;
      }
      case TGlyphType::gtComposite: {
        WriteBigEndianSmallInt(nContours, -1);
        outline->SaveToStreamWoffComposite(composites);
        TMemoryStream& code = outline->InstructionStream();
        if (code.Size() > 0xFFFF) return false;
        if (code.Size() > 0) {
          Write255UInt16(glyphs, static_cast<uint16_t>(code.Size()));
          WriteStream(instructions, code);
        }
        int16_t box[4];
        if (!storedBox(offset(i), dataLength, box)) {
          const TDoubleRect& r = outline->BoundingBox();
          box[0] = BoxValue(r.Left);
          box[1] = BoxValue(r.Top);
          box[2] = BoxValue(r.Right);
          box[3] = BoxValue(r.Bottom);
        }
        writeBox(i, box);
        break;
      }
      case TGlyphType::gtHybrid:
        return false;
    }
  }

  WriteBigEndianWord(fTransformGlyf, 0);  // reserved
  WriteBigEndianWord(fTransformGlyf, 0);  // optionFlags
  WriteBigEndianWord(fTransformGlyf, static_cast<uint16_t>(numGlyphs));
  WriteBigEndianWord(fTransformGlyf, static_cast<uint16_t>(indexFormat));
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
  tables.SortByWOFF2Order();
  fWOFFStream.Clear();
  fGlyfTransformed = false;
  TTrueTypeTableInfo* glyf = tables.GetTableByTag(kGlyf);
  TTrueTypeTableInfo* loca = tables.GetTableByTag(kLoca);
  if (glyf && loca && BuildTransformedGlyf())
    fGlyfTransformed = fTransformGlyf.Size() <= int64_t{glyf->Entry.Length} + loca->Entry.Length;

  TMemoryStream directory;
  TMemoryStream data;
  for (int i = 0; i < tables.Count(); ++i) {
    CheckAborted();
    TTrueTypeTableInfo& t = tables[i];
    const TTag tag = t.TableTag();
    const int index = FindWOFF2KnownTag(tag);
    const bool glyfOrLoca = tag == kGlyf || tag == kLoca;
    const int version = glyfOrLoca && !fGlyfTransformed ? 3 : 0;
    WriteByte(directory, static_cast<uint8_t>(index | (version << 6)));
    if (index == kWOFF2UnknownTagIndex) WriteTag(directory, tag);
    WriteUIntBase128(directory, static_cast<uint32_t>(t.fStream.Size()));
    if (glyfOrLoca && fGlyfTransformed) {
      WriteUIntBase128(directory, tag == kGlyf ? static_cast<uint32_t>(fTransformGlyf.Size()) : 0);
      if (tag == kGlyf) WriteStream(data, fTransformGlyf);
    } else {
      WriteStream(data, t.fStream);
    }
  }

  const size_t plainSize = static_cast<size_t>(data.Size());
  size_t packedSize = BrotliEncoderMaxCompressedSize(plainSize);
  if (packedSize == 0) RaiseError("The font is too large for WOFF2.");
  std::vector<uint8_t> packed(packedSize);
  if (!BrotliEncoderCompress(kBrotliQuality, kBrotliWindow, BROTLI_MODE_FONT, plainSize, data.Memory(), &packedSize,
                             packed.data()))
    RaiseError("Compressing the font data failed.");
  packed.resize(packedSize);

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
  WriteBigEndianWord(fWOFFStream, static_cast<uint16_t>(tables.Count()));
  WriteBigEndianWord(fWOFFStream, 0);
  WriteBigEndianCardinal(fWOFFStream, static_cast<uint32_t>(fFontLight.Size()));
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
