#include "interchange/glyphswriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "featurecode/writers/feadecompiler.h"
#include "font/fontcontainer.h"
#include "font/fontoptions.h"
#include "font/glyphcontainer.h"
#include "fontdata/fontinfo.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/opentypetags.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tagsettings.h"
#include "foundation/datetime.h"
#include "foundation/garbagecollector.h"
#include "foundation/systemutils.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "interchange/sourceanchors.h"
#include "layout/featureparams.h"
#include "layout/glyphclass.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/anchorlayers.h"
#include "outline/compositemember.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlineelements.h"
#include "platform/files.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

void LineBreak(std::string& aText) { aText += '\n'; }

bool IsBareCharacter(char aChar) {
  return (aChar >= 'A' && aChar <= 'Z') || (aChar >= 'a' && aChar <= 'z') || (aChar >= '0' && aChar <= '9') ||
         aChar == '.' || aChar == '_';
}

// The list frame of dictionaries and node texts: "(", the items separated by
// "," and a line break, a line break, ")".
template <class TItems, class TWrite>
void ExportListFrame(std::string& aText, const TItems& aItems, TWrite aWrite) {
  aText += '(';
  LineBreak(aText);
  for (size_t i = 0; i < aItems.size(); ++i) {
    if (i > 0) {
      aText += ',';
      LineBreak(aText);
    }
    aWrite(aText, aItems[i]);
  }
  LineBreak(aText);
  aText += ')';
}

template <class TValues, class TFormat>
void ExportNumberList(std::string& aText, const TValues& aValues, bool aAsTuple, TFormat aFormat) {
  aText += '(';
  if (!aAsTuple) LineBreak(aText);
  for (size_t i = 0; i < aValues.size(); ++i) {
    if (i > 0) {
      aText += ',';
      if (!aAsTuple) LineBreak(aText);
    }
    aText += aFormat(aValues[i]);
  }
  if (!aAsTuple && !aValues.empty()) LineBreak(aText);
  aText += ')';
}

std::string IntegerText(int64_t aValue) { return std::to_string(aValue); }

}  // namespace

// --- texts and numbers

std::string GlyphsText(const std::string& aText, bool aAlwaysQuoted) {
  bool bare = !aAlwaysQuoted && !aText.empty() && !(aText[0] >= '0' && aText[0] <= '9');
  for (size_t i = 0; bare && i < aText.size(); ++i) bare = IsBareCharacter(aText[i]);
  if (bare) return aText;
  std::string quoted = "\"";
  quoted.reserve(aText.size() + 2);
  for (const char c : aText) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (u < 0x20 && u != 0) {
      // The reader's octal escape: a backslash, 0 and two octal digits.
      quoted += '\\';
      quoted += '0';
      quoted += static_cast<char>('0' + (u >> 3));
      quoted += static_cast<char>('0' + (u & 7));
    } else if (u != 0) {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string GlyphsNumber(double aValue) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", aValue);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string GlyphsMasterID(int aIndex) {
  char text[16];
  std::snprintf(text, sizeof text, "m%.3d", aIndex);
  return text;
}

std::string GlyphsLanguageCode(int32_t aLanguageID) {
  if (aLanguageID == DefaultNameLanguage) return "dflt";
  // In capitals, as the format's own files have them: glyphsLib knows a
  // language by its capital code only (our reader takes either).
  std::string code = LcidToGlyphsLangCode(aLanguageID);
  for (char& c : code)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return code;
}

// --- value nodes

void TGlyphsStorageBase::ExportKeyValue(std::string& aText) const {
  aText += fKey;
  aText += " = ";
  ExportValue(aText);
  aText += ';';
  LineBreak(aText);
}

void TGlyphsStorageString::ExportValue(std::string& aText) const { aText += GlyphsText(fValue, false); }

void TGlyphsStorageStringBackslash::ExportValue(std::string& aText) const { aText += GlyphsText(fValue, true); }

void TGlyphsStorageInteger::ExportValue(std::string& aText) const { aText += IntegerText(fValue); }

void TGlyphsStorageDouble::ExportValue(std::string& aText) const { aText += GlyphsNumber(fValue); }

void TGlyphsStorageDoubles::ExportValue(std::string& aText) const {
  ExportNumberList(aText, fValues, fAsTuple, [](float aValue) { return GlyphsNumber(aValue); });
}

void TGlyphsStorageIntegers::ExportValue(std::string& aText) const {
  ExportNumberList(aText, fValues, fAsTuple, IntegerText);
}

TGlyphsStorageDict::TGlyphsStorageDict(std::string aKey)
    : TGlyphsStorageBase(std::move(aKey)), fDict(std::make_unique<TGlyphsDictionaryBase>()) {}

TGlyphsStorageDict::~TGlyphsStorageDict() = default;

void TGlyphsStorageDict::ExportValue(std::string& aText) const { fDict->Export(aText); }

TGlyphsStorageList::~TGlyphsStorageList() = default;

void TGlyphsStorageList::ExportValue(std::string& aText) const {
  ExportListFrame(aText, fItems,
                  [](std::string& aOut, const std::unique_ptr<TGlyphsDictionaryBase>& aDict) { aDict->Export(aOut); });
}

TGlyphsDictionaryBase& TGlyphsStorageList::AddDict() {
  fItems.push_back(std::make_unique<TGlyphsDictionaryBase>());
  return *fItems.back();
}

void TGlyphsStorageList::AddDictValue(const std::string& aKey, const std::string& aValue) {
  if (aValue.empty()) return;
  TGlyphsDictionaryBase& dict = AddDict();
  dict.AddPair("key", aKey);
  dict.AddPair("value", aValue);
}

void TGlyphsStorageList::AddDictValues(const std::string& aKey, const TSingleNameList& aNames) {
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < aNames.Count(); ++i) {
    const std::string code = GlyphsLanguageCode(aNames.Get(i).Language);
    if (!code.empty()) values.emplace_back(code, aNames.Get(i).Value);
  }
  if (values.empty()) return;
  TGlyphsDictionaryBase& dict = AddDict();
  dict.AddPair("key", aKey);
  TGlyphsStorageList& list = dict.AddPairList("values");
  for (const auto& [language, value] : values) {
    TGlyphsDictionaryBase& entry = list.AddDict();
    entry.AddPair("language", language);
    entry.AddPair("value", value);
  }
}

void TGlyphsStorageList::AddAxisLocation(const TVariationAxes& aAxes, const TVarCoordinates& aCoordinates) {
  TGlyphsDictionaryBase& dict = AddDict();
  dict.AddPair("name", "Axis Location");
  TGlyphsStorageList& list = dict.AddPairList("value");
  for (int a = 0; a < aAxes.Count(); ++a) {
    const TVariationAxis& axis = aAxes[a];
    if (!axis.axisUsed || !aCoordinates.ValidIndex(axis.LocationIndex())) continue;
    TGlyphsDictionaryBase& entry = list.AddDict();
    entry.AddPair("Axis", axis.Names.GetDefaultName());
    entry.AddPair("Location", axis.DesignSpaceToUser(aCoordinates[axis.LocationIndex()]));
  }
}

void TGlyphsStorageNodes::ExportValue(std::string& aText) const {
  ExportListFrame(aText, fNodes, [](std::string& aOut, const std::string& aNode) { aOut += aNode; });
}

void TGlyphsStorageNodes::Assign(const TContour& aContour) {
  fNodes.clear();
  const bool cubic = aContour.BezierCurve() == TBezierCurve::bcCubicCFF;
  for (int32_t i = 0; i < aContour.Count(); ++i) {
    const TPointInfo info = aContour.GetPointInfo(i);
    std::string type;
    if (!info.OnCurve)
      type = "o";
    else if (aContour.PointBefore(i)->OnCurve)
      type = "l";
    else
      type = std::string(cubic ? "c" : "q") + (info.IsSmooth ? "s" : "");
    fNodes.push_back("(" + GlyphsNumber(info.Coordinate.X) + "," + GlyphsNumber(info.Coordinate.Y) + "," + type + ")");
  }
}

// --- dictionaries

void TGlyphsDictionaryBase::AddPair(const std::string& aKey, const std::string& aValue) {
  Append(std::make_unique<TGlyphsStorageString>(aKey, aValue));
}

void TGlyphsDictionaryBase::AddPair(const std::string& aKey, int64_t aValue) {
  Append(std::make_unique<TGlyphsStorageInteger>(aKey, aValue));
}

void TGlyphsDictionaryBase::AddPair(const std::string& aKey, bool aValue) {
  Append(std::make_unique<TGlyphsStorageInteger>(aKey, aValue ? 1 : 0));
}

void TGlyphsDictionaryBase::AddPair(const std::string& aKey, double aValue) {
  Append(std::make_unique<TGlyphsStorageDouble>(aKey, aValue));
}

void TGlyphsDictionaryBase::AddPair(const std::string& aKey, const std::vector<int64_t>& aValues, bool aAsTuple) {
  auto& list = Append(std::make_unique<TGlyphsStorageIntegers>(aKey));
  list.fValues = aValues;
  list.fAsTuple = aAsTuple;
}

void TGlyphsDictionaryBase::AddPairOptional(const std::string& aKey, const std::string& aValue,
                                            const std::string& aDefault) {
  if (aValue != aDefault) AddPair(aKey, aValue);
}

void TGlyphsDictionaryBase::AddPairOptional(const std::string& aKey, int64_t aValue, int64_t aDefault) {
  if (aValue != aDefault) AddPair(aKey, aValue);
}

void TGlyphsDictionaryBase::AddPairOptional(const std::string& aKey, double aValue, double aDefault) {
  if (aValue != aDefault) AddPair(aKey, aValue);
}

void TGlyphsDictionaryBase::AddPairOptional(const std::string& aKey, const std::vector<float>& aValues) {
  if (aValues.empty()) return;
  auto& list = Append(std::make_unique<TGlyphsStorageDoubles>(aKey));
  list.fValues = aValues;
}

void TGlyphsDictionaryBase::AddTuple2(const std::string& aKey, double aA, double aB) {
  auto& list = Append(std::make_unique<TGlyphsStorageDoubles>(aKey));
  list.Add(aA);
  list.Add(aB);
  list.fAsTuple = true;
}

void TGlyphsDictionaryBase::AddTuple2(const std::string& aKey, int64_t aA, int64_t aB) {
  AddPair(aKey, std::vector<int64_t>{aA, aB}, true);
}

void TGlyphsDictionaryBase::AddPairBackslash(const std::string& aKey, const std::string& aValue) {
  Append(std::make_unique<TGlyphsStorageStringBackslash>(aKey, aValue));
}

TGlyphsDictionaryBase& TGlyphsDictionaryBase::AddPairDict(const std::string& aKey) {
  return *Append(std::make_unique<TGlyphsStorageDict>(aKey)).fDict;
}

TGlyphsStorageList& TGlyphsDictionaryBase::AddPairList(const std::string& aKey) {
  return Append(std::make_unique<TGlyphsStorageList>(aKey));
}

void TGlyphsDictionaryBase::AddDateTime(const std::string& aKey, double aDateTime) {
  AddPair(aKey, FormatDateTime("yyyy-mm-dd hh:nn:ss", aDateTime));
}

void TGlyphsDictionaryBase::AddMasterID(const std::string& aKey, int aIndex) { AddPair(aKey, GlyphsMasterID(aIndex)); }

void TGlyphsDictionaryBase::AddNameValue(const std::string& aName, int64_t aValue) {
  AddPair("name", aName);
  AddPair("value", aValue);
}

void TGlyphsDictionaryBase::AddNameValue(const std::string& aName, const std::string& aValue) {
  AddPair("name", aName);
  AddPair("value", aValue);
}

void TGlyphsDictionaryBase::AddNameValueBits(const std::string& aName, uint32_t aValue) {
  AddPair("name", aName);
  std::vector<int64_t> bits;
  for (int b = 0; b < 32; ++b)
    if (aValue & (uint32_t{1} << b)) bits.push_back(b);
  AddPair("value", bits, false);
}

void TGlyphsDictionaryBase::AddNameValueAxisMappings(const TVariationAxes& aAxes) {
  AddPair("name", "Axis Mappings");
  TGlyphsDictionaryBase& value = AddPairDict("value");
  for (int a = 0; a < aAxes.Count(); ++a) {
    const TVariationAxis& axis = aAxes[a];
    if (!axis.HasAxisValueMaps()) continue;
    TGlyphsDictionaryBase& maps = value.AddPairDict(axis.AxisTag.ToString());
    for (int m = 0; m < axis.AxisValueMaps.Count(); ++m)
      maps.AddPair(GlyphsNumber(axis.AxisValueMaps[m].fromCoordinate), axis.AxisValueMaps[m].toCoordinate);
  }
}

void TGlyphsDictionaryBase::SortForExport() {
  // Ordinal by bytes: for the ASCII keys of the notation the order of UTF-16
  // code units.
  std::stable_sort(fEntries.begin(), fEntries.end(),
                   [](const auto& a, const auto& b) { return a->Key() < b->Key(); });
}

void TGlyphsDictionaryBase::Export(std::string& aText) {
  SortForExport();
  aText += '{';
  LineBreak(aText);
  for (const auto& entry : fEntries) entry->ExportKeyValue(aText);
  aText += '}';
}

// --- the root

void TGlyphsDictionaryRoot::CustomParameters(TFontContainer& aFont) {
  TGlobalMetrics& global = aFont.GlobalMetrics();
  TGlyphsStorageList& list = AddPairList("customParameters");
  list.AddDict().AddNameValueBits("fsType", static_cast<uint32_t>(global.fFontEmbedding));
  if (global.fUseTypoMetrics) list.AddDict().AddNameValue("Use Typo Metrics", int64_t{1});
  if (aFont.VariationAxes().HasAxisValueMaps()) list.AddDict().AddNameValueAxisMappings(aFont.VariationAxes());
  const TFontMasters& masters = aFont.FontMasters();
  int origin = 0;
  for (int m = 0; m < masters.Count(); ++m)
    if (&masters[m] == masters.DefaultMaster()) origin = m;
  list.AddDict().AddNameValue("Variable Font Origin", GlyphsMasterID(origin));
}

void TGlyphsDictionaryRoot::AddAxes(TFontContainer& aFont) {
  const TVariationAxes& axes = aFont.VariationAxes();
  if (axes.Count() == 0) return;
  TGlyphsStorageList& list = AddPairList("axes");
  for (int a = 0; a < axes.Count(); ++a) {
    TGlyphsDictionaryBase& axis = list.AddDict();
    axis.AddPair("name", axes[a].Names.GetDefaultName());
    axis.AddPair("tag", axes[a].AxisTag.ToString());
    if (axes[a].axisHidden) axis.AddPair("hidden", int64_t{1});
  }
}

void TGlyphsDictionaryRoot::AddMetrics(TFontContainer&) {
  TGlyphsStorageList& list = AddPairList("metrics");
  for (const char* type : {"ascender", "cap height", "x-height", "baseline", "descender", "italic angle"})
    list.AddDict().AddPair("type", type);
}

void TGlyphsDictionaryRoot::AddProperties(TFontContainer& aFont) {
  TGlobalMetrics& global = aFont.GlobalMetrics();
  TGlyphsStorageList& list = AddPairList("properties");
  list.AddDictValues("familyNames", global.fFontName);
  list.AddDictValues("copyrights", global.fNameCopyright);
  list.AddDictValues("designers", global.fNameDesigner);
  list.AddDictValue("designerURL", global.fNameDesignerURL.GetDefaultName());
  list.AddDictValues("manufacturers", global.fNameVendor);
  list.AddDictValue("manufacturerURL", global.fNameVendorURL.GetDefaultName());
  list.AddDictValues("licenses", global.fNameLicense);
  list.AddDictValue("licenseURL", global.fNameLicenseURL.GetDefaultName());
  list.AddDictValues("trademarks", global.fNameTrademark);
  list.AddDictValues("descriptions", global.fNameDescription);
  list.AddDictValues("sampleTexts", global.fNameSample);
  std::string vendor = global.fVendID.ToString();
  std::replace(vendor.begin(), vendor.end(), '\0', ' ');
  list.AddDictValue("vendorID", vendor);
}

void TGlyphsDictionaryRoot::AddMasters(TFontContainer& aFont) {
  TFontMasters& masters = aFont.FontMasters();
  if (masters.Count() == 0) return;
  TGlyphsStorageList& list = AddPairList("fontMaster");
  for (int m = 0; m < masters.Count(); ++m) {
    if (!masters[m].IsPrimary()) continue;
    auto master = std::make_unique<TGlyphsDictionaryMaster>();
    master->Decompose(aFont, masters[m], m);
    list.fItems.push_back(std::move(master));
  }
}

void TGlyphsDictionaryRoot::AddInstances(TFontContainer& aFont) {
  const TVarInstances& instances = aFont.VarInstances();
  if (instances.Count() == 0) return;
  TGlyphsStorageList& list = AddPairList("instances");
  for (int i = 0; i < instances.Count(); ++i) {
    auto instance = std::make_unique<TGlyphsDictionaryInstance>();
    instance->Decompose(aFont, i);
    list.fItems.push_back(std::move(instance));
  }
}

void TGlyphsDictionaryRoot::AddGlyphs(TFontContainer& aFont, TGlyphsDecompiler& aWriter) {
  if (aFont.Count() == 0) return;
  TGlyphsStorageList& list = AddPairList("glyphs");
  for (int32_t g = 0; g < aFont.Count(); ++g) {
    auto glyph = std::make_unique<TGlyphsDictionaryGlyph>();
    glyph->Decompose(aFont, *aFont[g], aWriter);
    list.fItems.push_back(std::move(glyph));
  }
}

namespace {

// A mark attachment lookup that the anchors do not make again: the readers
// make the lookups of the anchor pass ("latn_mark_top", "latn_mkmk_top",
// "latn_mklg_top") from the layers' anchors, any other one only from its
// feature code.
bool HasMarkLookupNotFromAnchors(TOpenTypeFeatureSet& aFeatures) {
  TFeatureSetLookupList& lookups = aFeatures.Lookups();
  for (int i = 0; i < lookups.Count(); ++i) {
    const TAbstractFeatureSetLookup& lookup = *lookups[i];
    const TLookupKind kind = lookup.GetLookupKind();
    if (kind != TLookupKind::lkMarkToBase && kind != TLookupKind::lkMarkToMark &&
        kind != TLookupKind::lkMarkToLigature)
      continue;
    const std::string& name = lookup.Name();
    bool fromAnchors = false;
    for (const char* pass : {"_mark_", "_mkmk_", "_mklg_"})
      if (name.size() > 10 && name.compare(4, 6, pass) == 0 && aFeatures.AnchorClasses().FindClass(name.substr(10)))
        fromAnchors = true;
    if (!fromAnchors) return true;
  }
  return false;
}

}  // namespace

void TGlyphsDictionaryRoot::AddFeatureData(TFontContainer& aFont) {
  TOpenTypeFeatureSet& features = aFont.GetFeatureSet();
  auto decompiler = std::make_unique<TFEADecompiler>(&features, "Dummy", "Dummy");
  decompiler->GlyphsPrepare();
  std::string code;
  decompiler->GlyphsDecompileLanguagesystems(code);
  TGlyphsStorageList& prefixes = AddPairList("featurePrefixes");
  if (!code.empty()) {
    TGlyphsDictionaryBase& prefix = prefixes.AddDict();
    prefix.AddPair("name", "Languagesystems");
    prefix.AddPair("code", code);
    prefix.AddPair("automatic", int64_t{1});
  }
  // The variable values of the feature code name their masters' locations,
  // which the code defines first.
  decompiler->GlyphsDecompileLocations(code);
  if (!code.empty()) {
    TGlyphsDictionaryBase& prefix = prefixes.AddDict();
    prefix.AddPair("name", "Locations");
    prefix.AddPair("code", code);
  }
  if (decompiler->GlobalLookups().Count() > 0) {
    const std::pair<const char*, void (TFEADecompiler::*)(std::string&)> parts[] = {
        {"Classes", &TFEADecompiler::GlyphsDecompileGlobalClasses},
        {"Marks", &TFEADecompiler::GlyphsDecompileGlobalMarks},
        {"Lookups", &TFEADecompiler::GlyphsDecompileGlobalLookups}};
    for (const auto& [name, part] : parts) {
      ((*decompiler).*part)(code);
      TGlyphsDictionaryBase& prefix = prefixes.AddDict();
      prefix.AddPair("name", name);
      prefix.AddPair("code", code);
    }
  } else if (HasMarkLookupNotFromAnchors(features)) {
    // The mark classes the mark attachments of the features name: the
    // feature code writes an attachment only after its mark class.
    decompiler->GlyphsDecompileGlobalMarks(code);
    if (code.find_first_not_of(" \r\n") != std::string::npos) {
      TGlyphsDictionaryBase& prefix = prefixes.AddDict();
      prefix.AddPair("name", "Marks");
      prefix.AddPair("code", code);
    }
  }
  if (decompiler->GlobalLookups().Count() == 0 && features.GlyphClasses().Count() > 0) {
    TGlyphsStorageList& classes = AddPairList("classes");
    for (int c = 0; c < features.GlyphClasses().Count(); ++c) {
      const TGlyphClass& glyphClass = *features.GlyphClasses()[c];
      if (glyphClass.IsSingleClass()) continue;
      std::string name;
      decompiler->GlyphsDecompileClass(glyphClass, name, code);
      TGlyphsDictionaryBase& entry = classes.AddDict();
      entry.AddPair("name", name);
      entry.AddPair("code", code);
      entry.AddPair("automatic", int64_t{1});
    }
  }
  if (!decompiler->FeaturesAll().fItems.empty()) {
    TGlyphsStorageList& list = AddPairList("features");
    const TFeatureParamStylisticSets& sets = features.FeatureParams().fOTLFFeatureParamStylisticSets;
    for (const auto& usage : decompiler->FeaturesAll().fItems) {
      decompiler->GlyphsDecompileFeature(*usage, code);
      TGlyphsDictionaryBase& feature = list.AddDict();
      feature.AddPair("tag", FeatureTagToString(usage->fFeature));
      feature.AddPairBackslash("code", code);
      feature.AddPair("automatic", int64_t{1});
      int number = 0;
      const TOpenTypeFeatureTagRec tag = TOpenTypeFeatureTagRec::FromSignature(usage->fFeature);
      if (tag.GetParamsKind() != TFeatureParamGroup::fpgStylisticSet ||
          !TryGetFeatureTagNumber(usage->fFeature, number) || !sets.IncludesStylisticSet(number))
        continue;
      std::vector<const TNameInfo*> names;
      sets.GetNamesByStylisticSet(number, names);
      TGlyphsStorageList& labels = feature.AddPairList("labels");
      for (const TNameInfo* name : names) {
        const std::string language = GlyphsLanguageCode(name->LanguageID);
        if (language.empty()) continue;
        TGlyphsDictionaryBase& label = labels.AddDict();
        label.AddPair("language", language);
        label.AddPair("value", name->NameString);
      }
    }
  }
  TGarbageCollector::Collect(std::move(decompiler));
}

// --- masters and instances

void TGlyphsDictionaryMaster::Decompose(TFontContainer& aFont, TFontMaster& aMaster, int aIndex) {
  const TVariationAxes& axes = aFont.VariationAxes();
  AddMasterID("id", aIndex);
  AddPair("name", aMaster.GetName());
  AddPairOptional("axesValues", aMaster.Coordinates().Values());
  {
    const std::unique_ptr<TMetricsInstance> metrics = aFont.FontMasters().MetricsNeeded(aMaster);
    const TVariationMetrics& m = metrics->Metrics();
    const TMetricsExtended& x = metrics->MetricsEx();
    TGlyphsStorageList& parameters = AddPairList("customParameters");
    const std::pair<const char*, int64_t> values[] = {
        {"typoAscender", m.f_hasc},      {"typoDescender", m.f_hdsc},  {"typoLineGap", m.f_hlgp},
        {"hheaAscender", x.fAscender},   {"hheaDescender", x.fDescender}, {"hheaLineGap", x.fLineGap},
        {"winAscent", m.f_hcla},         {"winDescent", -static_cast<int64_t>(m.f_hcld)},
        {"underlineThickness", m.f_unds}, {"underlinePosition", m.f_undo},
        {"openTypeOS2StrikeoutPosition", m.f_stro}, {"openTypeOS2StrikeoutSize", m.f_strs}};
    for (const auto& [name, value] : values) parameters.AddDict().AddNameValue(name, value);
    if (aMaster.Coordinates().Count() > 0) parameters.AddAxisLocation(axes, aMaster.Coordinates());
    TGlyphsStorageList& metricValues = AddPairList("metricValues");
    for (const int64_t position : {int64_t{m.f_hasc}, int64_t{m.f_cpht}, int64_t{m.f_xhgt}})
      metricValues.AddDict().AddPairOptional("pos", position, 0);
    metricValues.AddDict();  // the baseline
    metricValues.AddDict().AddPairOptional("pos", int64_t{m.f_hdsc}, 0);
    metricValues.AddDict().AddPairOptional("pos", -x.fItalicAngle, 0.0);
  }
}

void TGlyphsDictionaryInstance::Decompose(TFontContainer& aFont, int aIndex) {
  TVarInstance& instance = aFont.VarInstances()[aIndex];
  if (!instance.Include()) AddPair("exports", int64_t{0});
  AddPairOptional("axesValues", instance.Coordinates().Values());
  AddPairOptional("weightClass", int64_t{instance.WeightClass()}, 400);
  AddPairOptional("widthClass", int64_t{instance.WidthClass()}, 5);
  AddPair("name", instance.StyleName().GetDefaultName());
  TGlyphsStorageList& properties = AddPairList("properties");
  // The PostScript name (name 6) and the full name (name 4), under the keys
  // the reader and glyphsLib take them from.
  properties.AddDictValue("postscriptFontName", instance.NamePostScript().GetDefaultName());
  properties.AddDictValue("postscriptFullName", instance.NameFullFontName().GetDefaultName());
  properties.AddDictValue("WWSFamilyName", instance.NameWWSFamily().GetDefaultName());
  properties.AddDictValue("WWSSubfamilyName", instance.NameWWSSubfamily().GetDefaultName());
  properties.AddDictValue("versionString", instance.NameVersion().GetDefaultName());
}

// --- glyphs and layers

namespace {

constexpr std::pair<const char*, TExpressionDestination> kMetricKeys[] = {
    {"metricLeft", TExpressionDestination::edLSB},   {"metricRight", TExpressionDestination::edRSB},
    {"metricWidth", TExpressionDestination::edAW},   {"metricBottom", TExpressionDestination::edBSB},
    {"metricTop", TExpressionDestination::edTSB},    {"metricVertWidth", TExpressionDestination::edAH}};

int MasterIndex(const TFontContainer& aFont, const TFontMaster* aMaster) {
  const TFontMasters& masters = aFont.FontMasters();
  for (int m = 0; m < masters.Count(); ++m)
    if (&masters[m] == aMaster) return m;
  return 0;
}

}  // namespace

void TGlyphsDictionaryGlyph::Decompose(TFontContainer& aFont, TGlyphContainer& aGlyph, TGlyphsDecompiler& aWriter) {
  const TTagObject& tag = aGlyph.TagObject();
  if (tag.GetTagType() != TTagType::ttNone) {
    const TAlphaColor color = tag.GetTagColor();
    int index = -1;
    if (FindGlyphsColorIndex(color, index)) {
      AddPair("color", int64_t{index});
    } else {
      auto& rgba = Append(std::make_unique<TGlyphsStorageIntegers>("color"));
      rgba.fValues = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, (color >> 24) & 0xFF};
      rgba.fAsTuple = true;
    }
  }
  if (!IsExportedToDesktop(aGlyph.ExportOptions())) AddPair("export", int64_t{0});
  AddPair("glyphname", aGlyph.Name());
  if (aGlyph.Layers().Count() > 0) {
    TGlyphsStorageList& layers = AddPairList("layers");
    for (int32_t l = 0; l < aGlyph.Layers().Count(); ++l) {
      auto layer = std::make_unique<TGlyphsDictionaryLayer>();
      layer->Decompose(aFont, aGlyph, aGlyph.Layers()[l], aWriter);
      layers.fItems.push_back(std::move(layer));
    }
  }
  std::vector<int64_t> codePoints;
  for (int32_t cp : aGlyph.CodePoints()) codePoints.push_back(cp);
  if (codePoints.size() == 1)
    AddPair("unicode", codePoints[0]);
  else if (codePoints.size() > 1)
    AddPair("unicode", codePoints, true);
  for (const auto& [key, metric] : kMetricKeys) AddPairOptional(key, aGlyph.GlyphExpression(metric), std::string());
}

void TGlyphsDictionaryLayer::Decompose(TFontContainer& aFont, TGlyphContainer& aGlyph, TGlyphLayerMaster& aLayer,
                                       TGlyphsDecompiler& aWriter) {
  TFontMaster* master = aLayer.Master();
  AddMasterID("layerId", MasterIndex(aFont, master));
  // Always, also 0: readers take a layer without a width for 600 wide.
  AddPair("width", static_cast<double>(aLayer.Metrics().IntValueAW()));
  if (master && !master->IsPrimary()) {
    AddMasterID("associatedMasterId", MasterIndex(aFont, aFont.FontMasters().DefaultMaster()));
    AddPairOptional("name", master->GetName(), std::string());
    TGlyphsDictionaryBase& attr = AddPairDict("attr");
    attr.AddPairOptional("coordinates", master->Coordinates().Values());
  }
  for (const auto& [key, metric] : kMetricKeys)
    if (aLayer.Metrics().Target(metric) == TExpressionTarget::etLayer)
      AddPairOptional(key, aLayer.Metrics().Expression(metric), std::string());

  if (const auto anchors = SourceAnchors(aFont, aGlyph, master, "_")) {
    TGlyphsStorageList& list = AddPairList("anchors");
    for (const TSourceAnchor& anchor : *anchors) {
      TGlyphsDictionaryBase& entry = list.AddDict();
      entry.AddPair("name", anchor.Name);
      entry.AddTuple2("pos", int64_t{anchor.X}, int64_t{anchor.Y});
    }
  }

  const TOutlineElements& elements = aLayer.Outline().Elements();
  if (elements.Count() == 0) return;
  TGlyphsStorageList& shapes = AddPairList("shapes");
  for (int32_t e = 0; e < elements.Count(); ++e) {
    const TOutlineElement& element = *elements[e];
    if (const TOutlinePath* path = element.AsPath()) {
      auto shape = std::make_unique<TGlyphsDictionaryShape>();
      shape->DecomposePath(path->Contour());
      shapes.fItems.push_back(std::move(shape));
    } else if (const TOutlineComponent* component = element.AsComponent()) {
      const TCompositeMember& member = component->Component();
      double x = 0, y = 0, sx = 1, sy = 1, angle = 0;
      if (SplitCMToPosScaleAngle(member.GetMatrix(), x, y, sx, sy, angle)) {
        auto shape = std::make_unique<TGlyphsDictionaryShape>();
        shape->DecomposeComponent(member.GlyphName(), x, y, sx, sy, angle);
        shapes.fItems.push_back(std::move(shape));
        continue;
      }
      // A skewed component: its outline, as the file cannot name it.
      aWriter.Warning(SafeFormat("The component '%s' of the glyph '%s' is skewed, which a Glyphs file cannot "
                                 "express; it is written as its outline",
                                 {member.GlyphName(), aGlyph.Name()}));
      TOutlineContours contours;
      component->CopyDecomposed(contours);
      for (int32_t c = 0; c < contours.Count(); ++c) {
        auto shape = std::make_unique<TGlyphsDictionaryShape>();
        shape->DecomposePath(*contours[c]);
        shapes.fItems.push_back(std::move(shape));
      }
    }
  }
}

void TGlyphsDictionaryShape::DecomposePath(const TContour& aContour) {
  // Also 0: readers take a path without the key for closed.
  AddPair("closed", aContour.Closed());
  auto& nodes = Append(std::make_unique<TGlyphsStorageNodes>("nodes"));
  nodes.Assign(aContour);
}

void TGlyphsDictionaryShape::DecomposeComponent(const std::string& aReference, double aX, double aY, double aScaleX,
                                                double aScaleY, double aAngle) {
  if (aAngle != 0) AddPair("angle", aAngle * kDegreesPerRadian);
  const int64_t x = RoundDouble(aX), y = RoundDouble(aY);
  if (x != 0 || y != 0) AddTuple2("pos", x, y);
  if (std::fabs(aScaleX - 1) > 1e-7 || std::fabs(aScaleY - 1) > 1e-7) AddTuple2("scale", aScaleX, aScaleY);
  AddPair("ref", aReference);
}

// --- the writer

namespace {

// An anchor named "top_1" is the anchor "top" of a ligature's first
// component, and a mark's anchor has no number: readers of the format take a
// class name that ends in "_" and digits ("Anchor_3") for a class and a
// component, and refuse a numbered mark anchor. Such a class is named
// without its last "_" ("Anchor3", with "x" added while the name is taken),
// in the anchors and in the feature code alike.
void NameAnchorClassesUnambiguously(TAnchorClassList& aClasses) {
  for (int i = 0; i < aClasses.Count(); ++i) {
    TAnchorClass& anchorClass = aClasses[i];
    const std::string& name = anchorClass.fName;
    if (!EndsInComponentNumber(name)) continue;
    const size_t last = name.rfind('_');
    std::string renamed = name.substr(0, last) + name.substr(last + 1);
    while (aClasses.FindClass(renamed)) renamed += 'x';
    anchorClass.SetName(renamed);
  }
}

}  // namespace

void TGlyphsDecompiler::Warning(const std::string& aText) {
  fWarnings.push_back(aText);
  TWarningCollector::Add(aText);
  LogWarning(aText);
}

std::string TGlyphsDecompiler::ExportToText(TFontContainer& aFontContainer) {
  if (Aborted()) return {};
  RegisterLayoutServices();  // the copy makes lookups by kind
  TFontContainer font;
  {
    TFontUpdateScope bracket(font);
    font.AssignVX14(aFontContainer);
    font.ForceValidNames();
    font.GetFeatureSet().RemoveEmptyLookups();
    NameAnchorClassesUnambiguously(font.GetFeatureSet().AnchorClasses());
  }
  DoProgress("Exporting glyphs file", 26);
  TGlyphsDictionaryRoot root;
  // The readers of the format take the writer's version for a whole number
  // (glyphsLib refuses a file whose version is none): ours as major x 100
  // plus minor.
  uint16_t major = 0, minor = 0, build = 0;
  TSystemUtils::AppVersion(major, minor, build);
  root.AddPair(".appVersion", std::to_string(major * 100 + minor));
  root.AddPair(".formatVersion", int64_t{3});
  TGlobalMetrics& global = font.GlobalMetrics();
  root.AddPair("unitsPerEm", int64_t{global.fUnitsPerEm});
  root.AddDateTime("date", LongDateTimeToDateTime(global.fCreated));
  root.AddPair("familyName", global.fFontName.GetDefaultName());
  root.AddPair("versionMajor", int64_t{global.fFontRevision.Major});
  root.AddPair("versionMinor", int64_t{global.fFontRevision.GetFractionThousandths()});
  if (TFontMaster* master = font.FontMasters().DefaultMaster())
    root.AddPairOptional("note", master->Note(), std::string());
  root.CustomParameters(font);
  root.AddAxes(font);
  root.AddMetrics(font);
  root.AddProperties(font);
  if (Aborted()) return {};
  root.AddMasters(font);
  if (Aborted()) return {};
  root.AddInstances(font);
  if (Aborted()) return {};
  root.AddGlyphs(font, *this);
  root.AddFeatureData(font);
  std::string text;
  root.Export(text);
  return text;
}

void TGlyphsDecompiler::ExportToFile(TFontContainer& aFontContainer, const std::string& aFileName) {
  const std::string text = ExportToText(aFontContainer);
  if (text.empty()) return;  // aborted
  // The lines joined by CR LF, none after the last.
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n')
      lines += "\r\n";
    else
      lines += c;
  }
  WriteFileReplacing(aFileName, lines);
}

}  // namespace vf
