/*
 * Implements what lookups of different kinds have in common, together with the feature set's list
 * of lookups and a list of plain lookup pointers. A lookup owns its subtables and passes most
 * model edits on to them, while it looks after its own flags and mark filter class. Loading,
 * assigning and cloning fill the objects first and resolve references afterwards, since a
 * reference can be resolved only once its target exists. Streams store the filter class as an id
 * that is read back as a list index, so ids have to be current before saving. Shaping walks a
 * segment once per lookup and offers each eligible position to the subtables.
 */
#include "layout/featuresetlookup.h"

#include <algorithm>

#include "foundation/garbagecollector.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "layout/featuresetnaming.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {
// The first letter sits in the lowest byte, which makes the value 0x646E6172. Tags compared with
// it must be packed the same way.
constexpr uint32_t cRandFeatureTag = 'r' | ('a' << 8) | ('n' << 16) | (uint32_t{'d'} << 24);
}

TAbstractFeatureSetLookup::TAbstractFeatureSetLookup(TOpenTypeFeatureSet* aFeatureSet)
    : TAbstractFeatureSetObject(aFeatureSet), fSubTables(std::make_unique<TFeatureSetLookupSubList>(aFeatureSet, this)) {}

TAbstractFeatureSetLookup::~TAbstractFeatureSetLookup() {
  // The subtables no longer belong to a lookup once this one is gone.
  for (const auto& sub : fSubTables->Items()) sub->fParent = nullptr;
  // The list may live on in the collector after this destructor ends, so neither it nor its
  // subtables may keep a pointer to the lookup.
  fSubTables->fParent = nullptr;
  TGarbageCollector::Collect(std::move(fSubTables));
}

void TAbstractFeatureSetLookup::SetFilterClass(TGlyphClass* aValue) {
  fFilterClass = aValue;
  UpdateFlags();
}

// Brings the mark filtering bit in line with the filter class and leaves the other bits alone.
// Code that assigns fFilterClass directly bypasses this step.
void TAbstractFeatureSetLookup::UpdateFlags() {
  if (fFilterClass)
    fFlags |= cLookupFlagUseMarkFilteringSet;
  else
    fFlags &= static_cast<uint16_t>(~cLookupFlagUseMarkFilteringSet);
}

int TAbstractFeatureSetLookup::GetContextInputCount() const {
  // A lookup without subtables counts as taking one input glyph; otherwise the first subtable
  // answers for the whole lookup.
  return fSubTables->Count() == 0 ? 1 : fSubTables->First()->GetContextInputCount();
}

// Both forms of AddSubTable create their subtable through this method, so a kind that holds
// subtables needs its own version. This one only reports the omission and raises.
std::unique_ptr<TAbstractFeatureSetLookupSub> TAbstractFeatureSetLookup::CreateSubTable() {
  LogAssertFmt(false, "Implement me in ancestor, and DO NOT call inherited!! \"%s\"", {ClassName()});
  RaiseError("Lookup type %d has no subtable kind", {static_cast<int>(GetLookupKind())});
}

void TAbstractFeatureSetLookup::DeleteMarkedGlyphs() {
  ForSubTables([](TAbstractFeatureSetLookupSub& s) { s.DeleteMarkedGlyphs(); });
  // Dropping the class through SetFilterClass also clears the filtering bit, so the flags do not
  // ask for a set that is gone.
  if (fFilterClass && fFilterClass->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion)) SetFilterClass(nullptr);
}

void TAbstractFeatureSetLookup::BreakClass(TGlyphClass* aClass) {
  ForSubTables([&](TAbstractFeatureSetLookupSub& s) { s.BreakClass(aClass); });
}

void TAbstractFeatureSetLookup::Clone(const TAbstractFeatureSetLookup& aLookup) {
  if (aLookup.GetLookupKind() != GetLookupKind()) RaiseError("Lookup type mismatch");
  // Cloning onto itself has to stop here, because the Clear below would wipe the source.
  if (&aLookup == this) return;
  Clear();
  fName = aLookup.fName;
  SetFlags(aLookup.fFlags);
  // This follows SetFlags so that the filtering bit is adjusted in the flags just copied. The
  // class pointer is taken over unmapped, unlike in DoAssign, so both lookups should belong to the
  // same feature set.
  SetFilterClass(aLookup.fFilterClass);
  // Ids are renumbered before the subtables are written, so that those put in the stream agree
  // with the current lists when they are read back a moment later.
  fFeatureSet->RebuildIds();
  TMemoryStream stream;
  aLookup.fSubTables->SaveToProjectStream(stream);
  // Writing leaves the position at the end, so the stream is rewound before loading.
  stream.SetPosition(0);
  fSubTables->LoadFromProjectStream(stream, cFeatureSetStreamVersion);
  ResolveReferences(nullptr);
}

void TAbstractFeatureSetLookup::CreatePrettySubTableNames(bool aForce) {
  for (int i = 0; i < fSubTables->Count(); ++i) {
    TAbstractFeatureSetLookupSub& sub = *(*fSubTables)[i];
    // The number is the subtable's position, not a count of blank names: if only the third one is
    // blank, it becomes "Subtable 3".
    if (aForce || Trim(sub.fName).empty()) sub.fName = SafeFormat("Subtable %d", {i + 1});
  }
}

TAbstractFeatureSetLookupSub* TAbstractFeatureSetLookup::AddSubTable(const std::string& aName) {
  TAbstractFeatureSetLookupSub* sub = fSubTables->Add(CreateSubTable());
  sub->fName = aName;
  return sub;
}

TAbstractFeatureSetLookupSub* TAbstractFeatureSetLookup::AddSubTable() {
  TAbstractFeatureSetLookupSub* sub = fSubTables->Add(CreateSubTable());
  // The count already includes the new subtable, so the first one is named "Subtable 1".
  sub->fName = SafeFormat("Subtable %d", {fSubTables->Count()});
  return sub;
}

// Names play no part in the comparison. Filter classes are compared by pointer, so equal classes
// from two feature sets do not match.
bool TAbstractFeatureSetLookup::Matches(const TAbstractFeatureSetLookup& aLookup) const {
  return GetLookupKind() == aLookup.GetLookupKind() && fFlags == aLookup.fFlags &&
         fFilterClass == aLookup.fFilterClass && fSubTables->Matches(*aLookup.fSubTables);
}

void TAbstractFeatureSetLookup::ReferenceClasses(bool aIncludeSingle) {
  if (fFilterClass) fFilterClass->Reference();
  ForSubTables([&](TAbstractFeatureSetLookupSub& s) { s.ReferenceClasses(aIncludeSingle); });
}

void TAbstractFeatureSetLookup::ReferenceLookups(bool aIncludeRev) {
  ForSubTables([&](TAbstractFeatureSetLookupSub& s) { s.ReferenceLookups(aIncludeRev); });
}

void TAbstractFeatureSetLookup::RemoveClass(TGlyphClass* aClass) {
  ForSubTables([&](TAbstractFeatureSetLookupSub& s) { s.RemoveClass(aClass); });
  if (fFilterClass == aClass) SetFilterClass(nullptr);
}

void TAbstractFeatureSetLookup::ResolveReferences(const TLookupList* aLookups) {
  ForSubTables([&](TAbstractFeatureSetLookupSub& s) { s.ResolveReferences(aLookups); });
}

void TAbstractFeatureSetLookup::BreakReferencedClasses() {
  ForSubTables([](TAbstractFeatureSetLookupSub& s) { s.BreakReferencedClasses(); });
}

void TAbstractFeatureSetLookup::NormalizeMarks() {
  // Ignoring marks altogether leaves nothing for a mark filter to select, so the class is dropped.
  if (fFlags & cLookupFlagIgnoreMarks) fFilterClass = nullptr;
}

void TAbstractFeatureSetLookup::MergeWith(TAbstractFeatureSetLookup& aLookup) {
  const int count = aLookup.fSubTables->Count();
  // The source's name survives in its subtables: a lookup "kern" with one subtable passes on
  // "kern", one with three passes on "kern_1" to "kern_3".
  for (int i = 0; i < count; ++i)
    (*aLookup.fSubTables)[i]->fName = count < 2 ? aLookup.fName : aLookup.fName + "_" + std::to_string(i + 1);
  // Without this return a merge with itself would never end, as each subtable taken from the front
  // would be added again at the back. The renaming above still takes place.
  if (&aLookup == this) return;
  while (aLookup.fSubTables->Count() > 0) {
    std::unique_ptr<TAbstractFeatureSetLookupSub> sub = aLookup.fSubTables->Extract(0);
    // The subtable's back pointer has to name its new owner, since the source lookup may be
    // deleted after the merge.
    sub->fParent = this;
    fSubTables->Add(std::move(sub));
  }
}

void TAbstractFeatureSetLookup::ApplyToRunFull(TScriptSegment& aSegment, int aAlternateIndex) {
  // The time limit is tested once per lookup, before the walk, and not at each position.
  if (aSegment.GetOutOfTime()) RaiseError("Shaping engine out of time");
  const TSegmentPass pass(aSegment);
  // Glyphs no subtable can act at are passed over; the trace records every
  // subtable tried, so it sees them all.
  const TGlyphBits* glyphs = aSegment.RecordsTrace() ? nullptr : &ShapingGlyphs(aSegment);
  // A set that holds every glyph filters nothing, so it is treated like no set at all and the walk
  // takes the simpler path.
  if (glyphs && glyphs->All()) glyphs = nullptr;
  aSegment.SetRunMode(IsRunModeReverse());
  aSegment.ResetRunIndex();
  const bool reverse = IsRunModeReverse();
  // Nothing to do when none of the lookup's glyphs was ever in the segment.
  if (glyphs && !glyphs->Intersects(aSegment.PresentGlyphs())) aSegment.SetRunIndex(reverse ? -1 : aSegment.Count());
  // The walk ends at index -1 in reverse and at Count going forward; the check above sets one of
  // these to skip the loop altogether.
  const int step = reverse ? -1 : 1;
  const uint32_t tag = aSegment.GetLastFeatureTag();
  // The walk visits only the positions whose glyph is in the lookup's set
  // (and, for a positional feature, whose joining form it wants): the
  // records of those a few visits ahead that the lookup will work at are
  // fetched meanwhile (a hint only: edits of the run may move them).
  const int form = glyphs ? aSegment.RequiredJoiningForm(tag) : 0;
  // Here ahead is the furthest position the fetch scan has reached, fetched counts the records
  // requested beyond the current visit, and exhausted says the scan has run off the segment and
  // need not be tried again.
  int ahead = aSegment.RunIndex();
  int fetched = 0;
  bool exhausted = false;
  for (;;) {
    // The search includes the current index, so a position that already qualifies is not skipped.
    // When none is left, the index falls outside the segment and the next test ends the loop.
    if (glyphs) aSegment.SetRunIndex(aSegment.NextIn(*glyphs, aSegment.RunIndex(), reverse, form));
    if (!aSegment.Running()) break;
    const int at = aSegment.RunIndex();
    if (!glyphs) {
      aSegment.FetchAhead(at + step * TScriptSegment::cFetchDistance);
    } else if (!exhausted) {
      // If the walk has caught up with the scan, the scan restarts from here. Otherwise this visit
      // has used up one fetched record. With a distance of 2 and eligible glyphs at 3, 5, 9 and
      // 12, the visit at 3 fetches 5 and 9, and the visit at 5 fetches only 12.
      if (reverse ? ahead >= at : ahead <= at) {
        ahead = at;
        fetched = 0;
      } else {
        --fetched;
      }
      while (fetched < TScriptSegment::cFetchDistance) {
        ahead = aSegment.NextIn(*glyphs, ahead + step, reverse, form);
        if (!aSegment.ValidIndex(ahead)) {
          exhausted = true;
          break;
        }
        // With a joining form the search has already filtered by feature. Without one the feature
        // is asked here, and a refused position does not count towards the distance.
        if (form == 0 && !aSegment.MayProcess(tag, ahead)) continue;
        aSegment.FetchForEdit(ahead);
        ++fetched;
      }
    }
    if (aSegment.DoProcess(aSegment.GetLastFeatureTag(), aSegment.RunIndex()))
      ApplyToRun1255(aSegment, aSegment.RunIndex(), aAlternateIndex);
    aSegment.NextRunIndex();
  }
  // Forward mode is restored so that a reverse lookup does not affect whatever uses the segment
  // next.
  aSegment.SetRunMode(false);
  // The right-to-left flag concerns cursive attachment only, and alignment waits until the whole
  // run has been walked.
  if (GetLookupKind() == TLookupKind::lkCursiveAttachment && (fFlags & cLookupFlagRightToLeft)) aSegment.AlignCursive();
}

const TGlyphBits& TAbstractFeatureSetLookup::ShapingGlyphs(const TScriptSegment& aSegment) const {
  // The set is the union of what the subtables report. One that cannot name its glyphs returns
  // false, which widens the set to all glyphs and ends the loop. A lookup without subtables gets
  // an empty set, so the walk has nothing to visit.
  return aSegment.SubtableIndex<TGlyphBits>(this, [&] {
    auto glyphs = std::make_unique<TGlyphBits>();
    for (int i = 0; i < fSubTables->Count() && !glyphs->All(); ++i)
      if (!(*fSubTables)[i]->AddShapingGlyphs(*glyphs)) glyphs->AddAll();
    return glyphs;
  });
}

bool TAbstractFeatureSetLookup::ApplyToRun1255(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) {
  // For the 'rand' feature the caller's choice of alternate is replaced by -1; other features pass
  // it on unchanged.
  const int alternate = aSegment.GetLastFeatureTag() == cRandFeatureTag ? -1 : aAlternateIndex;
  return fSubTables->ApplyToRun(aSegment, aIndex, alternate);
}

std::string TAbstractFeatureSetLookup::GetDisplayNameEx() const {
  std::string text = fName;
  const int items = GetItemCount();
  // Negative counts mean there is nothing to show. With 3 items the text gains " (3/10)" if the
  // full count is 10, or " (3)" if the full count is negative.
  if (items >= 0) {
    const int full = GetFullItemCount();
    text += full >= 0 ? SafeFormat(" (%d/%d)", {items, full}) : SafeFormat(" (%d)", {items});
  }
  if (fRefCount == 0) text += " <- not used!";
  return text;
}

void TAbstractFeatureSetLookup::DoAssign(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::DoAssign(aSource);
  const auto& source = static_cast<const TAbstractFeatureSetLookup&>(aSource);
  fFlags = source.fFlags;
  // The source may belong to another feature set, so its class is looked up in this one instead of
  // sharing the pointer.
  if (source.fFilterClass) fFilterClass = fFeatureSet->fGlyphClasses.GetClass(source.fFilterClass);
  fSubTables->Assign(*source.fSubTables);
}

// Only the base data and the flags are taken over; the filter class and the subtables are left as
// they are.
void TAbstractFeatureSetLookup::DoAssignByRef(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::DoAssignByRef(aSource);
  fFlags = static_cast<const TAbstractFeatureSetLookup&>(aSource).fFlags;
}

void TAbstractFeatureSetLookup::WriteFilterClass(TStream& aStream) const {
  // Two integers are written because ReadFilterClass reads two. The first is always -1, and the
  // second is the class id, or -1 without a class.
  WriteInteger(aStream, -1);
  WriteInteger(aStream, fFilterClass ? fFilterClass->fId234 : -1);
}

void TAbstractFeatureSetLookup::ReadFilterClass(TStream& aStream) {
  const TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = 0; i < 2; ++i) {
    const int32_t id = ReadInteger(aStream);
    // An id outside the list, such as -1, leaves the field unchanged, so callers that need a fresh
    // value clear it first. Of two valid ids the second wins.
    if (classes.ValidIndex(id)) fFilterClass = classes[id];
  }
}

void TAbstractFeatureSetLookup::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetObject::LoadFromProjectStreamVX13(aStream, aVersion);
  // Each part is read only from versions that contain it: none of the two up to version 2, flags
  // alone from 3 to 6, flags and filter class from 7 on. Reading a part that is not there would
  // shift everything after it.
  if (aVersion > 2) fFlags = ReadWord(aStream);
  if (aVersion > 6) {
    ReadFilterClass(aStream);
    NormalizeMarks();
  }
  fSubTables->LoadFromProjectStream(aStream, aVersion);
}

void TAbstractFeatureSetLookup::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetObject::SaveToProjectStreamVX14(aStream);
  WriteWord(aStream, fFlags);
  WriteFilterClass(aStream);
  fSubTables->SaveToProjectStream(aStream);
}

// The undo record covers the filter class and the subtables only; LoadFromUndoStream has to read
// them in this order.
void TAbstractFeatureSetLookup::SaveToUndoStream(TStream& aStream) {
  WriteFilterClass(aStream);
  fSubTables->SaveToUndoStream(aStream);
}

void TAbstractFeatureSetLookup::LoadFromUndoStream(TStream& aStream) {
  // A record saved without a filter class holds two -1 values, which ReadFilterClass passes over,
  // so the old class must be removed beforehand.
  fFilterClass = nullptr;
  ReadFilterClass(aStream);
  fSubTables->LoadFromUndoStream(aStream);
  ResolveReferences(nullptr);
}

void TAbstractFeatureSetLookup::Clear() {
  TAbstractFeatureSetObject::Clear();
  fFlags = 0;
  fFilterClass = nullptr;
  fSubTables->Clear();
}

// --- the lookup list

void TFeatureSetLookupList::ForceUniqueName(TAbstractFeatureSetLookup& aLookup, bool aUseTypeDesc) {
  // Suffixes are built on the original name, so repeated clashes give "abc_1" and then "abc_2",
  // not "abc_1_2". A name that is already unique is left alone.
  const std::string remembered = aLookup.fName;
  int n = 0;
  while (!HasUniqueName(aLookup)) {
    ++n;
    aLookup.fName = aUseTypeDesc ? SafeFormat("%s%d", {aLookup.LookupTypeDescription(), n})
                                 : SafeFormat("%s_%d", {remembered, n});
  }
}

// A context subtable starts with one empty rule to fill in.
void TFeatureSetLookupList::InitForFirstUse(TAbstractFeatureSetLookup& aLookup) {
  ForceUniqueName(aLookup, true);
  aLookup.AddSubTable();
  if (auto* context = dynamic_cast<TAbstractContextBaseLookupSub*>(aLookup.SubTables().First())) {
    context->fRules.Add(std::make_unique<TContextRule>(fFeatureSet));
    context->CreatePrettyRuleNames(false);
  }
}

void TFeatureSetLookupList::DeleteEmptyLookups() {
  // Going down keeps the indexes still to be visited valid when a lookup is removed.
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->SubTables().Count() == 0) fFeatureSet->DeleteLookup(Items(i));
}

void TFeatureSetLookupList::Assign(const TFeatureSetLookupList& aSource) {
  // As in Clone, the source must not be this list, because it is cleared next.
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.fItems) fFeatureSet->AddLookup(source->GetLookupKind())->Assign(source.get());
  // References are resolved after the loop because a lookup may refer to one that comes later in
  // the list.
  RebuildIds();
  ResolveReferences(nullptr);
}

void TFeatureSetLookupList::CreatePrettyNames(bool aForce) {
  TLookupNamingCounter counter;
  for (auto& lookup : fItems) {
    // The counter also advances for lookups that keep their names, so a generated number reflects
    // the lookup's place and not how many names were blank.
    const int number = counter.IncGetCount(*lookup);
    if (aForce || Trim(lookup->fName).empty())
      lookup->fName = SafeFormat("%s%d", {lookup->LookupTypeDescription(), number});
    lookup->CreatePrettySubTableNames(aForce);
  }
}

void TFeatureSetLookupList::ForceValidNames() {
  for (auto& lookup : fItems) lookup->ForceValidName();
  CreatePrettyNames(false);
}

uint16_t TFeatureSetLookupList::UsedLookupFlags() const {
  uint16_t flags = 0;
  for (const auto& lookup : fItems) flags |= lookup->fFlags;
  return flags;
}

int TFeatureSetLookupList::GetMaxContext() const {
  int result = 0;
  for (const auto& lookup : fItems) result = std::max(result, lookup->GetMaxContext());
  return result;
}

// Substitution lookups go first because OpenType applies them before positioning, which then works
// on the glyphs they produce. Unreferenced lookups are skipped, so reference counts must be up to
// date.
int TFeatureSetLookupList::MarkGlyphFlags() {
  int total = 0;
  for (auto& lookup : fItems)
    if (lookup->IsGSUB() && lookup->fRefCount > 0) total += lookup->MarkGlyphFlags();
  for (auto& lookup : fItems)
    if (lookup->IsGPOS() && lookup->fRefCount > 0) total += lookup->MarkGlyphFlags();
  return total;
}

void TFeatureSetLookupList::ReferenceClasses(bool aIncludeSingle) {
  for (auto& lookup : fItems) lookup->ReferenceClasses(aIncludeSingle);
}

void TFeatureSetLookupList::ReferenceLookups(bool aIncludeRev) {
  for (auto& lookup : fItems) lookup->ReferenceLookups(aIncludeRev);
}

void TFeatureSetLookupList::RemoveClass(TGlyphClass* aClass) {
  for (auto& lookup : fItems) lookup->RemoveClass(aClass);
}

// Removes in constant time at the cost of order: taking index 1 from A B C D E leaves A E C D. The
// caller owns the returned lookup. For the last index there is no gap to fill.
std::unique_ptr<TAbstractFeatureSetLookup> TFeatureSetLookupList::ReplaceByLast(int aIndex) {
  const size_t at = Check(aIndex);
  std::unique_ptr<TAbstractFeatureSetLookup> replaced = std::move(fItems[at]);
  if (at + 1 < fItems.size()) fItems[at] = std::move(fItems.back());
  fItems.pop_back();
  ItemsRemoved();
  return replaced;
}

void TFeatureSetLookupList::RemoveLookup(TAbstractFeatureSetLookup* aLookup) {
  for (auto& lookup : fItems) lookup->RemoveLookup(aLookup);
}

void TFeatureSetLookupList::ResolveReferences(const TLookupList* aLookups) {
  for (auto& lookup : fItems) lookup->ResolveReferences(aLookups);
}

void TFeatureSetLookupList::DeleteEmptySubTables() {
  for (auto& lookup : fItems) lookup->RemoveEmptySubTables();
}

void TFeatureSetLookupList::PrepareForFontSave() {
  for (auto& lookup : fItems) lookup->PrepareForFontSave();
}

void TFeatureSetLookupList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 4);
  for (int32_t i = 0; i < count; ++i) {
    // Only the low byte holds the kind, matching the single byte value the saver widens to an
    // integer.
    const auto kind = static_cast<TLookupKind>(ReadInteger(aStream) & 0xFF);
    fFeatureSet->AddLookup(kind)->LoadFromProjectStreamVX13(aStream, aVersion);
  }
  RebuildIds();
  ResolveReferences(nullptr);
}

void TFeatureSetLookupList::SaveToProjectStream(TStream& aStream) {
  WriteInteger(aStream, Count());
  for (auto& lookup : fItems) {
    // The kind precedes the lookup's data because the loader must create the right class before it
    // can read the rest.
    WriteInteger(aStream, static_cast<uint8_t>(lookup->GetLookupKind()));
    lookup->SaveToProjectStreamVX14(aStream);
  }
}

bool TLookupList::Contains(const TAbstractFeatureSetLookup* aLookup) const {
  return std::find(fItems.begin(), fItems.end(), aLookup) != fItems.end();
}

// Entries keep the order in which they were first added, and a repeated pointer is ignored. Each
// call searches the whole list.
void TLookupList::AddUnique(TAbstractFeatureSetLookup* aLookup) {
  if (!Contains(aLookup)) fItems.push_back(aLookup);
}

void TLookupList::AddUniqueRange(const TLookupList& aRange) {
  for (TAbstractFeatureSetLookup* lookup : aRange.fItems) AddUnique(lookup);
}

void TLookupList::RemoveRange(const TLookupList& aRange) {
  std::erase_if(fItems, [&](const TAbstractFeatureSetLookup* l) { return aRange.Contains(l); });
}

// The explicit instantiation has the list template's members for lookups compiled here.
template class TFeatureSetObjectList<TAbstractFeatureSetLookup>;

}  // namespace vf
