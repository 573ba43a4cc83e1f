/*
 * Cuts the drawing part out of a PostScript document by searching for its marker comments. Loading
 * clears the old result, then one pass finds the signature, bounding box, setup markers and
 * trailer; compressed data is inflated and the same pass runs on it. A missing signature or
 * unreadable box raises no error here but leaves TheBoundingBoxValid false and the contents stream
 * empty, so callers must check.
 */
#include "interchange/epsdocument.h"

#include <vector>

namespace vf {

namespace {

// Compressed Illustrator data inside compressed Illustrator data, at most
// this deep.
constexpr int kMaxAICompressedDepth = 4;

}  // namespace

void TEPSDocumentReader::Clear() {
  TheBoundingBoxValid = false;
  Left = Top = Right = Bottom = 0;
  ProcessRelativeCurve = false;
  FHeader.clear();
  fContentsStream.Clear();
}

void TEPSDocumentReader::LoadFromFile(const std::string& aFileName) {
  TMemoryStream data;
  data.LoadFromFile(aFileName);
  ReadNamingTheFile(aFileName, [&] { LoadFromStream(data); });
}

void TEPSDocumentReader::LoadFromStream(TMemoryStream& aStream) {
  Clear();
  // One budget for inflated bytes, derived from the input size, serves the whole load; each nested
  // level has only what the outer ones left.
  fBudget = PSDecodeBudget(aStream.Size());
  ReadDocument(TPSBytes::Of(aStream), 0);
  fContentsStream.SetPosition(0);
}

void TEPSDocumentReader::ReadDocument(const TPSBytes& aBytes, int aDepth) {
  const int64_t signature = FindInStream(aBytes, 0, "%!PS-Adobe-", true);
  if (signature < 0) return;
  // Illustrator's compressed data holds the document itself.
  const int64_t compressed = FindInStream(aBytes, 0, "%AI12_CompressedData", true);
  if (compressed > 0) {
    if (aDepth >= kMaxAICompressedDepth) return;
    std::vector<uint8_t> inflated;
    InflateRange(aBytes, inflated, compressed + 20, aBytes.Size - compressed - 20, fBudget);
    fBudget -= inflated.size();
    ReadDocument(TPSBytes(inflated), aDepth + 1);
    return;
  }
  int64_t at = signature;
  ReadRegularToken(aBytes, at, FHeader, 256);
  const int64_t box = FindInStream(aBytes, at, "%%BoundingBox:", true);
  if (box < 0) return;
  at = box + 14;
  double edges[4];
  for (double& edge : edges) {
    TNumberObject number;
    SkipWhiteSpace(aBytes, at);
    // The edges wait in a local array, so a value that is no number leaves no half-read box in the
    // fields.
    if (!ReadNumberObject(aBytes, at, number)) return;
    edge = NumberObjectValue(number);
  }
  Left = edges[0];
  Bottom = edges[1];
  Right = edges[2];
  Top = edges[3];
  TheBoundingBoxValid = true;

  // The drawing starts at the last of the setup markers found beyond the box.
  int64_t start = at;
  bool endProlog = false;
  const char* const setup[] = {"%%EndProlog", "%%EndSetup", "%%EndPageSetup"};
  for (int i = 0; i < 3; ++i) {
    // Each search starts at the last hit, so markers count only in this order: hits at 900 and
    // 1200 and none for the third give 1200.
    const int64_t found = FindInStream(aBytes, start, setup[i], true);
    if (found > start) {
      start = found;
      if (i == 0) endProlog = true;
    }
  }
  const int64_t prolog = FindInStream(aBytes, at, "%%BeginProlog", true);
  if (prolog > 0 && endProlog && FindInStream(aBytes, prolog, "/C/rcurveto", true) >= 0) ProcessRelativeCurve = true;

  // It ends at the last trailer marker beyond its start.
  int64_t end = aBytes.Size;
  for (const char* marker : {"%%PageTrailer", "%%Trailer", "%%EOF"}) {
    // Searched backwards, in order of preference: with a page trailer at 5000 and a trailer at
    // 5200, the drawing ends at 5000.
    const int64_t found = FindInStream(aBytes, aBytes.Size - 1, marker, false);
    if (found > start) {
      end = found;
      break;
    }
  }
  fContentsStream.WriteBuffer(aBytes.Data + start, static_cast<size_t>(end - start));
}

}  // namespace vf
