// TOpenTypeFeatureSetReader: one GSUB or GPOS table read into a feature set
// that may already hold the other table's objects. The reader walks the
// lookup, feature and script lists (in that order: features refer to lookups
// by index, language systems to features) and the FeatureVariations; every
// lookup subtable decodes its own bytes (LoadFromFontStream). Lookup indexes
// stay those of this table: fLookupList keeps one entry per LookupList
// record, empty for a lookup that was dropped.
//
// Damage policy: a subtable that cannot be read costs only itself, a lookup
// whose header cannot be read or that the layout model refuses costs only
// itself (its entry stays empty), and each loss is a warning; the subtables
// of one lookup that cannot be read are told once, with their count. Lists
// whose counts go past the data are read as far as they reach. Nested
// extension lookups and extension subtables that point at themselves are
// refused.
//
// Budget: reading does a bounded amount of work per byte of the table. Every
// lookup, subtable, language system and feature or lookup reference read
// costs one unit, a subtable that cannot be read eight (it is not read again
// when its lookup table is listed again); a table has eight units per byte
// plus a fixed allowance, and when they run out the rest of the table is
// skipped with a warning. A lookup table that several LookupList entries
// share is read again for each, at most cMaxLookupRereads times per table;
// further entries stand for the lookup read first at that table. The ClassDef and Coverage tables the subtables
// read spend a second budget of the same size (TClassReadBudget): one unit
// per record and per glyph, so that subtables sharing one large ClassDef
// cannot multiply its cost; once it is spent, the subtables that read more
// fail as damaged ones do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fontdata/lookuptypes.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;
class TOpenTypeFeatureSet;
class TOpenTypeFeature;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureLanguage;
class TAbstractFeatureSetLookup;

// A warning for the caller: aContinue (true on entry) set to false ends the
// reading with an error of that message.
using TOnOTLFTableReaderWarning = std::function<void(const std::string& aMessage, bool& aContinue)>;

struct TReaderLookup {
  int32_t fOffset = 0;  // the lookup table's stream position
  TAbstractFeatureSetLookup* fLookup = nullptr;  // in the feature set; none when dropped
};

class TReaderLookupList {
public:
  std::vector<TReaderLookup> fItems;

  int Count() const { return static_cast<int>(fItems.size()); }
  const TReaderLookup& operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  void AddLookup(int32_t aOffset, TAbstractFeatureSetLookup* aLookup) {
    fFirst.try_emplace(aOffset, fItems.size());
    fItems.push_back({aOffset, aLookup});
  }
  // The first entry of that offset; nullptr when there is none.
  const TReaderLookup* FindByOffset(int32_t aOffset) const;

private:
  // The index of each offset's first entry: a list of 65,535 lookups is
  // checked for repeats without comparing every pair.
  std::unordered_map<int32_t, size_t> fFirst;
};

class TOpenTypeFeatureSetReader : public TObjectEx {
public:
  static constexpr int cMaxLookupRereads = 64;

  explicit TOpenTypeFeatureSetReader(TOpenTypeFeatureSet* aFeatureSet);
  ~TOpenTypeFeatureSetReader() override;

  TOpenTypeFeatureSet* fFeatureSet;
  TReaderLookupList fLookupList;
  int fFeatureOffset = 0;
  int fLookupOffset = 0;
  bool fScriptLangCheck = false;
  TOnOTLFTableReaderWarning fOnWarning;

  // Reads the table that begins at the stream's position.
  void LoadFromStream(TStream& aStream);

protected:
  virtual void ReadLangSysTable(TStream& aStream, TOpenTypeFeatureLanguage& aLanguage);
  virtual void ReadScriptList(TStream& aStream);
  virtual void ReadScriptTable(TStream& aStream, TOpenTypeFeatureScript& aScript);
  virtual void ReadFeatureList(TStream& aStream);
  virtual void ReadFeatureTable(TStream& aStream, TOpenTypeFeature& aFeature);
  virtual void ReadLookupList(TStream& aStream);
  virtual void ReadLookup(TStream& aStream);
  virtual void ReadFeatureVariations(TStream& aStream);
  virtual std::unique_ptr<TAbstractFeatureSetLookup> GetLookupClass(uint16_t aLookupType) = 0;
  virtual TLookupTable Table() const = 0;

  // Logs the message and hands it to fOnWarning.
  void RaiseWarning(const std::string& aMessage);

private:
  // Takes aUnits of the budget; false (after one warning) once it is spent.
  bool Spend(int64_t aUnits);
  // The number of aItemSize-byte items of a declared count that fit behind
  // the stream's position; fewer than declared is logged.
  int FittingCount(TStream& aStream, int aCount, int aItemSize, const char* aWhat);
  void ReadParams(TStream& aStream, TOpenTypeFeature& aFeature, int64_t aAt);
  void MergeScript(TOpenTypeFeatureScript& aExisting, const TOpenTypeFeatureScript& aNew);
  void AppendFeatures(TOpenTypeFeatureLanguage& aTarget, const TOpenTypeFeatureLanguage& aSource);

  int64_t fTableSize = 0;
  int64_t fBudget = 0;
  bool fBudgetSpent = false;
  int fRereads = 0;
  // Subtables that could not be read: the lookup table's position shifted
  // left by 16 bits, or-ed with the subtable's offset.
  std::unordered_set<int64_t> fFailedSubtables;
};

class TGSUBOpenTypeFeatureSetReader : public TOpenTypeFeatureSetReader {
public:
  using TOpenTypeFeatureSetReader::TOpenTypeFeatureSetReader;

protected:
  std::unique_ptr<TAbstractFeatureSetLookup> GetLookupClass(uint16_t aLookupType) override;
  TLookupTable Table() const override { return TLookupTable::ltGSUB; }
};

class TGPOSOpenTypeFeatureSetReader : public TOpenTypeFeatureSetReader {
public:
  using TOpenTypeFeatureSetReader::TOpenTypeFeatureSetReader;

protected:
  std::unique_ptr<TAbstractFeatureSetLookup> GetLookupClass(uint16_t aLookupType) override;
  TLookupTable Table() const override { return TLookupTable::ltGPOS; }
};

}  // namespace vf
