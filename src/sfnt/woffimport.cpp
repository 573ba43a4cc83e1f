/*
 * Unpacks a WOFF 1.0 or WOFF2 file into a light sfnt table list, which can then be written out as
 * a TrueType or OpenType file. The first four bytes choose the path: WOFF 1.0 inflates or copies
 * each table on its own, while WOFF2 decodes one brotli stream, cuts it into tables in directory
 * order and, where glyf and loca are transformed, rebuilds both glyph by glyph. The unpacked size
 * the file claims is checked before unpacking starts. A load works on local objects and stores
 * them in the members last, so a failed load leaves the previous font in place.
 */
#include "sfnt/woffimport.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <string_view>

#include "fontdata/glyfflags.h"
#include "fontdata/streamprimitives.h"
#include "outline/outlinebase.h"
#include "platform/files.h"
#include "sfnt/metrictables.h"

namespace vf {

namespace {

constexpr uint32_t kFlavorCollection = 0x74746366;  // "ttcf"
constexpr TTag kGlyfTag('g', 'l', 'y', 'f');
constexpr TTag kLocaTag('l', 'o', 'c', 'a');
constexpr TTag kHmtxTag('h', 'm', 't', 'x');
// Decoder output is taken in steps of 65536 bytes. InflateTable keeps a buffer of this size on the
// stack, so a larger value costs stack space there.
constexpr size_t kChunk = 1 << 16;

// For the free functions here, which have no RaiseError. LoadWOFFFromStream passes this exception
// type on without rewording it.
[[noreturn]] void FailWOFF(const std::string& aMessage) { throw EWOFFException(aMessage); }

// Replaces the stream's content and rewinds it, so the next reader starts at the first byte. aData
// must not point into aTarget, since Clear runs before the copy.
void SetBytes(TMemoryStream& aTarget, const uint8_t* aData, size_t aCount) {
  aTarget.Clear();
  if (aCount > 0) aTarget.WriteBuffer(aData, aCount);
  aTarget.SetPosition(0);
}

// Inflates one zlib stream into exactly aExpected bytes; the output grows as
// it is produced, so a false length costs no memory.
std::vector<uint8_t> InflateTable(const uint8_t* aData, size_t aCount, size_t aExpected, const TTag& aTag) {
  // The zeroed structure leaves the allocator callbacks null, which makes zlib use its default
  // ones.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) FailWOFF("The zlib decoder cannot be started.");
  // The zlib field is not const by default, but inflate only reads the input.
  z.next_in = const_cast<Bytef*>(aData);
  z.avail_in = static_cast<uInt>(aCount);
  std::vector<uint8_t> out;
  uint8_t chunk[kChunk];
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - z.avail_out;
    // Stops at the first chunk that passes the expected size, before it is stored. Z_BUF_ERROR
    // leads to the size message below, not to the damage message.
    if (out.size() + produced > aExpected) {
      result = Z_BUF_ERROR;
      break;
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (result == Z_OK && z.avail_in == 0 && produced == 0) result = Z_BUF_ERROR;  // the data ended early
  }
  // Must run before the checks below, since FailWOFF throws and would skip it.
  inflateEnd(&z);
  if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
    FailWOFF("The compressed data of table " + aTag.ToString() + " is damaged.");
  // A stream that ends properly but yields too few bytes is refused too, so the caller gets
  // exactly aExpected bytes.
  if (result != Z_STREAM_END || out.size() != aExpected) FailWOFF("Compressed size does not match decompressed size");
  return out;
}

// The one brotli stream of a WOFF2 file, at most aExpected bytes.
std::vector<uint8_t> DecompressBrotli(const uint8_t* aData, size_t aCount, size_t aExpected) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) FailWOFF("The brotli decoder cannot be started.");
  std::vector<uint8_t> out;
  std::vector<uint8_t> chunk(kChunk);
  const uint8_t* next = aData;
  size_t available = aCount;
  BrotliDecoderResult result;
  bool tooLarge = false;
  // The whole input is handed over at once, so the loop goes on only while the decoder has more
  // output. A request for more input means that the stream is cut short.
  do {
    uint8_t* target = chunk.data();
    size_t room = chunk.size();
    result = BrotliDecoderDecompressStream(state, &available, &next, &room, &target, nullptr);
    const size_t produced = chunk.size() - room;
    // Only output that is too long is caught here. Output that is too short comes back as it is,
    // and LoadWOFF2 notices it when it cuts the block into tables.
    if (out.size() + produced > aExpected) {
      tooLarge = true;
      break;
    }
    out.insert(out.end(), chunk.data(), chunk.data() + produced);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  if (tooLarge || result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
    FailWOFF("Compressed size does not match decompressed size");
  if (result != BROTLI_DECODER_RESULT_SUCCESS) FailWOFF("The compressed font data is damaged.");
  return out;
}

// One point of the triplet encoding: the delta of flag aFlag (bit 7 cleared)
// with its data bytes from aGlyphs.
void ReadTriplet(TStream& aGlyphs, uint8_t aFlag, int32_t& dx, int32_t& dy) {
  // An odd flag means a positive value. Where both deltas are coded, bit 0 holds the sign of dx
  // and bit 1 that of dy, hence the aFlag >> 1 in those branches.
  const auto withSign = [](int aFlag, int32_t aValue) { return (aFlag & 1) ? aValue : -aValue; };
  if (aFlag < 10) {
    dx = 0;
    // Vertical move with one data byte: flag 5 and byte 7 give (4 << 7) + 7 = 519, positive
    // because 5 is odd.
    dy = withSign(aFlag, ((aFlag & 14) << 7) + ReadByte(aGlyphs));
  } else if (aFlag < 20) {
    dx = withSign(aFlag, (((aFlag - 10) & 14) << 7) + ReadByte(aGlyphs));
    dy = 0;
  } else if (aFlag < 84) {
    // Both deltas share one byte, four bits each. Flag 43 gives b0 = 23; with byte 0x25, dx = 1 +
    // 16 + 2 = 19 and dy = 1 + 16 + 5 = 22, both positive as 43 and 21 are odd.
    const int b0 = aFlag - 20, b1 = ReadByte(aGlyphs);
    dx = withSign(aFlag, 1 + (b0 & 0x30) + (b1 >> 4));
    dy = withSign(aFlag >> 1, 1 + ((b0 & 0x0C) << 2) + (b1 & 0x0F));
  } else if (aFlag < 120) {
    // One byte for each delta, with b0 choosing the multiples of 256. Flag 100 gives b0 = 16; with
    // bytes 3 and 4, dx = -(1 + 256 + 3) = -260 and dy = -(1 + 256 + 4) = -261.
    const int b0 = aFlag - 84;
    const int b1 = ReadByte(aGlyphs), b2 = ReadByte(aGlyphs);
    dx = withSign(aFlag, 1 + ((b0 / 12) << 8) + b1);
    dy = withSign(aFlag >> 1, 1 + (((b0 % 12) >> 2) << 8) + b2);
  } else if (aFlag < 124) {
    // Two 12-bit values in three bytes: 0x12 0x34 0x56 splits into 0x123 = 291 for dx and 0x456 =
    // 1110 for dy.
    const int b1 = ReadByte(aGlyphs), b2 = ReadByte(aGlyphs), b3 = ReadByte(aGlyphs);
    dx = withSign(aFlag, (b1 << 4) + (b2 >> 4));
    dy = withSign(aFlag >> 1, ((b2 & 0x0F) << 8) + b3);
  } else {
    const int32_t x = ReadBigEndianWord(aGlyphs), y = ReadBigEndianWord(aGlyphs);
    dx = withSign(aFlag, x);
    dy = withSign(aFlag >> 1, y);
  }
}

// The length and the code come from different streams: the length stands in the glyph stream, the
// bytes in the instruction stream. A length of zero leaves the outline with an empty instruction
// stream.
void ReadInstructions(TStream& aLengths, TStream& aCode, TOutlineBase& aOutline) {
  const uint16_t length = Read255UInt16(aLengths);
  if (length > aCode.Remaining()) FailWOFF("The instruction stream of the transformed glyf table is cut short.");
  std::vector<uint8_t> code(length);
  if (length > 0) aCode.ReadBuffer(code.data(), length);
  SetBytes(aOutline.InstructionStream(), code.data(), code.size());
}

// Reads at least one component and goes on while the record just read announces another. The loop
// leaves the last record's flags behind, and these alone decide whether instructions follow.
void ReadComposite(TStream& aComposites, TStream& aGlyphs, TStream& aCode, TOutlineBase& aOutline) {
  uint16_t flags;
  do {
    flags = ReadGlyfComponentRecord(aComposites, aOutline.Elements().AddComponent()->Component());
  } while (flags & glyf::kMoreComponents);
  if (flags & glyf::kWeHaveInstructions) ReadInstructions(aGlyphs, aCode, aOutline);
}

// Rebuilds a glyph with aContours > 0 from four parallel streams. Each stream keeps its position
// from glyph to glyph, so exactly this glyph's share must be consumed or every later glyph is
// misread.
void ReadSimple(int16_t aContours, TStream& aPoints, TStream& aFlags, TStream& aGlyphs, TStream& aCode,
                TOutlineBase& aOutline) {
  // Every point count takes at least one byte, every point one flag byte.
  if (aContours > aPoints.Remaining()) FailWOFF("The point-count stream of the transformed glyf table is cut short.");
  std::vector<uint16_t> counts(static_cast<size_t>(aContours));
  int64_t total = 0;
  // The counts of all contours come first, so the total can be checked before any point is added.
  for (uint16_t& n : counts) total += n = Read255UInt16(aPoints);
  if (total > 0xFFFF)
    FailWOFF("A glyph of the transformed glyf table has " + std::to_string(total) +
             " points, more than a glyph can hold.");
  if (total > aFlags.Remaining()) FailWOFF("The flag stream of the transformed glyf table is cut short.");
  // A lower bound only: ReadTriplet takes one to four bytes for a point.
  if (total > aGlyphs.Remaining()) FailWOFF("The glyph stream of the transformed glyf table is cut short.");
  // The position runs on across contours, so these must not be reset in the loop. If one contour
  // ends at (100, 50) and the next begins with the delta (-20, 10), its first point is (80, 60).
  int32_t x = 0, y = 0;
  for (uint16_t n : counts) {
    // A contour without points adds no path and takes nothing from the flag and glyph streams.
    if (n == 0) continue;
    TContour& contour = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    for (uint16_t k = 0; k < n; ++k) {
      const uint8_t flag = ReadByte(aFlags);
      int32_t dx, dy;
      ReadTriplet(aGlyphs, flag & 0x7F, dx, dy);
      x += dx;
      y += dy;
      // Bit 7 is clear for a point on the curve and set for a control point; the lower seven bits
      // went to ReadTriplet.
      contour.AddNewPoint(x, y, (flag & 0x80) == 0);
    }
  }
  // The instruction length follows the last triplet in the glyph stream, so it can be read only
  // after all points.
  ReadInstructions(aGlyphs, aCode, aOutline);
}

}  // namespace

uint32_t TWOFFImporter::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "WOFF2TTF");
}

void TWOFFImporter::LoadWOFFFromFile(const std::string& aFileName) {
  const int64_t size = FileSizeOf(aFileName);
  // Checked before loading, so an oversized file is not read into memory.
  if (size > kMaxWOFFDecodedSize) RaiseError("The WOFF file is too large: %s", {aFileName});
  TMemoryStream bytes;
  bytes.LoadFromFile(aFileName);
  LoadWOFFFromStream(bytes);
}

// Reads the whole stream from position 0, whatever its position was, and tells the two formats
// apart by the big-endian signature.
void TWOFFImporter::LoadWOFFFromStream(TStream& aStream) {
  const int64_t size = aStream.Size();
  if (size > kMaxWOFFDecodedSize) RaiseError("The WOFF file is too large.");
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
  aStream.SetPosition(0);
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  if (bytes.size() < 4) RaiseError("Not a valid WOFF file");
  // The first byte is cast because it would otherwise be promoted to int, where a shift by 24 can
  // reach the sign bit.
  const uint32_t signature = (static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
  TSimpleTrueTypeFont font;
  TWOFF1Header header1;
  TWOFF2Header header2;
  int version = 0;
  try {
    if (signature == kWOFFSignature) {
      version = 1;
      LoadWOFF1(bytes, font, header1);
    } else if (signature == kWOFF2Signature) {
      version = 2;
      LoadWOFF2(bytes, font, header2);
    } else {
      RaiseError("Not a valid WOFF file");
    }
  } catch (const EWOFFException&) {
    // These errors already carry their own message. Other exceptions, such as those from the
    // stream readers, get the general prefix below.
    throw;
  } catch (const Exception& e) {
    RaiseError("The WOFF file is damaged: %s", {std::string(e.what())});
  }
  // Reached only after a complete load. Both headers are replaced, so the one of the format not
  // loaded returns to its initial state.
  fFontLight = std::move(font);
  fHeaderWOFF1 = header1;
  fHeaderWOFF2 = header2;
  fWoffVersion = version;
}

// Goes over the directory twice: first to check where the data blocks lie, then to unpack them.
// The header takes 44 bytes and each directory entry 20.
void TWOFFImporter::LoadWOFF1(const std::vector<uint8_t>& aBytes, TSimpleTrueTypeFont& aFont, TWOFF1Header& h) {
  const int64_t size = static_cast<int64_t>(aBytes.size());
  if (size < 44) RaiseError("The WOFF header is cut short.");
  TReadOnlyMemoryStream s(aBytes.data(), size);
  s.SetPosition(4);
  h.Flavor = ReadBigEndianCardinal(s);
  h.Length = ReadBigEndianCardinal(s);
  h.numTables = ReadBigEndianWord(s);
  h.reserved = ReadBigEndianWord(s);
  h.totalSfntSize = ReadBigEndianCardinal(s);
  h.majorVersion = ReadBigEndianWord(s);
  h.minorVersion = ReadBigEndianWord(s);
  h.metaOffset = ReadBigEndianCardinal(s);
  h.metaLength = ReadBigEndianCardinal(s);
  h.metaOrigLength = ReadBigEndianCardinal(s);
  h.privOffset = ReadBigEndianCardinal(s);
  h.privLength = ReadBigEndianCardinal(s);
  if (44 + 20 * int64_t{h.numTables} > size) RaiseError("The WOFF table directory is cut short.");
  if (h.totalSfntSize > kMaxWOFFDecodedSize)
    RaiseError("The font of the WOFF file is too large (%d bytes).", {int64_t{h.totalSfntSize}});
  // Bounds the claimed size by the size of the file itself, before anything is inflated.
  if (h.totalSfntSize > MaxWOFFDecodedSize(size))
    RaiseError("The WOFF file claims %d bytes of font data, more than its %d bytes can unpack to.",
               {int64_t{h.totalSfntSize}, size});
  aFont.SetHeaderFields(h.Flavor, h.numTables);
  // Each table's data lies after the directory and apart from every other
  // table's, before anything is inflated: a block that two entries share
  // would be read as both tables, and unpacked once for each.
  const int64_t dataStart = 44 + 20 * int64_t{h.numTables};
  // The bytes from Start up to but not including End, so blocks that merely touch do not overlap:
  // 244 to 300 and 300 to 340 pass.
  struct TBlock {
    int64_t Start, End;
    uint32_t Tag;
  };
  std::vector<TBlock> blocks;
  blocks.reserve(h.numTables);
  for (int i = 0; i < h.numTables; ++i) {
    s.SetPosition(44 + 20 * int64_t{i});
    const uint32_t tag = ReadBigEndianCardinal(s);
    const uint32_t offset = ReadBigEndianCardinal(s);
    const uint32_t compLength = ReadBigEndianCardinal(s);
    // An empty block covers no bytes and cannot overlap another, so its offset plays no part here.
    if (compLength == 0) continue;
    if (int64_t{offset} + compLength > size)
      RaiseError("The data of table %s lies outside the file.", {TTag::FromCardinal(tag).ToString()});
    if (offset < dataStart)
      RaiseError("The data of table %s lies inside the WOFF header or table directory.",
                 {TTag::FromCardinal(tag).ToString()});
    blocks.push_back({offset, int64_t{offset} + compLength, tag});
  }
  // Once sorted by start, comparing neighbours is enough: if each block ends before the next
  // begins, no two blocks further apart can overlap.
  std::stable_sort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) { return a.Start < b.Start; });
  for (size_t k = 1; k < blocks.size(); ++k)
    if (blocks[k].Start < blocks[k - 1].End)
      RaiseError("The data of tables %s and %s overlap.",
                 {TTag::FromCardinal(blocks[k - 1].Tag).ToString(), TTag::FromCardinal(blocks[k].Tag).ToString()});
  // What the tables unpack to, padded, with the sfnt directory.
  int64_t unpacked = 12 + 16 * int64_t{h.numTables};
  for (int i = 0; i < h.numTables; ++i) {
    s.SetPosition(44 + 20 * int64_t{i});
    const uint32_t tag = ReadBigEndianCardinal(s);
    const uint32_t offset = ReadBigEndianCardinal(s);
    const uint32_t compLength = ReadBigEndianCardinal(s);
    const uint32_t origLength = ReadBigEndianCardinal(s);
    const uint32_t origChecksum = ReadBigEndianCardinal(s);
    const TTag name = TTag::FromCardinal(tag);
    // The first pass skipped empty blocks, so this is where their offsets are checked.
    if (int64_t{offset} + compLength > size) RaiseError("The data of table %s lies outside the file.", {name.ToString()});
    // Rounds up to a multiple of four: a length of 10 becomes 13 & ~3 = 12. The sum is tested
    // before the table is unpacked, which bounds what InflateTable is asked to produce.
    unpacked += (int64_t{origLength} + 3) & ~int64_t{3};
    if (unpacked > h.totalSfntSize) RaiseError("The tables are larger than the font size the WOFF header states.");
    if (compLength > origLength) RaiseError("Compressed size does not match decompressed size");
    TTrueTypeTableInfo& t = aFont.Tables().Add();
    t.Entry.Tag = tag;
    t.Entry.CheckSum = origChecksum;
    t.Entry.Length = origLength;
    // WOFF 1.0 stores a table as it is when compression does not make it smaller, and equal
    // lengths mark that case. An empty table takes this branch too.
    if (compLength == origLength) {
      SetBytes(t.fStream, aBytes.data() + offset, origLength);
    } else {
      const std::vector<uint8_t> plain = InflateTable(aBytes.data() + offset, compLength, origLength, name);
      SetBytes(t.fStream, plain.data(), plain.size());
    }
  }
}

// The directory holds no offsets: tables follow one another in directory order inside the
// decompressed block, so each length must be right for the next table to be found.
void TWOFFImporter::LoadWOFF2(const std::vector<uint8_t>& aBytes, TSimpleTrueTypeFont& aFont, TWOFF2Header& h) {
  const int64_t size = static_cast<int64_t>(aBytes.size());
  if (size < 48) RaiseError("The WOFF2 header is cut short.");
  TReadOnlyMemoryStream s(aBytes.data(), size);
  s.SetPosition(4);
  h.Flavor = ReadBigEndianCardinal(s);
  h.Length = ReadBigEndianCardinal(s);
  h.numTables = ReadBigEndianWord(s);
  h.reserved = ReadBigEndianWord(s);
  h.totalSfntSize = ReadBigEndianCardinal(s);
  h.totalCompressedSize = ReadBigEndianCardinal(s);
  h.majorVersion = ReadBigEndianWord(s);
  h.minorVersion = ReadBigEndianWord(s);
  h.metaOffset = ReadBigEndianCardinal(s);
  h.metaLength = ReadBigEndianCardinal(s);
  h.metaOrigLength = ReadBigEndianCardinal(s);
  h.privOffset = ReadBigEndianCardinal(s);
  h.privLength = ReadBigEndianCardinal(s);
  // A collection has a further directory after the table entries, which this reader does not
  // parse.
  if (h.Flavor == kFlavorCollection) RaiseError("WOFF2 collections not supported");
  // An entry takes at least a flags byte and a one-byte length.
  if (2 * int64_t{h.numTables} > s.Remaining()) RaiseError("The WOFF2 table directory is cut short.");
  aFont.SetHeaderFields(h.Flavor, h.numTables);

  // Counts the bytes of the decompressed block, so a transformed table adds its transformed length
  // and not its final one.
  int64_t unpacked = 0;
  TTrueTypeTableInfo* glyf = nullptr;
  TTrueTypeTableInfo* loca = nullptr;
  bool glyfTransformed = false, locaTransformed = false;
  for (int i = 0; i < h.numTables; ++i) {
    const uint8_t flags = ReadByte(s);
    // The low six bits name the table and the top two the transform version: 0xCA splits into
    // index 10 and version 3.
    const int index = flags & 0x3F;
    const int version = flags >> 6;
    const TTag tag = index == kWOFF2UnknownTagIndex ? ReadTag(s) : GetWOFF2KnownTag(index);
    TTrueTypeTableInfo& t = aFont.Tables().Add();
    t.Entry.Tag = tag.ToCardinal();
    t.Entry.Length = ReadUIntBase128(s);
    const bool glyfOrLoca = tag == kGlyfTag || tag == kLocaTag;
    // The version reads differently by table: for glyf and loca, 3 means stored plain, while for
    // hmtx it is 0.
    const bool transformed = glyfOrLoca ? version != 3 : (tag == kHmtxTag && version != 0);
    if (transformed) t.TransformLength = ReadUIntBase128(s);
    unpacked += transformed ? t.TransformLength : int64_t{t.Entry.Length};
    if (unpacked > kMaxWOFFDecodedSize) RaiseError("The font of the WOFF2 file is too large.");
    if (tag == kGlyfTag && !glyf) {
      glyf = &t;
      glyfTransformed = transformed;
    } else if (tag == kLocaTag && !loca) {
      loca = &t;
      locaTransformed = transformed;
    } else if (tag == kHmtxTag && transformed) {
      RaiseError("Transformed hmtx table not yet supported");
    }
  }
  // The two tables can only be rebuilt together. This also refuses a transformed glyf in a font
  // without loca, as locaTransformed then stays false.
  if ((glyfTransformed || locaTransformed) && !(glyfTransformed && locaTransformed))
    RaiseError("Invalid transformed table combination");
  if (unpacked > MaxWOFFDecodedSize(size))
    RaiseError("The WOFF2 file claims %d bytes of font data, more than its %d bytes can unpack to.", {unpacked, size});

  if (int64_t{h.totalCompressedSize} > s.Remaining()) RaiseError("The compressed data of the WOFF2 file is cut short.");
  // The compressed data begins right after the last directory entry, which is where the reader now
  // stands.
  const std::vector<uint8_t> plain =
      DecompressBrotli(aBytes.data() + s.Position(), h.totalCompressedSize, static_cast<size_t>(unpacked));
  size_t at = 0;
  for (int i = 0; i < aFont.Tables().Count(); ++i) {
    TTrueTypeTableInfo& t = aFont.Tables()[i];
    // A TransformLength of zero or more marks a transformed table, whose bytes in the block are
    // counted by it; zero is a valid length, as for a transformed loca.
    const size_t length = t.TransformLength >= 0 ? static_cast<size_t>(t.TransformLength) : t.Entry.Length;
    // The subtraction cannot wrap, since at never passes the size of the block. The lengths add up
    // to unpacked, so a block that came out too short fails here.
    if (length > plain.size() - at) RaiseError("Compressed size does not match decompressed size");
    SetBytes(t.fStream, plain.data() + at, length);
    at += length;
  }
  // Both pointers are set at this point: the check above lets glyfTransformed through only
  // together with locaTransformed, and each flag is set along with its pointer.
  if (glyfTransformed) RebuildGlyfAndLoca(*glyf, *loca);
  for (int i = 0; i < aFont.Tables().Count(); ++i) {
    TTrueTypeTableInfo& t = aFont.Tables()[i];
    // The rebuilt glyf and loca differ in size from what was cut out of the block, so the lengths
    // are taken from the streams. WOFF2 carries no table checksums.
    t.Entry.Length = static_cast<uint32_t>(t.fStream.Size());
    t.Entry.CheckSum = 0;
  }
}

// Replaces both tables' bytes with plain glyf and loca data. The stored content of aLoca is not
// used, because the offsets follow from the glyphs as they are written.
void TWOFFImporter::RebuildGlyfAndLoca(TTrueTypeTableInfo& aGlyf, TTrueTypeTableInfo& aLoca) {
  const std::vector<uint8_t> data = aGlyf.fStream.Bytes();
  const int64_t size = static_cast<int64_t>(data.size());
  if (size < 36) RaiseError("The transformed glyf table is cut short.");
  TReadOnlyMemoryStream header(data.data(), size);
  ReadBigEndianWord(header);  // reserved
  ReadBigEndianWord(header);  // optionFlags
  const uint16_t numGlyphs = ReadBigEndianWord(header);
  const uint16_t indexFormat = ReadBigEndianWord(header);
  uint32_t sizes[7];
  // The fixed part: four 16-bit fields and seven 32-bit stream sizes, 8 + 28 = 36 bytes. The sum
  // is 64-bit so that seven large sizes cannot wrap past the check below.
  int64_t total = 36;
  for (uint32_t& n : sizes) total += n = ReadBigEndianCardinal(header);
  if (indexFormat > 1) RaiseError("Invalid loca format %d in the transformed glyf table", {int{indexFormat}});
  if (total > size) RaiseError("The transformed glyf table is cut short.");
  // One bit for each glyph, rounded up to whole 32-bit words: 33 glyphs need 4 * (64 / 32) = 8
  // bytes. The boxes themselves follow in the same stream.
  const int64_t bitmapSize = 4 * ((int64_t{numGlyphs} + 31) / 32);
  if (sizes[5] < bitmapSize) RaiseError("The bounding box stream of the transformed glyf table is cut short.");
  if (sizes[0] < 2 * int64_t{numGlyphs}) RaiseError("The contour stream of the transformed glyf table is cut short.");
  int64_t offsets[8];
  offsets[0] = 36;
  // The streams lie back to back in the order of their sizes; with sizes[0] = 200, the second one
  // starts at 236.
  for (int k = 0; k < 7; ++k) offsets[k + 1] = offsets[k] + sizes[k];
  const auto at = [&](int k) { return data.data() + offsets[k]; };
  TReadOnlyMemoryStream contours(at(0), sizes[0]), points(at(1), sizes[1]), flags(at(2), sizes[2]),
      glyphs(at(3), sizes[3]), composites(at(4), sizes[4]);
  const uint8_t* bitmap = at(5);
  TReadOnlyMemoryStream boxes(at(5) + bitmapSize, sizes[5] - bitmapSize), code(at(6), sizes[6]);

  TMemoryStream glyf;
  TTableLoca locaTable;
  locaTable.indexToLocFormat = static_cast<int16_t>(indexFormat);
  locaTable.NumGlyphs = numGlyphs;
  for (int i = 0; i < numGlyphs; ++i) {
    // Noted before the glyph is written. With the closing offset after the loop there is one more
    // offset than glyphs, and glyph i ends where glyph i + 1 begins.
    locaTable.AddOffset(static_cast<uint32_t>(glyf.Position()));
    const int16_t n = ReadBigEndianSmallInt(contours);
    // The highest bit comes first: glyph 10 is tested in byte 1 with the mask 0x80 >> 2 = 0x20.
    const bool hasBox = (bitmap[i >> 3] & (0x80 >> (i & 7))) != 0;
    TOutlineBase outline(nullptr);
    if (n == -1) {
      // A composite's box depends on other glyphs and is not worked out here, so it has to be in
      // the file.
      if (!hasBox) RaiseError("Bounding Box required for composite glyphs");
      ReadComposite(composites, glyphs, code, outline);
    } else if (n < -1) {
      RaiseError("Invalid nContour value");
    } else if (n > 0) {
      ReadSimple(n, points, flags, glyphs, code, outline);
    }
    outline.Changed();
    if (hasBox) {
      // Read even for a glyph without contours, where it is then dropped, to keep the box stream
      // in step. The declarators are evaluated in order, which fixes the order of the reads.
      const int16_t xMin = ReadBigEndianSmallInt(boxes), yMin = ReadBigEndianSmallInt(boxes);
      const int16_t xMax = ReadBigEndianSmallInt(boxes), yMax = ReadBigEndianSmallInt(boxes);
      if (n != 0) outline.WOFF2ForceBoundingBox(xMin, yMin, xMax, yMax);
    }
    outline.SaveToStreamTTF(glyf, false, true, false);
    // Keeps each glyph start a multiple of four; the short loca format stores offsets divided by
    // two and so needs even ones.
    PadStreamToAlignment(glyf, 4);
    if (glyf.Size() > kMaxWOFFDecodedSize) RaiseError("The rebuilt glyf table is too large.");
  }
  locaTable.AddOffset(static_cast<uint32_t>(glyf.Position()));
  TMemoryStream loca;
  if (numGlyphs > 0) {
    locaTable.SaveToStream(loca);
  } else {
    // Without glyphs, loca is just the closing offset, zero, in the width that the index format
    // asks for.
    if (indexFormat == 1) WriteBigEndianCardinal(loca, 0);
    else WriteBigEndianWord(loca, 0);
  }
  SetBytes(aGlyf.fStream, glyf.Memory(), static_cast<size_t>(glyf.Size()));
  SetBytes(aLoca.fStream, loca.Memory(), static_cast<size_t>(loca.Size()));
}

void TWOFFImporter::SaveTTFToStream(TStream& aStream) { fFontLight.SaveToStream(aStream); }

void TWOFFImporter::SaveTTFToFile(const std::string& aFileName) { fFontLight.SaveToFile(aFileName); }

}  // namespace vf
