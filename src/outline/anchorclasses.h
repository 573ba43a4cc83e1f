// The anchor classes of a font: the ordered list of named classes that tie
// base anchors to mark anchors, owned by the feature set, and its non-owning
// variant for temporary selections. The class itself (TAnchorClass, with its
// cursive kind) lives with the anchors in fontdata; this unit keeps the list,
// its project streams, the importance order used when several classes could
// attach a mark, and the choice of classes from a mark's combining class.
//
// Every list, owning or not, owns one extra cursive entry/exit class that is
// never one of its items; it is reached by index -1 and never streamed.
//
// Streams: the project form (int32 count, then per class a big-endian byte
// length and UTF-16BE characters) and the legacy form (int32 count whose first
// entry is the old cursive class, then per entry an int32 character count and
// UTF-16LE characters). Both readers check every count and length against
// the bytes that remain.
//
// Finding a class by name scans the items in order: class names are public
// fields of TAnchorClass that may change without the list knowing, so a name
// index kept between calls could answer stale results; bulk creation gathers
// the names once per call instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/anchors.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;
class TUnicodeNames;

class TAnchorClassList : public TObjectEx {
public:
  explicit TAnchorClassList(bool aOwnsObjects);
  ~TAnchorClassList() override;
  TAnchorClassList(const TAnchorClassList&) = delete;
  TAnchorClassList& operator=(const TAnchorClassList&) = delete;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  bool OwnsObjects() const { return fOwnsObjects; }
  int Count() const { return static_cast<int>(fItems.size()); }
  // An index outside the list is a clear error (the entry/exit class is not
  // an item: see FindClassByIndex).
  TAnchorClass& operator[](int aIndex) const;
  TAnchorClass& EntryExitClass() const { return *fEntryExitClass; }
  // Appends a class of another list; only a non-owning list takes one.
  void Add(TAnchorClass& aClass);
  // Takes the class out of the list (an owning list frees it); false when
  // it is not there.
  bool Remove(const TAnchorClass* aClass);
  void Clear();

  // A new class named aName appended, its id its position. Names may repeat.
  TAnchorClass& CreateClass(const std::string& aName);
  // A new class named "Anchor_" and the next counter value not in use.
  TAnchorClass& CreateUniqueClass();
  // aCount such classes at once, the names in use gathered once: the cost
  // grows with the list and aCount, not with their product.
  std::vector<TAnchorClass*> CreateUniqueClasses(int aCount);
  // The first class named exactly aName (case-sensitive), else nullptr.
  TAnchorClass* FindClass(const std::string& aName) const;
  TAnchorClass& ForceClass(const std::string& aName);
  // The item at aIndex, the entry/exit class for -1, else nullptr.
  TAnchorClass* FindClassByIndex(int aIndex) const;

  // An owning list copies names and ids; a non-owning one shares the source's classes.
  void Assign(const TAnchorClassList& aSource);
  // ForceClass of every name of aSource, in order.
  void Merge(const TAnchorClassList& aSource);
  // The very same class objects in the same order.
  bool Matches(const TAnchorClassList& aOther) const;
  void RebuildIds();
  // A stable sort of the classes (ids follow at the next RebuildIds).
  template <class Less>
  void Sort(Less aLess) {
    std::stable_sort(fItems.begin(), fItems.end(), aLess);
  }
  void ClearReferences();
  void ForceValidNames();

  // The classes a mark at aMasterCodePoint attaches with, by its combining
  // class; only existing classes are found, none is created.
  TMarkAnchorClasses GetMarkAnchorClasses(int32_t aMasterCodePoint, const TUnicodeNames& aNames) const;
  TMarkAnchorClasses GetMarkAnchorClasses(int32_t aMasterCodePoint) const;

  void SaveToStreamVX14(TStream& aStream) const;
  void LoadFromStreamVX14(TStream& aStream);
  void LoadFromStreamVX13(TStream& aStream);

private:
  TAnchorClass& Append(std::unique_ptr<TAnchorClass> aOwned, TAnchorClass* aClass);
  // "Anchor_" and the next counter value.
  std::string NextCounterName();
  // A stream's int32 count of items of at least aMinItemSize bytes, checked
  // against the bytes that remain.
  int32_t ReadCount(TStream& aStream, int aMinItemSize, const char* aWhat) const;

  bool fOwnsObjects;
  int fAnchorCounter = 0;
  std::unique_ptr<TAnchorClass> fEntryExitClass;
  std::vector<TAnchorClass*> fItems;
  std::vector<std::unique_ptr<TAnchorClass>> fOwned;
};

class TAnchorClassReferenceList : public TAnchorClassList {
public:
  TAnchorClassReferenceList() : TAnchorClassList(false) {}
};

// The importance score of an anchor-class name: one bit per telling part of
// the name, "stacked" highest, then "top", "bottom", "left", "right" ...
int AnchorClassImportance(const std::string& aName);

class TAnchorClassRefs : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TAnchorClass* operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  void Add(TAnchorClass* aClass) { fItems.push_back(aClass); }
  void Clear() { fItems.clear(); }
  // By descending importance; equal scores keep their order.
  void SortByImportance();

private:
  std::vector<TAnchorClass*> fItems;
};

}  // namespace vf
