// The controller's read-only services: printing a glyph, the glyph overview
// or the calculated properties, the preview text of the selected glyphs,
// and the drawing options and outline formats of this font.
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/glyphnames.h"
#include "fontdata/opencontours.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "outline/drawitdirect.h"
#include "outline/glyphaccess.h"
#include "outline/glyphlayer.h"
#include "outline/layerdesignspace.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "platform/drawing.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "tools/fonttools.h"

namespace vf {

namespace {

// Prints a glyph, the glyph overview or a text list of calculated font values, and supplies
// preview text and drawing options. PrintFont and PrintGlyph show a dialog first and then hand
// over to the methods that do the printing, which can also be called without it. Dialogs and
// printers come from FontTools(); where one is not available, the exception is caught and its
// message goes to the document hook. The drawing options combine application settings with the
// project's choice for open contours, and glyph printing starts from them too.
constexpr int32_t kGlyphPrintDpi = 600;
// Counts glyphs, not characters: a glyph written as a slash and its name is one entry.
constexpr int kPreviewTextMaxEntries = 255;
constexpr size_t kPropertyLabelWidth = 24;

// Without a fShowError hook the message is dropped and the command simply ends.
void ReportPrintFailure(const std::exception& aError) {
  const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
  if (hooks.fShowError) hooks.fShowError(aError.what());
}

void AddPropertyLine(std::string& aText, const std::string& aLabel, int64_t aValue) {
  aText += aLabel;
  // Pads short labels so that the colons line up: "MaxPoints" gets 15 spaces. The long bounding
  // box labels get none. The size test also keeps the unsigned subtraction from wrapping round.
  if (aLabel.size() < kPropertyLabelWidth) aText.append(kPropertyLabelWidth - aLabel.size(), ' ');
  aText += ": " + std::to_string(aValue) + "\n";
}

}  // namespace

void TTrueTypeFontManager::PrintFont() {
  try {
    TPrintFontWhat what = TPrintFontWhat::pfwGlyphs;
    TPrintOverviewOptions options;
    // The first argument tells the dialog whether there are selected glyphs to offer. A false
    // result means that nothing is printed.
    if (!FontTools().ShowPrintFontDialog(fSelectedGlyphList->Count() > 0, what, options)) return;
    if (what == TPrintFontWhat::pfwGlyphs)
      PrintFontOverview(options.PrintSelection);
    else
      PrintFontProperties();
  } catch (const EFontToolNotAvailable& e) {
    ReportPrintFailure(e);
  }
}

void TTrueTypeFontManager::PrintFontOverview(bool aPrintSelection) {
  try {
    TPrintOverviewOptions options;
    options.PrintSelection = aPrintSelection;
    FontTools().PrintFontOverview(*fFontContainer, *fSelectedGlyphList, fFileName, options);
  } catch (const EFontToolNotAvailable& e) {
    ReportPrintFailure(e);
  }
}

void TTrueTypeFontManager::PrintFontProperties() {
  const TCalculatedProperties p = fFontContainer->CalcCalculatedProperties(nullptr);
  const TDoubleRect& box = p.BoundingBoxInfo.BoundingBox;  // Top is the lowest y in font units
  std::string text;
  AddPropertyLine(text, "NumGlyphs", fFontContainer->Count());
  AddPropertyLine(text, "MaxPoints", p.MaxPoints);
  AddPropertyLine(text, "MaxContours", p.MaxContours);
  AddPropertyLine(text, "MaxCompositePoints", p.MaxCompositePoints);
  AddPropertyLine(text, "MaxCompositeContours", p.MaxCompositeContours);
  AddPropertyLine(text, "MaxComponentElements", p.MaxComponentElements);
  AddPropertyLine(text, "MaxComponentDepth", p.MaxComponentDepth);
  AddPropertyLine(text, "MaxSizeOfInstructions", p.MaxSizeOfInstructions);
  // The box holds floating-point values, while AddPropertyLine takes integers, hence the rounding.
  AddPropertyLine(text, "X Minimum for all glyph bounding boxes", Round(box.Left));
  AddPropertyLine(text, "X Maximum for all glyph bounding boxes", Round(box.Right));
  AddPropertyLine(text, "Y Minimum for all glyph bounding boxes", Round(box.Top));
  AddPropertyLine(text, "Y Maximum for all glyph bounding boxes", Round(box.Bottom));
  AddPropertyLine(text, "AdvanceWidthMax", p.AdvanceWidthMax);
  AddPropertyLine(text, "MinLeftSideBearing", p.MinLeftSideBearing);
  AddPropertyLine(text, "MinRightSideBearing", p.MinRightSideBearing);
  AddPropertyLine(text, "xMaxExtent", p.MaxXExtent);
  AddPropertyLine(text, "FirstCharIndex", p.FirstCharacter);
  AddPropertyLine(text, "LastCharIndex", p.LastCharacter);
  try {
    FontTools().PrintTextDocument(Format("Font Properties - %s", {fFileName}), text, "Courier New", 12);
  } catch (const EFontToolNotAvailable& e) {
    ReportPrintFailure(e);
  }
}

void TTrueTypeFontManager::PrintGlyph(TBaseGlyphLayer& aLayer) {
  try {
    // Printing only the selection is offered when the outline has elements and some of them are
    // selected.
    const bool allowSelection =
        aLayer.Outline().Elements().Count() > 0 && aLayer.GetSelection().ElementSelection().Count() > 0;
    TPrintGlyphOptions options;
    if (!FontTools().ShowPrintGlyphDialog(allowSelection, options)) return;
    PrintGlyphLayer(aLayer, options);
  } catch (const EFontToolNotAvailable& e) {
    ReportPrintFailure(e);
  }
}

void TTrueTypeFontManager::PrintGlyphLayer(TBaseGlyphLayer& aLayer, const TPrintGlyphOptions& aOptions) {
  const int32_t unitsPerEm = fFontContainer->GlobalMetrics().fUnitsPerEm;
  // The scale below divides by this value.
  if (unitsPerEm <= 0) return;
  // Pixels per font unit, chosen so that the em is 4000 pixels whatever its size in units: 1000
  // units per em give a scale of 4, 2048 give 1.953125.
  const double scale = 1000.0 / unitsPerEm * 2400.0 / kGlyphPrintDpi;
  const int64_t advance = Round(aLayer.Metrics().ValueAW());
  const int64_t lsb = Round(aLayer.Metrics().ValueLSB());
  const double xMin = aLayer.Outline().BoundingBoxInk().Left;

  const std::string fileName = fFileName;
  const std::string title = "Vellumforge - " + std::filesystem::path(fileName).filename().string() + " - Glyph";
  std::unique_ptr<TPrintDocument> document;
  try {
    document = FontTools().BeginPrintDocument(title, kGlyphPrintDpi);
  } catch (const EFontToolNotAvailable& e) {
    ReportPrintFailure(e);
    return;
  }
  const int32_t width = document->PageWidth(), height = document->PageHeight();
  // Centres the advance width, not the ink. An advance of 600 units at scale 4 is 2400 pixels, so
  // a page 5000 wide leaves 1300 on the left. An advance wider than the page gives a negative
  // start.
  const int64_t x0 = (width - Round(advance * scale)) / 2;  // toward zero
  TOutlinePositionScaleTransformData transform;
  transform.Layer = fFontContainer->MasterLayer(fFontContainer->DefaultMaster());
  // xMin - lsb is where the advance box begins in outline coordinates, and that point is moved to
  // x0. With xMin 80, lsb 50 and scale 4 the origin lies 120 pixels left of x0. The baseline is at
  // three quarters of the page height.
  transform.Origin = {static_cast<float>(x0 - Round((xMin - lsb) * scale)), static_cast<float>(Round(height * 0.75))};
  transform.Scale = scale;

  TOutlineDrawOptions options;
  // This fills in the general settings, so it has to come before the values that are special to
  // the printout.
  InitOutlineDrawOptions(options, kGlyphPrintDpi, false);
  options.PenWidth = 8;
  options.GlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
  options.FillOutline = aOptions.FillOutlines;
  options.ShowNodes = aOptions.PrintPoints;
  options.NodeRadiusOn = 12;
  options.NodeRadiusOff = 9;
  try {
    aLayer.DrawOnBitmap(document->Canvas(), options, transform);
    const std::string glyphName = aLayer.GetGlyph() ? aLayer.GetGlyph()->LayerGlyphAccess()->GetGlyphName() : "";
    document->DrawText({32, 32, width - 32, height}, Format("%s - %s", {fileName, glyphName}), 72, false);
    TOutlineBase& outline = aLayer.Outline();
    document->DrawText({32, 0, width - 32, height},
                       Format("Number of glyphs: %d, number of contours: %d, number of points: %d.",
                              {outline.NumberOfComponentsElements(), outline.NumberOfContours(),
                               outline.NumberOfPoints()}),
                       72, true);
  } catch (...) {
    // The document is ended on failure as well, and the exception then goes on to the caller.
    document->EndDocument();
    throw;
  }
  document->EndDocument();
}

std::string TTrueTypeFontManager::GetSelectedGlyphsPreviewText() const {
  std::string text;
  int entries = 0;
  for (int i = 0; i < fSelectedGlyphList->Count() && entries < kPreviewTextMaxEntries; ++i) {
    const int32_t index = fSelectedGlyphList->Items(i);
    // The selected list may hold an index that the font does not have; such entries are passed
    // over and do not count towards the limit.
    if (index < 0 || index >= fFontContainer->Count()) continue;
    const TGlyphContainer& glyph = *fFontContainer->Items(index);
    const int32_t codePoint = glyph.FirstCodePoint();
    // Codes below 32, the controls from 127 to 159 and the slash itself are written as a slash and
    // the glyph name. A plain slash would look like the start of such a name.
    if (codePoint < 32 || codePoint == U'/' || (codePoint >= 127 && codePoint <= 159)) {
      text += "/" + glyph.Name();
    } else if (IsValidCodePoint(codePoint)) {
      text += CodePointToChar(false, codePoint);
    } else {
      continue;
    }
    ++entries;
  }
  return text;
}

void TTrueTypeFontManager::InitOutlineDrawOptions(TOutlineDrawOptions& aOutlineDrawOptions, int32_t aCurrentPPI,
                                                  bool aInEditor) const {
  fFontContainer->InitOutlineDrawOptions(aOutlineDrawOptions, aCurrentPPI, aInEditor, AppSettings().FilledOutline,
                                         OutlineMode(), static_cast<TGlyphDrawMode>(AppSettings().GlyphDrawMode));
  // Both stroke kinds leave the contour open; this option does not tell them apart.
  switch (OpenContours()) {
    case TOpenContours::ocClose: aOutlineDrawOptions.OpenContourMode = TOpenContourMode::ocmClose; break;
    case TOpenContours::ocExclude: aOutlineDrawOptions.OpenContourMode = TOpenContourMode::ocmExclude; break;
    case TOpenContours::ocSingleStroke:
    case TOpenContours::ocDoubleStroke: aOutlineDrawOptions.OpenContourMode = TOpenContourMode::ocmOpen; break;
  }
}

TGlyphOutlineMode TTrueTypeFontManager::OutlineMode() const {
  return TFontContainer::OutlineMode(OpenContours(), AppSettings().GlyphOutlineFillMode);
}

TOpenContours TTrueTypeFontManager::OpenContours() const {
  const int32_t mode = fProject->OpenContours();
  // Only 0 to 3 have a matching enumerator. Another number, such as -1 or 4, counts as ocClose, so
  // the switch in InitOutlineDrawOptions always finds a case.
  return mode >= 0 && mode <= 3 ? static_cast<TOpenContours>(mode) : TOpenContours::ocClose;
}

}  // namespace vf
