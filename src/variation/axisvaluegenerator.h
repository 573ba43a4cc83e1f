// Filling the STAT axis values of a font automatically, and naming its
// unnamed masters from them.
//
// From instances: the style names of the named instances are split into
// words; axis by axis, the instances are grouped by their value on the axis,
// and when the groups (all but at most one) share leading words, those words
// name the group's axis value and leave the instances' names, so that the
// next axis sees what remains ("SemiBold Condensed Italic" gives SemiBold on
// wght, Condensed on wdth and Italic on ital). An axis refused once is tried
// again after every axis accepted, until none is accepted any more.
//
// Defaults: fixed value tables for the registered axes and a few common ones.
// All values are in user space.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"

namespace vf {

class TFontMaster;
class TFontMasters;
class TStatAxisValue;
class TStyleAttributes;
class TVarInstance;
class TVarInstances;
class TVariationAxes;
class TVariationAxis;

class TVarInstanceName : public TObjectEx {
public:
  TVarInstanceName(TVarInstance* aVarInstance, bool aIsDefault);

  TVarInstance* fVarInstance;  // not owned
  bool fIsDefault;             // the instance lies at the default location
  // The style name in the default language, less the words already given
  // to axes.
  std::string fName;
};

// Not owning.
class TVarInstanceNamesRef : public std::vector<TVarInstanceName*> {
public:
  // The entries at the default location go last, the others keep their order.
  void SortDefaultLast();
};

class TVarAxisValueGroup : public TObjectEx {
public:
  // fMatchingWords := the words of the first entry (default-location entries
  // last), fMatchCount := how many leading words every entry shares with
  // them, a default-location entry with an empty name not counting. True
  // when at least one word is shared.
  bool FindMatching();
  // The shared leading words become the group's name and leave the names
  // of the entries that start with them.
  void SplitMatching();

  TVarInstanceNamesRef fVarInstanceNamesRef;
  double fValue = 0;
  std::string fName;
  std::vector<std::string> fMatchingWords;
  int fMatchCount = 0;
};

class TVarAxisValueGroups : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TVarAxisValueGroup& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  void Clear() { fItems.clear(); }

  // Joins the first group of that value (within 1e-4), or starts one.
  void AddByValue(TVarInstanceName* aVarInstanceName, double aValue);
  void SortByValue();
  void SplitMatching();

private:
  std::vector<std::unique_ptr<TVarAxisValueGroup>> fItems;
};

class TVarInstanceNames : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TVarInstanceName& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }

  void AddInstance(TVarInstance* aVarInstance, bool aIsDefault);
  // Groups the entries by their value on the axis; true (the groups named,
  // the names shortened) when at most one group shares no leading word.
  bool ProcessAxis(const TVariationAxis& aVariationAxis);

  TVarAxisValueGroups fVarAxisValueGroups;

private:
  std::vector<std::unique_ptr<TVarInstanceName>> fItems;
};

class TAxisValueGenerator {
public:
  TAxisValueGenerator(TVariationAxes& aVariationAxes, TVarInstances& aVarInstances,
                      TStyleAttributes& aStyleAttributes, TFontMasters& aFontMasters);

  // A format 1 value with one axis item, its default-language name and the
  // elidable flag; nullptr (nothing added) when the value is outside the
  // axis range (any value suits an axis not in use).
  TStatAxisValue* AddAxisValue(TVariationAxis& aVariationAxis, double aValue, const std::string& aName, bool aElided);
  // Format 3 when the linked value is in range too, else format 1.
  TStatAxisValue* AddAxisValueLinked(TVariationAxis& aVariationAxis, double aValue, double aLinkedValue,
                                     const std::string& aName, bool aElided);
  // Format 2 with the nominal value as its axis item.
  TStatAxisValue* AddAxisValueRange(TVariationAxis& aVariationAxis, TFixedRec aMin, double aValue, TFixedRec aMax,
                                    const std::string& aName, bool aElided);
  // Format 4: the second axis item is not checked against its range.
  TStatAxisValue* AddAxisValueCombi(TVariationAxis& aVariationAxis1, double aValue1, TVariationAxis& aVariationAxis2,
                                    double aValue2, const std::string& aName, bool aElided);

  // Both append to the existing axis values.
  void GenerateAxisValuesFromInstances();
  void GenerateDefaultAxisValues();

  // "wght=450" and the like; the registered names of the standard weights
  // and widths, "Italic" for ital 1, and nothing for the regular positions.
  static std::string DefaultAxisValueName(const TVariationAxis& aVariationAxis, double aValue);
  // Every master without a name gets one: that of the named instance at its
  // location, else one built axis by axis from the axis values; where these
  // name nothing, "Regular". No master is left without a name.
  void NameUnnamedMasters();
  // NameUnnamedMasters, then unique names and the masters' colours.
  void ProcessFontMasters();

private:
  std::string MasterNameFromAxisValues(const TFontMaster& aMaster);
  std::string DefaultInstanceStyleName() const;

  TVariationAxes& fVariationAxes;
  TVarInstances& fVarInstances;
  TStyleAttributes& fStyleAttributes;
  TFontMasters& fFontMasters;
};

}  // namespace vf
