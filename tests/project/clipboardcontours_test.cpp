// Contours through the clipboard: the contour data and its checks, the EPS
// and SVG texts as Ghostscript and librsvg see them, the colour document,
// the imports of other programs' data and the glyph dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "interchange/interchangeformats.h"
#include "interchange/programinterchangeformats.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/fontactionrunner.h"
#include "project/fontreplaystate.h"
#include "support/mapclipboard.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "foundation/unicodereferencedata.h"
#include "tools/fonttools.h"
#include "vfpaths.h"
#include "variation/layerinstance.h"

namespace vf::test {
namespace {

// The reference points into the live font, not at a copy. Adding a path through it therefore
// changes the glyph directly, without an action and without an undo step.
TOutlineElements& ContourClipElements(TFontActionRunner& aRunner, int aGlyph) {
  return aRunner.Font().Items(aGlyph)->Layers().DefaultMaster()->Outline().Elements();
}

// Copying contours needs two selections, which are made here in order: the glyph in the
// controller, then each element in the selection of its default master. Element selections are
// added to whatever the layer already has, because nothing is cleared first.
void SelectAllContourClipElements(TFontActionRunner& aRunner, int aGlyph) {
  aRunner.Select({aGlyph});
  TGlyphLayerMaster& layer = *aRunner.Font().Items(aGlyph)->Layers().DefaultMaster();
  for (int32_t i = 0; i < layer.Outline().Elements().Count(); ++i) layer.GetSelection().AddElementSelection(i);
}

// The lines between the EPS setup and its trailer: the paths.
std::vector<std::string> ContourClipEpsBody(const std::string& aEps) {
  // Stays empty when the setup line never turns up, so a changed EPS prologue shows as a wrong
  // body size in the caller.
  std::vector<std::string> body;
  std::istringstream lines(aEps);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    // The EPS text ends its lines with CR LF and getline takes off only the LF. With the CR left
    // on, neither the comparison with the trailer nor the one with the setup line would match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The trailer is tested before the line is stored and the setup line after it, so neither of
    // the two ends up in the body.
    if (line == "U") break;
    if (inside) body.push_back(line);
    if (line == "0 J 0 j 1 w 10 M []0 d") inside = true;
  }
  return body;
}

// fontTools' box of a glyph: xMin, yMin, xMax, yMax.
bool ContourClipPeerBox(const std::string& aFont, int aGlyph, double (&aBox)[4]) {
  // The script prints one line for the glyph: its id, its area and the four edges of its box. Id
  // and area are read only to get past them.
  const TProcessResult peer = RunPython(FixtureText("glyph_area_bounds.py"), {aFont, std::to_string(aGlyph)});
  double area = 0;
  int id = 0;
  // The output is parsed only after a clean exit, and all six fields must convert. On false the
  // box may be unset or half filled, so callers have to assert the result before using it.
  return peer.ExitCode == 0 && std::sscanf(peer.Output.c_str(), "%d %lf %lf %lf %lf %lf", &id, &area, &aBox[0],
                                           &aBox[1], &aBox[2], &aBox[3]) == 6;
}

// The clipboard and the hooks belong to the manager class, not to one font, so every runner in a
// test shares them. That is how one font can copy and another paste. Errors and information go
// into one list, which lets a test demand exactly one message, or none, of either kind.
class ContourClipboard : public ::testing::Test {
protected:
  void SetUp() override {
    // The manager gets a bare pointer to a member of the fixture, and the hooks capture the
    // fixture itself.
    TTrueTypeFontManager::SetClipboard(&fClipboard);
    TFontDocumentHooks hooks;
    hooks.fShowError = [this](const std::string& m) { fMessages.push_back(m); };
    hooks.fShowInformation = [this](const std::string& m) { fMessages.push_back(m); };
    TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  }
  void TearDown() override {
    // Clipboard and hooks are taken away while the fixture still exists; otherwise the manager
    // would keep pointers to a destroyed object.
    TTrueTypeFontManager::SetClipboard(nullptr);
    TTrueTypeFontManager::SetFontDocumentHooks({});
  }
  TMapClipboard fClipboard;
  std::vector<std::string> fMessages;
};

TEST_F(ContourClipboard, FourOnCurvePointsWriteMoveFourLinesAndClose) {
  TFontActionRunner font("");
  const int glyph = 1;
  auto square = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  square->AddNewPointDouble(0, 0, true);
  square->AddNewPointDouble(0, 400, true);
  square->AddNewPointDouble(400, 400, true);
  square->AddNewPointDouble(400, 0, true);
  square->SetClosed(true);
  // The square goes in behind the controller's back, so the undo count of 0 further down speaks
  // for the copy alone.
  ContourClipElements(font, glyph).AddPath(std::move(square));
  SelectAllContourClipElements(font, glyph);
  ASSERT_TRUE(font.Manager().CopySelectedContours());
  // Copying changes nothing in the font and must not leave a step.
  EXPECT_EQ(font.UndoCount(), 0);
  const std::vector<std::string> body = ContourClipEpsBody(fClipboard.Data(kMimeEPS));
  // Four points give a move to the first, three lines to the others, one line back to the first
  // and the closing operator: 1 + 3 + 1 + 1 = 6 lines.
  ASSERT_EQ(body.size(), 6u);
  const char* ops[] = {" m", " l", " l", " l", " l", "s"};
  for (size_t i = 0; i < body.size(); ++i)
    EXPECT_TRUE(body[i].size() >= std::strlen(ops[i]) && body[i].ends_with(ops[i])) << body[i];
  // Both lines end in a blank and a one-letter operator. Cutting off these two characters leaves
  // the coordinates, and their equality shows that the fourth line returns to the starting point.
  EXPECT_EQ(body.front().substr(0, body.front().size() - 2), body[4].substr(0, body[4].size() - 2));
  EXPECT_EQ(fClipboard.Data(kMimeText), "Font Data");
  const std::string data = fClipboard.Data(kMimeContourData);
  ASSERT_GE(data.size(), 8u);
  // The contour data starts with two little-endian words: the version, here 8, and the number of
  // contours, here 1 for the one square.
  EXPECT_EQ(Le32At(std::vector<uint8_t>(data.begin(), data.end()), 0), 8u);
  EXPECT_EQ(Le32At(std::vector<uint8_t>(data.begin(), data.end()), 4), 1u);
  // The same SVG text is offered under both names, so a program that asks for either one gets the
  // same drawing.
  EXPECT_EQ(fClipboard.Data(kMimeSVG), fClipboard.Data(kMimeInkscapeSVG));
}

TEST_F(ContourClipboard, ContoursPasteIntoAnotherFontAndUndoRestoresIt) {
  TFontActionRunner source("truetype/dejavu/DejaVuSans.ttf");
  TFontActionRunner target("");
  const int from = source.Glyph("Odieresis");  // two components: the paste resolves them in the target
  const int o = source.Glyph("O");
  SelectAllContourClipElements(source, o);
  ASSERT_TRUE(source.Manager().CopySelectedContours());
  // The valid bytes are kept aside because the clipboard is overwritten below; the damaged cases
  // are made from them.
  const std::string contours = fClipboard.Data(kMimeContourData);
  const int glyph = 1;
  target.Select({glyph});
  // The states before and after the paste are both recorded, so that undo and redo can each be
  // compared with the whole font and not just with the glyph.
  const TReplayState before = ReplayState(target.Font());
  ASSERT_TRUE(target.Manager().PasteSelectedContours());
  EXPECT_EQ(target.UndoCount(), 1);
  TOutlineElements& pasted = ContourClipElements(target, glyph);
  TOutlineElements& original = ContourClipElements(source, o);
  ASSERT_EQ(pasted.Count(), original.Count());
  // The elements have to arrive in the same order as in the source, since they are compared index
  // by index.
  for (int32_t i = 0; i < pasted.Count(); ++i) EXPECT_TRUE(pasted[i]->IsEqual(*original[i])) << i;
  const TReplayState after = ReplayState(target.Font());
  target.Undo();
  EXPECT_EQ(ReplayDifference(before, ReplayState(target.Font())), "");
  target.Redo();
  EXPECT_EQ(ReplayDifference(after, ReplayState(target.Font())), "");
  (void)from;

  // Data of another version, or with counts the bytes cannot hold, is
  // refused without a step.
  const auto withWord = [&](size_t aAt, uint32_t aValue) {
    // Works on a copy, so each case differs from valid data in a single word: offset 0 holds the
    // version and offset 4 the count.
    std::string bytes = contours;
    std::memcpy(bytes.data() + aAt, &aValue, 4);
    return bytes;
  };
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
  };
  // The count of 1 << 30 is 1,073,741,824 contours, far more than the bytes that follow can hold.
  // The six bytes of the last case cover the version and only half of the count. The version is
  // judged on its own and has its own message; the other three cases share one.
  const TCase cases[] = {
      {"version 7", withWord(0, 7), "The clipboard contains data that is not supported with this version."},
      {"count past the end", withWord(4, 1u << 30), "The clipboard contains invalid data."},
      {"truncated", contours.substr(0, contours.size() / 2), "The clipboard contains invalid data."},
      {"header only", contours.substr(0, 6), "The clipboard contains invalid data."},
  };
  // At this point the font holds the pasted contours and one step. A refused paste has to leave
  // both as they are.
  const TReplayState now = ReplayState(target.Font());
  const int steps = target.UndoCount();
  for (const TCase& c : cases) {
    // Replaces everything on the clipboard, so the paste cannot fall back on another format left
    // from the copy.
    fClipboard.fData = {{kMimeContourData, c.Bytes}};
    fMessages.clear();
    EXPECT_FALSE(target.Manager().PasteSelectedContours()) << c.Name;
    EXPECT_EQ(fMessages, std::vector<std::string>{c.Message}) << c.Name;
    EXPECT_EQ(target.UndoCount(), steps) << c.Name;
    EXPECT_EQ(ReplayDifference(now, ReplayState(target.Font())), "") << c.Name;
  }
  // A count of 0 is well formed, so the paste returns false as for bad data but shows no message.
  fClipboard.fData = {{kMimeContourData, withWord(4, 0)}};
  fMessages.clear();
  EXPECT_FALSE(target.Manager().PasteSelectedContours()) << "a count of 0 does nothing";
  EXPECT_TRUE(fMessages.empty());
}

// The copied glyph's EPS lies where the settings put it (scale 512 per em,
// origin 100, 600) for Ghostscript, and its SVG renders in librsvg to the
// box its size names.
TEST_F(ContourClipboard, GhostscriptAndLibrsvgSeeTheCopiedGlyphWhereItBelongs) {
  // fontTools and the program read the same font file, so the peer's box is in the font units that
  // the copy starts from.
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  // The settings are global and have to be in place before the copy, because the copy writes the
  // EPS with them.
  AppSettings().VectorImageEPSPixelsPerEm = 512;
  AppSettings().VectorImageEPSOriginX = 100;
  AppSettings().VectorImageEPSOriginY = 600;
  const int glyph = font.Glyph("O");
  double peer[4];
  ASSERT_TRUE(ContourClipPeerBox(path, glyph, peer));
  font.Select({glyph});
  font.Manager().CopySelectedGlyphs();
  // Points per font unit: 512 / 2048 = 0.25, so a distance of 1000 units becomes 250 points.
  const double k = 512.0 / 2048;
  const std::string eps = fClipboard.Data(kMimeEPS);
  const std::string svg = fClipboard.Data(kMimeSVG);
  ASSERT_FALSE(eps.empty());
  ASSERT_FALSE(svg.empty());
  const std::string folder = MakeScratchFolder("contourclipboard");
  // The EPS sits below the page; a shift lifts it on for the device.
  const double lift = 1000;
  WriteFileText(folder + "/glyph.eps", eps);
  WriteFileText(folder + "/lift.ps", "0 " + std::to_string(lift) + " translate\n");
  // Ghostscript runs the files in the order given: first the operators the EPS relies on, then the
  // shift, then the glyph. The shift must be in force before anything is drawn.
  const TProcessResult gs =
      GhostscriptBoundingBox({FixturePath("eps_clipboard_operators.ps"), folder + "/lift.ps", folder + "/glyph.eps"});
  double box[4];
  ASSERT_TRUE(ParseHiResBoundingBox(gs.Errors, box)) << gs.Errors << gs.Output;
  // The horizontal origin is added and the vertical one subtracted. A point at 400, 0 in font
  // units lands at 400 * 0.25 + 100 = 200 across and 0 - 600 + 1000 = 400 up.
  const double expected[4] = {peer[0] * k + 100, peer[1] * k - 600 + lift, peer[2] * k + 100, peer[3] * k - 600 + lift};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], expected[i], 0.5) << "edge " << i;
  char declared[96];
  // The declared box leaves out the lift, which exists only for the device. The doubled percent
  // signs print as single ones, and the CR LF is part of what is searched for.
  std::snprintf(declared, sizeof declared, "%%%%BoundingBox: %lld %lld %lld %lld\r\n", std::llround(peer[0] * k + 100),
                std::llround(peer[1] * k - 600), std::llround(peer[2] * k + 100), std::llround(peer[3] * k - 600));
  EXPECT_NE(eps.find(declared), std::string::npos) << declared;

  WriteFileText(folder + "/glyph.svg", svg);
  // The size is the rounded difference of the edges, not the difference of rounded edges. With
  // edges at 10.4 and 20.6 this gives 10.2, rounded to 10, where rounding first would give 21 - 10
  // = 11.
  const long long width = std::llround((peer[2] - peer[0]) * k), height = std::llround((peer[3] - peer[1]) * k);
  EXPECT_NE(svg.find("width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\""),
            std::string::npos);
  // The SVG is turned into an EPS so that Ghostscript can measure its ink in the same way as
  // above.
  ASSERT_EQ(RsvgToEps(folder + "/glyph.svg", folder + "/rendered.eps").ExitCode, 0);
  const TProcessResult rendered = GhostscriptBoundingBox({folder + "/rendered.eps"});
  ASSERT_TRUE(ParseHiResBoundingBox(rendered.Errors, box)) << rendered.Errors;
  // librsvg writes 3/4 point per pixel; the ink fills the whole picture.
  const double ink[4] = {0, 0, (peer[2] - peer[0]) * k * 0.75, (peer[3] - peer[1]) * k * 0.75};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], ink[i], 0.6) << "edge " << i;
}

// --- imports from other programs, through stand-in readers

class TContourClipFormats : public TInterchangeFormats {
public:
  // Like the two readers after it, this one notes in its owner which format it was and how many
  // bytes it received. A text such as "svg 3" thus proves both the choice of reader and that the
  // data came through whole.
  class TSquareSVG : public TSVGConverter {
  public:
    explicit TSquareSVG(TContourClipFormats& aOwner) : fOwner(aOwner) {}
    void LoadFromFile(const std::string&) override {}
    void LoadFromStream(TMemoryStream& aStream) override {
      fOwner.fRead = "svg " + std::to_string(aStream.Size());
      // An empty stream leaves the contours empty, which is how the test reaches the message about
      // no contours being found.
      if (aStream.Size() > 0) fOwner.AddSquare(fContours);
    }
    TContourClipFormats& fOwner;
  };
  // Yields no contours itself. It only says whether the bounding box is valid; the square comes
  // later from the owner's ContentStreamToContours.
  class TBoxEPS : public TEPSDocument {
  public:
    explicit TBoxEPS(TContourClipFormats& aOwner) : fOwner(aOwner) {}
    void LoadFromFile(const std::string&) override {}
    void LoadFromStream(TMemoryStream& aStream) override {
      fOwner.fRead = "eps " + std::to_string(aStream.Size());
      TheBoundingBoxValid = fOwner.fValidBox;
    }
    TMemoryStream& ContentsStream() override { return fContents; }
    TContourClipFormats& fOwner;
    TMemoryStream fContents;
  };
  class TBoxPDF : public TPSDocument {
  public:
    explicit TBoxPDF(TContourClipFormats& aOwner) : fOwner(aOwner) {}
    // Counts the bytes of the file, while the stream variant counts those of the stream. The note
    // reads the same whichever way the PDF is handed over.
    void LoadFromFile(const std::string& aFileName) override {
      fOwner.fRead = "pdf " + std::to_string(ReadFileText(aFileName).size());
      TheBoundingBoxValid = fOwner.fValidBox;
    }
    void LoadFromStream(TMemoryStream& aStream) override {
      fOwner.fRead = "pdf " + std::to_string(aStream.Size());
      TheBoundingBoxValid = fOwner.fValidBox;
    }
    // Both streams are the same empty one. Their content does not matter, because
    // ContentStreamToContours ignores the stream it is given.
    TMemoryStream& ContentsStream() override { return fContents; }
    TMemoryStream& IllustratorStream() override { return fContents; }
    TContourClipFormats& fOwner;
    TMemoryStream fContents;
  };
  std::unique_ptr<TSVGConverter> NewSVGConverter() override { return std::make_unique<TSquareSVG>(*this); }
  std::unique_ptr<TEPSDocument> NewEPSDocument() override { return std::make_unique<TBoxEPS>(*this); }
  std::unique_ptr<TPSDocument> NewPSDocument() override { return std::make_unique<TBoxPDF>(*this); }
  // Gives a square whatever the stream holds, so whether an EPS or PDF import succeeds is decided
  // by the box alone.
  void ContentStreamToContours(TMemoryStream&, TOutlineContours& aContours, const TDoubleRect&, bool) override {
    AddSquare(aContours);
  }
  // One closed contour of four on-curve points, which the import test later counts as one element.
  void AddSquare(TOutlineContours& aContours) {
    auto contour = std::make_unique<TContour>(TBezierCurve::bcCubicCFF);
    contour->AddNewPointDouble(10, 10, true);
    contour->AddNewPointDouble(10, 90, true);
    contour->AddNewPointDouble(90, 90, true);
    contour->AddNewPointDouble(90, 10, true);
    contour->SetClosed(true);
    aContours.Add(std::move(contour));
  }
  std::string fRead;
  // Set by the test before each import; the EPS and PDF readers copy it when they load.
  bool fValidBox = true;
};

class ContourClipboardImports : public ContourClipboard {
protected:
  void SetUp() override {
    ContourClipboard::SetUp();
    auto formats = std::make_unique<TContourClipFormats>();
    // The bare pointer is taken before the move hands ownership over, so that tests can still set
    // the box flag and read the note.
    fFormats = formats.get();
    fSaved = SetInterchangeFormats(std::move(formats));
  }
  void TearDown() override {
    SetInterchangeFormats(std::move(fSaved));
    ContourClipboard::TearDown();
  }
  TContourClipFormats* fFormats = nullptr;
  std::unique_ptr<TInterchangeFormats> fSaved;
};

TEST_F(ContourClipboardImports, TheFirstFormatPresentDecidesAndBadDataIsRefused) {
  struct TCase {
    const char* Name;
    std::map<std::string, std::string> Data;
    bool ValidBox;
    const char* Read;
    const char* Message;  // nullptr: one step "Import Vector Data"
  };
  // The data lengths 3, 5 and 7 differ, so the number in the note identifies the data as well as
  // the reader. The first two cases offer two formats at once and expect only one to be read. A
  // missing box is refused for EPS and for PDF with different messages.
  const TCase cases[] = {
      {"SVG before EPS", {{kMimeEPS, "12345"}, {kMimeInkscapeSVG, "123"}}, true, "svg 3", nullptr},
      {"EPS before PDF", {{kMimeEPS, "12345"}, {kMimePDF, "1234567"}}, true, "eps 5", nullptr},
      {"PDF alone", {{kMimePDF, "1234567"}}, true, "pdf 7", nullptr},
      {"EPS without a box", {{kMimeEPS, "12345"}}, false, "eps 5",
       "The clipboard does not contain supported vector data."},
      {"PDF without a box", {{kMimePDF, "1234567"}}, false, "pdf 7",
       "Vector data format is either not valid or contains unsupported features."},
      {"empty SVG", {{kMimeSVG, ""}}, true, "svg 0", "No contours found in the vector data."},
  };
  for (const TCase& c : cases) {
    // A new font for each case keeps the undo counts independent: 0 after a refusal and 1 after an
    // import.
    TFontActionRunner font("");
    font.Select({1});
    fClipboard.fData = c.Data;
    fFormats->fValidBox = c.ValidBox;
    fFormats->fRead.clear();
    fMessages.clear();
    const TReplayState before = ReplayState(font.Font());
    const bool done = font.Manager().ImportGlyphOutlineFromClipBoard();
    EXPECT_EQ(fFormats->fRead, c.Read) << c.Name;
    // The reader's note has been checked already, so these cases show that the data was read and
    // then refused, with one message, no step and an unchanged font.
    if (c.Message) {
      EXPECT_FALSE(done) << c.Name;
      EXPECT_EQ(fMessages, std::vector<std::string>{c.Message}) << c.Name;
      EXPECT_EQ(font.UndoCount(), 0) << c.Name;
      EXPECT_EQ(ReplayDifference(before, ReplayState(font.Font())), "") << c.Name;
      continue;
    }
    EXPECT_TRUE(done) << c.Name;
    EXPECT_TRUE(fMessages.empty()) << c.Name;
    ASSERT_EQ(font.UndoCount(), 1) << c.Name;
    EXPECT_NE(NewestUndoStep(font.Manager()).Caption.find("Import Vector Data"), std::string::npos)
        << c.Name;
    EXPECT_EQ(ContourClipElements(font, 1).Count(), 1) << c.Name;
    font.Undo();
    EXPECT_EQ(ReplayDifference(before, ReplayState(font.Font())), "") << c.Name;
  }
}

TEST_F(ContourClipboard, TheColourDocumentGoesOutAndComesBackAsOneStep) {
  TFontActionRunner font("");
  const std::string document = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"9\" height=\"9\"/></svg>";
  TMemoryStream& own = font.Font().Items(1)->ColorSVGDocument();
  // Written straight into the glyph's stream, so the single step counted at the end can only be
  // the import.
  own.WriteBuffer(document.data(), document.size());
  ASSERT_TRUE(font.Manager().CopyGlyphAsColor(1));
  EXPECT_EQ(fClipboard.Data(kMimeSVG), document);
  EXPECT_EQ(fClipboard.Data(kMimeInkscapeSVG), document);
  // The failed copy must also leave the clipboard alone: the import below still finds the document
  // of glyph 1.
  EXPECT_FALSE(font.Manager().CopyGlyphAsColor(0)) << "no document, nothing copied";
  const TReplayState before = ReplayState(font.Font());
  font.Select({0});
  ASSERT_TRUE(font.Manager().ImportGlyphColorFromClipBoard(0));
  TMemoryStream& imported = font.Font().Items(0)->ColorSVGDocument();
  // The stream is raw bytes without a terminator, so the text is built from its pointer and its
  // size.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(imported.Memory()), static_cast<size_t>(imported.Size())),
            document);
  EXPECT_EQ(font.UndoCount(), 1);
  font.Undo();
  EXPECT_EQ(ReplayDifference(before, ReplayState(font.Font())), "");
}

// The program's own readers: its EPS copy of a glyph's contours comes back
// through the EPS reader, and a PDF's page through the PDF reader, read from
// the clipboard's bytes.
TEST_F(ContourClipboard, TheProgramsReadersTakeItsOwnEPSCopyAndAPDFPage) {
  // Swaps in the real readers for this test; the earlier ones are put back at its end.
  std::unique_ptr<TInterchangeFormats> saved = SetInterchangeFormats(std::make_unique<TProgramInterchangeFormats>());
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  const int o = font.Glyph("O");
  SelectAllContourClipElements(font, o);
  ASSERT_TRUE(font.Manager().CopySelectedContours());
  // Taken off the clipboard before the loop, which replaces the clipboard's content in each round.
  const std::string eps = fClipboard.Data(kMimeEPS);
  // The space has no outline of its own, so the elements counted after an import all come from
  // that import.
  const int glyph = font.Glyph("space");
  const struct {
    const char* Format;
    std::string Data;
    int32_t Contours;
  } cases[] = {{kMimeEPS, eps, ContourClipElements(font, o).Count()},
               {kMimePDF, ReadFileText(FixturePath("vector/classic.pdf")), 5}};
  for (const auto& c : cases) {
    fClipboard.fData = {{c.Format, c.Data}};
    font.Select({glyph});
    const TReplayState before = ReplayState(font.Font());
    ASSERT_TRUE(font.Manager().ImportGlyphOutlineFromClipBoard()) << c.Format;
    EXPECT_TRUE(fMessages.empty()) << c.Format;
    TOutlineElements& imported = ContourClipElements(font, glyph);
    ASSERT_EQ(imported.Count(), c.Contours) << c.Format;
    if (c.Format == std::string(kMimeEPS)) {
      // The same outline, in the import's scale: boxes of the same shape.
      const TDoubleRect from = ContourClipElements(font, o)[0]->VisualBoundingBox();
      const TDoubleRect to = imported[0]->VisualBoundingBox();
      // The proportion does not change under an even scale: 300 by 400 and 150 by 200 both give
      // 0.75.
      EXPECT_NEAR(to.Width() / to.Height(), from.Width() / from.Height(), 1e-3);
    }
    font.Undo();
    EXPECT_EQ(ReplayDifference(before, ReplayState(font.Font())), "") << c.Format;
  }
  SetInterchangeFormats(std::move(saved));
}

// --- the glyph dialogs

class TContourClipTools : public TFontTools {
public:
  // Stands in for the dialog: it keeps the start value it was offered and answers with the preset
  // code points. The other two forms work in the same way.
  bool ShowAddCharactersForm(TFontContainer&, int32_t aStart, std::vector<int32_t>& aCodepoints) override {
    fStart = aStart;
    aCodepoints = fChosen;
    return fOK;
  }
  bool ShowFormulaForm(std::string& aFormula) override {
    // The formula is both input and output, so what was offered must be kept before the answer
    // overwrites it.
    fShownFormula = aFormula;
    aFormula = fNewFormula;
    return fOK;
  }
  bool ShowSelectCompositeGlyphMemberForm(const TCompositeMemberRequest& aRequest,
                                          std::vector<int32_t>& aChosen) override {
    fStyle = aRequest.Style;
    aChosen = fMembers;
    return fOK;
  }
  // Plays the button: true for OK, false for Cancel. The preset answer is filled in either way, so
  // a cancelled dialog also shows that its answer is ignored.
  bool fOK = true;
  // Means that the dialog was not shown. The tests pass 0x41 and -1 as start values, so -2 cannot
  // be mistaken for either.
  int32_t fStart = -2;
  std::vector<int32_t> fChosen;
  // The dash differs from the empty formula that is offered when no single glyph is selected, so
  // the two cases can be told apart.
  std::string fShownFormula = "-", fNewFormula;
  std::vector<int32_t> fMembers;
  TGlyphMemberFormStyle fStyle = TGlyphMemberFormStyle::gmfsTextTool;
};

class ContourClipboardDialogs : public ContourClipboard {
protected:
  void SetUp() override {
    ContourClipboard::SetUp();
    auto tools = std::make_unique<TContourClipTools>();
    // Kept before the move, as ownership goes to SetFontTools; the pointer is good until TearDown
    // puts the earlier tools back.
    fTools = tools.get();
    fSaved = SetFontTools(std::move(tools));
  }
  void TearDown() override {
    SetFontTools(std::move(fSaved));
    ContourClipboard::TearDown();
  }
  TContourClipTools* fTools = nullptr;
  std::unique_ptr<TFontTools> fSaved;
};

TEST_F(ContourClipboardDialogs, AddCharacterInsertsOnlyTheUnmappedCodePoints) {
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  // A loader that fails for every file leaves the reference data without its blocks, and the
  // command then stops before the dialog.
  LoadUnicodeReferenceData([](const std::string&, std::string&) { return false; });
  EXPECT_FALSE(font.Manager().ShowAddCharacter(0x41));
  EXPECT_EQ(fMessages, std::vector<std::string>{"Required Unicode information is missing."});
  EXPECT_EQ(fTools->fStart, -2) << "no dialog without the block data";
  LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
  const int32_t count = font.Font().Count();
  // A and B are already mapped and 0xE123 is given twice, so five choices leave two new glyphs,
  // 0xE123 and 0xE124.
  fTools->fChosen = {U'A', 0xE123, U'B', 0xE124, 0xE123};
  ASSERT_TRUE(font.Manager().ShowAddCharacter(0x41)) << ::testing::PrintToString(fMessages);
  EXPECT_EQ(fTools->fStart, 0x41);
  EXPECT_EQ(font.Font().Count(), count + 2);
  TGlyphContainer* glyph = nullptr;
  EXPECT_TRUE(font.Font().GlyphByCodepoint(0xE123, glyph));
  EXPECT_TRUE(font.Font().GlyphByCodepoint(0xE124, glyph));
  ASSERT_EQ(font.UndoCount(), 1);
  EXPECT_NE(NewestUndoStep(font.Manager()).Caption.find("Insert Characters"), std::string::npos);
  fTools->fChosen = {U'A'};
  // Confirming a choice that is already mapped counts as success but adds no step, which the undo
  // count below confirms.
  EXPECT_TRUE(font.Manager().ShowAddCharacter(-1)) << "OK with nothing new";
  fTools->fOK = false;
  // This code point is not in the font, so it would be inserted if Cancel were not respected.
  fTools->fChosen = {0xE200};
  EXPECT_FALSE(font.Manager().ShowAddCharacter(-1));
  EXPECT_EQ(font.UndoCount(), 1);
  // One undo removes both new glyphs, since they were inserted in a single step.
  font.Undo();
  EXPECT_EQ(font.Font().Count(), count);
  // The reference data is global, so it is emptied again and does not stay loaded for other tests.
  LoadUnicodeReferenceData([](const std::string&, std::string&) { return false; });
}

TEST_F(ContourClipboardDialogs, CustomFormulaStartsWithTheGlyphsFormula) {
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  const int glyph = font.Glyph("Aacute");
  const std::string formula = font.Font().Items(glyph)->ToFormula();
  ASSERT_EQ(formula.substr(0, 2), "A+");
  font.Select({glyph});
  fTools->fNewFormula = "A+grave";
  const TReplayState before = ReplayState(font.Font());
  ASSERT_TRUE(font.Manager().CustomFormula());
  // The dialog was offered the formula as it stood before the change, not an empty text.
  EXPECT_EQ(fTools->fShownFormula, formula);
  EXPECT_EQ(font.Font().Items(glyph)->ToFormula(), "A+grave");
  font.Undo();
  EXPECT_EQ(font.Font().Items(glyph)->ToFormula(), formula);
  EXPECT_EQ(ReplayDifference(before, ReplayState(font.Font())), "");
  // With two glyphs selected the dialog still opens, but there is no one formula to offer.
  font.Select({glyph, font.Glyph("B")});
  fTools->fOK = false;
  EXPECT_FALSE(font.Manager().CustomFormula());
  EXPECT_EQ(fTools->fShownFormula, "") << "no single glyph, no formula";
}

TEST_F(ContourClipboardDialogs, ColourMembersComeFromThePickerAndFromThePaste) {
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  const int a = font.Glyph("A"), b = font.Glyph("B"), c = font.Glyph("C");
  // The palette goes in before the state is recorded, so undoing the members is expected to leave
  // it in place.
  font.Font().InsertPalette(0);
  font.Font().InsertPaletteColor(0, 0xFF0000FF);
  const TReplayState before = ReplayState(font.Font());
  fTools->fMembers = {b, c};
  font.Select({a});
  // The two glyphs preset in the picker become two colour members, and a single undo takes both
  // away.
  ASSERT_TRUE(font.Manager().ShowAddColorGlyphMember(font.Manager().SelectedLayerInstance(), a));
  EXPECT_EQ(fTools->fStyle, TGlyphMemberFormStyle::gmfsColorSelection);
  EXPECT_EQ(font.Font().Items(a)->ColorGlyphs().Count(), 2);
  EXPECT_NE(NewestUndoStep(font.Manager()).Caption.find("Add Color Glyph Members"), std::string::npos);
  font.Undo();
  EXPECT_EQ(font.Font().Items(a)->ColorGlyphs().Count(), 0);
  EXPECT_EQ(ReplayDifference(before, ReplayState(font.Font())), "");

  font.Select({b});
  font.Manager().CopySelectedGlyphs();
  font.Select({a});
  // With true the copied glyph becomes a colour member of A. The members from the picker were
  // undone before, so the count is 1 and not 3.
  ASSERT_TRUE(font.Manager().PasteSelectedGlyphsToGlyph(true));
  EXPECT_EQ(font.Font().Items(a)->ColorGlyphs().Count(), 1);
  EXPECT_NE(NewestUndoStep(font.Manager()).Caption.find("Paste Color Glyph Members"), std::string::npos);
}

}  // namespace
}  // namespace vf::test
