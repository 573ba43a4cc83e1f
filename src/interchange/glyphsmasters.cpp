// The masters and named instances of a Glyphs source: format 2 places them by
// fixed keys per axis position, format 3 by a list of axis values.
#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "interchange/glyphsparser.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// The keys of a format 2 master's and instance's coordinate by the axis's
// location index, and the value when the key is missing.
struct TGlyphsAxisKey {
  const char* Master;
  const char* Instance;
  double Missing;
};
// The row is chosen by location index, so the order of rows matters: index 1 reads "widthValue"
// for a master and "interpolationWidth" for an instance. The 100, 100, 0 pattern agrees with what
// TGlyphsItems::ValueAsCoordinates gives format 3 when the list is missing.
constexpr TGlyphsAxisKey kGlyphsAxisKeys[] = {{"weightValue", "interpolationWeight", 100},
                                              {"widthValue", "interpolationWidth", 100},
                                              {"customValue", "interpolationCustom", 0},
                                              {"customValue1", "interpolationCustom1", 0},
                                              {"customValue2", "interpolationCustom2", 0},
                                              {"customValue3", "interpolationCustom3", 0}};

float GlyphsCoordinate(const TGlyphsItems& aKeys, const char* aKey, double aMissing) {
  TGlyphsItem* item = nullptr;
  if (!aKeys.Find(aKey, item)) return static_cast<float>(aMissing);
  const double value = item->ValueAsFloat();
  // A present but unusable value raises, whether it is no number or lies beyond the limit; only a
  // missing key falls back to aMissing. The test is made before narrowing to float.
  if (std::fabs(value) > kMaxGlyphsCoordinate)
    throw EConvertError(SafeFormat("'%s' is not a valid floating point value", {item->Value()}));
  return static_cast<float>(value);
}

// The format 2 coordinates of a master (aMaster) or an instance.
void GlyphsFormat2Coordinates(const TGlyphsItems& aKeys, const TVariationAxes& aAxes, bool aMaster,
                              TVarCoordinates& aCoordinates) {
  aCoordinates.Clear();
  for (int i = 0; i < aAxes.Count(); ++i) {
    const TVariationAxis& axis = aAxes[i];
    // Unused axes add nothing, so the result has one value per used axis, in axis order. The key
    // still comes from the axis's location index and not from its place in that order.
    if (!axis.axisUsed) continue;
    float value = 0;
    const int location = axis.LocationIndex();
    // An axis whose location has no row in the table keeps the value 0.
    if (location >= 0 && location < static_cast<int>(std::size(kGlyphsAxisKeys))) {
      const TGlyphsAxisKey& key = kGlyphsAxisKeys[location];
      value = GlyphsCoordinate(aKeys, aMaster ? key.Master : key.Instance, key.Missing);
    }
    // For a master this replaces whatever the table gave the ital axis; an instance keeps the
    // table's value. The sign stays as in the source, unlike the font's italic angle: an
    // italicAngle of 12 gives coordinate 12 here but fItalicAngle -12 in ImportMaster.
    if (aMaster && axis.AxisTag == TTag('i', 't', 'a', 'l')) value = GlyphsCoordinate(aKeys, "italicAngle", 0);
    aCoordinates.Add(value);
  }
}

std::string GlyphsTrimmed(const std::string& aText) {
  const size_t b = aText.find_first_not_of(' ');
  // Text that is empty or all blanks leaves here, so both searches below find a character. Only
  // blanks are trimmed, not tabs.
  if (b == std::string::npos) return {};
  return aText.substr(b, aText.find_last_not_of(' ') - b + 1);
}

}  // namespace

void TGlyphsParser::ImportMasters(TGlyphsItem& aList) {
  TFontContainer& font = Font();
  TFontMasters& masters = font.FontMasters();
  for (const auto& entry : aList.Children()) {
    // Tested before each addition, so the count cannot pass the limit, and masters already in the
    // container count towards it.
    if (masters.Count() >= kMaxGlyphsMasters)
      RaiseError("More than %d masters, at line %d", {kMaxGlyphsMasters, entry->Line()});
    ImportMaster(*entry);
  }
  if (masters.Count() > 0) {
    // ImportMaster sets an ID only after the master has joined the collection, so the IDs are
    // rebuilt once here, before the lookup by ID.
    masters.RebuildIds();
    TFontMaster* origin = nullptr;
    // Without an origin, or with one that names no master, the first master becomes the default.
    if (fVariableFontOrigin.empty() || !masters.FindByID(fVariableFontOrigin, origin)) origin = &masters[0];
    masters.SetDefaultMaster(origin);
    origin->SetSelected(true);
    // The font's note goes to the default master alone.
    origin->SetNote(fNote);
    font.LayerInstance().SetLayer(origin);
  }
  TVariationAxes& axes = font.VariationAxes();
  for (int i = 0; i < axes.Count(); ++i) axes[i].AxisValueMaps.FixOrder();
}

// Fills a master in layers, where a later one overwrites an earlier one: font-wide values, then
// "metricValues", then the master's own metric keys, then its custom parameters. With a font-wide
// typoAscender of 750, a master "ascender" of 800 and a custom "typoAscender" of 780, f_hasc ends
// at 780 while f_hcla and fAscender stay at 800.
void TGlyphsParser::ImportMaster(TGlyphsItem& aEntry) {
  TFontContainer& font = Font();
  const TVariationAxes& axes = font.VariationAxes();
  const TGlyphsItems& keys = aEntry.Children();
  TVarTuple tuple;
  // The default tuple only serves to create the master; SetCoordinates replaces its position
  // below.
  axes.DefaultTuple(tuple);
  TFontMaster& master = font.FontMasters().AddMaster(tuple);
  TVariationMetrics& metrics = master.Metrics();
  TMetricsExtended& extended = master.MetricsEx();
  // These font-wide values remain in force for each metric that the master does not give itself.
  extended.fAscender = fHheaAscender;
  extended.fDescender = fHheaDescender;
  extended.fLineGap = fHheaLineGap;
  metrics.f_hasc = fTypoAscender;
  metrics.f_hdsc = fTypoDescender;
  metrics.f_hlgp = fTypoLineGap;
  metrics.f_hcla = fWinAscent;
  metrics.f_hcld = fWinDescent;
  metrics.f_cpht = fCapHeight;
  metrics.f_xhgt = fxHeight;
  metrics.f_sbxs = fSubscriptXSize;
  metrics.f_sbys = fSubscriptYSize;
  metrics.f_sbxo = fSubscriptXOffset;
  metrics.f_sbyo = fSubscriptYOffset;
  metrics.f_spxs = fSuperscriptXSize;
  metrics.f_spys = fSuperscriptYSize;
  metrics.f_spxo = fSuperscriptXOffset;
  metrics.f_spyo = fSuperscriptYOffset;
  metrics.f_strs = fStrikeoutSize;
  metrics.f_stro = fStrikeoutPosition;
  metrics.f_unds = fUnderlineThickness;
  metrics.f_undo = fUnderlinePosition;

  // A format 3 list whose length differs from the number of used axes raises no error here: the
  // coordinates are then all zero.
  TVarCoordinates coordinates;
  if (IsFormat2())
    GlyphsFormat2Coordinates(keys, axes, true, coordinates);
  else
    keys.ValueAsCoordinates("axesValues", axes, coordinates);
  master.SetCoordinates(coordinates);
  TGlyphsItem* item = nullptr;
  if (keys.Find("metricValues", item)) ImportMasterMetricValues(*item, master);
  // The ID is required, and a master without one raises the missing key error.
  master.SetID(keys.ValueAsText("id"));

  std::string name;
  TGlyphsItem* parameters = nullptr;
  // The name is looked for in order: the "name" key, the "Master Name" parameter, then the words
  // for weight, width and custom. The later sources are not consulted once one is found.
  if (keys.Find("name", item)) {
    name = item->Value();
  } else if (keys.Find("customParameters", parameters) && FindParameter(*parameters, "Master Name", item)) {
    // Format 2 keeps a master's own name as a custom parameter.
    name = item->Value();
  } else {
    // Each word is added with a blank before it, so "Bold" and "Condensed" give " Bold Condensed",
    // and the trim below removes the leading blank.
    for (const char* key : {"weight", "width", "custom"})
      if (keys.Find(key, item)) name += " " + item->Value();
    name = GlyphsTrimmed(name);
  }
  // With no name at all, the master keeps the one it had from AddMaster.
  if (!name.empty()) master.SetName(name);

  // One source value feeds the typographic, Windows and hhea ascender alike; custom parameters can
  // set them apart again afterwards. Fractions are rounded, so 750.5 gives 750.
  if (keys.Find("ascender", item)) metrics.f_hasc = metrics.f_hcla = extended.fAscender = item->ValueAsRounded();
  // The sign is kept as the source has it, so -250 is stored as -250 in all three, f_hcld
  // included.
  if (keys.Find("descender", item)) metrics.f_hdsc = metrics.f_hcld = extended.fDescender = item->ValueAsRounded();
  if (keys.Find("capHeight", item)) metrics.f_cpht = item->ValueAsRounded();
  if (keys.Find("xHeight", item)) metrics.f_xhgt = item->ValueAsRounded();
  // Format 2 keeps the slant beside the metrics; its sign is the opposite of
  // the font's italic angle.
  if (IsFormat2() && keys.Find("italicAngle", item)) extended.fItalicAngle = -item->ValueAsFloat();
  // Has to stay last, since these parameters override the metrics set above.
  if (keys.Find("customParameters", item)) ImportMasterParameters(*item, master);
}

void TGlyphsParser::ImportMasterMetricValues(TGlyphsItem& aList, TFontMaster& aMaster) {
  TGlyphsItem* fontMetrics = nullptr;
  // The font's list gives the kind of each value. Without it the master's numbers cannot be
  // assigned, and they are left out.
  if (!fRoot->Children().Find("metrics", fontMetrics)) return;
  TVariationMetrics& metrics = aMaster.Metrics();
  TMetricsExtended& extended = aMaster.MetricsEx();
  // Element i of both lists belong together; a master may leave out the
  // values of the last metrics.
  const int count = std::min(fontMetrics->ChildCount(), aList.ChildCount());
  for (int i = 0; i < count; ++i) {
    const TGlyphsItems& metric = fontMetrics->Children()[i].Children();
    TGlyphsItem* pos = nullptr;
    TGlyphsItem* type = nullptr;
    // A value without "pos" is skipped and not taken as 0, so the metric keeps what it was given
    // earlier.
    if (!aList.Children()[i].Children().Find("pos", pos) || !metric.Find("type", type)) continue;
    // A metric with a filter belongs to some glyphs only (small capitals).
    if (metric.Find("filter")) continue;
    const std::string& kind = type->Value();
    // Kinds not named here are ignored. When two unfiltered metrics have the same kind, the later
    // one wins.
    if (kind == "ascender") {
      metrics.f_hasc = metrics.f_hcla = extended.fAscender = pos->ValueAsRounded();
    } else if (kind == "cap height") {
      metrics.f_cpht = pos->ValueAsRounded();
    } else if (kind == "x-height") {
      metrics.f_xhgt = pos->ValueAsRounded();
    } else if (kind == "descender") {
      metrics.f_hdsc = metrics.f_hcld = extended.fDescender = pos->ValueAsRounded();
    } else if (kind == "italic angle") {
      // The same change of sign as for the format 2 key: 12 in the source becomes -12.
      extended.fItalicAngle = -pos->ValueAsFloat();
    }
  }
}

void TGlyphsParser::ImportMasterParameters(TGlyphsItem& aList, TFontMaster& aMaster) {
  TVariationMetrics& metrics = aMaster.Metrics();
  TMetricsExtended& extended = aMaster.MetricsEx();
  // Pairs each parameter name with the address of the field it sets. The addresses point into
  // aMaster, and the loop also uses them to recognise f_hcld. No field appears twice, so the order
  // of rows does not affect the result.
  const std::pair<const char*, int32_t*> targets[] = {{"underlineThickness", &metrics.f_unds},
                                                      {"underlinePosition", &metrics.f_undo},
                                                      {"openTypeOS2StrikeoutPosition", &metrics.f_stro},
                                                      {"openTypeOS2StrikeoutSize", &metrics.f_strs},
                                                      {"typoAscender", &metrics.f_hasc},
                                                      {"typoDescender", &metrics.f_hdsc},
                                                      {"typoLineGap", &metrics.f_hlgp},
                                                      {"winAscent", &metrics.f_hcla},
                                                      {"winDescent", &metrics.f_hcld},
                                                      {"hheaAscender", &extended.fAscender},
                                                      {"hheaDescender", &extended.fDescender},
                                                      {"hheaLineGap", &extended.fLineGap}};
  TGlyphsItem* value = nullptr;
  for (const auto& [name, target] : targets) {
    // A parameter that is absent leaves its field as the earlier layers set it.
    if (!FindParameter(aList, name, value)) continue;
    // A value that is no integer raises here, whereas the master's metric keys are rounded. A
    // positive winDescent changes sign to match the descender, so 250 and -250 are both stored as
    // -250.
    const int32_t v = value->ValueAsInteger();
    *target = target == &metrics.f_hcld && v > 0 ? -v : v;
  }
}

// --- named instances

void TGlyphsParser::ImportInstances(TGlyphsItem& aList) {
  for (const auto& entry : aList.Children()) ImportInstance(*entry);
}

// Custom parameters and properties are read before the weight and width class keys, so a
// "weightClass" key on the entry overrides a parameter of the same name.
void TGlyphsParser::ImportInstance(TGlyphsItem& aEntry) {
  TFontContainer& font = Font();
  const TGlyphsItems& keys = aEntry.Children();
  TGlyphsItem* item = nullptr;
  // Tested before AddInstance, so a skipped entry leaves no half-filled instance behind.
  if (keys.Find("type", item) && item->Value() == "variable") return;
  TVarInstance& instance = font.VarInstances().AddInstance();
  // The font's panose is the starting value; a "panose" parameter replaces it below.
  instance.SetPanose(fPanose);
  // An entry that does not mention "exports" counts as included.
  instance.SetInclude(keys.Find("exports", item) ? item->ValueAsBoolean() : true);
  TVarCoordinates coordinates;
  if (IsFormat2())
    GlyphsFormat2Coordinates(keys, font.VariationAxes(), false, coordinates);
  else
    keys.ValueAsCoordinates("axesValues", font.VariationAxes(), coordinates);
  for (float value : coordinates.Values()) instance.Coordinates().Add(value);
  // The name is required, and it must be set before the properties are read, because a family name
  // there may put a word in front of it.
  instance.StyleName().SetDefaultName(keys.ValueAsText("name"));
  if (keys.Find("customParameters", item)) ImportInstanceParameters(*item, instance);
  if (keys.Find("properties", item)) ImportInstanceProperties(*item, instance);
  int32_t number = 0;
  if (keys.Find("weightClass", item)) {
    // A class may be a number or a name: "700" is taken as it is, while text that is no integer
    // goes through the name lookup.
    if (item->TryValueAsInteger(number))
      instance.SetWeightClass(number);
    else
      instance.SetWeightClass(WeightNameToWeightClass(item->Value()));
  }
  if (keys.Find("widthClass", item)) {
    // As for the weight, except that a width name is turned into a percentage first and then into
    // a class.
    if (item->TryValueAsInteger(number))
      instance.SetWidthClass(number);
    else
      instance.SetWidthClass(WidthPercentToWidthClass(static_cast<float>(WidthNameToWidthPercent(item->Value()))));
  }
}

void TGlyphsParser::ImportInstanceParameters(TGlyphsItem& aList, TVarInstance& aInstance) {
  TGlyphsItem* value = nullptr;
  int32_t number = 0;
  // Text that is not an integer is passed over without an error here, unlike in
  // ImportMasterParameters.
  if (FindParameter(aList, "weightClass", value) && value->TryValueAsInteger(number)) aInstance.SetWeightClass(number);
  // A list of fewer than ten numbers yields an all-zero panose, which still replaces the font's.
  if (FindParameter(aList, "panose", value)) aInstance.SetPanose(value->AsPanose());
  if (FindParameter(aList, "familyName", value)) aInstance.NameTypographicFamily().SetDefaultName(value->Value());
}

void TGlyphsParser::ImportInstanceProperties(TGlyphsItem& aList, TVarInstance& aInstance) {
  const std::string fontFamily = Font().GlobalMetrics().fFontName.GetDefaultName();
  for (const auto& entry : aList.Children()) {
    // Each property must have a "key", or the missing key error is raised. Keys not handled below
    // are ignored.
    const std::string& key = entry->Children().ValueAsText("key");
    if (key == "familyNames") {
      TSingleNameList& family = aInstance.NameTypographicFamily();
      ReadLocalizedNames(*entry, family);
      // A family that is the font's family with a style word after it: the
      // word joins the style name.
      const std::string text = family.GetDefaultName();
      // The search from position 0 is a prefix test, and the blank after the prefix keeps "Sample
      // Sansation" from matching the family "Sample Sans". The size comparison comes first so that
      // the index is in range. A family with localized names is left as it is.
      if (family.GetNonDefaultCount() == 0 && !fontFamily.empty() && text.rfind(fontFamily, 0) == 0 &&
          (text.size() == fontFamily.size() || text[fontFamily.size()] == ' ')) {
        // With font family "Sample Sans", instance family "Sample Sans Display" and style "Bold",
        // the rest is "Display" and the style name becomes "Display Bold".
        const std::string rest = GlyphsTrimmed(text.substr(fontFamily.size()));
        if (!rest.empty())
          aInstance.StyleName().SetDefaultName(rest + " " + aInstance.StyleName().GetDefaultName());
        // Cleared even when no word is left over, since the instance's family is then just the
        // font's own.
        family.Clear();
      }
    } else if (key == "postscriptFontName") {
      ReadSingleName(*entry, aInstance.NamePostScript());
    } else if (key == "postscriptFullName") {
      ReadSingleName(*entry, aInstance.NameFullFontName());
    } else if (key == "WWSFamilyName") {
      ReadSingleName(*entry, aInstance.NameWWSFamily());
    } else if (key == "WWSSubfamilyName") {
      ReadSingleName(*entry, aInstance.NameWWSSubfamily());
    } else if (key == "versionString") {
      ReadSingleName(*entry, aInstance.NameVersion());
    }
  }
}

}  // namespace vf
