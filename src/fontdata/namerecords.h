// The localized texts of the font model. TSingleNameList is one localized text
// (a text per Windows language ID, 1033 being the default entry);
// TNameInfoList is a set of name records keyed by language ID and name ID (the
// custom naming records and the names of feature parameters). Both keep their
// entries in insertion order and stream themselves into project data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TStream;
class TIntegerList;

constexpr int32_t DefaultNameLanguage = 1033;

struct TNameInfo {
  int32_t LanguageID = 0;
  int32_t NameID = 0;
  std::string NameString;
};

class TNameInfoList : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TNameInfo& Get(int aIndex) const;
  void Clear() { fItems.clear(); }

  // The record of that pair, appended when missing, with its text set.
  TNameInfo& AddName(int32_t aLanguageID, int32_t aNameID, const std::string& aContent);
  TNameInfo& ForceName(int32_t aLanguageID, int32_t aNameID, const std::string& aContent) {
    return AddName(aLanguageID, aNameID, aContent);
  }
  void SetDefaultName(int32_t aNameID, const std::string& aContent) {
    ForceName(DefaultNameLanguage, aNameID, aContent);
  }
  std::string DefaultName(int32_t aNameID) const;
  TNameInfo* FindByLangName(int32_t aLanguageID, int32_t aNameID) const;
  bool Exists(int32_t aLanguageID, int32_t aNameID) const { return FindByLangName(aLanguageID, aNameID); }
  void DeleteByLanguageName(int32_t aLanguageID, int32_t aNameID);
  // Every entry of aSingleNameList outside language 1033, as aNameID.
  void AddNonDefault(const class TSingleNameList& aSingleNameList, int32_t aNameID);
  void Assign(const TNameInfoList& aSource);
  // By name ID, then language ID.
  void SortByNameId();

  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream) const;
  // Rewrites the naming placeholders of project data older than format 5.
  void UpdateTagsToV5();

  TExceptionClass ExceptionClass() const override;

private:
  std::vector<std::unique_ptr<TNameInfo>> fItems;
};

struct TSingleName {
  int32_t Language = 0;
  std::string Value;
  bool IsDefault() const { return Language == DefaultNameLanguage; }
};

class TSingleNameList : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TSingleName& Get(int aIndex) const;
  void Clear() { fItems.clear(); }

  // Appends a new entry, even when the language is there already.
  TSingleName& AddName(int32_t aLanguage, const std::string& aValue);
  // The entry of that language with its text set, appended when missing.
  TSingleName& ForceName(int32_t aLanguage, const std::string& aValue);
  TSingleName& ForceName(const std::string& aValue) { return ForceName(DefaultNameLanguage, aValue); }
  void SetDefaultName(const std::string& aValue) { ForceName(DefaultNameLanguage, aValue); }

  TSingleName* FindName(int32_t aLanguage) const;
  std::string NameByLanguage(int32_t aLanguage) const;
  std::string GetDefaultName() const { return NameByLanguage(DefaultNameLanguage); }
  bool GetContainsDefault() const { return FindName(DefaultNameLanguage) != nullptr; }
  int GetNonDefaultCount() const;

  void DeleteName(int32_t aLanguage);
  void ClearEmpty();
  void ClearNonDefault();
  void CollectLanguages(TIntegerList& aLanguages) const;
  void Assign(const TSingleNameList& aSource);
  void SortByLanguage();
  // Sorts both lists by language, then compares them entry by entry.
  bool Same(TSingleNameList& aOther);

  // aFromVX14Alfa reads the early layout with four skipped bytes per entry.
  void LoadFromStream(TStream& aStream, bool aFromVX14Alfa = false);
  void SaveToStream(TStream& aStream) const;

  TExceptionClass ExceptionClass() const override;

private:
  std::vector<std::unique_ptr<TSingleName>> fItems;
};

}  // namespace vf
