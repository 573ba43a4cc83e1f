// TOpenTypeFeatureSetWriter: writes one feature set (the GSUB or the GPOS
// half of a split set) as a GSUB or GPOS table.
//
// The table is laid out from parts built apart: the script list (equal
// language systems and equal script tables written once), the feature list,
// the lookup list (equal lookups written once) and, for a variable font, the
// feature variations. Subtables write themselves and store their child
// tables through the subtable optimizer. TLookupObjectList::Build measures
// every lookup first and chooses the lookups written as extension lookups,
// the largest savings first, until the subtables and their child tables fit
// behind 16-bit offsets; an extension lookup whose shared child tables do
// not fit is written again with each subtable's child tables right behind it,
// and where those still reach too far (a base array of thousands of anchor
// offsets, whose anchors would stand behind the coverages and the mark
// array's anchors), with each child table's own children right behind it.
//
// Every 16-bit offset the writer itself places (header, script list,
// feature list, lookup list and lookup tables) is checked; one that does not
// fit raises a message that says which part grew too large, instead of a
// corrupt table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "layout/featuresetobject.h"
#include "layout/tableoptimizer.h"

namespace vf {

class TOpenTypeFeatureSet;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeature;
class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TTableOptimizer;

// One subtable of a lookup being written.
class TLookupSub {
public:
  explicit TLookupSub(TAbstractFeatureSetLookupSub* aLookupSub) : fLookupSub(aLookupSub) {}
  // The subtable's own bytes as measured.
  TMemoryStream fStream;
  // A subtable whose write gives the same bytes and child tables wherever
  // it goes is not written again: these bytes are copied and its child
  // tables (relative to its start) given to the optimizer.
  bool fReplay = false;
  std::vector<TPlainChildTable> fChildren;
  // A mark attachment subtable's write depends on nothing but the model:
  // the child tables its measuring made move to the real write, which
  // copies these bytes (fMoveFrom: its first entry in the measuring
  // optimizer).
  bool fMove = false;
  int fMoveFrom = 0;
  TMovedChildTables fMoved;
  // Where the wrapped subtable starts in the extension stream.
  int64_t fExtensionOffset = 0;
  // Where its 8-byte extension subtable starts in the subtable stream.
  int64_t fLookupOffset = 0;
  TAbstractFeatureSetLookupSub* fLookupSub;  // not owned
};

// One lookup being written, with its subtables.
class TLookup {
public:
  explicit TLookup(TAbstractFeatureSetLookup* aLookup) : fLookup(aLookup) {}
  std::vector<std::unique_ptr<TLookupSub>> fSubs;
  // The subtables' own bytes and their child tables (shared within the lookup).
  int64_t fSize = 0;
  int64_t fOptiSize = 0;
  TAbstractFeatureSetLookup* fLookup;  // not owned
  bool fExtended = false;
  // Where its lookup table starts in the lookup stream.
  int64_t fOffset = 0;
  // An earlier equal lookup whose table this one takes.
  TLookup* fDupe = nullptr;
  // The first subtable has child tables of its own.
  bool fFirstSubHasChildren = false;

  int SubTableCount() const { return static_cast<int>(fSubs.size()); }
  // What writing the lookup as an extension lookup saves below the
  // subtables' 16-bit offsets.
  int64_t Saving() const { return fSize + fOptiSize - 8 * static_cast<int64_t>(fSubs.size()); }
};

// The distinct lookups in the order Build considers them.
class TLookupRefList {
public:
  std::vector<TLookup*> fItems;
  // Ascending by saving; ties keep their order.
  void SortByStreamSize();
};

class TLookupObjectList : public TObjectEx {
public:
  std::string ClassName() const override { return "TLookupObjectList"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  std::vector<std::unique_ptr<TLookup>> fItems;
  // The distinct lookup tables together.
  int64_t fLookupHeaderSize = 0;
  // How far the lookup tables alone exceed 16-bit offsets, in steps of 5
  // percent.
  int fOverrunPercentage = 0;
  // The size of the subtable stream before child tables are placed.
  int64_t fOptimizerOffset = 0;

  // Measures every lookup of the set and chooses the extension lookups.
  void Build(TOpenTypeFeatureSet& aFeatureSet);
  int Count() const { return static_cast<int>(fItems.size()); }
  TLookup& operator[](int aIndex) const { return *fItems[static_cast<size_t>(aIndex)]; }
};

// The script list builders: language system tables and script tables held
// as bytes, equal ones once.
class TLangSysTable {
public:
  TMemoryStream fStream;
  int64_t fOffset = 0;
};

class TLangSysTables {
public:
  std::vector<std::unique_ptr<TLangSysTable>> fItems;
  // The table of the language's bytes; an earlier equal table when there is one.
  TLangSysTable* Force(const TOpenTypeFeatureLanguage& aLanguage);

private:
  std::vector<std::pair<std::vector<uint8_t>, TLangSysTable*>> fByBytes;
};

struct TLangSysRecord {
  TOpenTypeFeatureLanguage* fLanguage;  // not owned
  TLangSysTable* fLangSysTable;          // not owned
};

class TLangSysRecords {
public:
  std::vector<TLangSysRecord> fItems;
  int Count() const { return static_cast<int>(fItems.size()); }
};

class TScriptTable {
public:
  TMemoryStream fStream;
  int64_t fOffset = 0;
  TLangSysTable* fDefaultLangSysTable = nullptr;  // not owned
  TLangSysRecords fLangSysRecords;
  int64_t Size() const { return 4 + 6 * static_cast<int64_t>(fLangSysRecords.Count()); }
  bool Same(const TScriptTable& aOther) const;
};

class TScriptTables {
public:
  std::vector<std::unique_ptr<TScriptTable>> fItems;
  // An earlier table with the same default language system and records.
  TScriptTable* FindSame(const TScriptTable& aTable) const;
};

struct TScriptRecord {
  TOpenTypeFeatureScript* fScript;  // not owned
  TScriptTable* fScriptTable;        // not owned
};

class TScriptRecords {
public:
  std::vector<TScriptRecord> fItems;
  TScriptTables fScriptTables;
  TLangSysTables fLangSysTables;
  void AddScript(TOpenTypeFeatureScript& aScript);
};

class TOTLFScriptList : public TObjectEx {
public:
  explicit TOTLFScriptList(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}
  std::string ClassName() const override { return "TOTLFScriptList"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }
  TOpenTypeFeatureSet* fFeatureSet;  // not owned
  // The ScriptList table at the stream's position.
  void SaveToStream(TStream& aStream);
};

class TOpenTypeFeatureSetWriter : public TObjectEx {
public:
  explicit TOpenTypeFeatureSetWriter(TOpenTypeFeatureSet* aFeatureSet);
  ~TOpenTypeFeatureSetWriter() override;
  std::string ClassName() const override { return "TOpenTypeFeatureSetWriter"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  // The whole table at the stream's position.
  void SaveToStream(TStream& aStream);

  TOpenTypeFeatureSet* fFeatureSet;  // not owned
  // Compact placement of the subtables' child tables (measuring stays
  // normal: its sizes are an upper bound of the compact ones).
  bool fCompressOTLF = false;
  TLookupObjectList fHelper;
  TMemoryStream fLookupStream;
  TMemoryStream fSubTableStream;
  TMemoryStream fExtensionStream;
  int64_t fExtensionOffset = 0;
  int64_t fLookupListSize = 0;

private:
  bool CarriesFeatureVariations() const;
  void WriteFeatureVariations(TStream& aStream);
  void WriteFeatureList(TStream& aStream);
  void WriteFeatureTable(TStream& aStream, TOpenTypeFeature& aFeature);
  void WriteLookupList(TStream& aStream);
  void WriteLookup(TLookup& aLookup, TTableOptimizer& aOptimizer);
  void WriteExtendedSubTables(TLookup& aLookup, bool aOneBySubTable);
  // The subtable offset of a lookup table, checked against 16 bits.
  uint16_t CheckedSubTableOffset(int64_t aOffset) const;
  [[noreturn]] void RaiseOverrun() const;
  uint16_t ExtensionType() const;
};

// A 16-bit offset the writer places; one that does not fit raises aMessage
// through aOwner.
uint16_t CheckedLayoutOffset(const TObjectEx& aOwner, int64_t aOffset, const char* aMessage);

// The FeatureVariations table of a set that holds the features and lookups
// of one table (a half of the split set), at the stream's position; the
// table writer writes it behind the lookup list. Features and lookups are
// referred to by their ids, so the set's lists must be numbered
// (RebuildIds; PrepareForSave does it). Substitutions come in feature
// order, one per feature. A variation without substitutions is left out: the
// first record whose conditions hold is the one a shaper uses, and an empty
// one would hide a later variation of this table. A condition on an axis
// the font does not use raises EFeatureSetException.
void WriteFeatureVariationsTable(TOpenTypeFeatureSet& aFeatureSet, TStream& aStream);

}  // namespace vf
