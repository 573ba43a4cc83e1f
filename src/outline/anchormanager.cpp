/*
 * Reads a block of old anchor data into a flat list of entries and turns these into glyph anchors.
 * LoadFromStream checks the format, reads the classes into a local list, then the entries, whose
 * class pointers lead into that local list. ConvertEntries replaces the font's classes and maps
 * each entry's class to its counterpart by position. The read entries must be cleared before the
 * local list goes, on success and on failure alike. An entry reaches the glyphs and the format
 * check through its parent list and that list's manager, so it needs its parent before it reads.
 */
#include "outline/anchormanager.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "outline/glyphanchors.h"

namespace vf {

namespace {

// The smallest entry of each format: glyph index, an Anchor table of format 1
// (format 1) or an anchor count (format 2), class number and flags.
constexpr int kMinEntrySize[] = {0, 4 + 6 + 4 + 4, 4 + 4 + 4 + 4};

}  // namespace

// --- TAnchorClassManagerEntry

TAnchorClassManagerEntry::TAnchorClassManagerEntry(TAnchorClassManagerEntries* aParent, TGlyphAccess* aGlyph,
                                                   bool aMark, TAnchorClass* aClass)
    : fGlyph(aGlyph), fMark(aMark), fParent(aParent), fClass(aClass) {
  LogAssert(fParent != nullptr, "Parent MUST be assigned!");
}

TAnchorClassManagerEntry::TAnchorClassManagerEntry(TAnchorClassManagerEntries* aParent, TGlyphAccess* aGlyph,
                                                   bool aMark, int16_t aX, int16_t aY, TAnchorClass* aClass)
    : TAnchorClassManagerEntry(aParent, aGlyph, aMark, aClass) {
  TOTGPOSAnchor& a = fAnchors.ForceAnchor(0);
  a.fXCoord = aX;
  a.fYCoord = aY;
}

TAnchorClassManagerEntry::TAnchorClassManagerEntry(TAnchorClassManagerEntries* aParent, TGlyphAccess* aGlyph,
                                                   bool aMark, const TOTGPOSAnchor* aAnchor, TAnchorClass* aClass)
    : TAnchorClassManagerEntry(aParent, aGlyph, aMark, aAnchor ? aAnchor->fXCoord : int16_t{0},
                               aAnchor ? aAnchor->fYCoord : int16_t{0}, aClass) {}

void TAnchorClassManagerEntry::DeleteAnchor(int32_t aAnchorIndex) {
  if (aAnchorIndex < 0 || aAnchorIndex >= fAnchors.Count())
    RaiseClassError(Format("Anchor index out of bounds (%d of %d)", {aAnchorIndex, fAnchors.Count()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  // The list has no removal in the middle: rebuild it without that anchor.
  TOTGPOSAnchorList kept;
  // The kept anchors close up: deleting index 1 of three moves the anchor at 2 to 1. Forcing the
  // anchor at kept.Count() appends one each time.
  for (int32_t i = 0; i < fAnchors.Count(); ++i) {
    if (i == aAnchorIndex) continue;
    const TOTGPOSAnchor& source = *fAnchors.FindAnchor(i);
    TOTGPOSAnchor& a = kept.ForceAnchor(kept.Count());
    a.Assign(source);
    // Flags and reference count are set after Assign, so the kept anchor has the source's values
    // whatever Assign does with them.
    a.fFlags = source.fFlags;
    a.fRefCount = source.fRefCount;
  }
  fAnchors = std::move(kept);
}

void TAnchorClassManagerEntry::RemoveInheritedAnchors() {
  // Going backwards lets a run of inherited anchors at the end go completely: with own, inherited,
  // inherited, index 2 is removed, which makes index 1 the last, and it is removed too. An
  // inherited anchor before an own one keeps its place in the list, so the later anchors stay with
  // their ligature components.
  for (int32_t i = fAnchors.Count() - 1; i >= 0; --i) {
    TOTGPOSAnchor* a = fAnchors.FindAnchor(i);
    if (!a->WasInherited()) continue;
    if (i == fAnchors.Count() - 1)
      DeleteAnchor(i);
    else
      fAnchors.DeleteAnchor(i);
  }
}

TGlyphAccess* TAnchorClassManagerEntry::ReadGlyph(TStream& aStream) const {
  return fParent->Parent()->GlyphAnchors().GlyphByIndex(ReadInteger(aStream));
}

void TAnchorClassManagerEntry::ReadClassAndFlags(TStream& aStream, const TAnchorClassList& aClasses) {
  const int32_t number = ReadInteger(aStream);
  // The count itself is a valid number, because 0 is taken by the cursive class: with three
  // classes 0 to 3 pass, and 3 selects aClasses[2].
  if (number < 0 || number > aClasses.Count())
    RaiseClassError(Format("Anchor class number out of bounds (%d of %d)", {number, aClasses.Count()}),
                    ExceptionClassOf<EArgumentOutOfRangeException>());
  // The pointer leads into aClasses, so the entry must not be used for its class after that list
  // is gone.
  fClass = number == 0 ? &aClasses.EntryExitClass() : &aClasses[number - 1];
  // The other flag bits are ignored: 3 gives a mark anchor, 2 does not.
  fMark = (ReadInteger(aStream) & 1) != 0;
}

void TAnchorClassManagerEntry::LoadFromStreamVX13(TStream& aStream, int32_t aVersion,
                                                  const TAnchorClassList& aClasses) {
  fParent->Parent()->CheckFormat(aVersion);
  if (aVersion == 2) return LoadFromStreamVX13V2(aStream, aClasses);
  // The first integer decides the form of the anchors. A 5 is glyph 5 with one Anchor table; -2
  // followed by 5 is glyph 5 with a counted list. The form must be settled before the anchors are
  // read, as the class number starts where they end.
  int32_t index = ReadInteger(aStream);
  const bool counted = index == -2;
  if (counted) index = ReadInteger(aStream);
  fGlyph = fParent->Parent()->GlyphAnchors().GlyphByIndex(index);
  if (counted)
    fAnchors.LoadFromStreamLegacyV2(aStream);
  else
    fAnchors.LoadFromStreamLegacyV1(aStream);
  ReadClassAndFlags(aStream, aClasses);
}

void TAnchorClassManagerEntry::LoadFromStreamVX13V2(TStream& aStream, const TAnchorClassList& aClasses) {
  fGlyph = ReadGlyph(aStream);
  fAnchors.LoadFromStream(aStream);
  ReadClassAndFlags(aStream, aClasses);
}

// --- TAnchorClassManagerEntries

TAnchorClassManagerEntry& TAnchorClassManagerEntries::Add(std::unique_ptr<TAnchorClassManagerEntry> aEntry) {
  // The list owns the entry from here. Entries are allocated singly, so the returned reference
  // survives growth of the vector and ends when the entry is removed.
  fItems.push_back(std::move(aEntry));
  return *fItems.back();
}

int32_t TAnchorClassManagerEntries::IndexOfEntry(const TGlyphAccess* aGlyph, bool aMark,
                                                 const TAnchorClass* aClass) const {
  // Glyph and class are compared by address. Add does not check for duplicates, so of several
  // equal entries the first is found, and DeleteEntry removes just that one.
  for (int32_t i = 0; i < Count(); ++i) {
    const TAnchorClassManagerEntry& e = *fItems[static_cast<size_t>(i)];
    if (e.Glyph() == aGlyph && e.Mark() == aMark && e.AnchorClass() == aClass) return i;
  }
  return -1;
}

TAnchorClassManagerEntry* TAnchorClassManagerEntries::FindEntry(const TGlyphAccess* aGlyph, bool aMark,
                                                                const TAnchorClass* aClass) const {
  const int32_t i = IndexOfEntry(aGlyph, aMark, aClass);
  return i < 0 ? nullptr : fItems[static_cast<size_t>(i)].get();
}

void TAnchorClassManagerEntries::DeleteEntry(const TGlyphAccess* aGlyph, bool aMark, const TAnchorClass* aClass) {
  const int32_t i = IndexOfEntry(aGlyph, aMark, aClass);
  if (i >= 0) fItems.erase(fItems.begin() + i);
}

void TAnchorClassManagerEntries::DeleteClassReferences(const TAnchorClass* aClass) {
  // Backwards, so that erasing an entry does not make the loop skip the one that moves into its
  // place.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->AnchorClass() == aClass) fItems.erase(fItems.begin() + i);
}

void TAnchorClassManagerEntries::ClearReferences() {
  // Sets the entries' reference counts to zero; no entry is removed.
  for (auto& e : fItems) e->ClearReferences();
}

void TAnchorClassManagerEntries::RebuildIds() {
  // An id is the entry's position at the time of this call. Adding or deleting entries does not
  // renew the ids, so call this again afterwards.
  for (int32_t i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->SetId(i);
}

void TAnchorClassManagerEntries::LoadFromStreamVX13(TStream& aStream, int32_t aVersion,
                                                    const TAnchorClassList& aClasses) {
  // Must come before the size check below, which uses the version as an index into kMinEntrySize.
  fParent->CheckFormat(aVersion);
  if (aStream.Remaining() < 4) RaiseError("Anchor block truncated: the entry count is missing");
  const int32_t count = ReadInteger(aStream);
  // Refuses an impossible count before any entry is allocated. With 100 bytes left in format 1,
  // five entries of at least 18 bytes (90) pass and six (108) raise. The product is taken in 64
  // bits because a large count would overflow 32.
  if (count < 0 || int64_t{count} * kMinEntrySize[aVersion] > aStream.Remaining())
    RaiseError("Anchor block: %d entries cannot fit in the %d bytes that remain", {count, aStream.Remaining()});
  for (int32_t i = 0; i < count; ++i) {
    // Glyph and class are placeholders until the entry has read its own. It joins the list after a
    // complete read, so one that raises halfway is freed here.
    auto entry = std::make_unique<TAnchorClassManagerEntry>(this, nullptr, false, nullptr);
    entry->LoadFromStreamVX13(aStream, aVersion, aClasses);
    Add(std::move(entry));
  }
}

// --- TAnchorManager

TAnchorManager::TAnchorManager(TGlyphAnchors& aAnchors)
    : fAnchors(aAnchors), fEntries(std::make_unique<TAnchorClassManagerEntries>(this)) {}

TAnchorManager::~TAnchorManager() = default;

void TAnchorManager::CheckFormat(int32_t aFormat) const {
  if (aFormat != 1 && aFormat != 2) RaiseError("Unsupported anchor format %.8x", {aFormat});
}

void TAnchorManager::LoadFromStream(TStream& aStream) {
  const int32_t format = ReadInteger(aStream);
  CheckFormat(format);
  // Everything is read and checked before the font changes.
  TAnchorClassList classes(true);
  classes.LoadFromStreamVX13(aStream);
  fEntries->Clear();
  try {
    fEntries->LoadFromStreamVX13(aStream, format, classes);
    ConvertEntries(classes);
  } catch (...) {
    // The entries point into the local class list, which is destroyed as the exception leaves.
    fEntries->Clear();
    throw;
  }
  fEntries->Clear();
}

void TAnchorManager::ConvertEntries(const TAnchorClassList& aReadClasses) {
  TAnchorClassList& target = fAnchors.AnchorClasses();
  // The classes about to be freed take their anchors with them; the entry/exit
  // class is never replaced.
  for (int i = 0; i < target.Count(); ++i) fAnchors.DeleteClassReferences(&target[i]);
  // This must follow the loop above, which needs the old class addresses, and precede the
  // conversion below, which needs the new ones.
  target.Assign(aReadClasses);
  // Translates a class of the read list to the font's class at the same index, so it relies on
  // Assign keeping the order. The entry/exit class stands outside the indexed list and is matched
  // first.
  auto classOf = [&](const TAnchorClass* aRead) -> TAnchorClass* {
    if (aRead == &aReadClasses.EntryExitClass()) return &target.EntryExitClass();
    for (int i = 0; i < aReadClasses.Count(); ++i)
      if (&aReadClasses[i] == aRead) return &target[i];
    return nullptr;
  };
  TFontMaster* master = fAnchors.DesignSpace().DefaultMaster();
  for (int32_t i = 0; i < fEntries->Count(); ++i) {
    TAnchorClassManagerEntry& e = (*fEntries)[i];
    TOTGPOSAnchorList& anchors = fAnchors.ForceAnchors(e.Glyph(), classOf(e.AnchorClass()), e.Mark(), master);
    // Anchors already there win. Of two entries with the same glyph, class and mark flag the
    // second is dropped, unless the first brought no anchors; cursive anchors the glyph already
    // had at this master also stay.
    if (anchors.Count() == 0) anchors.Assign(e.Anchors());
  }
}

}  // namespace vf
