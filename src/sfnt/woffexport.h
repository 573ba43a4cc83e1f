// TWOFFExporter: a finished TrueType or OpenType file converted into WOFF 1.0
// (each table compressed with zlib on its own) and WOFF2 (all tables in one
// brotli stream, glyf and loca transformed when that is not larger).
//
// The input is read once, as a light table list whose bytes go into the web
// font; the glyf transform reads the glyph records straight from its glyf
// and loca tables (a glyph it cannot read whole leaves glyf and loca as they
// are). WOFF2 leaves a digital signature (DSIG) out, since no decoder
// rebuilds the font byte for byte, and sets bit 11 of head.flags (the font
// went through a modifying transform); WOFF 1.0 keeps every table as it is.
// Both web forms are built in memory; the file forms write them to a
// temporary file beside the target and rename it over it.
//
// Errors: "Input font does not contain a (valid) HEAD table", "Input font
// does not contain a (valid) loca table" (EWOFFException) and the light
// font's own. Abort (from any thread) makes the running conversion end with
// EWOFFExportAborted before the next WOFF2 directory entry or header.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "sfnt/simpletruetypefont.h"
#include "sfnt/woffdatatypes.h"

namespace vf {

// One run of bytes of a WOFF2 data block, where it lies.
using TWOFF2Piece = std::span<const uint8_t>;

// The data block of a WOFF2 file: the pieces' bytes, one after the other,
// as one brotli stream (quality 11, font mode, the largest standard
// window), the smaller of two tries with different brotli block sizes up
// to 2 MB; over that, the largest piece, the pieces before it and those
// after it compressed side by side and stitched into the one stream. Empty
// when brotli fails. The second form compresses aSize bytes from aData.
std::vector<uint8_t> CompressWOFF2Data(std::span<const TWOFF2Piece> aPieces);
std::vector<uint8_t> CompressWOFF2Data(const uint8_t* aData, size_t aSize);
// One brotli stream of the pieces as above, in parts compressed side by
// side at brotli's own block size and stitched together: aCuts holds the
// piece indexes where the parts begin (0 first) and then the count of
// pieces. Empty when brotli fails or the cuts are not in that order.
std::vector<uint8_t> CompressWOFF2Parts(std::span<const TWOFF2Piece> aPieces, std::span<const size_t> aCuts);

class TWOFFExporter : public TObjectEx {
public:
  TWOFFExporter();
  ~TWOFFExporter() override;
  TWOFFExporter(const TWOFFExporter&) = delete;
  TWOFFExporter& operator=(const TWOFFExporter&) = delete;
  std::string ClassName() const override { return "TWOFFExporter"; }
  uint32_t LogTag() const override;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EWOFFException>(); }

  // Load once, then save either form or both.
  void LoadTTFFromFile(const std::string& aFileName);
  // The whole stream (from position 0) is the input font.
  void LoadTTFFromStream(TStream& aStream);
  void SaveWOFFToFileWoff(const std::string& aFileName);
  void SaveWOFFToFileWoff2(const std::string& aFileName);
  // The web font written into aStream from position 0.
  void SaveWOFFToStreamWoff(TStream& aStream);
  void SaveWOFFToStreamWoff2(TStream& aStream);
  void Abort() { fAborted = true; }

  // After a WOFF2 save: whether glyf and loca went transformed.
  bool GlyfTransformed() const { return fGlyfTransformed; }

private:
  void CheckAborted() const;
  void CheckHead() const;
  void BuildWoff();
  void BuildWoff2();
  // Fills fTransformGlyf; false when the input's glyphs cannot be carried
  // over whole (glyph count, loca, or glyph data it cannot read or keep).
  bool BuildTransformedGlyf();
  void WriteOutput(const std::string& aFileName);

  std::atomic<bool> fAborted{false};
  TSimpleTrueTypeFont fFontLight;
  TMemoryStream fWOFFStream;
  TMemoryStream fTableStream;
  TMemoryStream fTransformGlyf;
  bool fGlyfTransformed = false;
  // The length of the loca a decoder rebuilds from fTransformGlyf: the
  // input's, or the long format's when the input's is short and the rebuilt
  // glyf could pass its reach.
  int64_t fTransformLocaLength = 0;
};

}  // namespace vf
