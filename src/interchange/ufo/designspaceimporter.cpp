/*
 * Fills a font from a designspace document and the UFO folders its sources name. Import walks the
 * sections of the root in a fixed order, axes first, because locations, instances and rule
 * conditions are resolved against the axes already in the font. A source folder is read into a
 * separate font, held in fReadings while further sources name it, and merged into the target as a
 * master at the source's location. The style names and inclusion of the instances are remembered
 * beforehand and put back after the merges. Rules come late because they need the merged glyphs
 * and the feature tag from the library.
 */
#include "interchange/ufo/designspaceimporter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/fontinfo.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "fontdata/opentypetags.h"
#include "fontdata/tagsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/textconv.h"
#include "interchange/ufo/ufoimporter.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/layoutservices.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayerlist.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace fs = std::filesystem;

// One source folder read into a font of its own, and the curve kind its
// reader chose.
struct TDesignSpaceImporter::TSourceReading {
  std::unique_ptr<TFontContainer> Font;
  TBezierCurve PreferredBezierCurve = TBezierCurve::bcQuadraticTTF;
};

namespace {

// The element children of aParent named aName, in document order.
std::vector<pugi::xml_node> Elements(pugi::xml_node aParent, const char* aName) {
  std::vector<pugi::xml_node> elements;
  for (pugi::xml_node n = aParent.child(aName); n; n = n.next_sibling(aName)) elements.push_back(n);
  return elements;
}

// A tag of up to four characters, padded with blanks.
TTag PaddedTag(std::string aText) {
  // A short tag is filled up: "wgt" becomes "wgt " with one trailing blank.
  aText.resize(4, ' ');
  return TTag(aText);
}

}  // namespace

// The rules feature starts as 'rvrn'; ReadLib and then ReadRules may replace it before the first
// rule is read.
TDesignSpaceImporter::TDesignSpaceImporter(TFontContainer& aFontContainer, std::string aResource)
    : fFontContainer(aFontContainer),
      fGlobalMetrics(aFontContainer.GlobalMetrics()),
      fResource(std::move(aResource)),
      fRulesFeature(OTTag("rvrn")) {}

TDesignSpaceImporter::~TDesignSpaceImporter() = default;

void TDesignSpaceImporter::Warning(const std::string& aText) {
  fWarnings.push_back(aText);
  TWarningCollector::Add(aText);
  LogWarning(aText);
}

// Only the exact text "true" counts, so "True", "1" and the empty value of an absent attribute are
// false.
bool TDesignSpaceImporter::IsTrue(const char* aText) { return std::string_view(aText) == "true"; }

// The limit keeps out NaN, infinities and magnitudes above 1e9: "1e9" passes, "1.5e9" raises
// EConvertError.
double TDesignSpaceImporter::Number(pugi::xml_attribute aAttribute) const {
  double value = 0;
  if (!TryTextToFloatDotSep(aAttribute.value(), value) || !std::isfinite(value) || std::fabs(value) > 1e9)
    throw EConvertError(SafeFormat("'%s' is not a valid floating point value", {std::string(aAttribute.value())}));
  return value;
}

double TDesignSpaceImporter::RequiredNumber(pugi::xml_node aElement, const char* aName) const {
  return Number(FindAttribute(aElement, aName));
}

// Splits at blanks and control characters, so " 0  1 " gives {0, 1} and an empty text an empty
// list. One malformed item raises for the whole list.
std::vector<double> TDesignSpaceImporter::ReadSingleList(pugi::xml_attribute aAttribute) const {
  std::vector<double> values;
  const std::string text = aAttribute.value();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') ++end;
    // Trailing blanks leave end equal to i at the end of the text; without this test an empty item
    // would be parsed.
    if (end > i) {
      double value = 0;
      const std::string item = text.substr(i, end - i);
      if (!TryTextToFloatDotSep(item, value) || !std::isfinite(value))
        throw EConvertError(SafeFormat("'%s' is not a valid floating point value", {item}));
      values.push_back(value);
    }
    i = end;
  }
  return values;
}

void TDesignSpaceImporter::ReadLabelNames(pugi::xml_node aElement, TSingleNameList& aNames) const {
  for (pugi::xml_node name : Elements(aElement, "labelname")) {
    // A label whose locale name yields no positive language id is skipped silently.
    const int32_t language = LocaleNameToLcid(FindAttribute(name, "xml:lang").value());
    if (language > 0) aNames.ForceName(language, NodeText(name));
  }
}

// --- the document

void TDesignSpaceImporter::Import() {
  RegisterLayoutServices();  // merging a master copies lookups by kind
  pugi::xml_document document;
  // Whatever goes wrong while loading is reported as one error that names the document.
  try {
    LoadUFODocument(document, fResource, true, TXmlDocumentType::xdtRefuse, ExceptionClass());
  } catch (const std::exception&) {
    RaiseError("Failed to import UFO %s", {fResource});
  }
  const pugi::xml_node root = document.document_element();
  CheckElementName(root, "designspace");
  TFontUpdateScope update(fFontContainer);
  // An abort is polled between sections. It returns with what earlier sections put into the font
  // and without the closing steps at the end of this method.
  if (CheckAbort()) return;
  if (pugi::xml_node axes = root.child("axes")) ReadAxes(axes);
  if (CheckAbort()) return;
  if (pugi::xml_node labels = root.child("labels")) ReadGlobalLabels(labels);
  if (CheckAbort()) return;
  // Instances must precede the sources: ReadSources ends by restoring the style names collected
  // here.
  if (pugi::xml_node instances = root.child("instances")) ReadInstances(instances);
  if (CheckAbort()) return;
  if (pugi::xml_node sources = root.child("sources")) ReadSources(sources);
  if (CheckAbort()) return;
  // Needs the glyphs of the sources for the skip list, and must run before the rules because it
  // can set their feature tag.
  if (pugi::xml_node lib = root.child("lib")) ReadLib(lib);
  if (CheckAbort()) return;
  if (pugi::xml_node rules = root.child("rules")) ReadRules(rules);
  if (CheckAbort()) return;
  if (pugi::xml_node fonts = root.child("variable-fonts")) ReadVariableFonts(fonts);
  if (CheckAbort()) return;
  fFontContainer.InitPalette();
  fFontContainer.ProcessFontMasters();
  TVarInstances& instances = fFontContainer.VarInstances();
  // Instances left without a style name are dropped. Counting down keeps the indexes still to be
  // visited valid after a deletion.
  for (int i = instances.Count() - 1; i >= 0; --i)
    if (instances[i].StyleName().GetDefaultName().empty()) fFontContainer.DeleteInstance(i);
  fFontContainer.CalcCaretOffsets();
  fFontContainer.CalcCombinedStates();
  fFontContainer.UpdateUsageFlags(false);
}

// --- axes and labels

void TDesignSpaceImporter::ReadAxes(pugi::xml_node aAxes) {
  if (pugi::xml_attribute fallback = aAxes.attribute("elidedfallbackname"))
    fFontContainer.StyleAttributes().ElidedFallbackNames.SetDefaultName(fallback.value());
  for (pugi::xml_node axis : Elements(aAxes, "axis")) ReadAxis(axis);
}

void TDesignSpaceImporter::ReadAxis(pugi::xml_node aElement) {
  const std::string name = FindAttribute(aElement, "name").value();
  const std::string tag = FindAttribute(aElement, "tag").value();
  double minimum = 0, maximum = 0;
  bool discrete = false;
  // A "values" list marks a discrete axis. Only its ends are kept: "1 0" is sorted to 0, 1 and
  // gives minimum 0 and maximum 1, while an empty list leaves both at 0.
  if (pugi::xml_attribute values = aElement.attribute("values")) {
    std::vector<double> list = ReadSingleList(values);
    std::sort(list.begin(), list.end());
    discrete = true;
    if (!list.empty()) minimum = list.front(), maximum = list.back();
  } else {
    minimum = RequiredNumber(aElement, "minimum");
    maximum = RequiredNumber(aElement, "maximum");
  }
  const double defaultValue = RequiredNumber(aElement, "default");
  // Added only after the range and the default have been parsed, so a malformed number among them
  // raises before a half-filled axis is in the font.
  TVariationAxis& axis = fFontContainer.AddVariationAxis(-1, false);
  axis.axisUsed = true;
  // Dimensions and rule conditions find the axis by this internal name, not by its tag or its
  // localised names.
  axis.SetInternalName(name);
  axis.Names.SetDefaultName(name);
  axis.AxisTag = PaddedTag(tag.substr(0, 4));
  axis.axisDiscrete = discrete;
  axis.minValue = minimum;
  axis.maxValue = maximum;
  axis.defaultValue = defaultValue;
  // This flag is compared with "1", unlike the label flags, which go through IsTrue.
  axis.axisHidden = std::string_view(aElement.attribute("hidden").value()) == "1";
  ReadLabelNames(aElement, axis.Names);
  for (pugi::xml_node map : Elements(aElement, "map"))
    axis.AddMap(RequiredNumber(map, "input"), RequiredNumber(map, "output"));
  // Has to follow the last AddMap; the locations, instances and rules read later convert through
  // these maps.
  axis.AxisValueMaps.FixOrder();
  for (pugi::xml_node labels : Elements(aElement, "labels")) ReadAxisLabels(labels, axis);
}

void TDesignSpaceImporter::ReadAxisLabels(pugi::xml_node aLabels, TVariationAxis& aAxis) {
  if (pugi::xml_attribute ordering = aLabels.attribute("ordering")) {
    const std::string text = ordering.value();
    // Digits only and at most five of them, so std::stoi can neither throw nor overflow. "65535"
    // is taken; "65536", "-1" and an empty text leave the axis's ordering as it was.
    if (!text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos &&
        std::stoi(text) <= 0xFFFF)
      aAxis.axisOrdering = static_cast<uint16_t>(std::stoi(text));
  }
  for (pugi::xml_node label : Elements(aLabels, "label")) {
    const std::string name = FindAttribute(label, "name").value();
    const double user = RequiredNumber(label, "uservalue");
    TStatAxisValue& value = fFontContainer.StyleAttributes().StatAxisValues.AddStatAxisValue();
    // The format follows from the attributes: 1 for a single value, 2 with a user range, 3 with a
    // linked value. The link is tested last and wins over a range. For example, uservalue 400 with
    // linkeduservalue 700 ends as format 3 with linkedValue 700.
    value.format = 1;
    value.ValueNames.SetDefaultName(name);
    value.SetElidable(IsTrue(label.attribute("elidable").value()));
    value.SetOlderSiblingFont(IsTrue(label.attribute("oldersibling").value()));
    value.AddAxisValue(&aAxis, user);
    if (pugi::xml_attribute minimum = label.attribute("userminimum")) {
      value.format = 2;
      value.rangeMinValue.FromDouble(Number(minimum));
      value.rangeMaxValue.FromDouble(RequiredNumber(label, "usermaximum"));
    }
    if (pugi::xml_attribute linked = label.attribute("linkeduservalue")) {
      value.format = 3;
      value.linkedValue = Number(linked);
    }
    ReadLabelNames(label, value.ValueNames);
  }
}

void TDesignSpaceImporter::ReadGlobalLabels(pugi::xml_node aLabels) {
  TVariationAxes& axes = fFontContainer.VariationAxes();
  for (pugi::xml_node label : Elements(aLabels, "label")) {
    const std::string name = FindAttribute(label, "name").value();
    const pugi::xml_node location = FindChildElement(label, "location");
    TStatAxisValue& value = fFontContainer.StyleAttributes().StatAxisValues.AddStatAxisValue();
    // Format 4 names a combination of axis values, which is why the values go to axisCombinations
    // and not through AddAxisValue.
    value.format = 4;
    value.ValueNames.SetDefaultName(name);
    value.SetElidable(IsTrue(label.attribute("elidable").value()));
    value.SetOlderSiblingFont(IsTrue(label.attribute("oldersibling").value()));
    TVarCoordinates coordinates;
    ReadLocation(location, coordinates);
    // The axis values of STAT are user values: the location read in design
    // space goes back through the maps.
    for (pugi::xml_node dimension : Elements(location, "dimension")) {
      // ReadLocation has filled in defaults for axes the label does not mention. Walking the
      // dimensions again keeps the combination to the axes it does name.
      const int index = axes.IndexByInternalName(FindAttribute(dimension, "name").value());
      if (index < 0) continue;
      TVariationAxis& axis = axes[index];
      if (!coordinates.ValidIndex(axis.LocationIndex())) continue;
      value.axisCombinations.ForceAxisValue(&axis, axis.DesignSpaceToUser(coordinates[axis.LocationIndex()]));
    }
    ReadLabelNames(label, value.ValueNames);
  }
}

// --- locations and instances

void TDesignSpaceImporter::ReadLocation(pugi::xml_node aLocation, TVarCoordinates& aCoordinates) const {
  const TVariationAxes& axes = fFontContainer.VariationAxes();
  // Starting from the defaults means that a missing location is the default location and an axis
  // without a dimension stays at its default. Dimensions naming an unknown axis are ignored.
  axes.DefaultCoordinates(aCoordinates);
  if (!aLocation) return;
  for (pugi::xml_node dimension : Elements(aLocation, "dimension")) {
    const int index = axes.IndexByInternalName(FindAttribute(dimension, "name").value());
    if (index < 0) continue;
    const TVariationAxis& axis = axes[index];
    double value = 0;
    // Coordinates are design values. With a map from 700 to 120, uservalue="700" and xvalue="120"
    // both store 120; if a dimension has both attributes, uservalue is used.
    if (pugi::xml_attribute user = dimension.attribute("uservalue"))
      value = axis.UserToDesignSpace(Number(user));
    else
      value = RequiredNumber(dimension, "xvalue");
    if (aCoordinates.ValidIndex(axis.LocationIndex())) aCoordinates[axis.LocationIndex()] = static_cast<float>(value);
  }
}

void TDesignSpaceImporter::ReadInstances(pugi::xml_node aInstances) {
  TVariationAxes& axes = fFontContainer.VariationAxes();
  TVariationAxis* weight = nullptr;
  TVariationAxis* width = nullptr;
  // The pointers may be used only when the matching flag is true, hence the flag tests before each
  // use below.
  const bool hasWeight = axes.FindUsedByTag(TTag("wght"), weight);
  const bool hasWidth = axes.FindUsedByTag(TTag("wdth"), width);
  for (pugi::xml_node element : Elements(aInstances, "instance")) {
    const pugi::xml_attribute style = element.attribute("stylename");
    const pugi::xml_node location = element.child("location");
    // An instance without a style name or a location is skipped without a warning.
    if (!style || !location) continue;
    TVarCoordinates coordinates;
    ReadLocation(location, coordinates);
    TVarInstance& instance = fFontContainer.VarInstances().ForceInstance(coordinates);
    instance.StyleName().SetDefaultName(style.value());
    instance.SetInclude(true);
    // The weight class is a user value, so the design coordinate goes back through the map: with
    // 700 mapped to 120, design 120 gives class 700. A fraction is rounded to the nearest integer.
    if (hasWeight && coordinates.ValidIndex(weight->LocationIndex()))
      instance.SetWeightClass(
          static_cast<int>(std::nearbyint(weight->DesignSpaceToUser(coordinates[weight->LocationIndex()]))));
    if (hasWidth && coordinates.ValidIndex(width->LocationIndex()))
      instance.SetWidthClass(WidthPercentToWidthClass(
          static_cast<float>(width->DesignSpaceToUser(coordinates[width->LocationIndex()]))));
    // Kept for RestoreDeclaredInstances, since merging a master at this place can replace the
    // style name.
    fDeclaredInstances.push_back({coordinates, style.value()});
  }
}

void TDesignSpaceImporter::RestoreDeclaredInstances() {
  // A master merged at an instance's place brings its source's names along;
  // the instance keeps the style name and inclusion the document gave it.
  TVarInstances& instances = fFontContainer.VarInstances();
  // Runs in document order, so of two declarations at the same coordinates the later style name
  // remains. A declaration whose instance is no longer found is passed over.
  for (const TDeclaredInstance& declared : fDeclaredInstances) {
    TVarInstance* instance = nullptr;
    if (!instances.FindByCoordinates(declared.Coordinates, instance)) continue;
    instance->StyleName().SetDefaultName(declared.StyleName);
    instance->SetInclude(true);
  }
}

// --- sources

std::string TDesignSpaceImporter::SourceName(pugi::xml_node aSource) const {
  // The first attribute present is used, even if its value is empty.
  for (const char* key : {"name", "stylename", "filename"})
    if (pugi::xml_attribute a = aSource.attribute(key)) return a.value();
  return {};
}

std::string TDesignSpaceImporter::SourcePath(const std::string& aFileName) const {
  std::string name = aFileName;
  // Backslashes are taken as separators, so a path written in Windows style also resolves on other
  // platforms.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name.find('\0') != std::string::npos) RaiseError("Invalid source file name: %s", {aFileName});
  std::error_code ec;
  // File names are relative to the folder of the document, not to the working directory.
  const fs::path folder = fs::absolute(fs::path(fResource), ec).parent_path();
  // The result is also the key of fSourceUses and fReadings, so different spellings must come out
  // alike: "masters/../masters/A.ufo" and "masters/A.ufo" are one folder. If the file system
  // cannot resolve the path, it is normalised as text only.
  fs::path path = fs::weakly_canonical(folder / name, ec);
  if (ec) path = (folder / name).lexically_normal();
  return path.string();
}

void TDesignSpaceImporter::ReadSources(pugi::xml_node aSources) {
  const std::vector<pugi::xml_node> children = ChildNodes(aSources);
  fSourceCount = static_cast<int32_t>(children.size());
  fSourcesProcessed = 0;
  std::vector<pugi::xml_node> sources;
  for (pugi::xml_node child : children)
    if (child.type() == pugi::node_element && std::string_view(child.name()) == "source") sources.push_back(child);
  // How often each folder is named, so that its reading can go after its
  // last source.
  for (pugi::xml_node source : sources)
    if (pugi::xml_attribute file = source.attribute("filename")) ++fSourceUses[SourcePath(file.value())];
  // The first source at the default location is the default master.
  pugi::xml_node first;
  TVarCoordinates coordinates;
  for (pugi::xml_node source : sources) {
    // Ends the search after one default master has been merged. It also skips the search when the
    // font already has masters; "first" then stays null and the second loop imports the sources in
    // document order.
    if (fFontContainer.FontMasters().Count() > 0) break;
    ReadLocation(source.child("location"), coordinates);
    if (!fFontContainer.VariationAxes().IsDefault(coordinates)) continue;
    ImportSource(source, coordinates);
    if (CheckAbort()) return;
    first = source;
  }
  for (pugi::xml_node source : sources) {
    if (source == first) continue;
    ReadLocation(source.child("location"), coordinates);
    ImportSource(source, coordinates);
    if (CheckAbort()) return;
  }
  fReadings.clear();
  // Both steps need the finished merges: a later master could overwrite restored instance names or
  // add further tagged layers.
  RestoreDeclaredInstances();
  MergeTagColors();
}

TDesignSpaceImporter::TSourceReading* TDesignSpaceImporter::ReadSource(const std::string& aFolder) {
  auto reading = std::make_unique<TSourceReading>();
  reading->Font = std::make_unique<TFontContainer>();
  TFontContainer& source = *reading->Font;
  // The separate font gets the target's axes before reading, so both describe the same design
  // space when the master is merged.
  source.VariationAxes().Assign(fFontContainer.VariationAxes());
  source.fOnProgress = [this](TObjectEx*, const std::string& aActivity, int aPercentage, bool) {
    // Scales the progress of one source to the whole run: with 4 sources, 1 of them done and the
    // current one at 50, (50 + 100) / 4 gives 37.
    const int percentage =
        fSourceCount > 0 ? (aPercentage + fSourcesProcessed * 100) / fSourceCount : aPercentage;
    fFontContainer.DoProgress(aActivity, percentage);
  };
  TUFOReader reader(source, aFolder);
  reader.OnCheckAbort = [this] { return CheckAbort(); };
  // The first source leaves the curve kind to its reader. Later ones are asked for the kind of the
  // source merged before them, so that the masters agree.
  if (fFontContainer.FontMasters().Count() > 0) reader.SetPreferredBezierCurve(fPreferredBezierCurve);
  reader.Import(false, true);
  // The font outlives this call in fReadings, so the callback into this importer is removed once
  // reading is over.
  source.fOnProgress = nullptr;
  for (const std::string& w : reader.Warnings()) fWarnings.push_back(w);
  // An aborted reading is discarded before it reaches fReadings; null tells ImportSource to stop
  // without an error.
  if (CheckAbort()) return nullptr;
  reading->PreferredBezierCurve = reader.PreferredBezierCurve();
  // The map owns the reading. The returned pointer is valid until ImportSource erases the entry or
  // ReadSources clears the map.
  return (fReadings[aFolder] = std::move(reading)).get();
}

void TDesignSpaceImporter::ImportSource(pugi::xml_node aSource, const TVarCoordinates& aCoordinates) {
  const std::string folder = SourcePath(FindAttribute(aSource, "filename").value());
  TSourceReading* reading = nullptr;
  // Several sources may name one folder, for instance at different locations; it is read once and
  // the later ones reuse the result.
  if (auto found = fReadings.find(folder); found != fReadings.end()) {
    reading = found->second.get();
  } else {
    std::error_code ec;
    // Also reached when the path cannot be examined, because is_directory then returns false.
    if (!fs::is_directory(folder, ec)) RaiseError("The source is not a UFO folder: %s", {folder});
    try {
      reading = ReadSource(folder);
    } catch (const std::exception& e) {
      RaiseError("Failed to import the source %s: %s", {folder, std::string(e.what())});
    }
    if (!reading) return;  // aborted
  }
  // Set for a reused reading as well, so the next folder to be read follows the source merged
  // last.
  fPreferredBezierCurve = reading->PreferredBezierCurve;
  TFontContainer& source = *reading->Font;
  std::string name;
  if (pugi::xml_attribute style = aSource.attribute("stylename"))
    name = style.value();
  else if (pugi::xml_attribute n = aSource.attribute("name"))
    name = n.value();
  // The name is set on the reading before each merge, because a shared folder may serve sources
  // with different names. The style name goes before the name; with neither, the master's name is
  // empty.
  if (TFontMaster* master = source.FontMasters().DefaultMaster()) master->SetName(name);
  fFontContainer.ImportMaster(source, aCoordinates);
  ++fSourcesProcessed;
  // The reading goes with the last source that names its folder.
  if (--fSourceUses[folder] <= 0) fReadings.erase(folder);
}

// Moves a tag from the layers to the glyph when SameTagColor reports a common colour; otherwise
// the layer tags stay. The colour is fetched before ClearTags removes its source.
void TDesignSpaceImporter::MergeTagColors() {
  fFontContainer.BeginUpdate();
  try {
    for (int32_t g = 0; g < fFontContainer.Count(); ++g) {
      TGlyphContainer& glyph = *fFontContainer[g];
      TAlphaColor color{};
      if (!glyph.Layers().HasTags() || !glyph.Layers().SameTagColor(color)) continue;
      glyph.Layers().ClearTags();
      glyph.TagObject().SetTagIndex(fFontContainer.Tags().ForceColor(color));
    }
  } catch (...) {
    // BeginUpdate has to be paired on the failing path too, before the exception goes on.
    fFontContainer.EndUpdate(false);
    throw;
  }
  fFontContainer.EndUpdate(false);
}

// --- the library

void TDesignSpaceImporter::ReadLib(pugi::xml_node aLib) {
  // Handles the entries by key; a key not listed here is ignored.
  TDictPairs(ExceptionClass(), [this](pugi::xml_node aKey, pugi::xml_node aValue) {
    const std::string key = NodeText(aKey);
    if (key == "com.github.googlei18n.ufo2ft.featureWriters") {
      if (std::string_view(aValue.name()) != "array") RaiseValueError("Expecting an array: %s", aValue);
      // The entries are run through a handler that does nothing: their structure is processed, but
      // no setting is stored.
      for (pugi::xml_node writer : ChildNodes(aValue))
        TDictPairs(ExceptionClass(), [](pugi::xml_node, pugi::xml_node) {}).Process(writer);
    } else if (key == "org.statmake.additionalLocations") {
      TDictPairs(ExceptionClass(), [this](pugi::xml_node aName, pugi::xml_node aNumber) {
        const std::string name = NodeText(aName);
        if (name != "Italic") return;
        const double number = ReadNumber(aNumber);
        // Compared with a tolerance, since the number is read as floating point. Values such as
        // 0.5 are neither roman nor italic and add nothing.
        const bool roman = FuzzyEqualCoarse(number, 0), italic = FuzzyEqualCoarse(number, 1);
        if (!roman && !italic) return;
        TVariationAxis& axis = fFontContainer.AddVariationAxis(-1, true);
        axis.AxisTag = TTag("ital");
        axis.Names.SetDefaultName(name);
        TStatAxisValue& value = fFontContainer.StyleAttributes().StatAxisValues.AddStatAxisValue();
        // Location 0 becomes the elidable "Roman", a format 3 value at 0 linked to 1. Location 1
        // becomes "Italic", a plain format 1 value at 1.
        if (roman) {
          value.format = 3;
          value.ValueNames.SetDefaultName("Roman");
          value.SetElidable(true);
          value.linkedValue = 1;
        } else {
          value.format = 1;
          value.ValueNames.SetDefaultName("Italic");
        }
        value.AddAxisValue(&axis, roman ? 0 : 1);
      }).Process(aValue);
    } else if (key == "public.skipExportGlyphs") {
      if (std::string_view(aValue.name()) != "array") RaiseValueError("Expecting an array: %s", aValue);
      TFontUpdateScope update(fFontContainer);
      // The fast search must be ended on both paths, hence the handler that ends it and rethrows.
      fFontContainer.BeginFastGlyphNameSearch();
      try {
        for (pugi::xml_node child : ChildNodes(aValue)) {
          TGlyphContainer* glyph = nullptr;
          // Names without a glyph in the font are skipped. For the others the export options are
          // replaced as a whole, not added to.
          if (fFontContainer.GlyphByName(ReadString(child), glyph))
            glyph->SetExportOptions(TGlyphExportOptions{TGlyphExportOption::eoNone});
        }
      } catch (...) {
        fFontContainer.EndFastGlyphNameSearch();
        throw;
      }
      fFontContainer.EndFastGlyphNameSearch();
    } else if (key == "com.github.fonttools.varLib.featureVarsFeatureTag") {
      uint32_t tag = 0;
      // A text that is not a feature tag leaves the current rules feature unchanged.
      if (StringToFeatureTag(ReadString(aValue), tag)) fRulesFeature = tag;
    }
  }).Process(FindChildElement(aLib, "dict"));
}

// --- rules

void TDesignSpaceImporter::ReadRules(pugi::xml_node aRules) {
  // Read after the library, so processing="last" overrides a feature tag given there.
  if (std::string_view(aRules.attribute("processing").value()) == "last") fRulesFeature = OTTag("rclt");
  for (pugi::xml_node rule : Elements(aRules, "rule")) ReadRule(rule);
}

void TDesignSpaceImporter::ReadRule(pugi::xml_node aRule) {
  TOpenTypeFeatureSet& features = fFontContainer.GetFeatureSet();
  auto* lookup = features.AddLookup<TGSUBSingleLookup>();
  features.Lookups().ForceUniqueName(*lookup, true);
  auto* subtable = static_cast<TGSUBSingleLookupSub*>(lookup->AddSubTable());
  // Two features share the tag. The plain one has no lookup and is the one listed under the
  // languages; the substitute holds the lookup and is listed nowhere. A feature variation swaps
  // the first for the second while its conditions hold, so outside them the rule changes nothing.
  TOpenTypeFeature* plain = features.AddFeature(fRulesFeature, false);
  features.Features().ForceUniqueName(*plain);
  TOpenTypeFeature* substitute = features.AddFeature(fRulesFeature, false);
  features.Features().ForceUniqueName(*substitute);
  substitute->fLookups.Add(lookup);
  // The plain feature must be listed under a language to be reachable by the swap. A font without
  // scripts therefore gets 'DFLT' with its default language system.
  if (features.Scripts().Count() > 0) {
    for (const auto& script : features.Scripts().Items()) {
      if (script->fDefaultLanguage) script->fDefaultLanguage->fFeatures.Add(plain);
      for (const auto& language : script->fLanguages.Items()) language->fFeatures.Add(plain);
    }
  } else {
    TOpenTypeFeatureScript* script = features.AddScript(OTTag("DFLT"));
    script->AddLanguage(DefaultLanguageSystemTag)->fFeatures.Add(plain);
  }
  fFontContainer.BeginFastGlyphNameSearch();
  try {
    for (pugi::xml_node sub : Elements(aRule, "sub")) {
      TGlyphContainer* input = nullptr;
      TGlyphContainer* output = nullptr;
      // Incomplete pairs and pairs naming a glyph the font lacks are left out; the remaining pairs
      // still form the rule.
      if (!sub.attribute("name") || !sub.attribute("with")) continue;
      if (!fFontContainer.GlyphByName(sub.attribute("name").value(), input) ||
          !fFontContainer.GlyphByName(sub.attribute("with").value(), output))
        continue;
      TGSUBSimpleItem* item = subtable->AddItem();
      item->fInput->Add(features.GlyphClasses().ForceByGlyph(input));
      item->fOutput->Add(features.GlyphClasses().ForceByGlyph(output));
    }
  } catch (...) {
    fFontContainer.EndFastGlyphNameSearch();
    throw;
  }
  fFontContainer.EndFastGlyphNameSearch();
  // With no usable pair there is nothing to substitute, so no variation is added.
  if (subtable->Items().Count() == 0) return;

  // Conditions are design values, on the axis of that name; a condition
  // without a bound takes the axis's end. Older documents put their
  // conditions straight into the rule: they make one condition set.
  TVariationAxes& axes = fFontContainer.VariationAxes();
  std::vector<pugi::xml_node> sets = Elements(aRule, "conditionset");
  if (aRule.child("condition")) sets.push_back(aRule);
  for (pugi::xml_node set : sets) {
    struct TBound {
      TVariationAxis* Axis;
      double Min, Max;
    };
    std::vector<TBound> bounds;
    std::string unknown;
    for (pugi::xml_node condition : Elements(set, "condition")) {
      const std::string name = condition.attribute("name").value();
      const int index = name.empty() ? -1 : axes.IndexByInternalName(name);
      if (index < 0) {
        unknown = name;
        break;
      }
      TVariationAxis& axis = axes[index];
      const double lo = condition.attribute("minimum") ? Number(condition.attribute("minimum")) : axis.DesignSpaceMin();
      const double hi = condition.attribute("maximum") ? Number(condition.attribute("maximum")) : axis.DesignSpaceMax();
      // AddConditionUser takes user values: with 700 mapped to 120, a design minimum of 120 is
      // passed on as 700.
      bounds.push_back({&axis, axis.DesignSpaceToUser(lo), axis.DesignSpaceToUser(hi)});
    }
    // Fewer bounds than conditions means the loop stopped at an unknown axis. Dropping just that
    // condition would make the rule apply more widely, so the whole set goes, while the other sets
    // are still read. A set without conditions passes, 0 against 0, and gives an unconditional
    // variation.
    if (bounds.size() != Elements(set, "condition").size()) {
      Warning(SafeFormat("A condition set of the rule '%s' names the axis '%s', which the designspace does not "
                         "have; it is left out",
                         {std::string(aRule.attribute("name").value()), unknown}));
      continue;
    }
    // One variation per set: the sets are alternatives, whereas the conditions within a set must
    // hold together. They share the same pair of features.
    TOpenTypeFeatureVariation* variation = features.Variations().AddVariation();
    variation->fSubstitutions.AddSubstitution(plain, substitute);
    for (const TBound& b : bounds) variation->fConditions.AddConditionUser(b.Axis, b.Min, b.Max);
  }
}

// --- variable fonts

void TDesignSpaceImporter::ReadVariableFonts(pugi::xml_node aVariableFonts) {
  for (pugi::xml_node element : Elements(aVariableFonts, "variable-font")) {
    TVFVariableFont& font = fFontContainer.VariableFonts().Add();
    font.SetName(FindAttribute(element, "name").value());
    if (pugi::xml_attribute file = element.attribute("filename")) font.SetFileName(file.value());
    const pugi::xml_node subsets = element.child("axis-subsets");
    // Without this element the definition is kept, with its name and file name but no subsets.
    if (!subsets) continue;
    for (pugi::xml_node s : Elements(subsets, "axis-subset")) {
      TVFSubset& subset = font.AddSubset();
      subset.SetName(FindAttribute(s, "name").value());
      // A user value pins the axis to one point, so range attributes on the same element are not
      // read.
      if (pugi::xml_attribute user = s.attribute("uservalue")) {
        subset.SetUserValue(Number(user));
        continue;
      }
      // A bound is set only when its attribute is present, which keeps an absent bound distinct
      // from one given as 0.
      if (pugi::xml_attribute a = s.attribute("userminimum")) subset.SetUserMinimum(Number(a));
      if (pugi::xml_attribute a = s.attribute("usermaximum")) subset.SetUserMaximum(Number(a));
      if (pugi::xml_attribute a = s.attribute("userdefault")) subset.SetUserDefault(Number(a));
    }
  }
}

}  // namespace vf
