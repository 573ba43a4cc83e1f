// The FeatureParams of the features that carry user-interface strings:
// 'size' (optical size), 'ss01'..'ss20' (stylistic set names) and
// 'cv01'..'cv99' (character variant labels and characters).
//
// TFeatureParams keeps them once for the whole font, whatever number of
// features carries each tag. The strings are held with their language ids;
// AddToName gives them font-specific name ids in the font's name table and
// writes the FeatureParams bytes into every feature of the matching tag;
// ProcessNaming collects the strings of a font being read by the name ids
// its FeatureParams named.
//
// TFeatureParam and TFeatureParamList are the simpler holder that the
// feature-code compilers fill while they parse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/characterselection.h"
#include "fontdata/namerecords.h"
#include "foundation/integerlist.h"
#include "layout/featuresetobject.h"

namespace vf {

class TNameList;
class TOpenTypeFeatureList;

// Free font-specific name ids of a name table while feature parameters are
// written: an id is free when no name uses it and no earlier run reserved it.
class TFreeNameIds {
public:
  explicit TFreeNameIds(const TNameList& aNames) : fNames(aNames) {}
  // The lowest free id (not reserved: names are written with it at once).
  uint16_t Next() const;
  // The first of aCount consecutive free ids, all reserved.
  uint16_t NextRun(int aCount);

private:
  bool Free(uint32_t aId) const;
  uint16_t NextRunStart(int aCount) const;
  const TNameList& fNames;
  std::vector<uint16_t> fReserved;
};

// The first 'size' FeatureParams: design size, subfamily and its name, and
// the recommended size range.
class TFeatureParamOpticalSize : public TObjectEx {
public:
  uint16_t fDesignSize = 0;  // decipoints; 0: no optical size data
  uint16_t fSubfamilyValue = 0;
  uint16_t fUISubfamilyNameID = 0;  // assigned on writing, read from a font
  uint16_t fRangeStartAfter = 0;
  uint16_t fRangeEndAt = 0;
  // One subfamily name per language; the stored name id is 0.
  TNameInfoList fNames;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  void Assign(const TFeatureParamOpticalSize& aSource);
  void Clear();
  bool IncludesContent() const { return fDesignSize != 0; }
  bool AddNaming(int32_t aLanguageID, int32_t aNameID, const std::string& aNameString);
  bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const std::string& aNameString);
  void AddToName(TNameList& aNameTable, TOpenTypeFeatureList& aFeatures);
  void AddToName(TNameList& aNameTable, TFreeNameIds& aIds, TOpenTypeFeatureList& aFeatures);
  // The 'size' FeatureParams as a font holds them.
  void LoadFeatureParamsFromStream(TStream& aStream);
};

class TFeatureParamStylisticSets : public TObjectEx {
public:
  TFeatureParamStylisticSets();

  static constexpr int cSetCount = 20;
  // Per set ss01..ss20 the UI name id read from a font; -1 when none.
  TIntegerList fIds;
  // The set names; each entry's name id is the set number 1..20.
  TNameInfoList fNames;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  // The names only; fIds stay.
  void Assign(const TFeatureParamStylisticSets& aSource);
  void Clear() { fNames.Clear(); }
  bool AddNaming(int32_t aLanguageID, int32_t aSet, const std::string& aNameString);
  void AddSet(int aIndex, const TNameInfoList& aNames);
  void GetNamesByStylisticSet(int aIndex, std::vector<const TNameInfo*>& aNames) const;
  bool IncludesStylisticSet(int aIndex) const;
  bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const std::string& aNameString);
  void AddToName(TNameList& aNameTable, TOpenTypeFeatureList& aFeatures);
  void AddToName(TNameList& aNameTable, TFreeNameIds& aIds, TOpenTypeFeatureList& aFeatures);
  // The 'ssXX' FeatureParams of set aIndex (1..20): version, then the name id.
  void LoadFeatureParamsFromStream(int aIndex, TStream& aStream);
};

// Codes of the names of a character variant.
inline constexpr int32_t cCVNameLabel = 1;
inline constexpr int32_t cCVNameTooltip = 2;
inline constexpr int32_t cCVNameSampleText = 3;
inline constexpr int32_t cCVNameFirstParameter = 100;  // + k: named parameter k + 1

// One 'cvXX' parameter set.
class TCharacterVariant : public TObjectEx {
public:
  // Each entry's name id is its code (see above).
  TNameInfoList fNames;
  TCharacterSelection fCharacters;
  uint16_t fFeatUiLabelNameId = 0;
  bool fIsAvailable = false;  // read from a font
  uint16_t fNumberOfNamedParameters = 0;
  uint16_t fFirstParamUiLabelNamedId = 0;
  uint16_t fFeatUiTooltipNameId = 0;
  uint16_t fSampleTextNameId = 0;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  void Assign(const TCharacterVariant& aSource);
  void Clear();
  // The name ids and the count to 0.
  void Init();
  bool IsEmpty() const { return fNames.Count() == 0 && fCharacters.Count() == 0; }
  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream) const;
};

using TCharacterVariants = std::vector<std::unique_ptr<TCharacterVariant>>;

class TFeatureParamCharacterVariants : public TObjectEx {
public:
  static constexpr int cVariantCount = 99;

  TFeatureParamCharacterVariants();

  // Exactly 99 entries, entry k for 'cv' k + 1.
  TCharacterVariants fItems;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  TCharacterVariant& Items(int aIndex) const;
  void Assign(const TFeatureParamCharacterVariants& aSource);
  void Clear();
  bool IncludesCharacterVariant(int aIndex) const;
  void LoadFeatureParamsFromStream(int aIndex, TStream& aStream);
  bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const std::string& aNameString);
  // The labels of named parameters get a run of consecutive ids that no
  // name uses, so that no name of the font is overwritten.
  void AddToName(TNameList& aNameTable, TOpenTypeFeatureList& aFeatures);
  void AddToName(TNameList& aNameTable, TFreeNameIds& aIds, TOpenTypeFeatureList& aFeatures);
};

class TFeatureParams : public TObjectEx {
public:
  TFeatureParamCharacterVariants fOTLFFeatureParamCharacterVariants;
  TFeatureParamOpticalSize fOTLFFeatureParamOpticalSize;
  TFeatureParamStylisticSets fOTLFFeatureParamStylisticSets;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  void Assign(const TFeatureParams& aSource);
  void Clear();
  // Character variants, the optical size when it has content, then the
  // stylistic sets.
  void AddToName(TNameList& aNameTable, TOpenTypeFeatureList& aFeatures);
  // Offers a name record of a font being read to every part.
  bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const std::string& aNameString);

  void SaveToProjectStream(TStream& aStream) const;
  // Clears everything first.
  void LoadFromProjectStream(TStream& aStream);
  void LoadFromProjectStreamVX13(TStream& aStream);
};

enum class TFeatureParamType : uint8_t { fptUnknown = 0, fptsize = 1, fptsset = 2, fptcvar = 3 };

class TFeatureParam : public TAbstractFeatureSetObject {
public:
  TFeatureParam(TOpenTypeFeatureSet* aFeatureSet, const std::string& aName);

  std::unique_ptr<TCharacterVariant> fCharacterVariant;
  std::unique_ptr<TNameInfoList> fStylisticSet;
  std::unique_ptr<TFeatureParamOpticalSize> fOpticalSize;

  TFeatureParamType FeatureParamType() const { return fFeatureParamType; }
  // Stores the type and creates the object of that type.
  void SetFeatureParamType(TFeatureParamType aValue);
  bool GetEmpty() const override { return false; }

private:
  TFeatureParamType fFeatureParamType = TFeatureParamType::fptUnknown;
};

class TFeatureParamList {
public:
  std::vector<std::unique_ptr<TFeatureParam>> fItems;

  int Count() const { return static_cast<int>(fItems.size()); }
  TFeatureParam* AddFeatureParam(TOpenTypeFeatureSet* aFeatureSet, const std::string& aName);
  // The last parameter of exactly that name.
  TFeatureParam* FindByName(const std::string& aName) const;
};

}  // namespace vf
