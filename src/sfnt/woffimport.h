// TWOFFImporter: a WOFF 1.0 or WOFF2 file converted back into an sfnt font,
// which the OpenType importer then opens.
//
// Reading trusts nothing: every count, offset and length is checked against
// the bytes that remain before anything is allocated or read, and what is
// decompressed is bounded: WOFF 1.0 by each table's origLength and the
// header's totalSfntSize, WOFF2 by the sum of the directory's table lengths,
// both checked before anything is inflated against MaxWOFFDecodedSize of the
// file's size (real fonts compress a few times, never a hundredfold). A
// glyph of a transformed glyf table has at most 65,535 points, each of them
// a byte of the flag stream and of the glyph stream at least. A damaged,
// truncated or oversized file, or a WOFF 1.0 file whose tables' data overlap
// (or lie in its directory), raises EWOFFException and leaves the importer as
// it was.
//
// Not read: metadata and private blocks; WOFF2 collections ("WOFF2
// collections not supported") and a transformed hmtx ("Transformed hmtx
// table not yet supported") are refused.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "sfnt/simpletruetypefont.h"
#include "sfnt/woffdatatypes.h"

namespace vf {

// The most a web font may unpack to.
constexpr int64_t kMaxWOFFDecodedSize = int64_t{256} << 20;
// What a web font of aFileSize bytes may unpack to: a hundred times its
// bytes and 64 KB, at most kMaxWOFFDecodedSize.
constexpr int64_t MaxWOFFDecodedSize(int64_t aFileSize) {
  return std::min(kMaxWOFFDecodedSize, (int64_t{64} << 10) + 100 * std::max<int64_t>(aFileSize, 0));
}

struct TWOFF1Header {
  uint32_t Flavor = 0;
  uint32_t Length = 0;
  uint16_t numTables = 0;
  uint16_t reserved = 0;
  uint32_t totalSfntSize = 0;
  uint16_t majorVersion = 0;
  uint16_t minorVersion = 0;
  uint32_t metaOffset = 0;
  uint32_t metaLength = 0;
  uint32_t metaOrigLength = 0;
  uint32_t privOffset = 0;
  uint32_t privLength = 0;
};

struct TWOFF2Header {
  uint32_t Flavor = 0;
  uint32_t Length = 0;
  uint16_t numTables = 0;
  uint16_t reserved = 0;
  uint32_t totalSfntSize = 0;
  uint32_t totalCompressedSize = 0;
  uint16_t majorVersion = 0;
  uint16_t minorVersion = 0;
  uint32_t metaOffset = 0;
  uint32_t metaLength = 0;
  uint32_t metaOrigLength = 0;
  uint32_t privOffset = 0;
  uint32_t privLength = 0;
};

class TWOFFImporter : public TObjectEx {
public:
  std::string ClassName() const override { return "TWOFFImporter"; }
  uint32_t LogTag() const override;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EWOFFException>(); }

  void LoadWOFFFromFile(const std::string& aFileName);
  // The whole stream (from position 0) is the web font.
  void LoadWOFFFromStream(TStream& aStream);
  // The sfnt font: tables in directory order, checksums as read (origChecksum
  // for WOFF 1.0, 0 for WOFF2).
  void SaveTTFToStream(TStream& aStream);
  void SaveTTFToFile(const std::string& aFileName);

  // 1 or 2 after a load, 0 before.
  int WoffVersion() const { return fWoffVersion; }
  const TWOFF1Header& HeaderWOFF1() const { return fHeaderWOFF1; }
  const TWOFF2Header& HeaderWOFF2() const { return fHeaderWOFF2; }
  TSimpleTrueTypeFont& FontLight() { return fFontLight; }

private:
  void LoadWOFF1(const std::vector<uint8_t>& aBytes, TSimpleTrueTypeFont& aFont, TWOFF1Header& aHeader);
  void LoadWOFF2(const std::vector<uint8_t>& aBytes, TSimpleTrueTypeFont& aFont, TWOFF2Header& aHeader);
  // Rebuilds glyf and loca in place from the transformed glyf data.
  void RebuildGlyfAndLoca(TTrueTypeTableInfo& aGlyf, TTrueTypeTableInfo& aLoca);

  TSimpleTrueTypeFont fFontLight;
  int fWoffVersion = 0;
  TWOFF1Header fHeaderWOFF1;
  TWOFF2Header fHeaderWOFF2;
};

}  // namespace vf
