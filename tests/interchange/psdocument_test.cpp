// The PDF, Illustrator and EPS readers: real files (hand-made, written by
// Ghostscript and by cairo) give the first page's box and drawing, whose
// contours filled agree with poppler's rendering of the same page; the
// structures of the PDF standard the reader takes (cross-reference streams,
// object streams, incremental updates, filters, numbers); hostile files end
// in an invalid box or a clear error, bounded in work and memory; and
// documents read on two threads at once do not meet.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "foundation/streamcompression.h"
#include "interchange/contentstream.h"
#include "interchange/epsdocument.h"
#include "interchange/programinterchangeformats.h"
#include "interchange/psdocument.h"
#include "interchange/psscanning.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

using test::FixturePath;

std::string VectorFixture(const std::string& aName) { return FixturePath("vector/" + aName); }

// Built from the whole range of the string, so zero bytes in compressed or binary test data are
// kept.
TMemoryStream VectorStreamOf(const std::string& aBytes) {
  return TMemoryStream(std::vector<uint8_t>(aBytes.begin(), aBytes.end()));
}

std::string VectorTextOf(TMemoryStream& aStream) {
  return std::string(reinterpret_cast<const char*>(aStream.Memory()), static_cast<size_t>(aStream.Size()));
}

// compressBound gives the largest size the result can need, and compress2 then writes the real
// size back into size. Without the resize, the zero padding would count as part of the stream and
// make its Length wrong.
std::string VectorDeflated(const std::string& aText) {
  uLongf size = compressBound(static_cast<uLong>(aText.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(aText.data()),
            static_cast<uLong>(aText.size()), 9);
  out.resize(size);
  return out;
}

// The contours as the ink peer reads them, in page units.
std::string VectorContourText(const TOutlineContours& aContours) {
  std::string text;
  char line[160];
  for (int32_t c = 0; c < aContours.Count(); ++c) {
    const TContour& contour = *aContours[c];
    const int32_t n = contour.Count();
    int32_t start = 0;
    while (start < n && !contour[start]->OnCurve) ++start;
    // A contour is written from its first on-curve point, since the text form opens with a move to
    // a point on the outline. One that has only off-curve points offers no such start and is left
    // out.
    if (start == n) continue;
    // Indexes count from the starting point and wrap round the contour, so at(n) is the start
    // again.
    const auto at = [&](int32_t i) { return contour[(start + i) % n]->Coordinate; };
    std::snprintf(line, sizeof line, "M %.6f %.6f\n", at(0).X, at(0).Y);
    text += line;
    // The loop runs up to and including n so that the closing segment is written too. Four
    // on-curve points give one M and four L lines, the last going back to at(0).
    for (int32_t i = 1; i <= n;) {
      if (contour[(start + i) % n]->OnCurve) {
        std::snprintf(line, sizeof line, "L %.6f %.6f\n", at(i).X, at(i).Y);
        i += 1;
      } else {
        // An off-curve point is taken as the first of two cubic controls, followed by the end
        // point, so three points are used up. For a contour of one on-curve and two off-curve
        // points, i = 1 writes the curve at(1), at(2), at(3), where at(3) is the start, and i = 4
        // ends the loop.
        std::snprintf(line, sizeof line, "C %.6f %.6f %.6f %.6f %.6f %.6f\n", at(i).X, at(i).Y, at(i + 1).X,
                      at(i + 1).Y, at(i + 2).X, at(i + 2).Y);
        i += 3;
      }
      text += line;
    }
    text += "Z\n";
  }
  return text;
}

// --- what the outline import reads of each kind of file

struct TVectorRead {
  bool BoxValid = false;
  double Box[4] = {};  // left, bottom, right, top
  // Set only on the way through an EPS document. For plain PDF content it stays false, because the
  // curve operands of PDF are absolute.
  bool Relative = false;
  std::string Contents;
  TOutlineContours Contours;
};

// As the import does: a PDF's page content, or an Illustrator file's private
// data read as EPS, or an EPS file.
void ReadLikeTheImport(const std::string& aPath, TVectorRead& aRead) {
  // The maker is a local object and not the installed one, so reads on two threads share no maker.
  TProgramInterchangeFormats formats;
  // The length is tested first because size() - 4 would wrap round for a shorter path. The
  // comparison is case-sensitive.
  const bool eps = aPath.size() > 4 && aPath.compare(aPath.size() - 4, 4, ".eps") == 0;
  std::unique_ptr<TEPSDocument> document;
  if (!eps) {
    std::unique_ptr<TPSDocument> pdf = formats.NewPSDocument();
    pdf->LoadFromFile(aPath);
    // ASSERT_TRUE needs a function that returns void, hence the result by reference. When it fails
    // it leaves only this helper, and the caller sees BoxValid still false.
    ASSERT_TRUE(pdf->TheBoundingBoxValid) << aPath;
    // The page content is taken when it is longer than 30 bytes and the Illustrator data is
    // shorter than 30. In every other case, including content of exactly 30 bytes, the Illustrator
    // data is read as an EPS document.
    if (pdf->ContentsStream().Size() > 30 && pdf->IllustratorStream().Size() < 30) {
      aRead.BoxValid = true;
      aRead.Box[0] = pdf->Left;
      aRead.Box[1] = pdf->Bottom;
      aRead.Box[2] = pdf->Right;
      aRead.Box[3] = pdf->Top;
      aRead.Contents = VectorTextOf(pdf->ContentsStream());
      formats.ContentStreamToContours(pdf->ContentsStream(), aRead.Contours, {}, false);
      return;
    }
    document = formats.NewEPSDocument();
    document->LoadFromStream(pdf->IllustratorStream());
  } else {
    document = formats.NewEPSDocument();
    document->LoadFromFile(aPath);
  }
  aRead.BoxValid = document->TheBoundingBoxValid;
  aRead.Box[0] = document->Left;
  aRead.Box[1] = document->Bottom;
  aRead.Box[2] = document->Right;
  aRead.Box[3] = document->Top;
  aRead.Relative = document->ProcessRelativeCurve;
  aRead.Contents = VectorTextOf(document->ContentsStream());
  // The flag found by the document has to travel with its contents. The converter gets it as an
  // argument and would otherwise read relative curve operands as absolute points.
  formats.ContentStreamToContours(document->ContentsStream(), aRead.Contours, {}, document->ProcessRelativeCurve);
}

// Box is what the reader must report, edge by edge. RenderedBox goes only to the overlap judge, to
// lay the image and the contours over each other, so the two may differ as they do for
// xrefstream.pdf.
struct TVectorFixtureCase {
  const char* File;
  double Box[4];
  const char* Rendered;  // the PDF poppler renders: the file, or Ghostscript's of the EPS
  double RenderedBox[4];  // the box of poppler's image, in the file's units
  bool Relative;
};

const TVectorFixtureCase kVectorFixtures[] = {
    {"classic.pdf", {0, 0, 200, 100}, "classic.pdf", {0, 0, 200, 100}, false},
    {"incremental.pdf", {0, 0, 200, 100}, "incremental.pdf", {0, 0, 200, 100}, false},
    // The CropBox wins; poppler shows the MediaBox.
    {"xrefstream.pdf", {0, 0, 200, 100}, "xrefstream.pdf", {0, 0, 220, 120}, false},
    {"ascii85.pdf", {0, 0, 200, 100}, "ascii85.pdf", {0, 0, 200, 100}, false},
    {"cairo.pdf", {0, 0, 200, 100}, "cairo.pdf", {0, 0, 200, 100}, false},
    {"ghostscript.pdf", {0, 0, 200, 100}, "ghostscript.pdf", {0, 0, 200, 100}, false},
    {"illustrator.ai", {0, 0, 200, 100}, "illustrator.ai", {0, 0, 200, 100}, false},
    {"relative.eps", {0, 0, 200, 100}, "relative-eps.pdf", {0, 0, 200, 100}, true},
    {"absolute.eps", {0, 0, 200, 100}, "absolute-eps.pdf", {0, 0, 200, 100}, false},
    {"cairo.eps", {20, 20, 185, 90}, "cairo-eps.pdf", {20, 20, 185, 90}, false},
    {"ghostscript.eps", {20, 10, 190, 90}, "ghostscript-eps.pdf", {20, 10, 190, 90}, false},
};

TEST(VectorReaders, EachFixtureGivesItsBoxAndTheDrawingPopplerRenders) {
  const test::TScratch scratch("vectorreaders");
  for (const TVectorFixtureCase& c : kVectorFixtures) {
    SCOPED_TRACE(c.File);
    TVectorRead read;
    ReadLikeTheImport(VectorFixture(c.File), read);
    // A failed assertion here ends the whole test, so the fixtures after this one in the table are
    // not tried.
    ASSERT_TRUE(read.BoxValid);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(read.Box[i], c.Box[i]) << "edge " << i;
    EXPECT_EQ(read.Relative, c.Relative);
    ASSERT_GE(read.Contours.Count(), 2);

    const std::string png = scratch.fPath + "/page";
    // The output name is given without its extension. The image is then found at the same name
    // with ".png" added, and each fixture overwrites the one before.
    const test::TProcessResult rendered = test::PdfToGrayPng(VectorFixture(c.Rendered), png, 216);
    ASSERT_EQ(rendered.ExitCode, 0) << rendered.Errors;
    const std::string contours = scratch.fPath + "/contours.txt";
    test::WriteFileText(contours, VectorContourText(read.Contours));
    const test::TProcessResult judged = test::ContourInkOverlap(contours, png + ".png", c.RenderedBox);
    ASSERT_EQ(judged.ExitCode, 0) << judged.Errors;
    // The judge prints three numbers in this order: the overlap, the ink pixels of our contours
    // and those of poppler's image. The overlap must reach 0.99, and poppler's count must pass
    // 10000 so that a blank or nearly blank page can't count as agreement.
    double overlap = 0, ours = 0, theirs = 0;
    ASSERT_EQ(std::sscanf(judged.Output.c_str(), "%lf %lf %lf", &overlap, &ours, &theirs), 3) << judged.Output;
    EXPECT_GE(overlap, 0.99) << "ink pixels: ours " << ours << ", poppler's " << theirs;
    EXPECT_GT(theirs, 10000);

    if (std::string(c.File).find(".eps") != std::string::npos) {
      // Ghostscript's box of what the EPS draws is the box of its contours.
      const test::TProcessResult gs = test::GhostscriptBoundingBox({VectorFixture(c.File)});
      double box[4];
      ASSERT_TRUE(test::ParseHiResBoundingBox(gs.Errors, box)) << gs.Errors;
      TDoubleRect ink;
      ASSERT_TRUE(read.Contours.VisualBoundingBoxRange(ink, 0, 0));
      // Ghostscript's box is in the order left, bottom, right, top. Taking the smaller and the
      // larger of Top and Bottom gives that order whichever way up the rectangle is kept.
      const double ours[4] = {ink.Left, std::min(ink.Top, ink.Bottom), ink.Right, std::max(ink.Top, ink.Bottom)};
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], box[i], 0.6) << "edge " << i;
    }
  }
}

TEST(VectorReaders, StructuresOfTheFixturesReadAsWritten) {
  // The newest section of an incremental update wins.
  TVectorRead incremental;
  ReadLikeTheImport(VectorFixture("incremental.pdf"), incremental);
  EXPECT_EQ(incremental.Contents, "10 10 m 190 10 l 100 60 l h f\n20 70 m 60 70 l 40 95 l h f\n");
  // The two streams of a Contents array join with a line break between them;
  // ASCII85 then Flate gives the same drawing as Flate alone.
  TVectorRead classic, ascii85;
  ReadLikeTheImport(VectorFixture("classic.pdf"), classic);
  ReadLikeTheImport(VectorFixture("ascii85.pdf"), ascii85);
  // The offset is that of the "Q" itself, so the Q opens the second half. The expected text is
  // everything before it, one extra line break, then the rest unchanged.
  const size_t half = classic.Contents.find("Q\nq .5");
  ASSERT_NE(half, std::string::npos);
  EXPECT_EQ(ascii85.Contents, classic.Contents.substr(0, half) + "\n" + classic.Contents.substr(half));
  // The Illustrator data: AIMetaData, then private data blocks 1 and 2.
  TPSDocumentReader ai;
  ai.LoadFromFile(VectorFixture("illustrator.ai"));
  const std::string data = VectorTextOf(ai.IllustratorStream());
  // rfind with position 0 can match only at the very start, so this tests a prefix. The next check
  // finds the seam where the compressed data follows the comments after a carriage return.
  EXPECT_EQ(data.rfind("%!PS-Adobe-3.0 \r%%Creator:", 0), 0u);
  EXPECT_NE(data.find("%%EndComments\r%AI12_CompressedData"), std::string::npos);
  EXPECT_EQ(ai.FHeader, "%PDF-1.4");
  // The object stream's objects are found through the cross-reference stream.
  TPSDocumentReader xref;
  TMemoryStream bytes;
  bytes.LoadFromFile(VectorFixture("xrefstream.pdf"));
  xref.LoadFromStream(bytes);
  EXPECT_EQ(xref.FHeader, "%PDF-1.5");
  // Asserted first because the next two checks dereference the result.
  ASSERT_NE(xref.ResolveReference({3, 0}), nullptr);
  EXPECT_EQ(xref.ResolveReference({3, 0})->fEntryType, TEntryType::etCompressed);
  EXPECT_EQ(xref.ResolveReference({3, 0})->fStreamIndex, 2);
}

// --- numbers

TEST(VectorReaders, NumbersReadAsThePDFStandardWritesThem) {
  // End is the position just after the number. "-.5 " ends at 3 and leaves the space, and
  // "12/Name" ends at 2, before the slash. A text that is no number must leave the position at 0,
  // so that a caller can try something else there.
  const struct {
    const char* Text;
    bool Read;
    bool Integer;
    double Value;
    int64_t End;
  } cases[] = {
      {"-1.5", true, false, -1.5, 4}, {"-0.25", true, false, -0.25, 5}, {"1.5", true, false, 1.5, 3},
      {"12", true, true, 12, 2},      {".5", true, false, 0.5, 2},      {"4.", true, false, 4, 2},
      {"+1", true, true, 1, 2},       {"-.5 ", true, false, -0.5, 3},   {"007", true, true, 7, 3},
      {"12/Name", true, true, 12, 2}, {".", false, false, 0, 0},        {"-", false, false, 0, 0},
      {"+.", false, false, 0, 0},     {"abc", false, false, 0, 0},      {"", false, false, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string text = c.Text;
    const TPSBytes bytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(text.size()));
    int64_t at = 0;
    TNumberObject number;
    EXPECT_EQ(ReadNumberObject(bytes, at, number), c.Read) << c.Text;
    EXPECT_EQ(at, c.End) << c.Text;
    // A refused text gives no value to compare, so the number object is looked at only after a
    // successful read.
    if (!c.Read) continue;
    EXPECT_EQ(number.IsInteger, c.Integer) << c.Text;
    EXPECT_DOUBLE_EQ(NumberObjectValue(number), c.Value) << c.Text;
  }
  // An integer beyond 32 bits is refused with the conversion error.
  const std::string big = "99999999999";
  // These eleven digits are far above 2147483647, the largest signed 32-bit integer. This case
  // throws, whereas text that is no number at all returns false.
  int64_t at = 0;
  TNumberObject number;
  EXPECT_THROW(ReadNumberObject(TPSBytes(reinterpret_cast<const uint8_t*>(big.data()), 11), at, number),
               EConvertError);
}

// --- PDF documents built here

// A classic PDF of the objects (number, body) with one cross-reference
// table; "%XREF%" in the trailer entries stands for the table's offset.
std::string BuildPDF(const std::map<int, std::string>& aObjects, std::string aTrailer = "/Root 1 0 R") {
  std::string out = "%PDF-1.4\n";
  std::map<int, size_t> offsets;
  for (const auto& [number, body] : aObjects) {
    // Noted before the object is appended, so the offset points at the first digit of its number.
    // The header line is 9 bytes long, which puts the first object at offset 9.
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t xref = out.size();
  // One more than the highest number, because the table starts at object 0. Objects 1 to 4 give a
  // size of 5.
  const int size = aObjects.empty() ? 1 : aObjects.rbegin()->first + 1;
  out += "xref\n0 " + std::to_string(size) + "\n";
  char entry[32];
  // Numbers missing from the map, object 0 among them, become free entries, so the objects may
  // have gaps. Both forms come to exactly 20 bytes with their line end, the fixed length the PDF
  // format requires of table entries.
  for (int i = 0; i < size; ++i) {
    const auto found = offsets.find(i);
    if (found == offsets.end())
      std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
    else
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", found->second);
    out += entry;
  }
  // The offset is known only now, after the objects are written. Putting it into the trailer
  // doesn't move the table, because the trailer comes after it. The loop ends because the digits
  // put in never form the mark again.
  for (size_t at; (at = aTrailer.find("%XREF%")) != std::string::npos;) aTrailer.replace(at, 6, std::to_string(xref));
  out += "trailer\n<< /Size " + std::to_string(size) + " " + aTrailer + " >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

std::string PDFStream(const std::string& aDictionary, const std::string& aData) {
  // Length counts the data alone and not the line break added before endstream, so "meta;" gets a
  // Length of 5.
  return "<<" + aDictionary + " /Length " + std::to_string(aData.size()) + ">>\nstream\n" + aData + "\nendstream";
}

// A square that covers the whole MediaBox of PDFPage, in 36 bytes including the final line break.
const char* const kPDFSquare = "0 0 m 100 0 l 100 100 l 0 100 l h f\n";

// Catalog, page tree and a page with the contents entry and the extra page
// entries; the drawing in object 4.
std::map<int, std::string> PDFPage(const std::string& aContents = "4 0 R", const std::string& aPageExtra = "") {
  // Both arguments are pasted in as raw PDF text. aPageExtra follows the contents directly and has
  // to bring its own leading space. Callers replace entries of the returned map or add objects
  // from 5 up before building the file.
  return {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " + aContents + aPageExtra + " >>"},
          {4, PDFStream("", kPDFSquare)}};
}

// After an error the other fields keep their defaults, so a refused document also counts as one
// with no box and no contents.
struct TVectorOutcome {
  bool BoxValid = false;
  std::string Contents;
  std::string Illustrator;
  std::string Error;  // the program's own error, when it raised one
};

// Only the program's Exception is turned into an outcome. Anything else that is thrown passes
// through and fails the test.
TVectorOutcome ReadPDF(const std::string& aBytes) {
  TVectorOutcome outcome;
  TMemoryStream stream = VectorStreamOf(aBytes);
  TPSDocumentReader document;
  try {
    document.LoadFromStream(stream);
  } catch (const Exception& e) {
    outcome.Error = e.what();
    return outcome;
  }
  outcome.BoxValid = document.TheBoundingBoxValid;
  outcome.Contents = VectorTextOf(document.ContentsStream());
  outcome.Illustrator = VectorTextOf(document.IllustratorStream());
  return outcome;
}

TEST(VectorReaders, PDFStructuresAndFilters) {
  // ASCII85: "z" gives four zero bytes, a final group of four characters
  // three bytes.
  TVectorOutcome a85 = ReadPDF(BuildPDF([] {
    auto page = PDFPage();
    page[4] = PDFStream("/Filter /A85", "z9jqo\n~>");
    return page;
  }()));
  // The four zero bytes are built by count, since a string literal with zeros in it would be cut
  // at the first one when it becomes a std::string.
  EXPECT_EQ(a85.Contents, std::string(4, '\0') + "Man");
  // A Filter array: each in turn; an unknown filter fails the stream.
  EXPECT_EQ(ReadPDF(BuildPDF([] {
              auto page = PDFPage();
              page[4] = PDFStream("/Filter [/FlateDecode]", VectorDeflated(kPDFSquare));
              return page;
            }()))
                .Contents,
            kPDFSquare);
  TVectorOutcome lzw = ReadPDF(BuildPDF([] {
    auto page = PDFPage();
    page[4] = PDFStream("/Filter /LZWDecode", kPDFSquare);
    return page;
  }()));
  // The box is still valid because it comes from the page's MediaBox. A stream that can't be
  // decoded costs only the contents.
  EXPECT_TRUE(lzw.BoxValid);
  EXPECT_EQ(lzw.Contents, "");
  // A Length given by reference; a dictionary with an empty string, a null
  // and a name after them.
  EXPECT_EQ(ReadPDF(BuildPDF([] {
              auto page = PDFPage();
              page[1] = "<< /Title () /Lang null /Type /Catalog /Pages 2 0 R >>";
              // The data already ends in a line break, so endstream follows it directly. Object 5
              // holds nothing but the number 36, the length of the square.
              page[4] = std::string("<< /Length 5 0 R >>\nstream\n") + kPDFSquare + "endstream";
              page[5] = std::to_string(std::string(kPDFSquare).size());
              return page;
            }()))
                .Contents,
            kPDFSquare);
  // A Contents array with an element that is no reference gives nothing.
  const TVectorOutcome direct = ReadPDF(BuildPDF(PDFPage("[4 0 R (x)]")));
  EXPECT_TRUE(direct.BoxValid);
  EXPECT_EQ(direct.Contents, "");
  // A Contents reference to an array of streams.
  EXPECT_EQ(ReadPDF(BuildPDF([] {
              auto page = PDFPage("5 0 R");
              page[5] = "[4 0 R 4 0 R]";
              return page;
            }()))
                .Contents,
            std::string(kPDFSquare) + "\n" + kPDFSquare);
  // An encrypted document gives no box.
  EXPECT_FALSE(ReadPDF(BuildPDF(PDFPage(), "/Root 1 0 R /Encrypt 9 0 R")).BoxValid);
  // Illustrator data: blocks 0 to NumBlock, all of them or nothing.
  auto ai = PDFPage("4 0 R", " /PieceInfo << /Illustrator 5 0 R >>");
  // The data is reached from the page through PieceInfo to object 5, its Private entry to object
  // 6, and from there to the blocks in 7, 8 and 9. Only the last block is compressed, which shows
  // that filters are applied block by block.
  ai[5] = "<< /Private 6 0 R >>";
  ai[6] = "<< /NumBlock 2 /AIMetaData 7 0 R /AIPrivateData1 8 0 R /AIPrivateData2 9 0 R >>";
  ai[7] = PDFStream("", "meta;");
  ai[8] = PDFStream("", "one;");
  ai[9] = PDFStream("/Filter /FlateDecode", VectorDeflated("two"));
  EXPECT_EQ(ReadPDF(BuildPDF(ai)).Illustrator, "meta;one;two");
  // NumBlock now promises a third block that the dictionary doesn't have, and the two good blocks
  // are dropped with it.
  ai[6] = "<< /NumBlock 3 /AIMetaData 7 0 R /AIPrivateData1 8 0 R /AIPrivateData2 9 0 R >>";
  EXPECT_EQ(ReadPDF(BuildPDF(ai)).Illustrator, "");
  // The largest signed 32-bit count, with not even block 1 present. Code that set aside room for
  // the count, or went on past the first missing block, would stall here.
  ai[6] = "<< /NumBlock 2147483647 /AIMetaData 7 0 R >>";
  EXPECT_EQ(ReadPDF(BuildPDF(ai)).Illustrator, "");
}

// A PDF whose catalog, page tree and page lie in object stream 5 (objects
// 1 to 3, at the indexes the xref gives), with a cross-reference stream of
// W [1 4 2] and no filter; aHeader replaces the object stream's header.
std::string BuildObjectStreamPDF(const std::string& aHeader = "", const std::string& aStreamExtra = "",
                                 const std::vector<std::array<int64_t, 3>>& aRows = {}) {
  const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"};
  std::string header, body;
  // The header is a list of pairs, object number and offset within the body. The three objects
  // start at 0, 34 and 76, which gives "1 0 2 34 3 76 ", 14 bytes, and that is also the value of
  // First.
  for (int i = 0; i < 3; ++i) {
    header += std::to_string(i + 1) + " " + std::to_string(body.size()) + " ";
    body += objects[i] + "\n";
  }
  if (!aHeader.empty()) header = aHeader;
  std::string out = "%PDF-1.5\n";
  const size_t four = out.size();
  out += "4 0 obj\n" + PDFStream("", kPDFSquare) + "\nendobj\n";
  const size_t five = out.size();
  // Extra entries that give a Length replace the stream's own.
  const std::string data = header + body;
  // Leaving out the built-in entry keeps the dictionary from having two Length keys.
  const std::string length =
      aStreamExtra.find("/Length") != std::string::npos ? "" : " /Length " + std::to_string(data.size());
  out += "5 0 obj\n<< /Type /ObjStm /N 3 /First " + std::to_string(header.size()) + length + aStreamExtra +
         " >>\nstream\n" + data + "\nendstream\nendobj\n";
  const size_t six = out.size();
  // Offsets -4, -5 and -6 stand for those of objects 4, 5 and 6.
  std::vector<std::array<int64_t, 3>> rows = aRows;
  // Each row is a type and two fields. Type 0 is a free entry, type 1 a byte offset and a
  // generation, type 2 the number of an object stream and the index within it. So {2, 5, 1} puts
  // object 2 second in stream 5, and {2, 5, 7} asks for an index that a stream of three objects
  // doesn't have.
  if (rows.empty()) rows = {{0, 0, 65535}, {2, 5, 0}, {2, 5, 1}, {2, 5, 2}, {1, -4, 0}, {1, -5, 0}, {1, -6, 0}};
  for (auto& row : rows)
    if (row[1] < 0) row[1] = row[1] == -4 ? int64_t(four) : row[1] == -5 ? int64_t(five) : int64_t(six);
  std::string entries;
  for (const auto& row : rows) {
    // Each row is written as seven bytes, high byte first, to match the widths 1, 4 and 2. The row
    // {2, 5, 1} becomes 02 00 00 00 05 00 01.
    entries += static_cast<char>(row[0]);
    for (int i = 3; i >= 0; --i) entries += static_cast<char>((row[1] >> (8 * i)) & 255);
    entries += static_cast<char>((row[2] >> 8) & 255);
    entries += static_cast<char>(row[2] & 255);
  }
  // This file has no trailer, so the stream's dictionary carries Root and Size. Size is 7 for
  // objects 0 to 6, the cross-reference stream itself included.
  out += "6 0 obj\n" + PDFStream("/Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R", entries) + "\nendobj\n";
  out += "startxref\n" + std::to_string(six) + "\n%%EOF\n";
  return out;
}

TEST(VectorReaders, ObjectStreamsThroughACrossReferenceStream) {
  // The builder's defaults must give a readable file. Otherwise the altered versions in the next
  // test could fail for a reason other than the one they name.
  const TVectorOutcome read = ReadPDF(BuildObjectStreamPDF());
  EXPECT_TRUE(read.BoxValid);
  EXPECT_EQ(read.Contents, kPDFSquare);
}

// Each hostile file ends in an invalid box or one of the program's errors,
// quickly, and what it makes is bounded.
TEST(VectorReaders, HostilePDFsEndInAnInvalidBoxOrAClearError) {
  // 65 << 20 is 68157440 bytes, yet a run of zeros deflates to a small fraction of that, so the
  // file itself stays small.
  const std::string zeros(65 << 20, '\0');
  const std::string bomb = VectorDeflated(zeros);
  std::string manyReferences = "[";
  for (int i = 0; i < 40000; ++i) manyReferences += "4 0 R ";
  manyReferences += "]";
  // Reading each bracket by a nested call without a limit on depth would use up the stack long
  // before 200000 levels.
  std::string nested(200000, '[');
  const struct {
    const char* Name;
    std::string Bytes;
    // No case expects both a valid box and an error. A damaged content stream leaves the box
    // valid, whereas a lost catalog, page tree or page leaves none.
    bool BoxValid;
    bool Raises;
  } cases[] = {
      {"a /Prev cycle", BuildPDF(PDFPage(), "/Root 1 0 R /Prev %XREF%"), true, false},
      {"a chain of 3000 updates",
       [] {
         std::string pdf = BuildPDF(PDFPage());
         // The 10 skips "startxref" and its line break. rfind takes the last occurrence, which
         // holds the offset of the only table so far.
         size_t previous = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
         for (int i = 0; i < 3000; ++i) {
           const size_t at = pdf.size();
           // Each added section lists no objects and only points back to the one before. The
           // objects are therefore found only if the reader follows the chain down to the first
           // table.
           pdf += "xref\n0 0\ntrailer\n<< /Root 1 0 R /Prev " + std::to_string(previous) + " >>\n";
           previous = at;
         }
         // Beyond the sections one document may chain, the first one is not reached.
         return pdf + "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
       }(),
       false, false},
      {"a page tree that is its own kid",
       BuildPDF([] {
         auto page = PDFPage();
         page[2] = "<< /Type /Pages /Kids [2 0 R] /Count 1 >>";
         return page;
       }()),
       false, false},
      {"two page tree nodes that are each other's kid",
       BuildPDF([] {
         auto page = PDFPage();
         page[2] = "<< /Type /Pages /Kids [5 0 R] /Count 1 >>";
         page[5] = "<< /Type /Pages /Kids [2 0 R] /Count 1 >>";
         return page;
       }()),
       false, false},
      {"Length past the end",
       BuildPDF([] {
         auto page = PDFPage();
         page[4] = "<< /Length 100000 >>\nstream\n0 0 m";
         return page;
       }()),
       true, false},
      {"a Length that is the stream itself",
       BuildPDF([] {
         auto page = PDFPage();
         page[4] = std::string("<< /Length 4 0 R >>\nstream\n") + kPDFSquare + "endstream";
         return page;
       }()),
       true, false},
      {"an offset beyond the file",
       [] {
         std::string pdf = BuildPDF(PDFPage());
         // Entry 0 is free, so the first entry in use is object 1, the catalog. Ten characters
         // back from the match is where its offset starts, and ten digits replace ten, so nothing
         // else in the file moves.
         const size_t at = pdf.find(" 00000 n", pdf.find("xref")) - 10;
         pdf.replace(at, 10, "0999999999");
         return pdf;
       }(),
       false, false},
      {"a truncated cross-reference table",
       [] {
         std::string pdf = BuildPDF(PDFPage());
         const size_t xref = pdf.find("xref\n");
         // The cut keeps the entry of object 1 whole. The entry pasted after it stops before its
         // type letter, and no trailer follows.
         const size_t cut = pdf.find("n \n", xref) + 3;
         return pdf.substr(0, cut) + "0000000009 00000\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
       }(),
       false, false},
      {"an inflate bomb",
       BuildPDF([&] {
         auto page = PDFPage();
         page[4] = PDFStream("/Filter /FlateDecode", bomb);
         return page;
       }()),
       true, false},
      {"one stream referred to 40000 times", BuildPDF([&] {
         auto page = PDFPage(manyReferences);
         // Each copy inflates to only 4000 bytes, but 40000 of them would come to 160000000. A
         // limit on single streams wouldn't notice that, so the total has to be bounded as well.
         page[4] = PDFStream("/Filter /FlateDecode", VectorDeflated(std::string(4000, ' ')));
         return page;
       }()),
       true, false},
      {"deeply nested arrays", BuildPDF(PDFPage("4 0 R /Junk " + nested)), true, false},
      {"an object stream that holds itself", BuildObjectStreamPDF("5 0 5 0 5 0 "), false, false},
      {"an object stream whose Length is one of its objects", BuildObjectStreamPDF("", " /Length 1 0 R"), false,
       false},
      {"objects in each other's object streams",
       BuildObjectStreamPDF("", "", {{0, 0, 65535}, {2, 5, 0}, {2, 5, 1}, {2, 5, 2}, {1, -4, 0}, {2, 1, 0}, {1, -6, 0}}),
       false, false},
      {"an object stream that is not listed",
       BuildObjectStreamPDF("", "", {{0, 0, 65535}, {2, 9, 0}, {2, 9, 1}, {2, 9, 2}, {1, -4, 0}, {1, -5, 0}, {1, -6, 0}}),
       false, false},
      {"an object index beyond its object stream",
       BuildObjectStreamPDF("", "", {{0, 0, 65535}, {2, 5, 7}, {2, 5, 1}, {2, 5, 2}, {1, -4, 0}, {1, -5, 0}, {1, -6, 0}}),
       false, true},
      {"an integer beyond 32 bits",
       BuildPDF([] {
         auto page = PDFPage();
         // The value is a well-formed number that doesn't fit into 32 bits, so it raises the
         // conversion error instead of just giving no box.
         page[2] = "<< /Type /Pages /Kids [3 0 R] /Count 99999999999 >>";
         return page;
       }()),
       false, true},
      {"no %PDF", BuildPDF(PDFPage()).substr(5), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TVectorOutcome read = ReadPDF(c.Bytes);
    EXPECT_EQ(!read.Error.empty(), c.Raises) << read.Error;
    EXPECT_EQ(read.BoxValid, c.BoxValid);
    // These two cases have a valid box, so only the empty contents show that the oversized data
    // was dropped whole and not cut off at the limit.
    if (std::string(c.Name) == "an inflate bomb" || std::string(c.Name) == "one stream referred to 40000 times") {
      EXPECT_EQ(read.Contents, "");
    }
  }
}

TEST(VectorReaders, ErrorsOfAFileNameIt) {
  const test::TScratch scratch("vectorerrors");
  std::string eps = test::FixtureText("vector/cairo.eps");
  // The 12 is the length of the text searched for, so just the four numbers of the box are
  // replaced. The fixture must contain them exactly like this, or replace throws.
  eps.replace(eps.find("20 20 185 90"), 12, "20 20 99999999999 90");
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {"count.pdf",
       BuildPDF([] {
         auto page = PDFPage();
         page[2] = "<< /Type /Pages /Kids [3 0 R] /Count 99999999999 >>";
         return page;
       }()),
       "'99999999999' is not a valid integer value"},
      {"index.pdf",
       BuildObjectStreamPDF("", "", {{0, 0, 65535}, {2, 5, 7}, {2, 5, 1}, {2, 5, 2}, {1, -4, 0}, {1, -5, 0}, {1, -6, 0}}),
       "Object 1 is not in its object stream 5."},
      {"box.eps", eps, "'99999999999' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    // The extension in the case's name also chooses the reader below.
    const std::string path = scratch.fPath + "/" + c.Name;
    test::WriteFileText(path, c.Bytes);
    try {
      if (std::string(c.Name).find(".eps") != std::string::npos) {
        TEPSDocumentReader document;
        document.LoadFromFile(path);
      } else {
        TPSDocumentReader document;
        document.LoadFromFile(path);
      }
      ADD_FAILURE() << "no error: " << c.Name;
    } catch (const Exception& e) {
      // The path in front belongs to loading from a file. The same kind of error raised while
      // loading from a stream is expected without it in the EPS test further down.
      EXPECT_EQ(std::string(e.what()), path + ": " + c.Message);
    }
  }
}

TEST(VectorReaders, FilesCutAtAnyByteAreReadOrRefused) {
  for (const char* name : {"classic.pdf", "xrefstream.pdf", "illustrator.ai", "relative.eps", "absolute.eps"}) {
    const std::vector<uint8_t> bytes = test::ReadFileBytes(VectorFixture(name));
    // Runs over each shorter length from the empty file to one byte less than the whole.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)));
      try {
        TOutlineContours contours;
        if (std::string(name).find(".eps") != std::string::npos) {
          TEPSDocumentReader eps;
          eps.LoadFromStream(stream);
          // The result is not checked. What counts is that the reader and the contour converter
          // both come to an end on a partial document, and that nothing but the program's
          // Exception gets out.
          ContentStreamToContours(eps.ContentsStream(), contours, eps.ProcessRelativeCurve);
        } else {
          TPSDocumentReader pdf;
          pdf.LoadFromStream(stream);
          ContentStreamToContours(pdf.ContentsStream(), contours, false);
          // The Illustrator data of the cut file goes through the EPS reader too, as the import
          // would do, even when it is empty or broken off.
          TEPSDocumentReader eps;
          eps.LoadFromStream(pdf.IllustratorStream());
        }
      } catch (const Exception&) {
        // a clear refusal
      }
    }
  }
}

// --- EPS documents

TVectorOutcome ReadEPS(const std::string& aBytes, bool* aRelative = nullptr) {
  TVectorOutcome outcome;
  TMemoryStream stream = VectorStreamOf(aBytes);
  TEPSDocumentReader document;
  try {
    document.LoadFromStream(stream);
  } catch (const Exception& e) {
    outcome.Error = e.what();
    return outcome;
  }
  outcome.BoxValid = document.TheBoundingBoxValid;
  outcome.Contents = VectorTextOf(document.ContentsStream());
  // Written only after a successful read, so the caller has to give the variable a value first.
  if (aRelative) *aRelative = document.ProcessRelativeCurve;
  return outcome;
}

TEST(VectorReaders, EPSBoxesDrawingPartsAndCompressedData) {
  TEPSDocumentReader eps;
  TMemoryStream stream = VectorStreamOf("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n0 0 m\n");
  eps.LoadFromStream(stream);
  EXPECT_TRUE(eps.TheBoundingBoxValid);
  // The header ends at the first space and leaves out " EPSF-3.0".
  EXPECT_EQ(eps.FHeader, "%!PS-Adobe-3.0");
  EXPECT_DOUBLE_EQ(eps.Left, 0);
  EXPECT_DOUBLE_EQ(eps.Bottom, 0);
  EXPECT_DOUBLE_EQ(eps.Right, 100);
  EXPECT_DOUBLE_EQ(eps.Top, 50);
  // Without a setup section the contents begin right after the last number of the box, hence the
  // leading line break.
  EXPECT_EQ(VectorTextOf(eps.ContentsStream()), "\n0 0 m\n");
  // The deferred box, and no signature: nothing.
  EXPECT_FALSE(ReadEPS("%!PS-Adobe-3.0\n%%BoundingBox: (atend)\n0 0 m\n%%Trailer\n%%BoundingBox: 0 0 9 9\n").BoxValid);
  EXPECT_FALSE(ReadEPS("%!PS\n%%BoundingBox: 0 0 9 9\n").BoxValid);
  // The drawing between the setup and the trailer; "C" relative when the
  // prolog says so.
  bool relative = false;
  const std::string document =
      "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 9 9\n%%BeginProlog\n/C/rcurveto load def\n%%EndProlog\n"
      "%%BeginSetup\nsetup\n%%EndSetup\ndrawing\n%%PageTrailer\npage trailer\n%%Trailer\n%%EOF\n";
  // The contents start with the line %%EndSetup itself and stop before %%PageTrailer, so neither
  // the setup nor the page trailer is drawn.
  EXPECT_EQ(ReadEPS(document, &relative).Contents, "%%EndSetup\ndrawing\n");
  EXPECT_TRUE(relative);
  // Illustrator's compressed data holds the document.
  const std::string inner = "%!PS-Adobe-3.0\n%%BoundingBox: 1 2 3 4\n%%EndSetup\n0 0 m\n%%EOF\n";
  // The contents come from the inner document and end before its %%EOF. Here a carriage return
  // stands before the compressed data, and the nested documents below use a line feed.
  EXPECT_EQ(ReadEPS("%!PS-Adobe-3.0 \r%AI12_CompressedData" + VectorDeflated(inner)).Contents, "%%EndSetup\n0 0 m\n");
  // Nested deeper than four levels: refused as no box; damaged or inflating
  // beyond the budget: the inflate's error.
  std::string nestedDocument = inner;
  // Each turn compresses the whole document so far and puts it into a new one, so the innermost
  // lies six levels down.
  for (int i = 0; i < 6; ++i) nestedDocument = "%!PS-Adobe-3.0\n%AI12_CompressedData" + VectorDeflated(nestedDocument);
  EXPECT_FALSE(ReadEPS(nestedDocument).BoxValid);
  const TVectorOutcome damaged = ReadEPS("%!PS-Adobe-3.0\n%AI12_CompressedDataxxxxxxxxxx");
  EXPECT_EQ(damaged.Error, "The compressed data is damaged.");
  const TVectorOutcome bomb = ReadEPS("%!PS-Adobe-3.0\n%AI12_CompressedData" + VectorDeflated(std::string(65 << 20, ' ')));
  // Only a part of the message is compared, and the full text is shown if it isn't found.
  EXPECT_NE(bomb.Error.find("inflates beyond"), std::string::npos) << bomb.Error;
}

// --- no process-wide document

TEST(VectorReaders, TwoDocumentsReadAtOnceDoNotMeet) {
  const std::string files[] = {VectorFixture("xrefstream.pdf"), VectorFixture("illustrator.ai"),
                               VectorFixture("relative.eps"), VectorFixture("classic.pdf")};
  // Worked out on one thread before the others start. The two readers then only read this array,
  // and the counter is the one variable of the test that both may change.
  std::string expected[4];
  for (int i = 0; i < 4; ++i) {
    TVectorRead read;
    ReadLikeTheImport(files[i], read);
    expected[i] = read.Contents + VectorContourText(read.Contours);
  }
  std::atomic<int> mismatches{0};
  const auto reader = [&](int aFirst) {
    for (int round = 0; round < 40; ++round) {
      // The threads start one file apart, so that they tend to read different documents at the
      // same moment. In 40 rounds each thread reads each of the four files ten times.
      const int i = (aFirst + round) % 4;
      TVectorRead read;
      ReadLikeTheImport(files[i], read);
      if (read.Contents + VectorContourText(read.Contours) != expected[i]) ++mismatches;
    }
  };
  std::thread one(reader, 0), two(reader, 1);
  // Both threads must be joined before the function ends, because the lambda holds references to
  // the local arrays and the counter, and the count is final only then.
  one.join();
  two.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace vf
