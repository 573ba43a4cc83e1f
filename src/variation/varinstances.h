// The named instances of a variable font: design-space locations with a
// style name that the font offers in its fvar table and that can be exported
// as static fonts, each with what such a font needs of the name and OS/2
// tables (eleven further localized names, weight, width and family class,
// PANOSE, selection flags).
//
// Font form: the fvar instance records (coordinates in user space, 16.16).
// The reader checks the record size and count against the bytes that
// remain. Names travel through the name table: AddToName stores them and
// keeps their IDs, ProcessNaming takes them back while a font is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/combinedproperties.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/namerecords.h"
#include "fontdata/numericlists.h"
#include "foundation/integerlist.h"
#include "foundation/objectex.h"
#include "foundation/streamversions.h"

namespace vf {

class TStream;
class TNameList;
class TVariationAxes;

class TVarInstance : public TObjectEx {
public:
  static constexpr int kNoPostScriptName = 0xFFFF;

  TExceptionClass ExceptionClass() const override;

  int ItemIndex() const { return fItemIndex; }
  bool Include() const { return fInclude; }
  void SetInclude(bool aValue) { fInclude = aValue; }
  bool Selected() const { return fSelected; }
  void SetSelected(bool aValue) { fSelected = aValue; }
  TVarCoordinates& Coordinates() { return fCoordinates; }
  const TVarCoordinates& Coordinates() const { return fCoordinates; }

  TSingleNameList& StyleName() { return fStyleName; }
  TSingleNameList& NamePostScript() { return fNamePostScript; }
  TSingleNameList& NameTypographicFamily() { return fNameTypographicFamily; }
  TSingleNameList& NameTypographicSubfamily() { return fNameTypographicSubfamily; }
  TSingleNameList& NameFontFamily() { return fNameFontFamily; }
  TSingleNameList& NameFontSubfamily() { return fNameFontSubfamily; }
  TSingleNameList& NameUniqueFontID() { return fNameUniqueFontID; }
  TSingleNameList& NameFullFontName() { return fNameFullFontName; }
  TSingleNameList& NameVersion() { return fNameVersion; }
  TSingleNameList& NameCompatibleFull() { return fNameCompatibleFull; }
  TSingleNameList& NamePostScriptCIDFindfontName() { return fNamePostScriptCIDFindfontName; }
  TSingleNameList& NameWWSFamily() { return fNameWWSFamily; }
  TSingleNameList& NameWWSSubfamily() { return fNameWWSSubfamily; }
  const TSingleNameList& StyleName() const { return fStyleName; }
  const TSingleNameList& NamePostScript() const { return fNamePostScript; }

  int WeightClass() const { return fWeightClass; }
  void SetWeightClass(int aValue) { fWeightClass = aValue; }
  int WidthClass() const { return fWidthClass; }
  void SetWidthClass(int aValue) { fWidthClass = aValue; }
  int FamilyClass() const { return fFamilyClass; }
  void SetFamilyClass(int aValue) { fFamilyClass = aValue; }
  const TPanose& Panose() const { return fPanose; }
  void SetPanose(const TPanose& aValue) { fPanose = aValue; }
  int Selection() const { return fSelection; }
  void SetSelection(int aValue) { fSelection = aValue; }

  void Assign(const TVarInstance& aSource);
  void AddToName(TNameList& aNameTable);
  bool ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString);

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream, int aVersion);

  int SubfamilyNameID = -1;
  int PostScriptNameID = -1;
  uint16_t flags = 0;  // the fvar instance-record flags

private:
  friend class TVarInstances;
  // The thirteen names in their stream order.
  template <class Self, class F>
  static void ForNames(Self& aSelf, F aFunction);

  int fItemIndex = 0;
  bool fInclude = false;
  bool fSelected = false;
  TVarCoordinates fCoordinates;
  TSingleNameList fStyleName, fNamePostScript, fNameTypographicFamily, fNameTypographicSubfamily, fNameFontFamily,
      fNameFontSubfamily, fNameUniqueFontID, fNameFullFontName, fNameVersion, fNameCompatibleFull,
      fNamePostScriptCIDFindfontName, fNameWWSFamily, fNameWWSSubfamily;
  int fWeightClass = 400;
  int fWidthClass = 5;
  int fFamilyClass = 0;
  TPanose fPanose;
  int fSelection = 0;
};

class TVarInstances : public TObjectEx {
public:
  static constexpr int32_t kProjectVersion = cVarInstancesProjectVersion;

  explicit TVarInstances(TVariationAxes& aVariationAxes) : fVariationAxes(aVariationAxes) {}
  TExceptionClass ExceptionClass() const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  TVarInstance& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  void Clear() { fItems.clear(); }
  // Stands in for the default instance when no named instance lies there.
  TVarInstance& Dummy() { return fDummy; }
  int IncludesCount() const;

  TVarInstance& AddInstance();
  void DeleteInstance(int aIndex);
  TVarInstance& ForceInstance(const TVarCoordinates& aCoordinates);
  int FindByCoordinates(const TVarCoordinates& aCoordinates) const;
  bool FindByCoordinates(const TVarCoordinates& aCoordinates, TVarInstance*& aVarInstance) const;
  TVarInstance* FindBySubfamilyName(const std::string& aName) const;
  void SetFirst(const TVarCoordinates& aCoordinates);
  void SortByTags();
  bool IncludesPostScriptNames() const;
  // Gives unmapped wght and wdth axes user-to-design maps from the
  // instances' weight and width classes.
  void ForceAxisMappings();
  void AddVariationAxis(int aIndex);
  void DeleteVariationAxis(int aIndex);
  void MoveVariationAxis(int aIndexFrom, int aIndexTo);

  bool ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString);
  // Names of the included instances only.
  void AddToName(TNameList& aNameTable);

  void RebuildIds();
  void ClearSelection();
  void SyncSelection(TIntegerList& aSelection, bool aToList);
  TVarInstance* SingleSelected() const;
  TCombinedInstanceProperties CalcCombinedProperties() const;
  void Assign(const TVarInstances& aSource);

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream);
  void SaveToUndoStreamAxis(TStream& aStream) const;
  void LoadFromUndoStreamAxis(TStream& aStream);

  // The fvar instance records of the included instances, with PostScript
  // name IDs when IncludesPostScriptNames; FontRecordSize is their size.
  int FontRecordSize() const;
  void SaveToFontStream(TStream& aStream) const;
  // Replaces the list by aCount records of aRecordSize bytes over the used
  // axes; the instances read are included and take their names through
  // ProcessNaming.
  void LoadFromFontStream(TStream& aStream, int aCount, int aRecordSize);

private:
  TVariationAxes& fVariationAxes;
  std::vector<std::unique_ptr<TVarInstance>> fItems;
  TVarInstance fDummy;
};

}  // namespace vf
