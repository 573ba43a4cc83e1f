/*
 * Parses UFO layer data from XML into outline records and moves it from there into a font
 * container. ReadGlyphMapping fills fGlyphMapping, and an entry's position there is also the index
 * of its record in fGlyphOutlines. ImportGlyphs names the glyphs, reads each GLIF file into its
 * record and builds the outlines once the records are filled. ImportBackgroundGlyphs does the same
 * for the mask layer and needs the mapping read again for that folder first. Anchors wait in
 * fGlyphAnchors until ProcessAnchors, and ProcessSingleGlyph works with one record and no mapping.
 */
#include "interchange/ufo/ufoimporter.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/fontinfo.h"
#include "foundation/codepointnotation.h"
#include "fontdata/tagsettings.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlineelements.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// Coordinates and offsets beyond this are no font's.
constexpr double kMaxUFOCoordinate = 2147483647.0;

// The glyph library keys the program reads.
class TDictGlyphLib : public TBaseDictUFO {
public:
  TDictGlyphLib(TUFOReader& aUFOImporter, TGlyphContainer* aGlyph) : TBaseDictUFO(aUFOImporter), fGlyph(aGlyph) {}
  std::string ClassName() const override { return "TDictGlyphLib"; }

protected:
  void ProcessPair(pugi::xml_node aKey, pugi::xml_node aValue) override {
    const std::string key = NodeText(aKey);
    if (key == "public.markColor") {
      const int index = fUFOImporter.fFontContainer.Tags().ForceColor(ReadColor(aValue));
      if (index >= 0 && fGlyph) fGlyph->TagObject().SetTagIndex(index);
    } else if (key == "public.verticalOrigin" && fUFOImporter.fFullImport) {
      const double origin = ReadNumber(aValue);
      if (fGlyph)
        if (TGlyphLayerMaster* layer = fGlyph->Layers().DefaultMaster()) layer->Metrics().SetVerticalOffset(origin);
    }
  }

private:
  TGlyphContainer* fGlyph;
};

// A NaN compares false with any limit, so isfinite has to be tested separately. The error thrown
// here names no file; ReadingFile adds the path.
double AttributeNumber(pugi::xml_attribute aAttribute) {
  const double v = TextToFloatDotSep(aAttribute.value());
  if (!std::isfinite(v) || std::fabs(v) > kMaxUFOCoordinate)
    throw EConvertError(SafeFormat("'%s' is not a valid floating point value", {std::string(aAttribute.value())}));
  return v;
}

// The limit in AttributeNumber equals the largest int32_t, so the cast cannot overflow. In the
// default rounding mode halves go to the even neighbour: 500.5 gives 500 and 501.5 gives 502.
int32_t RoundedAttribute(pugi::xml_attribute aAttribute) {
  return static_cast<int32_t>(std::nearbyint(AttributeNumber(aAttribute)));
}

// The GLIF hex notation of a code point: hexadecimal digits only.
int32_t HexCodePoint(const std::string& aText) {
  uint32_t v = 0;
  // from_chars takes no 0x prefix: for "0x41" it stops at the x, short of the end of the text, and
  // the text is refused, while "0041" gives 65.
  const auto [end, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), v, 16);
  if (aText.empty() || aText[0] == '-' || aText[0] == '+' || ec == std::errc::invalid_argument ||
      end != aText.data() + aText.size())
    throw EConvertError(SafeFormat("'%s' is not a valid hexadecimal code point", {aText}));
  // On overflow from_chars leaves v at 0, so ec has to be tested as well as the value. "110000"
  // parses, but lies one above the last code point and is refused here too.
  if (ec == std::errc::result_out_of_range || v > 0x10FFFF)
    throw EConvertError(SafeFormat("Code point out of range: %s", {aText}));
  return static_cast<int32_t>(v);
}

}  // namespace

// The backslash is refused on every platform, not just where it separates folders. Only the exact
// names "." and ".." are refused, so "a..b" passes. A std::string can hold a NUL, at which a C
// file call would cut the name short.
bool IsPlainFileName(const std::string& aName) {
  return !aName.empty() && aName != "." && aName != ".." && aName.find_first_of("/\\:") == std::string::npos &&
         aName.find('\0') == std::string::npos;
}

TUFOReader::TUFOReader(TFontContainer& aFontContainer, std::string aFolder)
    : fFontContainer(aFontContainer), fGlyphOutlines(aFontContainer), fFolder(std::move(aFolder)) {}

TUFOReader::~TUFOReader() = default;

void TUFOReader::Warning(std::string_view aFormat, const TFormatArgs& aArgs) {
  const std::string text = SafeFormat(aFormat, aArgs);
  fWarnings.push_back(text);
  TWarningCollector::Add(text);
  LogWarning(text);
}

void TUFOReader::EnsureDefaultMaster() {
  if (fMaster) return;
  fFontContainer.ForceDefaultInstance();
  fMaster = fFontContainer.FontMasters().DefaultMaster();
}

TVariationMetrics& TUFOReader::Metrics() const { return fMaster->Metrics(); }
TMetricsExtended& TUFOReader::MetricsEx() const { return fMaster->MetricsEx(); }
TVarInstance& TUFOReader::Instance() const { return *fFontContainer.GetDefaultVarInstance(); }
TGlobalMetrics& TUFOReader::Global() const { return fFontContainer.GlobalMetrics(); }

// An EUFOException that already names the path goes on unchanged, so that nested calls do not
// append it twice. Otherwise "Unknown point type: arc" leaves as "Unknown point type: arc
// (glyphs/a.glif)". Other standard exceptions, such as a failed number conversion, become
// EUFOException here.
void TUFOReader::ReadingFile(const std::string& aPath, const std::function<void()>& aRead) {
  try {
    aRead();
  } catch (const EUFOException& e) {
    if (std::string_view(e.what()).find(aPath) != std::string_view::npos) throw;
    RaiseError("%s (%s)", {std::string(e.what()), aPath});
  } catch (const std::exception& e) {
    RaiseError("%s (%s)", {std::string(e.what()), aPath});
  }
}

// --- the glyph mapping

void TUFOReader::ReadGlyphMapping(const std::string& aLayerFolder) {
  // Cleared before the file is looked for, so a layer without contents.plist ends with an empty
  // mapping and not with the previous layer's.
  fGlyphMapping.clear();
  const std::string path = (ResolvedLayerFolder(aLayerFolder) / "contents.plist").string();
  std::unordered_set<std::string> fileNames;
  ReadPlistDict(path, [&](pugi::xml_node aKey, pugi::xml_node aValue) {
    std::string fileName = ReadString(aValue);
    if (!IsPlainFileName(fileName)) RaiseError("Invalid glyph file name: %s", {fileName});
    // Each glyph has a file of its own: one file named again is refused, so
    // that no file is read more than once.
    if (!fileNames.insert(fileName).second) RaiseError("Glyph file named twice: %s", {fileName});
    // Pairs are kept in the order they arrive, which ImportGlyphs turns into glyph order: the
    // third pair becomes glyph 2.
    fGlyphMapping.push_back({NodeText(aKey), std::move(fileName)});
  });
}

bool TUFOReader::ReadPlistDict(const std::string& aPath,
                               const std::function<void(pugi::xml_node, pugi::xml_node)>& aPair) {
  pugi::xml_document document;
  if (!LoadUFODocument(document, aPath, false, TXmlDocumentType::xdtSkip, ExceptionClass())) return false;
  ReadingFile(aPath, [&] {
    const pugi::xml_node plist = document.document_element();
    CheckElementName(plist, "plist");
    TDictPairs(ExceptionClass(), aPair).Process(FindChildElement(plist, "dict"));
  });
  return true;
}

const std::filesystem::path& TUFOReader::ResolvedLayerFolder(const std::string& aLayerFolder) {
  namespace fs = std::filesystem;
  if (fResolvedLayer == aLayerFolder && !fResolvedLayerPath.empty()) return fResolvedLayerPath;
  const fs::path folder = fs::path(fFolder) / aLayerFolder;
  std::error_code ec;
  fResolvedLayerPath = fs::weakly_canonical(folder, ec);
  if (!ec && !fFolder.empty()) {
    const fs::path root = fs::weakly_canonical(fFolder, ec);
    // The parent must be the UFO folder itself, not just some ancestor: in /f/A.ufo, "glyphs"
    // resolves to /f/A.ufo/glyphs and passes, while "a/b" has the parent /f/A.ufo/a and is
    // refused. Storing the mismatch in ec lets it share the raise below with file system errors.
    if (!ec && fResolvedLayerPath.parent_path() != root) ec = std::make_error_code(std::errc::invalid_argument);
  }
  if (ec) {
    // fResolvedLayer still names the last good layer here. If the rejected path were kept, the
    // next request for that layer would count as already resolved and get the wrong folder.
    fResolvedLayerPath.clear();
    RaiseError("Invalid layer folder name: %s", {folder.string()});
  }
  fResolvedLayer = aLayerFolder;
  // The links in the folder, from one read of its entries.
  fLayerLinks.clear();
  for (fs::directory_iterator it(fResolvedLayerPath, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_symlink(ec)) fLayerLinks.insert(it->path().filename().string());
  return fResolvedLayerPath;
}

// aFileName must already have passed IsPlainFileName, as the names in fGlyphMapping have. The path
// returned is the unresolved one under fFolder, so that is what error messages show.
std::string TUFOReader::GlyphFilePath(const std::string& aLayerFolder, const std::string& aFileName) {
  namespace fs = std::filesystem;
  const fs::path& folder = ResolvedLayerFolder(aLayerFolder);
  const fs::path file = fs::path(fFolder) / aLayerFolder / aFileName;
  // A plain name inside the resolved folder stays there unless it is a link.
  std::error_code ec;
  if (fLayerLinks.count(aFileName) > 0) {
    const fs::path realFile = fs::weakly_canonical(file, ec);
    if (ec || realFile.parent_path() != folder) RaiseError("Invalid glyph file name: %s", {file.string()});
  }
  return file.string();
}

// --- reading GLIF files

void TUFOReader::LoadGlyphFile(int32_t aOutlineIndex, const std::string& aPath) {
  pugi::xml_document document;
  LoadUFODocument(document, aPath, true, TXmlDocumentType::xdtRefuse, ExceptionClass());
  ReadingFile(aPath, [&] {
    const pugi::xml_node glyph = document.document_element();
    CheckElementName(glyph, "glyph");
    ReadGlyph(aOutlineIndex, glyph);
  });
}

// Without fFullImport only the outline element is read. aOutlineIndex selects the record, whose
// fGlyphIndex selects the font's glyph; the two can differ for a mask layer or a single glyph.
void TUFOReader::ReadGlyph(int32_t aOutlineIndex, pugi::xml_node aGlyph) {
  const std::string format = FindAttribute(aGlyph, "format").value();
  if (format != "1" && format != "2") RaiseError("Unsupported Glyph Interchange Format: %s", {format});
  TUFOGlyphOutline& record = fGlyphOutlines[aOutlineIndex];
  TGlyphContainer* glyph =
      fFontContainer.ValidGlyphId(record.fGlyphIndex) ? fFontContainer[record.fGlyphIndex] : nullptr;
  // A full import stores these even when the file has no advance element, which gives such a glyph
  // an advance of 0.
  int32_t width = 0, height = 0;
  for (pugi::xml_node child = aGlyph.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "outline") {
      ReadOutline(aOutlineIndex, child);
    } else if (!fFullImport) {
      continue;
    } else if (name == "advance") {
      if (pugi::xml_attribute a = child.attribute("width")) width = RoundedAttribute(a);
      if (pugi::xml_attribute a = child.attribute("height")) height = RoundedAttribute(a);
    } else if (name == "unicode") {
      const int32_t codePoint = HexCodePoint(FindAttribute(child, "hex").value());
      int position = 0;
      // The first glyph to claim a code point keeps it: when two files list 0041, the one read
      // earlier gets it. One glyph can still hold several code points, one for each unicode
      // element.
      if (glyph && !fFontContainer.Characters().Find(codePoint, position))
        fFontContainer.AddCharacter(codePoint, record.fGlyphIndex);
    } else if (name == "note") {
      if (glyph) glyph->fGlyphNote = NodeText(child);
    } else if (name == "anchor") {
      ReadAnchor(aOutlineIndex, child);
    } else if (name == "lib") {
      TDictGlyphLib(*this, glyph).Process(FindChildElement(child, "dict"));
    }
  }
  if (fFullImport) {
    record.AdvanceWidth = width;
    record.AdvanceHeight = height;
  }
}

void TUFOReader::ReadAnchor(int32_t aOutlineIndex, pugi::xml_node aAnchor) {
  // Anchors in a mask layer are skipped, as they would otherwise join those of the default layer
  // in fGlyphAnchors.
  if (fGlyphOutlines.fIsBackground) return;
  TUFOGlyphAnchor& anchor = fGlyphAnchors.emplace_back();
  // This is the font's glyph index, not the record's, so the entry stays usable after
  // fGlyphOutlines is cleared for another layer.
  anchor.GlyphIndex = fGlyphOutlines[aOutlineIndex].fGlyphIndex;
  if (pugi::xml_attribute a = aAnchor.attribute("x")) anchor.x = AttributeNumber(a);
  if (pugi::xml_attribute a = aAnchor.attribute("y")) anchor.y = AttributeNumber(a);
  if (pugi::xml_attribute a = aAnchor.attribute("name")) anchor.name = a.value();
}

void TUFOReader::ReadOutline(int32_t aOutlineIndex, pugi::xml_node aOutline) {
  for (pugi::xml_node child = aOutline.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "component")
      ReadComponent(aOutlineIndex, child);
    else if (name == "contour")
      ReadContour(aOutlineIndex, child);
  }
}

void TUFOReader::ReadComponent(int32_t aOutlineIndex, pugi::xml_node aComponent) {
  const std::string base = FindAttribute(aComponent, "base").value();
  TUFOGlyphOutline& record = fGlyphOutlines[aOutlineIndex];
  // The base is looked up by name, so the layer's glyphs must be named before the first file is
  // read. Both refusals below return before AddComponent and drop only this component.
  const int32_t referenced = fGlyphOutlines.IndexByName(base);
  const std::string glyphName =
      fFontContainer.ValidGlyphId(record.fGlyphIndex) ? fFontContainer[record.fGlyphIndex]->Name() : std::string();
  if (referenced < 0) {
    Warning("Component '%s' referenced in glyph '%s' does not exist in the font", {base, glyphName});
    return;
  }
  if (referenced == aOutlineIndex) {
    Warning("Component '%s' references itself", {base});
    return;
  }
  TUFOGlyphComponent& component = record.AddComponent();
  // The base's record may still be empty here because its file comes later. The pointer needs the
  // records to stay in place until the outlines are built.
  component.GlyphOutline = &fGlyphOutlines[referenced];
  for (pugi::xml_attribute a = aComponent.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view name = a.name();
    if (name == "xScale")
      component.xScale = AttributeNumber(a);
    else if (name == "xyScale")
      component.xyScale = AttributeNumber(a);
    else if (name == "yxScale")
      component.yxScale = AttributeNumber(a);
    else if (name == "yScale")
      component.yScale = AttributeNumber(a);
    else if (name == "xOffset")
      component.xOffset = AttributeNumber(a);
    else if (name == "yOffset")
      component.yOffset = AttributeNumber(a);
  }
}

void TUFOReader::ReadContour(int32_t aOutlineIndex, pugi::xml_node aContour) {
  TUFOGlyphContour& contour = fGlyphOutlines[aOutlineIndex].AddContour();
  for (pugi::xml_node child : ChildNodes(aContour)) {
    CheckElementName(child, "point");
    TUFOPoint& point = contour.AddPoint();
    for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
      const std::string_view name = a.name();
      if (name == "x") {
        point.x = AttributeNumber(a);
      } else if (name == "y") {
        point.y = AttributeNumber(a);
      } else if (name == "type") {
        // A point without a type attribute keeps the default of TUFOPoint, but a type that is
        // given must be one of these five, in lower case.
        const std::string_view type = a.value();
        if (type == "move")
          point.tp = UFOPointType::ufo_pt_move;
        else if (type == "line")
          point.tp = UFOPointType::ufo_pt_line;
        else if (type == "offcurve")
          point.tp = UFOPointType::ufo_pt_offcurve;
        else if (type == "curve")
          point.tp = UFOPointType::ufo_pt_curve;
        else if (type == "qcurve")
          point.tp = UFOPointType::ufo_pt_qcurve;
        else
          RaiseError("Unknown point type: %s", {std::string(type)});
      } else if (name == "smooth") {
        const std::string_view smooth = a.value();
        if (smooth != "yes" && smooth != "no") RaiseError("Unknown point smooth: %s", {std::string(smooth)});
        point.smooth = smooth == "yes";
      } else if (name == "name") {
        point.name = a.value();
      }
    }
  }
}

// --- building the outlines

void TUFOReader::ProcessOutlines(const std::string& aLayerFolder) {
  try {
    fGlyphOutlines.ProcessOutlines();
  } catch (const std::exception& e) {
    // Name the file of the glyph whose outline could not be built.
    const int32_t r = fGlyphOutlines.Building();
    if (r < 0 || r >= static_cast<int32_t>(fGlyphMapping.size())) throw;
    const std::string path =
        (std::filesystem::path(fFolder) / aLayerFolder / fGlyphMapping[static_cast<size_t>(r)].FileName).string();
    RaiseError("%s (%s)", {std::string(e.what()), path});
  }
  fFontWasCFF = fGlyphOutlines.fPreferredBezierCurve == TBezierCurve::bcCubicCFF;
}

void TUFOReader::ImportGlyphs() {
  EnsureDefaultMaster();
  const int32_t count = static_cast<int32_t>(fGlyphMapping.size());
  fGlyphOutlines.Clear();
  fGlyphOutlines.Init(count);
  fFontContainer.SetGlyphCount(count);
  // All glyphs are named before any file is read, because a component may refer to a base that
  // comes later in the mapping.
  for (int32_t i = 0; i < count; ++i) {
    fGlyphOutlines[i].fGlyphIndex = i;
    TGlyphContainer& glyph = *fFontContainer[i];
    if (!glyph.Layers().FindByMaster(fMaster)) glyph.Layers().AddMaster(fMaster);
    glyph.SetName(fGlyphMapping[static_cast<size_t>(i)].GlyphName);
  }
  for (int32_t i = 0; i < count; ++i) {
    // Loading covers 5 to 80 percent: with 4 glyphs and i = 2, 37.5 rounds to 38 and 43 is
    // reported. An empty mapping never enters the loop, so count is not 0 in the division.
    fFontContainer.DoProgress("Processing glyphs", 5 + static_cast<int32_t>(std::nearbyint(i * 75.0 / count)));
    LoadGlyphFile(i, GlyphFilePath(fDirNameGlyphs, fGlyphMapping[static_cast<size_t>(i)].FileName));
    if (Aborted()) return;
  }
  fGlyphOutlines.PreProcess();
  ProcessOutlines(fDirNameGlyphs);
}

void TUFOReader::ProcessAnchors() {
  for (const TUFOGlyphAnchor& a : fGlyphAnchors) fGlyphOutlines.ImportAnchor(a.GlyphIndex, a.name, a.x, a.y);
}

void TUFOReader::ImportBackgroundGlyphs() {
  if (fDirNameMasks.empty()) return;
  // This drops the default layer's records, so their outlines must have been built before this
  // step.
  fGlyphOutlines.Clear();
  fGlyphOutlines.fIsBackground = true;
  fGlyphOutlines.Init(static_cast<int32_t>(fGlyphMapping.size()));
  // The mask layer's contents.plist has an order of its own, so position i says nothing about the
  // glyph's index in the font and the name is looked up.
  for (size_t i = 0; i < fGlyphMapping.size(); ++i)
    fGlyphOutlines[static_cast<int32_t>(i)].fGlyphIndex = fFontContainer.GlyphIndexByName(fGlyphMapping[i].GlyphName);
  for (int32_t i = 0; i < fGlyphOutlines.Count(); ++i) {
    const TUFOGlyphMapping& mapping = fGlyphMapping[static_cast<size_t>(i)];
    if (fGlyphOutlines[i].fGlyphIndex < 0) {
      Warning("Background glyph '%s' does not exist in the font", {mapping.GlyphName});
      // The skipped record keeps its place, so record i stays in step with mapping entry i for
      // ProcessOutlines.
      continue;
    }
    LoadGlyphFile(i, GlyphFilePath(fDirNameMasks, mapping.FileName));
    if (Aborted()) return;
  }
  fGlyphOutlines.PreProcess();
  ProcessOutlines(fDirNameMasks);
}

// --- one .glif file

void TUFOReader::ProcessSingleGlyph(TOutlineElements& aElements, int32_t aGlyphIndex, const std::string& aFileName) {
  // Limits ReadGlyph to the outline, so the glyph's code points, note, tag and advance are not
  // read from the file. The flag is not set back, so this reader is not ready for a folder import
  // afterwards.
  fFullImport = false;
  fFontContainer.BeginUpdate();
  try {
    fGlyphOutlines.Clear();
    fGlyphOutlines.Init(1);
    fGlyphOutlines[0].fGlyphIndex = aGlyphIndex;
    LoadGlyphFile(0, aFileName);
    fGlyphOutlines.PreProcess();
    ReadingFile(aFileName, [&] { fGlyphOutlines[0].AddToContours(aElements); });
  } catch (...) {
    // The update bracket has to be closed on the failure path too, before the error goes on to the
    // caller.
    fFontContainer.EndUpdate();
    throw;
  }
  fFontContainer.EndUpdate();
}

}  // namespace vf
