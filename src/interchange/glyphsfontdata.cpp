// The import sequence of a Glyphs source and its font-wide data: the
// font-wide keys of format 2 and 3, custom parameters, properties and axes.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "featurecode/opentypefeaturebuilder.h"
#include "font/fontcontainer.h"
#include "font/palettes.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "foundation/codepointnotation.h"
#include "foundation/integerlist.h"
#include "interchange/glyphsparser.h"
#include "layout/glyphclass.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// The value rounded to the nearest integer, halves to even.
int32_t GlyphsRoundEven(double aValue) { return static_cast<int32_t>(std::nearbyint(aValue)); }

// Minus the magnitude (a descent is stored negative).
int32_t GlyphsNegativeMagnitude(int32_t aValue) { return aValue > 0 ? -aValue : aValue; }

}  // namespace

bool TGlyphsParser::FindParameter(const TGlyphsItem& aList, std::string_view aName, TGlyphsItem*& aValue) {
  aValue = nullptr;
  for (const auto& entry : aList.Children()) {
    const TGlyphsItems& keys = entry->Children();
    TGlyphsItem* name = keys.Find("name");
    if (!name || name->Value() != aName) continue;
    TGlyphsItem* disabled = keys.Find("disabled");
    if (disabled && disabled->Value() == "1") return false;
    if (keys.Find("value", aValue)) return true;
  }
  return false;
}

void TGlyphsParser::SetDefaultMetrics(int32_t aUnitsPerEm, double aSlant) {
  const double u = aUnitsPerEm;
  fCapHeight = GlyphsRoundEven(0.7 * u);
  fxHeight = GlyphsRoundEven(0.5 * u);
  fSubscriptXSize = fSuperscriptXSize = GlyphsRoundEven(0.7 * u);
  fSubscriptYSize = fSuperscriptYSize = GlyphsRoundEven(0.65 * u);
  fSubscriptYOffset = GlyphsRoundEven(0.15 * u);
  fSuperscriptYOffset = GlyphsRoundEven(0.45 * u);
  fSubscriptXOffset = GlyphsRoundEven(-(fSubscriptYOffset * aSlant * 0.7));
  fSuperscriptXOffset = GlyphsRoundEven(-(fSuperscriptYOffset * aSlant * 0.7));
  fStrikeoutSize = GlyphsRoundEven(0.05 * u);
  fStrikeoutPosition = GlyphsRoundEven(0.25 * u);
  fUnderlineThickness = GlyphsRoundEven(0.025 * u);
  fUnderlinePosition = GlyphsRoundEven(-0.05 * u);
}


namespace {

// Whether the feature code has a lookup of one of aKinds.
bool GlyphsCodeHasLookup(TOpenTypeFeatureSet& aFeatures, std::initializer_list<TLookupKind> aKinds) {
  TFeatureSetLookupList& lookups = aFeatures.Lookups();
  for (int i = 0; i < lookups.Count(); ++i)
    if (std::find(aKinds.begin(), aKinds.end(), lookups[i]->GetLookupKind()) != aKinds.end()) return true;
  return false;
}

}  // namespace

void TGlyphsParser::ImportFont() {
  TFontContainer& font = Font();
  TGlobalMetrics& global = font.GlobalMetrics();
  const TGlyphsItems& root = fRoot->Children();
  TGlyphsItem* item = nullptr;

  CheckAbort();
  UpdateProgress(10);
  global.fUseTypoMetrics = false;
  fFeatureEnum = TTag('r', 'v', 'r', 'n');
  fFormatVersion = root.ValueAsIntegerDef(".formatVersion", 2);
  global.fUnitsPerEm = root.ValueAsInteger("unitsPerEm");
  if (global.fUnitsPerEm < 16 || global.fUnitsPerEm > 16384)
    RaiseError("unitsPerEm %d is outside 16 to 16384", {global.fUnitsPerEm});
  SetDefaultMetrics(global.fUnitsPerEm, 0);
  fNote = root.ValueAsTextDef("note", std::string());
  if (root.Find("axes", item)) ImportAxes(*item);
  if (root.Find("customParameters", item)) ImportFontParameters(*item);

  CheckAbort();
  UpdateProgress(15);
  if (IsFormat2()) {
    const std::pair<const char*, TSingleNameList*> names[] = {{"copyright", &global.fNameCopyright},
                                                              {"designer", &global.fNameDesigner},
                                                              {"designerURL", &global.fNameDesignerURL},
                                                              {"manufacturer", &global.fNameVendor},
                                                              {"manufacturerURL", &global.fNameVendorURL}};
    for (const auto& [key, list] : names)
      if (root.Find(key, item)) list->SetDefaultName(item->Value());
  }
  if (root.Find("properties", item)) ImportProperties(*item);
  if (root.Find("date", item)) global.fCreated = global.fModified = item->ValueAsDate();
  global.fFontName.SetDefaultName(root.ValueAsText("familyName"));
  const int32_t major = root.ValueAsInteger("versionMajor");
  const int32_t minor = root.ValueAsInteger("versionMinor");
  if (major < 0 || major > std::numeric_limits<int16_t>::max()) RaiseError("versionMajor %d is out of range", {major});
  global.fFontRevision.Major = static_cast<int16_t>(major);
  global.fFontRevision.SetFractionThousandths(minor);
  ImportMasters(root.Needed("fontMaster"));

  CheckAbort();
  UpdateProgress(20);
  if (fAsPackage)
    LoadPackageGlyphs(20, 35);
  else
    fGlyphsItem = &root.Needed("glyphs");

  CheckAbort();
  UpdateProgress(35);
  ImportGlyphs(*fGlyphsItem);

  CheckAbort();
  UpdateProgress(40);
  // The placeholder of the default instance carries the font's PANOSE too
  // when no named instance lies at the default master.
  font.VarInstances().Dummy().SetPanose(fPanose);
  if (root.Find("instances", item)) ImportInstances(*item);

  CheckAbort();
  UpdateProgress(45);
  fFeatureScript.clear();
  if (root.Find("classes", item)) ImportClasses(*item);
  if (root.Find("featurePrefixes", item)) ImportFeaturePrefixes(*item);
  if (root.Find("features", item)) ImportFeatures(*item);

  CheckAbort();
  UpdateProgress(55);
  if (IsFormat2()) font.VarInstances().ForceAxisMappings();
  // The feature code's locations name masters by their place on the axes,
  // whose ranges follow from the masters.
  font.UpdateAxesValues();
  CompileFeatureScript();
  font.UpdateUsageFlags(true);

  CheckAbort();
  UpdateProgress(65);
  ImportGlyphLayers(*fGlyphsItem);
  // The glyphs of colour and bracket layers take their types too.
  if (font.Count() > fGlyphsItem->ChildCount()) font.UpdateUsageFlags(true);

  CheckAbort();
  UpdateProgress(75);
  TSingleNameList& elided = font.StyleAttributes().ElidedFallbackNames;
  if (!elided.GetContainsDefault()) {
    // The 'ital' axis's default is where the default master stands on it:
    // the axes' ranges are only derived from the masters below.
    bool italic = false;
    TVariationAxis* ital = nullptr;
    const TFontMaster* defaultMaster = font.FontMasters().DefaultMaster();
    if (font.VariationAxes().FindUsedByTag(TTag('i', 't', 'a', 'l'), ital) && defaultMaster &&
        defaultMaster->Coordinates().ValidIndex(ital->LocationIndex()))
      italic = !FuzzyEqual(ital->DesignSpaceToUser(defaultMaster->Coordinates()[ital->LocationIndex()]), 0);
    elided.SetDefaultName(italic ? "Italic" : "Regular");
  }
  font.GenerateAxisValuesFromInstances();
  font.ProcessFontMasters();
  font.UpdateAxesValues();

  CheckAbort();
  UpdateProgress(80);
  TOpenTypeFeatureSet& features = font.GetFeatureSet();
  features.GlyphClasses().Merge(*fKernClasses);
  if (IsFormat2()) {
    if (root.Find("kerning", item)) ImportKerning(*item, false);
  } else {
    if (root.Find("kerningLTR", item)) ImportKerning(*item, false);
    if (root.Find("kerningRTL", item)) ImportKerning(*item, true);
  }

  CheckAbort();
  UpdateProgress(85);
  // Cursive and mark attachment from the anchors, each unless the feature
  // code attaches so itself: a second lookup of the same pairs would only
  // repeat it.
  {
    const bool cursive = GlyphsCodeHasLookup(features, {TLookupKind::lkCursiveAttachment});
    const bool marks = GlyphsCodeHasLookup(
        features, {TLookupKind::lkMarkToBase, TLookupKind::lkMarkToMark, TLookupKind::lkMarkToLigature});
    TOpenTypeFeatureBuilder builder(font);
    if (!cursive) builder.AddCursivePositioning();
    if (!marks) builder.AddAnchorBased();
  }

  UpdateProgress(95);
  font.CalcCaretOffsets();
  font.UpdateGasp();
  UpdateProgress(99);
}

// --- axes

void TGlyphsParser::ImportAxes(TGlyphsItem& aList) {
  TVariationAxes& axes = Font().VariationAxes();
  for (const auto& entry : aList.Children()) {
    const TGlyphsItems& keys = entry->Children();
    TVariationAxis& axis = axes.AddVariationAxis();
    axis.axisHidden = keys.ValueAsTextDef("hidden", "0") == "1";
    axis.Names.SetDefaultName(keys.ValueAsText("name"));
    axis.AxisTag = keys.ValueAsTag("tag");
  }
}

void TGlyphsParser::ImportAxesParameter(TGlyphsItem& aList) {
  TVariationAxes& axes = Font().VariationAxes();
  for (const auto& entry : aList.Children()) {
    const TGlyphsItems& keys = entry->Children();
    TVariationAxis& axis = axes.AddVariationAxis();
    axis.Names.SetDefaultName(keys.ValueAsText("Name"));
    axis.AxisTag = keys.ValueAsTag("Tag");
  }
}

void TGlyphsParser::ImportAxisMappings(TGlyphsItem& aDictionary) {
  const TVariationAxes& axes = Font().VariationAxes();
  for (const auto& entry : aDictionary.Children()) {
    TVariationAxis* axis = nullptr;
    if (!axes.FindUsedByTag(entry->KeyAsTag(), axis)) continue;
    for (const auto& map : entry->Children()) axis->AddMap(map->KeyAsFloat(), map->ValueAsFloat());
  }
}

// --- custom parameters and properties

void TGlyphsParser::ImportFontParameters(TGlyphsItem& aList) {
  TGlobalMetrics& global = Font().GlobalMetrics();
  TGlyphsItem* value = nullptr;
  const auto found = [&](std::string_view aName) { return FindParameter(aList, aName, value); };
  if (found("Axes")) ImportAxesParameter(*value);
  if (found("Axis Mappings")) ImportAxisMappings(*value);
  if (found("Use Typo Metrics")) global.fUseTypoMetrics = value->ValueAsBoolean();
  if (found("Feature for Feature Variations")) {
    uint32_t tag = 0;
    if (TryTagFromText(value->Value(), tag)) fFeatureEnum = TTag::FromMemoryOrder(tag);
  }
  if (found("Variable Font Origin")) fVariableFontOrigin = value->Value();
  for (const char* name : {"openTypeOS2Type", "fsType"})
    if (found(name)) global.fFontEmbedding = static_cast<int32_t>(value->ValueAsBits());
  if (found("panose")) fPanose = value->AsPanose();
  if (found("unicodeRanges")) ImportUnicodeRanges(*value);
  for (const char* name : {"codePageRanges", "openTypeOS2CodePageRanges"})
    if (found(name)) ImportCodePageRanges(*value);
  if (found("Color Palettes")) ImportPalettes(*value);
  const std::pair<const char*, TSingleNameList*> names[] = {{"openTypeNameLicense", &global.fNameLicense},
                                                            {"license", &global.fNameLicense},
                                                            {"openTypeNameLicenseURL", &global.fNameLicenseURL},
                                                            {"licenseURL", &global.fNameLicenseURL},
                                                            {"trademark", &global.fNameTrademark},
                                                            {"description", &global.fNameDescription},
                                                            {"sampleText", &global.fNameSample}};
  for (const auto& [name, list] : names)
    if (found(name)) list->SetDefaultName(value->Value());
  for (const char* name : {"openTypeOS2VendorID", "vendorID"})
    if (found(name)) global.fVendID = value->ValueAsTag();
  if (found("note")) fNote = value->Value();
  const std::pair<const char*, int32_t*> numbers[] = {{"underlinePosition", &fUnderlinePosition},
                                                      {"underlineThickness", &fUnderlineThickness},
                                                      {"openTypeOS2StrikeoutPosition", &fStrikeoutPosition},
                                                      {"openTypeOS2StrikeoutSize", &fStrikeoutSize},
                                                      {"typoAscender", &fTypoAscender},
                                                      {"typoDescender", &fTypoDescender},
                                                      {"typoLineGap", &fTypoLineGap},
                                                      {"winAscent", &fWinAscent}};
  for (const auto& [name, target] : numbers)
    if (found(name)) *target = value->ValueAsInteger();
  if (found("winDescent")) fWinDescent = GlyphsNegativeMagnitude(value->ValueAsInteger());
  const std::pair<const char*, int32_t*> hhea[] = {
      {"hheaAscender", &fHheaAscender}, {"hheaDescender", &fHheaDescender}, {"hheaLineGap", &fHheaLineGap}};
  for (const auto& [name, target] : hhea)
    if (found(name)) *target = value->ValueAsInteger();
}

void TGlyphsParser::ImportUnicodeRanges(TGlyphsItem& aList) {
  TGlobalMetrics& global = Font().GlobalMetrics();
  uint32_t* ranges[4] = {&global.fUnicodeRange1, &global.fUnicodeRange2, &global.fUnicodeRange3,
                         &global.fUnicodeRange4};
  for (uint32_t* range : ranges) *range = 0;
  for (const auto& element : aList.Children()) {
    const int32_t bit = element->ValueAsInteger();
    if (bit >= 0 && bit < 128) *ranges[bit / 32] |= 1u << (bit % 32);
  }
}

void TGlyphsParser::ImportCodePageRanges(TGlyphsItem& aList) {
  TGlobalMetrics& global = Font().GlobalMetrics();
  global.fCodePageRange1 = global.fCodePageRange2 = 0;
  for (const auto& element : aList.Children()) {
    const std::string& text = element->Value();
    int32_t bit = -1;
    if (text.rfind("bit ", 0) == 0) {
      if (!TryStrToInt(std::string_view(text).substr(4), bit))
        throw EConvertError(SafeFormat("'%s' is not a valid integer value", {text.substr(4)}));
    } else {
      bit = CodePageToCodePageRangeBit(element->ValueAsInteger());
    }
    if (bit >= 0 && bit < 32)
      global.fCodePageRange1 |= 1u << bit;
    else if (bit >= 32 && bit < 64)
      global.fCodePageRange2 |= 1u << (bit - 32);
  }
}

void TGlyphsParser::ImportPalettes(TGlyphsItem& aList) {
  TPalettesList& palettes = Font().Palettes();
  palettes.Clear();
  for (const auto& element : aList.Children()) {
    TFontPalette& palette = palettes.Add();
    for (const auto& color : element->Children()) palette.Add(color->ValueAsColor());
  }
}

void TGlyphsParser::ReadSingleName(TGlyphsItem& aEntry, TSingleNameList& aNames) {
  TGlyphsItem* value = nullptr;
  if (!aEntry.Children().Find("value", value)) return;
  aNames.Clear();
  aNames.SetDefaultName(value->Value());
}

void TGlyphsParser::ReadLocalizedNames(TGlyphsItem& aEntry, TSingleNameList& aNames) {
  TGlyphsItem* values = nullptr;
  if (!aEntry.Children().Find("values", values)) {
    ReadSingleName(aEntry, aNames);
    return;
  }
  aNames.Clear();
  for (const auto& element : values->Children()) {
    const TGlyphsItems& keys = element->Children();
    const std::string& language = keys.ValueAsText("language");
    const std::string& text = keys.ValueAsText("value");
    if (language == "dflt") {
      aNames.SetDefaultName(text);
    } else {
      const int32_t lcid = GlyphsLangCodeToLcid(language);
      if (lcid > 0) aNames.ForceName(lcid, text);
    }
  }
}

void TGlyphsParser::ImportProperties(TGlyphsItem& aList) {
  TGlobalMetrics& global = Font().GlobalMetrics();
  struct TGlyphsPropertyTarget {
    const char* Key;
    TSingleNameList* Names;
    bool Localized;
  };
  const TGlyphsPropertyTarget targets[] = {{"familyNames", &global.fFontName, true},
                                           {"copyrights", &global.fNameCopyright, true},
                                           {"designers", &global.fNameDesigner, true},
                                           {"designerURL", &global.fNameDesignerURL, false},
                                           {"manufacturers", &global.fNameVendor, true},
                                           {"manufacturerURL", &global.fNameVendorURL, false},
                                           {"licenses", &global.fNameLicense, true},
                                           {"licenseURL", &global.fNameLicenseURL, false},
                                           {"trademarks", &global.fNameTrademark, true},
                                           {"descriptions", &global.fNameDescription, true},
                                           {"sampleTexts", &global.fNameSample, true}};
  for (const auto& entry : aList.Children()) {
    const std::string& key = entry->Children().ValueAsText("key");
    if (key == "vendorID") {
      global.fVendID = entry->Children().ValueAsTag("value");
      continue;
    }
    for (const TGlyphsPropertyTarget& target : targets) {
      if (key != target.Key) continue;
      if (target.Localized)
        ReadLocalizedNames(*entry, *target.Names);
      else
        ReadSingleName(*entry, *target.Names);
      break;
    }
  }
}

}  // namespace vf
