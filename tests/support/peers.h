// Running the independent peers (fontTools, the sanitizer, HarfBuzz) from
// tests, and finding the Debian fonts the tests read.
#pragma once

#include <string>
#include <vector>

namespace vf::test {

struct TProcessResult {
  int ExitCode = -1;
  std::string Output;  // standard output
  std::string Errors;  // standard error
  // What the child cost: user plus system CPU time and its peak resident
  // size, its own and not the test process's (it runs under vf-measure). A
  // child ended by a signal has ExitCode -1 and the signal's number.
  double CpuSeconds = 0;
  long PeakResidentKB = 0;
  int TermSignal = 0;
};

// Runs a program with an argument list (no shell), feeding aInput to it.
TProcessResult RunProcess(const std::vector<std::string>& aArgs, const std::string& aInput = {});

// Debian's own Python, which has python3-fonttools.
std::string DebianPython();
// Runs a Python script with Debian's Python; extra arguments follow the script.
TProcessResult RunPython(const std::string& aScript, const std::vector<std::string>& aArgs = {});
// Writes the font a fixture script under tests/fixtures makes (its
// arguments, then the font's path aPath last); answers what the script said
// on failure, or nothing.
std::string MakeFixtureFont(const std::string& aScript, const std::vector<std::string>& aArgs, const std::string& aPath);

// DejaVu Sans with colour tables built by fontTools' colorLib (COLR of
// aVersion, two palettes of three entries, SVG documents) saved as
// <aFolder>/colour<aVersion>.ttf; the path, empty when it failed.
std::string MakeColourFont(const std::string& aFolder, int aVersion);

// fontTools' ttx dump of one table of the font file to standard output.
TProcessResult TtxTableDump(const std::string& aFontPath, const std::string& aTag);
// The GSUB, GPOS or GDEF table of the font file normalised for comparison
// (fixtures/fea_layout_dump.py).
TProcessResult LayoutTableDump(const std::string& aFontPath, const std::string& aTag);
// The font with its GSUB and GPOS written in the shape a VOLT project gives
// them back in (fixtures/volt_layout_normalise.py: contexts one rule a
// subtable, a context's single substitution narrowed to its input, shared
// lookups as one), saved as aTarget; LayoutTableDump then compares it with a
// font built from the exported project.
TProcessResult NormaliseVoltLayout(const std::string& aFontPath, const std::string& aTarget);

// HarfBuzz's OpenType shaper on the text in the font: hb-shape with glyph
// ids (no names) and the extra options given; the output's first line is the
// run ("[gid=cluster@x,y+advance|...]"). The graphite shaper is never used,
// so fonts with Graphite tables are shaped from their OpenType tables.
TProcessResult HbShape(const std::string& aFontPath, const std::string& aText,
                       const std::vector<std::string>& aOptions = {});
// One glyph of hb-shape's run, in font units.
struct THbGlyph {
  int Gid = 0;
  int Cluster = 0;
  int XAdvance = 0;
  int XOffset = 0, YOffset = 0;
};
// hb-shape's run of the text in visual order (HbShape's first line read);
// empty when the shaper failed.
std::vector<THbGlyph> HbShapeGlyphs(const std::string& aFontPath, const std::string& aText,
                                    const std::vector<std::string>& aOptions = {});

// One lookup as hb-shape --trace reports it: its table ("GSUB", "GPOS"),
// index and feature tag, and the buffer ("[gid=cluster+advance|...]", no
// positions in GSUB) when it started and when it ended.
struct THbTraceLookup {
  std::string Table;
  int Lookup = -1;
  std::string Feature;
  std::string Before, After;
};
// The lookups hb-shape applies to the text in the font, in order (glyph ids,
// the extra options given); empty when the shaper failed.
std::vector<THbTraceLookup> HbShapeTrace(const std::string& aFontPath, const std::string& aText,
                                         const std::vector<std::string>& aOptions = {});

// Builds a font collection of the given fonts with fontTools (tables the
// members share are stored once); the run's outcome.
TProcessResult MakeFontCollection(const std::string& aTarget, const std::vector<std::string>& aFonts);

// Members extracted from a collection as aFolder/aPrefix<index>.ttf, judged
// by fontTools (the member's tables, byte for byte apart from name records and
// head's checkSumAdjustment, aligned, with the whole-file checksum) and by
// ots-sanitize; exit code 0 when every one passes, else what failed.
TProcessResult CheckExtractedCollectionMembers(const std::string& aCollection, const std::string& aFolder,
                                               const std::string& aPrefix, const std::vector<int>& aIndexes);

// poppler's pdftotext: the PDF's text with its layout kept, on standard
// output.
TProcessResult PdfToText(const std::string& aPdfPath);
// poppler's pdftoppm: page aPage (from 1) of the PDF as a greyscale PNG at
// aDpi, written to aPngPrefix + ".png".
TProcessResult PdfToGrayPng(const std::string& aPdfPath, const std::string& aPngPrefix, int aDpi, int aPage = 1);
// One face that fontconfig lists: its file, face index (the named-instance
// number in the high 16 bits left out) and first family and style names.
struct TFontconfigFace {
  std::string File;
  int Index = 0;
  std::string Family;
  std::string Style;
  bool NamedInstance = false;  // a named instance of a variable font
  int Weight = 0;              // fontconfig's weight (80 regular, 200 bold), the low end of a range
  int Slant = 0;               // 0 roman, 100 italic, 110 oblique
  bool Scalable = false;       // an outline font, not a bitmap one
};
// fc-list's faces, with aConfigFile as the configuration (its folder holds
// the relative includes) or the system's when empty.
std::vector<TFontconfigFace> FontconfigFaces(const std::string& aConfigFile = {});

// unrtf's reading of an RTF file, as the plain text its HTML translation
// shows (paragraphs as lines), on standard output.
TProcessResult UnrtfText(const std::string& aRtfPath);

// Python's csv module and fontTools judge a glyph-property table (columns
// Glyph index, Code-point in decimal, Character, Glyph name, AW; aDelimiter
// "tab" or one character) against the font's cmap and advances.
TProcessResult CheckGlyphPropertyTable(const std::string& aFontPath, const std::string& aTablePath,
                                       const std::string& aDelimiter);

// Ghostscript's bounding-box device over the PostScript files in order
// (a prolog first, then the document); the box lines are on standard error.
TProcessResult GhostscriptBoundingBox(const std::vector<std::string>& aFiles);
// The "%%HiResBoundingBox:" of such a run as left, bottom, right, top;
// false when the run printed none.
bool ParseHiResBoundingBox(const std::string& aOutput, double (&aBox)[4]);
// Contours against a rendered page: cairo fills the contours of
// aContoursPath (lines "M x y", "L x y", "C x1 y1 x2 y2 x3 y3", "Z" in page
// units) on the pixel grid of the greyscale page image aPng, which shows the
// page box aBox (left, bottom, right, top); the output's first line is the
// intersection over union of the two ink masks, then the ink pixels of each.
TProcessResult ContourInkOverlap(const std::string& aContoursPath, const std::string& aPng, const double (&aBox)[4]);
// librsvg's renderer: the SVG file as EPS (one point per 4/3 pixels).
TProcessResult RsvgToEps(const std::string& aSvgPath, const std::string& aEpsPath);
// librsvg's renderer: the SVG file as a PNG of its own size times aZoom,
// transparent where nothing is drawn.
TProcessResult RsvgToPng(const std::string& aSvgPath, const std::string& aPngPath, double aZoom = 1);
// The path of an installed font file, or empty when it is not installed.
std::string SystemFont(const std::string& aRelativePath);
// fontTools' ReverseContourPen: aTarget is aFont with contour aContour of
// glyph aGlyph reversed (its start point kept).
TProcessResult ReverseGlyphContour(const std::string& aFont, const std::string& aTarget, const std::string& aGlyph,
                                   int aContour);
// fontTools' subsetter: aTarget is aFont cut to the code points listed
// ("U+0020-007E,U+00A9" as its --unicodes option takes them).
TProcessResult SubsetFont(const std::string& aFont, const std::string& aTarget, const std::string& aUnicodes);

}  // namespace vf::test
