// Variable-font definitions: the fonts one design space yields, each naming
// how every axis it keeps is reduced (pinned at a user value, or limited to a
// user range with a possibly new default); and the plain non-owning list of
// masters used wherever masters are collected or ranked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enumset.h"
#include "foundation/objectex.h"
#include "foundation/streamversions.h"

namespace vf {

class TStream;
class TFontMaster;
class TVarTuple;

enum class TVFSubsetInclude : uint8_t { siUserValue, siUserMinimum, siUserMaximum, siUserDefault };
using TVFSubsetIncludes = TSet<TVFSubsetInclude>;

class TVFSubset : public TObjectEx {
public:
  const std::string& Name() const { return fName; }
  void SetName(const std::string& aName) { fName = aName; }
  double UserValue() const { return fUserValue; }
  double UserMinimum() const { return fUserMinimum; }
  double UserMaximum() const { return fUserMaximum; }
  double UserDefault() const { return fUserDefault; }
  // Each setter also marks its value as given.
  void SetUserValue(double aValue);
  void SetUserMinimum(double aValue);
  void SetUserMaximum(double aValue);
  void SetUserDefault(double aValue);
  TVFSubsetIncludes Includes() const { return fIncludes; }
  void SetIncludes(TVFSubsetIncludes aValue) { fIncludes = aValue; }

  void Assign(const TVFSubset& aSource);
  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);

private:
  std::string fName;
  double fUserValue = 0, fUserMinimum = 0, fUserMaximum = 0, fUserDefault = 0;
  TVFSubsetIncludes fIncludes;
};

class TVFVariableFont : public TObjectEx {
public:
  const std::string& Name() const { return fName; }
  void SetName(const std::string& aName) { fName = aName; }
  const std::string& FileName() const { return fFileName; }
  void SetFileName(const std::string& aName) { fFileName = aName; }
  int Count() const { return static_cast<int>(fItems.size()); }
  TVFSubset& Get(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  void Clear() { fItems.clear(); }

  TVFSubset& AddSubset();
  // Frees the subset at aIndex; swaps two subsets. Indexes outside the list raise.
  void DeleteSubset(int aIndex);
  void ExchangeSubsets(int aIndex1, int aIndex2);
  // The last subset of that name, or none.
  TVFSubset* FindSubset(const std::string& aName) const;
  void Assign(const TVFVariableFont& aSource);
  void SaveToStream(TStream& aStream) const;
  // Appends the subsets read.
  void LoadFromStream(TStream& aStream);

private:
  std::string fName;
  std::string fFileName;
  std::vector<std::unique_ptr<TVFSubset>> fItems;
};

class TVFVariableFonts : public TObjectEx {
public:
  static constexpr int32_t kVersion = cVariableFontsVersion;

  int Count() const { return static_cast<int>(fItems.size()); }
  TVFVariableFont& Get(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TVFVariableFont& Add();
  void Clear() { fItems.clear(); }
  // Frees the definition at aIndex; swaps two definitions. Indexes outside
  // the list raise.
  void Delete(int aIndex);
  void Exchange(int aIndex1, int aIndex2);
  // The same definitions in the same order (compared by their stream form).
  bool SameAs(const TVFVariableFonts& aOther) const;
  void Assign(const TVFVariableFonts& aSource);
  void SaveToStream(TStream& aStream) const;
  // A newer version is left unread; the definitions read are appended.
  void LoadFromStream(TStream& aStream);

private:
  std::vector<std::unique_ptr<TVFVariableFont>> fItems;
};

class TFontMasterReferenceList : public std::vector<TFontMaster*> {
public:
  void AddUnique(TFontMaster* aFontMaster);
  TFontMaster* FindByTuple(const TVarTuple& aTuple) const;
  // Nearest to the origin master's location first.
  void SortByOrigin(const TFontMaster& aOrigin);
};

}  // namespace vf
