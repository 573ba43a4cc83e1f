// TTableName: the name table of an sfnt font. Strings are held as Unicode text,
// grouped by platform/encoding pair, then by language, then by name ID, with
// the 16-bit IDs of the table. The reader decodes every string by its
// platform's encoding; the writer shares storage between strings that occur
// inside longer ones; a light read takes only the names the installed-font
// scan needs. Since records may share their strings, the reader decodes at
// most 1 MB plus 32 bytes per byte of the table and refuses a table that asks
// for more; a refused table leaves the names as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fonttable.h"

namespace vf {

class TSingleNameList;
class TGeneralFontInfoItem;

struct TNameField {
  uint16_t NameID = 0;
  std::string NameString;
};

class TNameLanguageList : public TObjectEx {
public:
  explicit TNameLanguageList(uint16_t aLanguageID) : LanguageID(aLanguageID) {}

  void Clear() { NameLanguageList.clear(); }
  int GetCount() const { return static_cast<int>(NameLanguageList.size()); }
  TNameField& Get(int aIndex) const;
  void Delete(int aIndex);
  // The last record of that name ID, or none.
  TNameField* FindNameField(uint16_t aNameID) const;
  // Stores the text up to its first NUL, replacing a record of the same ID.
  void SetNameString(uint16_t aNameID, const std::string& aNameString);
  bool GetNameString(uint16_t aNameID, std::string& aNameString) const;
  void DeleteNameString(uint16_t aNameID);
  bool ContainsNameId(uint16_t aNameId) const { return FindNameField(aNameId) != nullptr; }
  void Assign(const TNameLanguageList& aSource, int aSourcePlatformID = 0, int aDestPlatformID = 0);

  TExceptionClass ExceptionClass() const override;

  std::vector<std::unique_ptr<TNameField>> NameLanguageList;
  uint16_t LanguageID;
};

class TNamePlatformList : public TObjectEx {
public:
  TNamePlatformList(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID)
      : PlatformID(aPlatformID), PlatformSpecificEncodingID(aPlatformSpecificEncodingID) {}

  void Clear() { NameLanguageList.clear(); }
  int GetCount() const { return static_cast<int>(NameLanguageList.size()); }
  TNameLanguageList& Get(int aIndex) const;
  void Delete(int aIndex);
  void Remove(const TNameLanguageList* aLanguageList);
  TNameLanguageList* GetNameLanguageList(uint16_t aLanguageID) const;
  // Finds or creates the language list.
  TNameLanguageList& AddLanguage(uint16_t aLanguageId);
  void SetNameStringEx(uint16_t aLanguageID, uint16_t aNameID, const std::string& aNameString);
  bool GetNameStringEx(uint16_t aLanguageID, uint16_t aNameID, std::string& aNameString) const;
  void DeleteNameString(uint16_t aLanguageID, uint16_t aNameID);
  bool ContainsNameId(uint16_t aNameId) const;
  void Assign(const TNamePlatformList& aSource);
  // Every record of that name ID matches an entry of aNames of its language,
  // and there are as many such records as entries.
  bool SameStrings(const TSingleNameList& aNames, uint16_t aNameID) const;
  // Platforms 0 and 3 store two bytes per character.
  bool IsWide() const { return PlatformID == 0 || PlatformID == 3; }

  TExceptionClass ExceptionClass() const override;

  std::vector<std::unique_ptr<TNameLanguageList>> NameLanguageList;
  uint16_t PlatformID;
  uint16_t PlatformSpecificEncodingID;
};

enum class TValidNameIds : uint8_t { vniAll, vniFontSpecific, vniSubfamily, vniPostScript };

class TNameList : public TObjectEx {
public:
  void Clear() { NamePlatformList.clear(); }
  // Appends an empty platform list, even when the pair exists already.
  TNamePlatformList& AddPlatform(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID);
  void DeletePlatform(int aPlatformID, int aPlatformSpecificEncodingID);
  TNamePlatformList& Get(int aIndex) const;
  int GetCount() const { return static_cast<int>(NamePlatformList.size()); }
  // The last list of that pair; none for negative IDs.
  TNamePlatformList* GetNamePlatformList(int aPlatformID, int aPlatformSpecificEncodingID) const;
  void SetNameString(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID, const std::string& aNameString,
                     uint16_t aNameID, uint16_t aLanguageID);
  void DeleteNameString(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID, uint16_t aNameID,
                        uint16_t aLanguageID);
  // The lowest ID from 256 up that no list holds in any language.
  uint16_t GetNextAvailableFontSpecificNameId() const;
  // Macintosh lists get the default text under language 0, Windows lists
  // every entry under its language (never for name IDs 18 and 20).
  void FromSingleNameList(const TSingleNameList& aSingleNameList, uint16_t aNameID);
  // An existing name ID holding exactly aNames, or a new font-specific one.
  uint16_t ForceNameString(const TSingleNameList& aNames, TValidNameIds aValidNameIds);

  TExceptionClass ExceptionClass() const override;

  std::vector<std::unique_ptr<TNamePlatformList>> NamePlatformList;
};

struct TAdditionalFontNameInfo {
  std::string PreferredFamily, PreferredSubfamily, UniqueFontIdentifier, Copyright, Trademark, VersionString,
      Description, FontManufacturerName, FontVendorLink, FontDesigner, FontDesignerLink, LicenseAgreement,
      LicenseAgreementLink;
};

class TTableName : public TFontTable {
public:
  // Raises FontException for any tag other than "name".
  explicit TTableName(const TTag& aTableTag = TTag('n', 'a', 'm', 'e'));

  void Clear() { NameList.Clear(); }
  void LoadFromStream(TStream& aStream) override;
  // Reads only the names 1, 2, 4, 6, 16 and 17.
  void LoadFromStreamLight(TStream& aStream);
  // Raises when a string or the storage grows past 0xFFFF bytes.
  void SaveToStream(TStream& aStream) const override;

  TNamePlatformList& AddPlatform(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID) {
    return NameList.AddPlatform(aPlatformID, aPlatformSpecificEncodingID);
  }
  void DeletePlatform(int aPlatformID, int aPlatformSpecificEncodingID) {
    NameList.DeletePlatform(aPlatformID, aPlatformSpecificEncodingID);
  }
  TNamePlatformList* GetPlatform(int aPlatformID, int aPlatformSpecificEncodingID) const {
    return NameList.GetNamePlatformList(aPlatformID, aPlatformSpecificEncodingID);
  }
  int GetPlatformCount() const { return NameList.GetCount(); }
  TNamePlatformList& GetPlatforms(int aIndex) const { return NameList.Get(aIndex); }
  void ChangePlatform(int aPlatformID, int aSourcePlatformSpecificEncodingID, uint16_t aDestPlatformSpecificEncodingID);
  void SetNameString(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID, const std::string& aNameString,
                     uint16_t aNameID, uint16_t aLanguageID) {
    NameList.SetNameString(aPlatformID, aPlatformSpecificEncodingID, aNameString, aNameID, aLanguageID);
  }
  void DeleteNameString(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID, uint16_t aNameID,
                        uint16_t aLanguageID) {
    NameList.DeleteNameString(aPlatformID, aPlatformSpecificEncodingID, aNameID, aLanguageID);
  }
  void RemoveEmptyLanguageLists();

  void FillSingleNameList(TSingleNameList& aSingleNameList, uint16_t aNameID, bool aIsSymbol) const;
  void FromSingleNameList(const TSingleNameList& aSingleNameList, uint16_t aNameID) {
    NameList.FromSingleNameList(aSingleNameList, aNameID);
  }
  std::string GetBestNameString(bool aIsSymbol, uint16_t aNameID) const;
  // A negative platform asks for the preferred order of platforms.
  TAdditionalFontNameInfo GetAdditionalFontNameInfoEx(int aPrefPlatformID, int aPrefPlatformSpecificEncodingID) const;
  void AddFontNameInfo(TGeneralFontInfoItem& aItem, int aPrefPlatformID, int aPrefPlatformSpecificEncodingID) const;

  TNameList NameList;

private:
  void Read(TStream& aStream, bool aLight);
  // The caller's platform list when present, else the first of the preferred ones.
  const TNamePlatformList* ChoosePlatform(int aPrefPlatformID, int aPrefPlatformSpecificEncodingID) const;
};

}  // namespace vf
