// The building blocks of automatic glyph naming.
//
// TUniqueNameList hands out names and makes a taken name unique by a number
// suffix ("a", "a.1", "a.2"). TNewNames is one renaming run over a set of
// glyphs: it remembers every glyph's name from before the run, sets the new
// names through its unique list, and passes a new base name on to the
// suffixed glyphs that were named after the old base ("smart" renaming).
// TFontGlyphNameData is the layout model's TGlyphNameData as the font fills
// it: the substitutions that produce one glyph (its sources, TGNDSubst), from
// which it proposes a name.
//
// Names are compared exactly (case-sensitive). Every name the run sets is
// unique among the names the run has handed out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "font/complexglyphname.h"
#include "foundation/flathashindex.h"
#include "layout/glyphnamedata.h"

namespace vf {

class TGlyphContainer;

// The longest name unique numbering produces, in characters.
inline constexpr int cMaxUniqueGlyphNameLength = 63;

class TUniqueNameList {
public:
  TUniqueNameList() = default;
  // The index points into the list's own names: a list is moved, not copied.
  TUniqueNameList(const TUniqueNameList&) = delete;
  TUniqueNameList& operator=(const TUniqueNameList&) = delete;
  TUniqueNameList(TUniqueNameList&&) = default;
  TUniqueNameList& operator=(TUniqueNameList&&) = default;
  // aName when it is not handed out yet, else aName (cut when needed so the
  // result has at most 63 characters) with "." and the next free number
  // after the last one used for aName. The result is handed out.
  std::string ForceUniqueName(const std::string& aName);
  bool Contains(const std::string& aName) const { return Find(aName) != nullptr; }
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() {
    fIndex.Clear();
    fItems.clear();
  }
  // Room for aCount names without growing the index.
  void Reserve(size_t aCount) { fIndex.Reserve(aCount); }

private:
  // A name handed out with the last number used to make it unique.
  struct TItem {
    std::string Name;
    int Number = 0;
  };
  static uint64_t Key(std::string_view aName) { return std::hash<std::string_view>()(aName); }
  TItem* Find(std::string_view aName) const {
    return fIndex.Find(Key(aName), [&](const TItem* aItem) { return aItem->Name == aName; });
  }
  TItem& Add(std::string aName);

  // The names in the order handed out (a deque: they stay where they were
  // made), found through a flat index: nothing is allocated per name but
  // the text of a long one.
  std::deque<TItem> fItems;
  TFlatHashIndex<TItem> fIndex;
};

class TNewNames;

// One glyph of a renaming run.
class TNewName {
public:
  TNewName(TNewNames& aOwnerList, TGlyphContainer* aGlyph);

  TGlyphContainer* Glyph;
  // The name when the run began.
  std::string OriginalName;
  // That name taken apart, when asked: a run over a whole font keeps only
  // the names.
  TGlyphNameBaseSuffix Original() const { return TGlyphNameBaseSuffix::FromGlyphName(OriginalName); }

  // The glyph's current name.
  std::string NewName() const;
  // An empty value stands for the glyph's code-point name, or "glyph" and
  // its index without a code point; the value is made unique in the run.
  void SetNewName(const std::string& aValue);
  bool SmartRename() const { return fSmartRename; }

private:
  friend class TNewNames;
  TNewNames& fOwnerList;
  bool fSmartRename = false;
};

class TNewNames {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  // Raises std::out_of_range for an index outside the run.
  TNewName& operator[](int aIndex) { return fItems.at(static_cast<size_t>(aIndex)); }
  const TNewName& operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  TUniqueNameList& UniqueNames() { return fUniqueNames; }

  TNewName& AddFromGlyph(TGlyphContainer* aGlyph);
  // Only a glyph that has no name at the moment is renamed.
  void SetNewName(int aIndex, const std::string& aGlyphName);
  void SetNewNameSmart(int aIndex, const std::string& aGlyphName);
  // The name from before the run, in its current form when it is a legacy
  // name, when its ligature parts expand to code-point names.
  void SetNewAsOriginal(int aIndex);
  // The name SetNewAsOriginal gives the entry; false when it gives none.
  // Reads only the entry's old name, so it may run for many entries at once.
  bool OriginalAsNew(int aIndex, std::string& aName) const;
  // Unnamed glyphs that were called aOld with a suffix are named aNew with
  // the same suffix; nothing when the names are equal or either has one.
  void SetBase(const std::string& aOld, const std::string& aNew);
  // SetBase from the old to the new name of every smart rename.
  void ProcessSmartOnes();

private:
  void DoSetNewName(int aIndex, const std::string& aGlyphName, bool aSmart);

  // A deque: the entries of a whole font stay where they were made.
  std::deque<TNewName> fItems;
  TUniqueNameList fUniqueNames;
  // The entries whose old name has a suffix, by old base and script ("-"
  // between them); built by the first SetBase, so that a run over a large
  // font does not search every entry for each smart rename.
  std::map<std::string, std::vector<int>> fSuffixedByBase;
  bool fSuffixedByBaseValid = false;
};

// A proposed glyph name: base (with its script part) and suffix.
struct TGlyphNameInfo {
  bool Valid = false;
  std::string Base, Suffix;
};

// One way the layout makes a glyph; Glyphs are the input glyphs in order.
class TGNDSubst : public TGlyphNameSubstitution {
public:
  explicit TGNDSubst(bool aSingleSource) : fSingleSource(aSingleSource) {}
  bool fSingleSource;
  std::string fFeatureSuffix;

  // A single substitution from one named glyph: its base (with the script)
  // and its suffix, or the feature's suffix.
  TGlyphNameInfo NameFromSingle() const;
  // A ligature of two or more named glyphs: the bases joined by "_", the
  // first script and suffix seen, and the joining position the first and
  // last components give ("init", "isol" or "fina").
  TGlyphNameInfo NameFromLigature() const;
};

enum class TReboundStatus : uint8_t { rsIdle, rsFound, rsDone, rsRebound, rsReboundFound, rsReboundDone };

class TFontGlyphNameData : public TGlyphNameData {
public:
  explicit TFontGlyphNameData(TNewNames& aNewNames) : fNewNames(aNewNames) {}

  TNewNames& fNewNames;
  bool GlyphNameGenerated = false;
  std::string GeneratedBase, GeneratedSuffix;
  TReboundStatus ReboundStatus = TReboundStatus::rsIdle;

  int Count() const { return static_cast<int>(fList.size()); }
  TGNDSubst& operator[](int aIndex) { return fList.at(static_cast<size_t>(aIndex)); }
  const TGNDSubst& operator[](int aIndex) const { return fList.at(static_cast<size_t>(aIndex)); }

  // --- TGlyphNameData
  void SetSuffix(const std::string& aSuffix) override;
  // By the rank of the feature suffix (ligatures first, any other suffix
  // late, "aalt" last), then by the suffix.
  void SortByPreferredPrefix() override;
  TGlyphNameSubstitution& AddFromSingle() override;
  TGlyphNameSubstitution& AddFromLigature() override;

  // The glyph may take a proposal: it was rebound, or has neither a name
  // nor a proposal.
  bool AllowNameFrom() const;
  // The first valid proposal of the single (ligature) rule becomes the
  // generated name; whether there was one.
  bool NameFromSubstitute();
  bool NameFromLigature();

private:
  bool TakeProposal(const TGlyphNameInfo& aProposal);

  // The entries in place; a reference from AddFromSingle or AddFromLigature
  // holds until the next entry is added.
  std::vector<TGNDSubst> fList;
  int fLastSuffixIndex = -1;
};

}  // namespace vf
