/*
 * Builds STAT axis values and names unnamed masters from them. Instance style names are held in
 * working copies; axis by axis, instances are grouped by axis value, the leading words a group
 * shares become that value's name, and those words are cut from the copies, so the result for one
 * axis depends on the axes accepted before it. A second path fills in fixed tables instead. Both
 * append to the same list of axis values, which master naming then reads, so values have to be
 * generated before masters are named if the names are to reflect them.
 */
#include "variation/axisvaluegenerator.h"

#include <algorithm>
#include <cmath>

#include "fontdata/namingrules.h"
#include "foundation/codepointnotation.h"
#include "foundation/textconv.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

const TTag kWght("wght"), kWdth("wdth"), kOpsz("opsz"), kItal("ital"), kSlnt("slnt"), kCrsv("CRSV"), kYtde("YTDE");
// The name of a style at the regular position of every axis.
constexpr const char* kRegularName = "Regular";

// The tolerance absorbs rounding from the design-to-user conversion, so that instances meant to
// share a position fall into one group.
bool SameValue(double a, double b) { return std::abs(a - b) <= 1e-4; }

// Only the space character separates words. Runs of spaces, and spaces at either end, yield no
// empty words, so a blank name gives an empty list.
std::vector<std::string> Words(const std::string& aText) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < aText.size()) {
    while (i < aText.size() && aText[i] == ' ') ++i;
    const size_t start = i;
    while (i < aText.size() && aText[i] != ' ') ++i;
    if (i > start) words.push_back(aText.substr(start, i - start));
  }
  return words;
}

// Joins the words from aFrom up to but not including aTo with single spaces. An empty range gives
// an empty string, which is how a fully consumed style name ends up empty.
std::string Joined(const std::vector<std::string>& aWords, size_t aFrom, size_t aTo) {
  std::string text;
  for (size_t i = aFrom; i < aTo; ++i) text += (i > aFrom ? " " : "") + aWords[i];
  return text;
}

// The leading words both lists share.
int SharedLeadingWords(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return static_cast<int>(n);
}

// The axes in their ordering when that is a valid one, else in list order.
std::vector<TVariationAxis*> AxesInOrder(const TVariationAxes& aAxes) {
  // The pointers refer to the axes in aAxes and are not owned. The stable sort keeps list order
  // for axes with equal ordering numbers.
  std::vector<TVariationAxis*> axes;
  for (int i = 0; i < aAxes.Count(); ++i) axes.push_back(&aAxes[i]);
  if (aAxes.HasValidOrdering())
    std::stable_sort(axes.begin(), axes.end(),
                     [](const TVariationAxis* a, const TVariationAxis* b) { return a->axisOrdering < b->axisOrdering; });
  return axes;
}

// 0.1 units: round((a + b) / 0.2) / 10, halves to even.
double Midpoint(double a, double b) { return std::nearbyint((a + b) / 0.2) / 10; }

}  // namespace

// --- instance names and their groups

TVarInstanceName::TVarInstanceName(TVarInstance* aVarInstance, bool aIsDefault)
    : fVarInstance(aVarInstance), fIsDefault(aIsDefault), fName(aVarInstance->StyleName().GetDefaultName()) {}

// FindMatching takes its reference words from the first entry. A default-location entry may have
// an empty name, and in front it would bring the match count down to 0 for the whole group.
void TVarInstanceNamesRef::SortDefaultLast() {
  std::stable_partition(begin(), end(), [](const TVarInstanceName* n) { return !n->fIsDefault; });
}

bool TVarAxisValueGroup::FindMatching() {
  fVarInstanceNamesRef.SortDefaultLast();
  fMatchingWords.clear();
  fMatchCount = 0;
  if (fVarInstanceNamesRef.empty()) return false;
  fMatchingWords = Words(fVarInstanceNamesRef.front()->fName);
  // The first entry starts with all its words matched, and each further entry can only lower the
  // count. "Bold Condensed" and "Bold Condensed Italic" give 2; adding "Bold Italic" lowers it to
  // 1. A group with a single entry matches its whole name.
  fMatchCount = static_cast<int>(fMatchingWords.size());
  for (size_t i = 1; i < fVarInstanceNamesRef.size(); ++i) {
    const TVarInstanceName& entry = *fVarInstanceNamesRef[i];
    // An empty default name says nothing about the axis, so it must not cancel the words the other
    // entries share.
    if (entry.fIsDefault && entry.fName.empty()) continue;
    fMatchCount = std::min(fMatchCount, SharedLeadingWords(fMatchingWords, Words(entry.fName)));
  }
  return fMatchCount > 0;
}

void TVarAxisValueGroup::SplitMatching() {
  // With no match, fName stays empty. GenerateAxisValuesFromInstances relies on that to recognise
  // a regular position and pick a stock name for it.
  if (fMatchCount <= 0) return;
  const size_t count = static_cast<size_t>(fMatchCount);
  fName = Joined(fMatchingWords, 0, count);
  for (TVarInstanceName* entry : fVarInstanceNamesRef) {
    const std::vector<std::string> words = Words(entry->fName);
    // Entries that do not start with the matched words, such as a default entry whose name is
    // already empty, keep their name untouched.
    if (words.size() < count || !std::equal(fMatchingWords.begin(), fMatchingWords.begin() + fMatchCount, words.begin()))
      continue;
    entry->fName = Joined(words, count, words.size());
  }
}

void TVarAxisValueGroups::AddByValue(TVarInstanceName* aVarInstanceName, double aValue) {
  // The comparison is with the value that started the group, not with a running average, so a
  // group's value does not drift as entries join.
  for (const auto& group : fItems)
    if (SameValue(group->fValue, aValue)) {
      group->fVarInstanceNamesRef.push_back(aVarInstanceName);
      return;
    }
  auto group = std::make_unique<TVarAxisValueGroup>();
  group->fValue = aValue;
  group->fVarInstanceNamesRef.push_back(aVarInstanceName);
  fItems.push_back(std::move(group));
}

void TVarAxisValueGroups::SortByValue() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) { return a->fValue < b->fValue; });
}

void TVarAxisValueGroups::SplitMatching() {
  for (const auto& group : fItems) group->SplitMatching();
}

void TVarInstanceNames::AddInstance(TVarInstance* aVarInstance, bool aIsDefault) {
  // Each entry is allocated separately, so the pointers that the groups keep stay valid when the
  // vector grows.
  fItems.push_back(std::make_unique<TVarInstanceName>(aVarInstance, aIsDefault));
}

bool TVarInstanceNames::ProcessAxis(const TVariationAxis& aVariationAxis) {
  TVarAxisValueGroups& groups = fVarAxisValueGroups;
  // The groups describe one axis at a time; results of the previous axis are gone after this call,
  // so the caller must read them before processing another.
  groups.Clear();
  const TTag& tag = aVariationAxis.AxisTag;
  for (const auto& entry : fItems) {
    const TVarInstance& instance = *entry->fVarInstance;
    double value = 0;
    // An axis in use takes the instance's coordinate in user space, or 0 if the instance has none
    // for it. An axis not in use has no coordinates, so weight and width come from the instance's
    // class values.
    if (aVariationAxis.axisUsed) {
      const int index = aVariationAxis.LocationIndex();
      if (instance.Coordinates().ValidIndex(index)) value = aVariationAxis.DesignSpaceToUser(instance.Coordinates()[index]);
    } else if (tag == kWght) {
      value = instance.WeightClass();
    } else if (tag == kWdth) {
      value = WidthClassToWidthPercent(instance.WidthClass());
    } else if (tag == kItal && entry->fName == "Italic") {
      value = 1;
    }
    groups.AddByValue(entry.get(), value);
  }
  // Ascending order matters beyond tidiness: the optical size ranges are computed from the
  // neighbouring groups.
  groups.SortByValue();
  int matching = 0;
  for (int g = 0; g < groups.Count(); ++g) matching += groups[g].FindMatching() ? 1 : 0;
  // One group may go without a shared word, since the regular position is often unnamed. Refusal
  // comes before any name is split, so a refused axis leaves all entry names as they were.
  if (matching < groups.Count() - 1) return false;

  // A word that ends every group's match belongs to a later axis.
  if (groups.Count() > 1)
    for (;;) {
      // For "Light Italic" at 300 and "Bold Italic" at 700 both counts are 2 and both matches end
      // in "Italic", so both drop to 1. "Light" and "Bold" then differ and the loop stops, leaving
      // "Italic" for the ital axis. A group whose count reaches 0 also ends the loop.
      bool common = true;
      const std::string* last = nullptr;
      for (int g = 0; g < groups.Count() && common; ++g) {
        const TVarAxisValueGroup& group = groups[g];
        if (group.fMatchCount <= 0) {
          common = false;
          break;
        }
        const std::string& word = group.fMatchingWords[static_cast<size_t>(group.fMatchCount - 1)];
        common = !last || *last == word;
        last = &word;
      }
      if (!common) break;
      for (int g = 0; g < groups.Count(); ++g) --groups[g].fMatchCount;
    }
  groups.SplitMatching();
  // When every instance is italic but more words follow, the exact comparison above left them all
  // at 0. The name just found shows that the single group belongs at 1.
  if (!aVariationAxis.axisUsed && groups.Count() == 1 && tag == kItal && groups[0].fName == "Italic")
    groups[0].fValue = 1;
  return true;
}

// --- the generator

TAxisValueGenerator::TAxisValueGenerator(TVariationAxes& aVariationAxes, TVarInstances& aVarInstances,
                                         TStyleAttributes& aStyleAttributes, TFontMasters& aFontMasters)
    : fVariationAxes(aVariationAxes),
      fVarInstances(aVarInstances),
      fStyleAttributes(aStyleAttributes),
      fFontMasters(aFontMasters) {}

TStatAxisValue* TAxisValueGenerator::AddAxisValue(TVariationAxis& aVariationAxis, double aValue,
                                                  const std::string& aName, bool aElided) {
  // The range check precedes the creation of the entry, so a refused value leaves no half-filled
  // record in the list. The other Add methods build on this one and pass its nullptr on.
  if (!aVariationAxis.InRange(aValue)) return nullptr;
  TStatAxisValue& value = fStyleAttributes.StatAxisValues.AddStatAxisValue();
  value.format = 1;
  value.AddAxisValue(&aVariationAxis, aValue);
  value.ValueNames.SetDefaultName(aName);
  value.SetElidable(aElided);
  return &value;
}

TStatAxisValue* TAxisValueGenerator::AddAxisValueLinked(TVariationAxis& aVariationAxis, double aValue,
                                                        double aLinkedValue, const std::string& aName, bool aElided) {
  TStatAxisValue* value = AddAxisValue(aVariationAxis, aValue, aName, aElided);
  // If only the link target is out of range, the value itself is kept as format 1. On a weight
  // axis ending at 650, Regular 400 is added without its link to 700.
  if (value && aVariationAxis.InRange(aLinkedValue)) {
    value->format = 3;
    value->linkedValue = aLinkedValue;
  }
  return value;
}

TStatAxisValue* TAxisValueGenerator::AddAxisValueRange(TVariationAxis& aVariationAxis, TFixedRec aMin, double aValue,
                                                       TFixedRec aMax, const std::string& aName, bool aElided) {
  TStatAxisValue* value = AddAxisValue(aVariationAxis, aValue, aName, aElided);
  if (value) {
    value->format = 2;
    value->rangeMinValue = aMin;
    value->rangeMaxValue = aMax;
  }
  return value;
}

TStatAxisValue* TAxisValueGenerator::AddAxisValueCombi(TVariationAxis& aVariationAxis1, double aValue1,
                                                       TVariationAxis& aVariationAxis2, double aValue2,
                                                       const std::string& aName, bool aElided) {
  TStatAxisValue* value = AddAxisValue(aVariationAxis1, aValue1, aName, aElided);
  if (value) {
    value->format = 4;
    value->AddAxisValue(&aVariationAxis2, aValue2);
  }
  return value;
}

void TAxisValueGenerator::GenerateAxisValuesFromInstances() {
  fVariationAxes.RebuildIds();
  TVarInstanceNames names;
  for (int i = 0; i < fVarInstances.Count(); ++i) {
    TVarInstance& instance = fVarInstances[i];
    // Only included instances take part. The default-location flag is fixed here and later decides
    // sorting and whether an empty name may be skipped.
    if (instance.Include()) names.AddInstance(&instance, fVariationAxes.IsDefault(instance.Coordinates()));
  }
  TVariationAxesRef working;
  for (int i = 0; i < fVariationAxes.Count(); ++i) working.push_back(&fVariationAxes[i]);
  working.SortByOrder();
  const std::string elidedFallback = fStyleAttributes.ElidedFallbackNames.GetDefaultName();

  size_t next = 0;
  // The loop ends because each pass either moves past a refused axis or removes an accepted one
  // from the working list.
  while (next < working.size()) {
    TVariationAxis& axis = *working[next];
    if (!names.ProcessAxis(axis)) {
      ++next;
      continue;
    }
    const TVarAxisValueGroups& groups = names.fVarAxisValueGroups;
    for (int g = 0; g < groups.Count(); ++g) {
      const double v = groups[g].fValue;
      const std::string& n = groups[g].fName;
      std::string name = n;
      bool elidable = false;
      // An unnamed group is the position that style names leave out, so it gets a stock name and
      // is marked elidable.
      if (n.empty()) {
        name = kRegularName;
        if (axis.AxisTag == kWdth && SameValue(v, 100)) name = "Normal";
        if (axis.AxisTag == kItal && SameValue(v, 0)) name = "Roman";
        if (axis.AxisTag == kYtde) name = "Default";
        elidable = true;
      } else if (axis.AxisTag == kWght && SameValue(v, 400)) {
        // A weight of 400 with a name of its own is elided only if that name equals the font's
        // elided fallback name; otherwise dropping it would lose a word.
        elidable = n == elidedFallback;
      }
      if (axis.AxisTag == kWght && SameValue(v, 400)) {
        AddAxisValueLinked(axis, 400, 700, name, elidable);
      } else if (axis.AxisTag == kItal && SameValue(v, 0)) {
        AddAxisValueLinked(axis, 0, 1, name, elidable);
      } else if (axis.AxisTag == kOpsz) {
        TFixedRec lo, hi;
        // Ranges meet halfway between neighbouring sizes, the first starting at 0 and the last
        // open-ended. Sizes 8, 12 and 24 give 0 to 10, 10 to 18, and 18 to the maximum.
        lo.FromDouble(g == 0 ? 0 : Midpoint(groups[g - 1].fValue, v));
        if (g + 1 == groups.Count())
          hi.SetIsMax();
        else
          hi.FromDouble(Midpoint(v, groups[g + 1].fValue));
        AddAxisValueRange(axis, lo, v, hi, name, elidable);
      } else {
        AddAxisValue(axis, v, name, elidable);
      }
    }
    // The names have changed: an axis refused before may fit now.
    working.erase(working.begin() + static_cast<std::ptrdiff_t>(next));
    next = 0;
  }
}

void TAxisValueGenerator::GenerateDefaultAxisValues() {
  struct TNamedValue {
    const char* Name;
    double Value;
    bool Elidable;
  };
  TVariationAxis* axis = nullptr;
  // The lambda captures the axis pointer by reference and so works on the axis found by the latest
  // successful lookup. It must not be called before one, as the pointer starts out null. Values
  // outside the axis range are dropped by AddAxisValue.
  const auto add = [&](std::initializer_list<TNamedValue> aValues) {
    for (const TNamedValue& v : aValues) AddAxisValue(*axis, v.Value, v.Name, v.Elidable);
  };
  if (fVariationAxes.FindUsedByTag(kWght, axis)) {
    // An axis reaching below 75 uses a scale with Thin at 50, which shifts the lighter names down
    // and makes room for SemiLight at 300. From 400 upwards both scales agree.
    if (axis->minValue < 75)
      add({{"Thin", 50, false}, {"ExtraLight", 100, false}, {"Light", 200, false}, {"SemiLight", 300, false}});
    else
      add({{"Thin", 100, false}, {"ExtraLight", 200, false}, {"Light", 300, false}});
    AddAxisValueLinked(*axis, 400, 700, "Regular", true);
    add({{"Medium", 500, false}, {"SemiBold", 600, false}, {"Bold", 700, false}, {"ExtraBold", 800, false},
         {"Black", 900, false}, {"ExtraBlack", 1000, false}});
  }
  if (fVariationAxes.FindUsedByTag(kWdth, axis))
    add({{"UltraCondensed", 50, false}, {"ExtraCondensed", 62.5, false}, {"Condensed", 75, false},
         {"SemiCondensed", 87.5, false}, {"Normal", 100, true}, {"SemiExpanded", 112.5, false},
         {"Expanded", 125, false}, {"ExtraExpanded", 150, false}, {"UltraExpanded", 200, false}});
  if (fVariationAxes.FindUsedByTag(kOpsz, axis))
    add({{"8pt", 8, false}, {"12pt", 12, false}, {"14pt", 16, false}, {"24pt", 24, false}, {"36pt", 36, false},
         {"48pt", 48, false}, {"72pt", 72, false}, {"96pt", 96, false}});
  if (fVariationAxes.FindUsedByTag(kItal, axis)) {
    AddAxisValueLinked(*axis, 0, 1, "Roman", true);
    add({{"Italic", 1, false}});
  }
  if (fVariationAxes.FindUsedByTag(TTag("CASL"), axis)) add({{"Linear", 0, true}, {"Casual", 1, false}});
  if (fVariationAxes.FindUsedByTag(kSlnt, axis)) {
    TVariationAxis* cursive = nullptr;
    // With a cursive axis in use and a negative slant available, each name depends on both axes
    // together, so combined values replace the single-axis ones.
    if (fVariationAxes.FindUsedByTag(kCrsv, cursive) && axis->minValue < 0) {
      AddAxisValueCombi(*axis, 0, *cursive, 0.5, "Upright", true);
      AddAxisValueCombi(*axis, axis->minValue, *cursive, 1, "Italic", false);
    } else {
      if (axis->minValue < 0) {
        AddAxisValue(*axis, axis->minValue, "Slanted", false);
        AddAxisValueLinked(*axis, 0, axis->minValue, "Upright", true);
      } else {
        AddAxisValue(*axis, 0, "Upright", false);
      }
      if (axis->maxValue > 0) AddAxisValue(*axis, axis->maxValue, "Backslanted", false);
    }
  }
  if (fVariationAxes.FindUsedByTag(TTag("FILL"), axis)) add({{"Normal", 0, true}, {"Fill", 1, false}});
  if (fVariationAxes.FindUsedByTag(TTag("MONO"), axis)) add({{"Proportional", 0, true}, {"Mono", 1, false}});
  if (fVariationAxes.FindUsedByTag(TTag("WONK"), axis)) add({{"Normal", 0, true}, {"Wonky", 1, false}});
}

std::string TAxisValueGenerator::DefaultAxisValueName(const TVariationAxis& aVariationAxis, double aValue) {
  // This tolerance is much tighter than the one used for grouping: a value slightly off a standard
  // position is written out as a number.
  const auto near = [&](double v) { return std::abs(aValue - v) <= 1e-7; };
  const TTag& tag = aVariationAxis.AxisTag;
  if (tag == kWght) {
    static const char* const kWeights[] = {"Thin", "ExtraLight", "Light", "", "Medium",
                                           "SemiBold", "Bold", "ExtraBold", "Black", "ExtraBlack"};
    // Index i stands for weight 100 * (i + 1): 700 matches at i = 6 and gives "Bold", 400 at i = 3
    // gives an empty name. 450 matches nothing and falls through to the tag notation.
    for (int i = 0; i < 10; ++i)
      if (near(100.0 * (i + 1))) return kWeights[i];
  } else if (tag == kWdth) {
    static const struct {
      double Value;
      const char* Name;
    } kWidths[] = {{50, "UltraCondensed"}, {62.5, "ExtraCondensed"}, {75, "Condensed"},
                   {87.5, "SemiCondensed"}, {100, ""}, {112.5, "SemiExpanded"},
                   {125, "Expanded"}, {150, "ExtraExpanded"}, {200, "UltraExpanded"}};
    for (const auto& w : kWidths)
      if (near(w.Value)) return w.Name;
  } else if (tag == kItal) {
    if (near(0)) return "";
    if (near(1)) return "Italic";
  }
  return tag.ToString() + "=" + FormatFloatUser(false, aValue);
}

std::string TAxisValueGenerator::DefaultInstanceStyleName() const {
  TVarCoordinates coordinates;
  fVariationAxes.DefaultCoordinates(coordinates);
  TVarInstance* instance = nullptr;
  return fVarInstances.FindByCoordinates(coordinates, instance) ? instance->StyleName().GetDefaultName()
                                                                : std::string();
}

std::string TAxisValueGenerator::MasterNameFromAxisValues(const TFontMaster& aMaster) {
  const TStatAxisValues& values = fStyleAttributes.StatAxisValues;
  std::string name;
  // Whether every axis was elided or had no value.
  bool nothingShown = true;
  for (TVariationAxis* axis : AxesInOrder(fVariationAxes)) {
    if (!axis->axisUsed) {
      // An axis not in use has no master coordinate, so its value is looked up at 0, and a missing
      // value adds nothing.
      const TStatAxisValue* value = values.GetBestValue(axis, 0);
      if (value && !value->Elidable()) {
        name += " " + value->ValueNames.GetDefaultName();
        nothingShown = false;
      }
      continue;
    }
    const int index = axis->LocationIndex();
    if (!aMaster.Coordinates().ValidIndex(index)) continue;
    const double user = axis->DesignSpaceToUser(aMaster.Coordinates()[index]);
    const TStatAxisValue* value = values.GetBestValue(axis, user);
    // The best value may still not cover the location. In that case the built-in name is used, as
    // it is when the axis has no value at all.
    if (value && value->InRange(user)) {
      if (value->Elidable()) continue;
      name += " " + value->ValueNames.GetDefaultName();
    } else {
      name += " " + DefaultAxisValueName(*axis, user);
      if (!value) continue;
    }
    nothingShown = false;
  }
  // Each part was added with a space in front, so the name is returned with a leading one;
  // NameUnnamedMasters trims it.
  if (!Trim(name).empty()) return name;
  if (fVariationAxes.Used() == 0) name = DefaultInstanceStyleName();
  else if (nothingShown) name = fStyleAttributes.ElidedFallbackNames.GetDefaultName();
  else name = fVariationAxes.DisplayName(aMaster.Coordinates());
  // Where the font names nothing, the location is the regular one on every
  // axis, and its name is the one an unnamed group of instances gets.
  return Trim(name).empty() ? std::string(kRegularName) : name;
}

void TAxisValueGenerator::NameUnnamedMasters() {
  fVariationAxes.RebuildIds();
  for (int m = 0; m < fFontMasters.Count(); ++m) {
    TFontMaster& master = fFontMasters[m];
    // Masters that already have a name are left alone, so running this again does not change names
    // given earlier.
    if (!master.GetName().empty()) continue;
    std::string name;
    for (int i = 0; i < fVarInstances.Count() && name.empty(); ++i)
      if (fVarInstances[i].Coordinates().Equals(master.Coordinates())) {
        // The first instance at the master's location wins, even if its name is blank; a blank one
        // leads on to the name built from axis values.
        name = fVarInstances[i].StyleName().GetDefaultName();
        break;
      }
    if (Trim(name).empty()) name = MasterNameFromAxisValues(master);
    master.SetName(Trim(name));
  }
}

void TAxisValueGenerator::ProcessFontMasters() {
  // Naming comes first because different masters can receive the same name, for example "Regular",
  // and the uniqueness step has to see the final names.
  NameUnnamedMasters();
  fFontMasters.ForceUniqueNames();
  fFontMasters.ForceColors();
}

}  // namespace vf
