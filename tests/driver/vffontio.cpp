// vf-fontio: the font file reader and writer driven from the command line,
// for integration tests.
//
//   vf-fontio info FILE [INDEX]
//   vf-fontio open FILE [INDEX]
//   vf-fontio convert IN OUT.{ttf,otf,woff,woff2,ufo,designspace,glyphs} [INDEX]
//   vf-fontio shape FILE TEXT [INDEX]
//   vf-fontio save-project IN OUT.vfp [INDEX]
//   vf-fontio transform FONT SCRIPT.xml OUT.{ttf,otf}
//   vf-fontio scan FILE
//   vf-fontio open-all FILE
//   vf-fontio trace IMAGE OUT.svg
//   vf-fontio validate FILE [INDEX] [--repair OUT.{ttf,otf}]
//
// info opens FILE as the font controller opens a document (a font file, a
// web font, a project .vfp or .bck, a legacy .bak backup, a source; INDEX:
// the member of a collection) and prints a summary of the font and its
// export settings. open opens FILE as the editor's File > Open does (every
// member of a collection, or member INDEX) and prints the glyph count of
// each font opened. save-project opens IN through the importer and saves
// it as the project file OUT.vfp. convert opens IN as info does and
// exports it through the export sequence to OUT, the flavour taken from
// OUT's extension: .ttf TrueType outlines, .otf CFF outlines (a variable
// font is always written with TrueType outlines), .woff and .woff2 web
// fonts, .ufo the default master as a UFO folder (IN may be one too),
// .designspace the designspace document with one UFO per master in the
// folder masters beside it, .glyphs the whole font as a Glyphs file (IN may
// be a designspace or Glyphs source). transform opens FONT as convert does,
// runs each step of the transform script over every glyph (all layers, in
// glyph order) and exports the result to OUT as convert does.
// shape opens FILE the same way, shapes TEXT (UTF-8) through a glyph run
// with the default features and prints the run on one line as
// "hb-shape --no-glyph-names" does. On failure each prints the error's text
// to standard error and exits with 1 (2 for a wrong command line). scan reads
// FILE as the installed-font scan does and prints its faces; open-all opens
// FILE as File > Open does, every member of a collection, and prints how
// many documents it became. trace traces a black-and-white image (PBM,
// PNG or any other format Qt reads; black ink on white) with the image
// tracing dialog's default settings and writes the contours as one SVG path
// in the image's pixel coordinates (y down, the image's size as the view box).
// validate opens FILE as info does and runs the font validation wizard's
// checks, every one on, over every layer of every glyph with the settings'
// thresholds; it prints one line a finding's detail, tab-separated: glyph
// index, glyph name, layer, finding, then "contour E", "component E",
// "point E P X Y" or "at X Y" (nothing for interpolation issues). With
// --repair it first repairs every layer as the wizard's "Fix detected
// problems" does, prints "repaired: GLYPH" for each glyph changed, reports
// what is left and exports the font to OUT as convert does.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <exception>
#include <memory>
#include <string>
#include <vector>
#include "vfpaths.h"

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/rawtablelists.h"
#include "font/univarsequences.h"
#include "tools/transformfeatures.h"
#include "fontdata/fonttable.h"
#include "fontdata/lookuptypes.h"
#include <filesystem>
#include "fontdata/opentypetags.h"
#include "interchange/programinterchangeformats.h"
#include "foundation/unicodereferencedata.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphrun.h"
#include "layout/unicodescripts.h"
#include "layout/opentypefeatureset.h"
#include "platform/files.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/exportoptions.h"
#include "sfnt/installedfonts.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"
#ifdef VF_FONTIO_VALIDATE
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "outline/glyphlayer.h"
#include "geometry/contour.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "ui/glyphedit/problemreport.h"
#endif

namespace {

using namespace vf;

std::string Number(double aValue) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", aValue);
  return text;
}

// aOutlines is "CFF", "TrueType" or none (not known); aTables the tables
// the importer read.
void PrintSummary(const char* aOutlines, const std::vector<std::string>& aTables, TFontContainer& aFont,
                  const std::vector<std::string>& aWarnings) {
  std::printf("glyphs: %d\n", aFont.Count());
  std::printf("cmap: %d\n", aFont.Characters().Count());
  std::printf("variation sequences: %d\n", aFont.UniVarSequences().Count());
  if (aOutlines) std::printf("outlines: %s\n", aOutlines);
  std::string tables;
  for (const std::string& tag : aTables) tables += " " + tag;
  for (int i = 0; i < aFont.HintingTables().Count(); ++i)
    tables += " " + aFont.HintingTables().Items(i).TableTag().ToString();
  for (int i = 0; i < aFont.UnknownTables().Count(); ++i)
    tables += " " + aFont.UnknownTables().Items(i).TableTag().ToString();
  std::printf("tables:%s\n", tables.c_str());
  const TVariationAxes& axes = aFont.VariationAxes();
  std::printf("axes: %d\n", axes.Used());
  for (int i = 0; i < axes.Count(); ++i)
    if (axes[i].axisUsed)
      std::printf("  axis %s %s %s %s\n", axes[i].AxisTag.ToString().c_str(), Number(axes[i].minValue).c_str(),
                  Number(axes[i].defaultValue).c_str(), Number(axes[i].maxValue).c_str());
  const TFontMasters& masters = aFont.FontMasters();
  std::printf("masters: %d\n", masters.Count());
  for (int i = 0; i < masters.Count(); ++i) {
    std::string tuple;
    for (int t = 0; t < masters[i].GetTuple().Count(); ++t) tuple += " " + Number(masters[i].GetTuple()[t]);
    std::printf("  master%s%s\n", masters[i].IsDefault() ? " (default)" : "", tuple.c_str());
  }
  std::printf("instances: %d\n", aFont.VarInstances().Count());
  int gsub = 0, gpos = 0;
  for (const auto& lookup : aFont.GetFeatureSet().Lookups().Items()) {
    if (IsGSUBLookupType(lookup->GetLookupKind())) ++gsub;
    if (IsGPOSLookupType(lookup->GetLookupKind())) ++gpos;
  }
  std::printf("lookups: GSUB %d GPOS %d\n", gsub, gpos);
  std::printf("warnings: %d\n", static_cast<int>(aWarnings.size()));
  for (const std::string& w : aWarnings) std::printf("  %s\n", w.c_str());
}

bool EndsWith(const std::string& aText, const std::string& aEnd) {
  if (aText.size() < aEnd.size()) return false;
  std::string tail = aText.substr(aText.size() - aEnd.size());
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == aEnd;
}

bool IsCollectionFile(const std::string& aFile) {
  char tag[4] = {};
  std::FILE* file = std::fopen(aFile.c_str(), "rb");
  if (!file) return false;
  const bool read = std::fread(tag, 1, 4, file) == 4;
  std::fclose(file);
  return read && std::string(tag, 4) == "ttcf";
}

// Opens the document as the font controller does; prints the status text
// and answers false on failure.
bool Open(TTrueTypeFontManager& aManager, const std::string& aFile, int aIndex) {
  TActionStatus status;
  // Member 0 of a single font is the font itself.
  if (aIndex > 0 || (aIndex == 0 && IsCollectionFile(aFile)))
    aManager.LoadFontFromCollection(aFile, aIndex, status);
  else
    aManager.LoadFontFromFileEx(aFile, status);
  if (status.IsSuccessful()) return true;
  std::fprintf(stderr, "%s\n", status.fInfo.empty() ? "The font could not be opened." : status.fInfo.c_str());
  return false;
}

void LoadShapingData();

// The character data the editor loads at start-up, which a source's import
// uses to type its glyphs (marks, ligatures) and find their scripts for the
// layout it builds (a Glyphs source, a UFO's or designspace's mark and
// cursive attachment from the anchors).
void LoadCharacterDataForSource(const std::string& aFile) {
  std::string path = aFile;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (EndsWith(path, ".glyphs") || EndsWith(path, ".glyphspackage") || EndsWith(path, "fontinfo.plist") ||
      EndsWith(path, ".ufo") || EndsWith(path, ".designspace"))
    LoadShapingData();
}

// Saves the opened font through the controller as a source: a UFO folder
// (its default master), a designspace with one UFO per master beside it, or
// the whole font as a Glyphs file, by aOut's extension; a failure's text goes
// to standard error.
int ConvertToSource(const std::string& aIn, const std::string& aOut, int aIndex) {
  const bool designspace = EndsWith(aOut, ".designspace"), glyphs = EndsWith(aOut, ".glyphs");
  TTrueTypeFontManager manager;
  if (!Open(manager, aIn, aIndex)) return 1;
  std::string failure;
  TTrueTypeFontManager::SetProgressWorkerRunner(
      [&failure](TProgressThreadEx& aWorker, const std::string&, TActionStatus& aStatus) {
        aWorker.Init();
        aWorker.Start();
        aWorker.WaitFor();
        if (aWorker.FinishedState() == TProgressThreadState::tfCompleted) {
          aStatus.Success();
          return;
        }
        failure = aWorker.FinishedText();
        aStatus.Failed();
      });
  const bool saved = designspace ? manager.SaveFontToDesignspace(aOut)
                     : glyphs    ? manager.SaveFontToGlyphs(aOut)
                                 : manager.SaveFontToUFO(aOut);
  TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
  if (!saved) {
    const char* what = designspace ? "The designspace could not be written."
                       : glyphs    ? "The Glyphs file could not be written."
                                   : "The UFO could not be written.";
    std::fprintf(stderr, "%s\n", failure.empty() ? what : failure.c_str());
    return 1;
  }
  std::printf("written: %s\n", aOut.c_str());
  std::printf("glyphs: %d\n", manager.FontContainer().Count());
  return 0;
}

// Runs each step of the script over every glyph of the font, in font order,
// on every layer, before the export.
void RunTransformScript(TFontContainer& aFont, const std::string& aScript) {
  TTransformProgram program;
  program.LoadFromFile(aScript);
  aFont.BeginUpdate();
  for (int32_t i = 0; i < program.Count(); ++i)
    for (int32_t g = 0; g < aFont.Count(); ++g)
      program.Items(i)->Perform(aFont, g, TSelectionTarget::stAllLayers, nullptr);
  aFont.EndUpdate();
}

// The export settings convert takes from OUT's extension; false (after the
// message) for an extension it does not write.
bool ExportOptionsFor(const std::string& aOut, TCustomTTFExportOptions& options) {
  if (EndsWith(aOut, ".otf")) {
    options.ExportAsCFF = true;
  } else if (EndsWith(aOut, ".woff")) {
    options.FontDestination = TFontDestination::fdWeb;
    options.WOFFVersions = 1;
  } else if (EndsWith(aOut, ".woff2")) {
    options.FontDestination = TFontDestination::fdWeb;
    options.WOFFVersions = 2;
  } else if (!EndsWith(aOut, ".ttf")) {
    std::fprintf(stderr, "vf-fontio: OUT must end in .ttf, .otf, .woff, .woff2, .ufo, .designspace or .glyphs, not %s\n",
                 aOut.c_str());
    return false;
  }
  if (options.FontDestination == TFontDestination::fdWeb) {
    options.ExcludeLegacyFontData = true;
    options.ExcludeDSIG = true;
    options.ExportOption = TGlyphExportOption::eoWeb;
  } else {
    options.ExportOption = TGlyphExportOption::eoDesktop;
  }
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  options.ExportVar = TExportVar::evVariable;
  return true;
}

// Exports the opened font, given up to the export, to aOut.
void ExportOpened(TTrueTypeFontManager& aManager, const std::string& aOut, TCustomTTFExportOptions& aOptions) {
  TFontContainer& font = aManager.FontContainer();
  // The font is given up: the export prepares its model in it, not in a copy.
  TOpenTypeExporter exporter(font, aOptions, font.FontMasters().DefaultMaster(), TExportSource::esGivenUp);
  exporter.ExportToFile(aOut);
  std::printf("written: %s\n", aOut.c_str());
  std::printf("glyphs: %d\n", exporter.FontContainer().Count());
  std::printf("outlines: %s\n", aOptions.ExportAsCFF ? "CFF" : "TrueType");
}

int Convert(const std::string& aIn, const std::string& aOut, int aIndex, const std::string& aScript = {}) {
  LoadCharacterDataForSource(aIn);
  if (aScript.empty() && (EndsWith(aOut, ".ufo") || EndsWith(aOut, ".designspace") || EndsWith(aOut, ".glyphs")))
    return ConvertToSource(aIn, aOut, aIndex);
  TCustomTTFExportOptions options;
  if (!ExportOptionsFor(aOut, options)) return 2;
  // The font is never freed: the process ends after the export, and the
  // system takes its memory back at once, where freeing the model piece by
  // piece would cost a good part of a conversion's time.
  static TTrueTypeFontManager* const kept = new TTrueTypeFontManager;
  TTrueTypeFontManager& manager = *kept;
  if (!Open(manager, aIn, aIndex)) return 1;
  if (!aScript.empty()) RunTransformScript(manager.FontContainer(), aScript);
  ExportOpened(manager, aOut, options);
  return 0;
}

#ifdef VF_FONTIO_VALIDATE
// The detail lines of a finding entry of the report tree.
void PrintFinding(TGlyphLayerNew& aLayer, const std::string& aGlyph, const TRecurReportList& aFinding) {
  const std::string head = std::to_string(aLayer.GlyphIndex()) + "\t" + aGlyph + "\t" + aLayer.DisplayName() + "\t" +
                           aFinding.fCaption + "\t";
  if (aFinding.TheList.empty()) std::printf("%s\n", head.c_str());
  const bool components = aFinding.fCaption.find("omponent") != std::string::npos;
  for (const auto& detail : aFinding.TheList) {
    switch (detail->HasValidData) {
      case TValidationDetailType::dtPoint: {
        // The entry keeps the indexes; the coordinate is the outline's.
        TCoordinatePoint at;
        TOutlineElements& elements = aLayer.Outline().Elements();
        if (detail->ElementIndex >= 0 && detail->ElementIndex < elements.Count())
          if (const TOutlinePath* path = elements.Items(detail->ElementIndex)->AsPath())
            if (detail->PointIndex >= 0 && detail->PointIndex < path->Contour().Count())
              at = path->Contour().Items(detail->PointIndex)->Coordinate;
        std::printf("%spoint %d %d %s %s\n", head.c_str(), detail->ElementIndex, detail->PointIndex,
                    Number(at.X).c_str(), Number(at.Y).c_str());
        break;
      }
      case TValidationDetailType::dtCoordinate:
        std::printf("%sat %s %s\n", head.c_str(), Number(detail->Coordinate.X).c_str(),
                    Number(detail->Coordinate.Y).c_str());
        break;
      case TValidationDetailType::dtElement:
        std::printf("%s%s %d\n", head.c_str(), components ? "component" : "contour", detail->ElementIndex);
        break;
      default: std::printf("%s%s\n", head.c_str(), detail->fCaption.c_str());
    }
  }
}

int Validate(const std::string& aFile, int aIndex, const std::string& aRepairTo) {
  TCustomTTFExportOptions options;
  if (!aRepairTo.empty() && !ExportOptionsFor(aRepairTo, options)) return 2;
  static TTrueTypeFontManager* const kept = new TTrueTypeFontManager;
  TTrueTypeFontManager& manager = *kept;
  if (!Open(manager, aFile, aIndex)) return 1;
  TFontContainer& font = manager.FontContainer();
  const TAppSettings& settings = AppSettings();
  // Every check on, the thresholds as the wizard's worker takes them.
  TProblemReportBuilder builder(&font);
  builder.AllowOnCurveDiagonals = settings.DiagonalRedundantOnCurvePointsDetection;
  builder.AllowOffCurveDiagonals = settings.DiagonalRedundantOffCurvePointsDetection;
  builder.TheMaximumRedundantOnCurvePointDistance = settings.MaximumRedundantOnCurvePointsDistance;
  builder.TheMaximumRedundantOffCurvePointDistance = settings.MaximumRedundantOffCurvePointsDistance;
  builder.fLocalExtremeCoordinatesDetection = settings.LocalExtremeCoordinatesDetection;
  builder.fOpenContours = manager.OpenContours();
  builder.ValidateAllLayers = true;
  builder.fTestIncompatibleLayers = font.FontMasters().Count() > 1;
  builder.fTestUnbalancedComponents = builder.fTestIncompatibleLayers;
  builder.FixValidations = !aRepairTo.empty();
  if (builder.FixValidations)
    for (int32_t g = 0; g < font.Count(); ++g) {
      bool changed = false;
      TGlyphLayers& layers = font.Items(g)->Layers();
      for (int32_t l = 0; l < layers.Count(); ++l) changed |= builder.FixLayer(layers.Items(l));
      if (changed) std::printf("repaired: %s\n", font.Items(g)->GetGlyphName().c_str());
    }
  int32_t reported = 0;
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphContainer& glyph = *font.Items(g);
    TGlyphLayers& layers = glyph.Layers();
    for (int32_t l = 0; l < layers.Count(); ++l) {
      TRecurReportList report;
      builder.AddLayerReport(layers.Items(l), report);
      if (report.TheList.empty()) continue;
      ++reported;
      for (const auto& finding : report.TheList.front()->TheList) PrintFinding(layers.Items(l), glyph.GetGlyphName(), *finding);
    }
  }
  std::printf("layers reported: %d\n", reported);
  if (!aRepairTo.empty()) ExportOpened(manager, aRepairTo, options);
  return 0;
}
#endif

int Info(const std::string& aFile, int aIndex) {
  LoadCharacterDataForSource(aFile);
  TTrueTypeFontManager manager;
  std::printf("file: %s\n", aFile.c_str());
  if (!Open(manager, aFile, aIndex)) return 1;
  TVellumforgeProject& project = manager.Project();
  if (project.State() != TVXProjectState::psProjectFromFont)
    std::printf("project: %s\n", project.State() == TVXProjectState::psOlderProject ? "older" : "current");
  if (aIndex >= 0) std::printf("member: %d\n", aIndex);  // as asked
  const bool fromFont = project.State() == TVXProjectState::psProjectFromFont;
  const TMemIniFile& settings = project.ExportSettings();
  const char* outlines = settings.ReadInteger("options.ttf", "outlinefmt", 0) == 1 ? "CFF" : "TrueType";
  PrintSummary(fromFont ? outlines : nullptr, manager.LoadedTableTags(), manager.FontContainer(),
               fromFont ? manager.LoadWarnings() : project.Warnings());
  for (const char* section : {"options.ttf", "options.woff"}) {
    std::string keys;
    for (const char* key : {"contours", "psnames", "kerning", "outlinefmt", "color"})
      if (settings.ValueExists(section, key))
        keys += std::string(" ") + key + "=" + settings.ReadString(section, key, "");
    std::printf("%s:%s\n", section, keys.c_str());
  }
  return 0;
}

int OpenDocument(const std::string& aFile, int aIndex) {
  std::vector<std::unique_ptr<TTrueTypeFontManager>> managers;
  bool project = false;
  const TActionStatus status = TTrueTypeFontManager::OpenFontDocument(aFile, aIndex, managers, project);
  if (!status.IsSuccessful()) {
    std::fprintf(stderr, "%s\n", status.fInfo.empty() ? "The font could not be opened." : status.fInfo.c_str());
    return 1;
  }
  for (const auto& manager : managers) std::printf("glyphs: %d\n", manager->FontContainer().Count());
  return 0;
}

int SaveProject(const std::string& aIn, const std::string& aOut, int aIndex) {
  if (!EndsWith(aOut, ".vfp")) {
    std::fprintf(stderr, "vf-fontio: OUT must end in .vfp, not %s\n", aOut.c_str());
    return 2;
  }
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(aIn, aIndex);
  TVellumforgeProject project(&font);
  project.SetState(TVXProjectState::psProjectFromFont);
  project.SetFileName(aOut);
  project.SaveToFile();
  std::printf("written: %s\n", aOut.c_str());
  std::printf("glyphs: %d\n", font.Count());
  return 0;
}

// The Unicode data shaping reads: the build's copy of the character
// database, else the system's.
void LoadShapingData() {
  std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
  if (!std::filesystem::exists(folder + "/UnicodeData.txt")) folder = "/usr/share/unicode";
  LoadUnicodeReferenceData(folder);
  MutableUnicodeScripts().LoadFromFile(folder + "/Scripts.txt");
  MutableUnicodeOMPL().LoadFromFile(folder + "/BidiMirroring.txt");
}

int Shape(const char* aFile, const std::string& aText, int aIndex) {
  LoadShapingData();
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(aFile, aIndex);
  if (font.Count() == 0) {
    std::fprintf(stderr, "%s has no glyphs\n", aFile);
    return 1;
  }
  TGlyphRun run(&font.LayoutFont());
  run.AddString(aText, nullptr);
  run.Prepare(0);
  TOpenTypeFeatureTagRecList tags;
  tags.AddDefaultFeatures();
  run.Shape(font.GetFeatureSet(), tags);
  if (run.StoppedOutOfTime()) {
    std::fprintf(stderr, "Shaping engine out of time\n");
    return 1;
  }
  std::printf("%s\n", run.ToHarfBuzzText().c_str());
  return 0;
}

// vf-fontio shape FILE TEXT [INDEX]
int ShapeCommand(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: vf-fontio shape FILE TEXT [INDEX]\n");
    return 2;
  }
  int index = 0;
  if (argc == 5) {
    try {
      index = std::stoi(argv[4]);
    } catch (const std::exception&) {
      std::fprintf(stderr, "vf-fontio: INDEX must be a number, not %s\n", argv[4]);
      return 2;
    }
  }
  try {
    return Shape(argv[2], argv[3], index);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace

// vf-fontio scan FILE
int Scan(const std::string& aFile) {
  TRegistryFontFileItem item(aFile);
  item.ProcessFiles(false);
  std::printf("faces: %d\n", item.Count());
  if (!item.ErrorText().empty()) {
    std::fprintf(stderr, "%s: %s\n", aFile.c_str(), item.ErrorText().c_str());
    return 1;
  }
  return 0;
}

// vf-fontio open-all FILE
int OpenAll(const std::string& aFile) {
  std::vector<std::unique_ptr<TTrueTypeFontManager>> managers;
  bool isProject = false;
  const TActionStatus status = TTrueTypeFontManager::OpenFontDocument(aFile, -1, managers, isProject);
  std::printf("documents: %d\n", static_cast<int>(managers.size()));
  if (status.IsSuccessful()) return 0;
  std::fprintf(stderr, "%s\n", status.fInfo.empty() ? "The font could not be opened." : status.fInfo.c_str());
  return 1;
}

#ifdef VF_FONTIO_IMAGES
#include <QImage>
#include <QString>

#include "support/svgpathdata.h"

// vf-fontio trace IMAGE OUT.svg
int Trace(const std::string& aImage, const std::string& aOut) {
  QImage image(QString::fromStdString(aImage));
  if (image.isNull()) {
    std::fprintf(stderr, "%s: not an image that can be read\n", aImage.c_str());
    return 1;
  }
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  TBitmap bitmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(reinterpret_cast<const uint32_t*>(image.constScanLine(y)), image.width(), bitmap.ScanLine(y));
  // The dialog's defaults; one font unit per pixel with the image's bottom
  // left at the origin, so that y = height - y gives the pixel back.
  TBitmapTraceOptions options;
  options.fResize = 1;
  options.fErode = 0;
  options.fThreshold = 192;
  options.fSmoothFilter = 0;
  options.fPixelTrace = false;
  options.fInvertBitmap = false;
  options.fMultiplier = 1;
  options.fGlyphPosition = {0, 0};
  options.fBitmapPositionOrigin = static_cast<int32_t>(TBitmapPositionOrigin::bpoLeftBottom);
  options.fBitmapPositionType = static_cast<int32_t>(TBitmapPositionType::bptImage);
  std::unique_ptr<TBitmapToContours> tracer = InterchangeFormats().NewBitmapToContours(std::move(bitmap), options);
  tracer->Init();
  tracer->Start();
  tracer->WaitFor();
  if (tracer->FinishedState() != TProgressThreadState::tfCompleted) {
    std::fprintf(stderr, "%s: %s\n", aImage.c_str(), tracer->FinishedText().c_str());
    return 1;
  }
  const std::string width = std::to_string(image.width()), height = std::to_string(image.height());
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                          "\" viewBox=\"0 0 " + width + " " + height + "\">\n<path d=\"" +
                          test::SvgPathData(tracer->fContours, {1, 0, 0, 0, -1, double(image.height()), 0, 0, 1}) +
                          "\"/>\n</svg>\n";
  WriteFileReplacing(aOut, svg);
  return 0;
}
#endif

int main(int argc, char** argv) {
  // The workers the controller runs call back to this thread.
  vf::TMainThreadQueue::SetMainThread();
  // The formats the program reads, as at start-up.
  vf::UseProgramInterchangeFormats();
  if (argc > 1 && std::string(argv[1]) == "shape") return ShapeCommand(argc, argv);
#ifdef VF_FONTIO_IMAGES
  if (argc > 1 && std::string(argv[1]) == "trace") {
    if (argc != 4) {
      std::fprintf(stderr, "usage: vf-fontio trace IMAGE OUT.svg\n");
      return 2;
    }
    try {
      return Trace(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
#endif
  if (argc == 3 && (std::string(argv[1]) == "scan" || std::string(argv[1]) == "open-all")) {
    try {
      return std::string(argv[1]) == "scan" ? Scan(argv[2]) : OpenAll(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
#ifdef VF_FONTIO_VALIDATE
  if (argc > 1 && std::string(argv[1]) == "validate") {
    std::vector<std::string> args(argv + 2, argv + argc);
    std::string repairTo;
    if (args.size() >= 2 && args[args.size() - 2] == "--repair") {
      repairTo = args.back();
      args.resize(args.size() - 2);
    }
    int index = -1;
    if (args.size() == 2) {
      try {
        size_t used = 0;
        index = std::stoi(args[1], &used);
        if (used != args[1].size() || index < 0) throw std::invalid_argument("index");
      } catch (const std::exception&) {
        std::fprintf(stderr, "vf-fontio: INDEX must be a number, not %s\n", args[1].c_str());
        return 2;
      }
    }
    if (args.empty() || args.size() > 2) {
      std::fprintf(stderr, "usage: vf-fontio validate FILE [INDEX] [--repair OUT.{ttf,otf}]\n");
      return 2;
    }
    try {
      return Validate(args[0], index, repairTo);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
#endif
  const std::string command = argc > 1 ? argv[1] : "";
  const bool open = command == "open" && argc >= 3 && argc <= 4;
  const bool info = (command == "info" || open) && argc >= 3 && argc <= 4;
  const bool convert = command == "convert" && argc >= 4 && argc <= 5;
  const bool saveProject = command == "save-project" && argc >= 4 && argc <= 5;
  if (command == "transform" && argc == 5) {
    if (!EndsWith(argv[4], ".ttf") && !EndsWith(argv[4], ".otf")) {
      std::fprintf(stderr, "vf-fontio: OUT must end in .ttf or .otf, not %s\n", argv[4]);
      return 2;
    }
    try {
      return Convert(argv[2], argv[4], -1, argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  if (!info && !convert && !saveProject) {
    std::fprintf(stderr, "usage: vf-fontio info FILE [INDEX]\n       vf-fontio open FILE [INDEX]\n"
                         "       vf-fontio convert IN OUT.{ttf,otf,woff,woff2,ufo,designspace,glyphs} [INDEX]\n"
                         "       vf-fontio shape FILE TEXT [INDEX]\n"
                         "       vf-fontio save-project IN OUT.vfp [INDEX]\n"
                         "       vf-fontio transform FONT SCRIPT.xml OUT.{ttf,otf}\n"
                         "       vf-fontio scan FILE\n       vf-fontio open-all FILE\n"
                         "       vf-fontio trace IMAGE OUT.svg\n"
                         "       vf-fontio validate FILE [INDEX] [--repair OUT.{ttf,otf}]\n");
    return 2;
  }
  int index = -1;  // none: not a collection member
  const int indexArg = info ? 3 : 4;
  if (argc == indexArg + 1) {
    try {
      size_t used = 0;
      index = std::stoi(argv[indexArg], &used);
      if (used != std::string(argv[indexArg]).size() || index < 0) throw std::invalid_argument("index");
    } catch (const std::exception&) {
      std::fprintf(stderr, "vf-fontio: INDEX must be a number, not %s\n", argv[indexArg]);
      return 2;
    }
  }
  if (convert || saveProject) {
    try {
      return convert ? Convert(argv[2], argv[3], index) : SaveProject(argv[2], argv[3], index < 0 ? 0 : index);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  try {
    return open ? OpenDocument(argv[2], index) : Info(argv[2], index);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
