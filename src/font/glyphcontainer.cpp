#include "font/glyphcontainer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "outline/glyphanchors.h"
#include "font/palettes.h"
#include "font/pendingmasters.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/glyphnames.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tagsettings.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "variation/fontmasters.h"
#include "variation/variablefonts.h"

namespace vf {

namespace {

using GS = TGlyphContainerState;

}  // namespace

TGlyphContainer::TGlyphContainer(TFontContainer* aFontContainer, bool aTemp)
    : fFontContainer(aFontContainer) {
  if (!aTemp) fStates.Include(GS::gsNew);
}

TGlyphContainer::~TGlyphContainer() {
  if (TAnchorSelection* selection = fAnchorSelection.Get()) selection->fOnChange = nullptr;
  if (TColorGlyphs* colors = fColorGlyphs.Get()) {
    colors->fOnChange = nullptr;
    colors->fOnSelectionChange = nullptr;
  }
  if (TTagObject* tag = fTagObject.Get()) tag->fOnChange = nullptr;
}

TGlyphLayers& TGlyphContainer::MakeLayers() const {
  // Under the glyph's lock, so that threads asking at once share one list;
  // a pending master is in the list before the list is published.
  const std::lock_guard<std::mutex> lock(AddressLock(this));
  return fLayers.Need([this] {
    auto layers = std::make_unique<TGlyphLayers>(const_cast<TGlyphContainer*>(this));
    if (fPendingMasters) {
      fPendingMasters->Make(*layers, fPendingIndex);
      fMadeAsRead = true;
    }
    return layers;
  });
}

void TGlyphContainer::SetPendingMaster(std::shared_ptr<TPendingMasters> aMasters, int32_t aIndex) {
  if (fLayers.Get()) RaiseError("The glyph " + fName + " has its layers already");
  fPendingMasters = std::move(aMasters);
  fPendingIndex = aIndex;
  fPendingComponents = fPendingMasters && (*fPendingMasters)[aIndex].Facts.Components > 0;
}

void TGlyphContainer::ReleaseMasterRecord() {
  if (!fPendingMasters || !fLayers.Get()) return;
  fPendingMasters.reset();
  fPendingIndex = -1;
  fPendingComponents = false;
  fMasterRecordReleased = true;
}

const TPendingMaster* TGlyphContainer::PendingMaster() const {
  return MasterPending() ? &(*fPendingMasters)[fPendingIndex] : nullptr;
}

TPendingMaster* TGlyphContainer::PendingMasterToFill() {
  return MasterPending() ? &(*fPendingMasters)[fPendingIndex] : nullptr;
}

std::span<TGlyphAccess* const> TGlyphContainer::RecordComponentGlyphs() const {
  return fPendingMasters->ComponentGlyphs(fPendingIndex);
}

bool TGlyphContainer::PendingMembersChanged() {
  // In the bracket that read it, the glyph is new, as are the glyphs of
  // paths alone whose masters are pending: none is asked.
  if (fStates.Contains(GS::gsNew)) return false;
  // Every glyph is asked, as the made master's outline asks them.
  bool changed = false;
  for (TGlyphAccess* g : PendingComponentGlyphs())
    if (g && g->HasMemberChanges()) changed = true;
  return changed;
}

TGlyphContainerStates TGlyphContainer::ComponentStates() const {
  if (const TGlyphLayers* layers = LayersIfMade()) return layers->HasChangingDependancy();
  TGlyphContainerStates result;
  for (TGlyphAccess* glyph : PendingComponentGlyphs())
    if (glyph) result |= glyph->GetStates();
  return result;
}

void TGlyphContainer::ComponentStateGlyphs(std::vector<TGlyphAccess*>& aGlyphs) const {
  aGlyphs.clear();
  if (const TGlyphLayers* layers = LayersIfMade()) {
    std::vector<TGlyphAccess*> outline;
    for (int32_t i = 0; i < layers->Count(); ++i) {
      (*layers)[i].Outline().ComponentGlyphs(outline);
      aGlyphs.insert(aGlyphs.end(), outline.begin(), outline.end());
    }
  } else {
    const std::span<TGlyphAccess* const> glyphs = PendingComponentGlyphs();
    aGlyphs.assign(glyphs.begin(), glyphs.end());
  }
  std::erase(aGlyphs, nullptr);
}

namespace {

// Whether a layer of aLayers, or the list itself, reports an outline or
// metrics change in the bracket under way.
bool LayersReportChange(const TGlyphLayers& aLayers) {
  if (aLayers.States().Contains(TLayerState::lsOutlineChanged)) return true;
  for (int32_t i = 0; i < aLayers.Count(); ++i)
    if (aLayers[i].States().Contains(TLayerState::lsOutlineChanged)) return true;
  return false;
}

}  // namespace

// The walks over the glyphs components reach (a named namespace, as
// TPendingMemberWalk holds one).
namespace member_walks {

// The glyphs a walk looks through and their members: a pending glyph's
// are its record's, and only a pending composite is looked through.
struct TPendingMembers {
  static bool LooksThrough(const TGlyphContainer& aGlyph) { return !aGlyph.PendingComponentGlyphs().empty(); }
  static std::span<TGlyphAccess* const> Members(const TGlyphContainer& aGlyph, std::vector<TGlyphAccess*>&) {
    return aGlyph.PendingComponentGlyphs();
  }
};

// As above, and a made glyph is looked through to the glyphs of its
// layers' components.
struct TReadMembers {
  static bool LooksThrough(const TGlyphContainer& aGlyph) {
    return !(aGlyph.MasterPending() && aGlyph.PendingComponentGlyphs().empty());
  }
  static std::span<TGlyphAccess* const> Members(const TGlyphContainer& aGlyph, std::vector<TGlyphAccess*>& aOwn) {
    if (aGlyph.MasterPending()) return aGlyph.PendingComponentGlyphs();
    aGlyph.ComponentStateGlyphs(aOwn);
    return aOwn;
  }
};

std::atomic<int64_t> gLookedThrough{0};

// Depth first through the glyphs the members of a glyph reach (TMembers
// says which), on a stack of its own: whether aAsk answers true for one of
// them. Each glyph met is asked; one that TMembers looks through is looked
// through once a walk: a glyph looked through to its end without an answer
// answers the same from any other way down, and composites that share
// their components would otherwise be walked once for every path,
// exponentially often. A glyph met again on the walk's own way down
// answers aCycleAnswer.
//
// Kept across walks (when asked to, until a walk meets such a glyph, from
// when on nothing is kept): a glyph a walk looked through to its end without an answer
// answers no for every later walk, as everything it reaches was asked and
// answered no; a glyph on the way down to a yes answer answers yes for
// later walks until a master is made (making one changes what glyphs are
// looked through, and the answers aAsk gives).
template <class TMembers>
class TMemberWalk {
public:
  // aAsk is kept by reference. Unless aKeeps, nothing is kept across walks
  // (each walk starts afresh).
  TMemberWalk(const std::function<bool(TGlyphContainer&)>& aAsk, bool aCycleAnswer, bool aKeeps)
      : fAsk(aAsk), fCycleAnswer(aCycleAnswer), fKeeps(aKeeps) {}

  // Whether a walk is under way (one of its asks asking again).
  bool Busy() const { return fBusy; }

  bool Any(const TGlyphContainer& aRoot) {
    // A glyph with no members to look through answers no, as it asks none.
    if (!TMembers::LooksThrough(aRoot)) return false;
    fBusy = true;
    ++fWalk;
    fEntered.clear();
    if (!fKeeps) {
      fSlots.clear();
      if (!fIndex.empty()) fIndex.clear();
    }
    const int64_t madeAt = TPendingMasters::MadeCount();
    size_t root = Find(aRoot);
    if (root == kNone) {
      root = Add(aRoot);
    } else if (const TState state = Known(fSlots[root], madeAt); state == TState::No || state == TState::Yes) {
      fBusy = false;
      return state == TState::Yes;
    }
    bool found = false, cycle = false;
    Enter(aRoot, root);
    while (!fStack.empty()) {
      TFrame& top = fStack.back();
      if (top.Next == top.Members.size()) {
        fSlots[top.Slot].State = TState::Finished;
        fStack.pop_back();
        continue;
      }
      TGlyphAccess* member = top.Members[top.Next++];
      if (!member) continue;
      auto& glyph = static_cast<TGlyphContainer&>(*member);
      if (fAsk(glyph)) {
        found = true;
        break;
      }
      if (!TMembers::LooksThrough(glyph)) continue;
      size_t slot = Find(glyph);
      const TState state = slot == kNone ? TState::Unknown : Known(fSlots[slot], madeAt);
      if (state == TState::OnPath) {
        cycle = true;
        if (fCycleAnswer) {
          found = true;
          break;
        }
        continue;
      }
      if (state == TState::Finished || state == TState::No) continue;
      if (state == TState::Yes) {
        found = true;
        break;
      }
      if (slot == kNone) slot = Add(glyph);
      Enter(glyph, slot);
    }
    gLookedThrough.fetch_add(fLookedThrough, std::memory_order_relaxed);
    fLookedThrough = 0;
    fStack.clear();
    fBusy = false;
    if (!fKeeps) return found;
    if (cycle || TPendingMasters::MadeCount() != madeAt) {
      fKeeps = false;
      fSlots.clear();
      fIndex.clear();
    } else {
      for (const size_t slot : fEntered)
        fSlots[slot] = fSlots[slot].State == TState::Finished ? TSlot{fSlots[slot].Glyph, TState::No, 0}
                                                              : TSlot{fSlots[slot].Glyph, TState::Yes, madeAt};
    }
    return found;
  }

private:
  enum class TState : uint8_t { Unknown, OnPath, Finished, No, Yes };
  // OnPath and Finished hold for walk Stamp only; Yes while Stamp masters
  // were made.
  struct TSlot {
    const TGlyphContainer* Glyph;
    TState State = TState::Unknown;
    int64_t Stamp = 0;
  };
  struct TFrame {
    size_t Slot;
    std::span<TGlyphAccess* const> Members;
    size_t Next = 0;
    std::vector<TGlyphAccess*> Own;
  };
  static constexpr size_t kNone = SIZE_MAX;
  // Up to this many glyphs are found by looking along the slots; past it
  // through an index.
  static constexpr size_t kLinear = 16;

  TState Known(const TSlot& aSlot, int64_t aMadeAt) const {
    switch (aSlot.State) {
      case TState::OnPath: case TState::Finished:
        return aSlot.Stamp == fWalk ? aSlot.State : TState::Unknown;
      case TState::Yes:
        return aSlot.Stamp == aMadeAt ? TState::Yes : TState::Unknown;
      default:
        return aSlot.State;
    }
  }

  size_t Find(const TGlyphContainer& aGlyph) const {
    if (fSlots.size() <= kLinear) {
      for (size_t i = 0; i < fSlots.size(); ++i)
        if (fSlots[i].Glyph == &aGlyph) return i;
      return kNone;
    }
    const auto it = fIndex.find(&aGlyph);
    return it == fIndex.end() ? kNone : it->second;
  }

  size_t Add(const TGlyphContainer& aGlyph) {
    fSlots.push_back({&aGlyph});
    if (fSlots.size() == kLinear + 1)
      for (size_t i = 0; i < fSlots.size(); ++i) fIndex.emplace(fSlots[i].Glyph, i);
    else if (fSlots.size() > kLinear + 1)
      fIndex.emplace(&aGlyph, fSlots.size() - 1);
    return fSlots.size() - 1;
  }

  void Enter(const TGlyphContainer& aGlyph, size_t aSlot) {
    fSlots[aSlot].State = TState::OnPath;
    fSlots[aSlot].Stamp = fWalk;
    ++fLookedThrough;
    if (fKeeps) fEntered.push_back(aSlot);
    TFrame& frame = fStack.emplace_back(TFrame{aSlot, {}, 0, {}});
    frame.Members = TMembers::Members(aGlyph, frame.Own);
  }

  const std::function<bool(TGlyphContainer&)>& fAsk;
  bool fCycleAnswer;
  bool fKeeps;
  bool fBusy = false;
  int64_t fWalk = 0;
  int64_t fLookedThrough = 0;  // this walk's
  std::vector<TSlot> fSlots;
  std::unordered_map<const TGlyphContainer*, size_t> fIndex;
  std::vector<TFrame> fStack;
  std::vector<size_t> fEntered;  // this walk's, while kept
};

}  // namespace member_walks

namespace {

using member_walks::TMemberWalk;

// Whether every glyph the components of aGlyph reach is as read: each one
// named is asked, and looked through to the glyphs of its own components
// (of its record while pending, else of its layers). A glyph met again on
// the way answers false.
// Asked of every pending composite that takes its metrics from its first
// component whenever linked metrics are brought up to date: each thread
// keeps one walk, so that its lists are not made anew for every ask.
bool MembersAsRead(const TGlyphContainer& aGlyph) {
  static const std::function<bool(TGlyphContainer&)> changed = [](TGlyphContainer& aMember) {
    return !aMember.MasterAsRead();
  };
  using TWalk = TMemberWalk<member_walks::TReadMembers>;
  thread_local TWalk walk(changed, true, false);
  if (walk.Busy()) return !TWalk(changed, true, false).Any(aGlyph);
  return !walk.Any(aGlyph);
}

}  // namespace

struct TPendingMemberWalk::TState {
  TState(std::function<bool(TGlyphContainer&)> aAsk, bool aCycleAnswer)
      : Ask(std::move(aAsk)), Walk(Ask, aCycleAnswer, true) {}
  std::function<bool(TGlyphContainer&)> Ask;
  member_walks::TMemberWalk<member_walks::TPendingMembers> Walk;
};

TPendingMemberWalk::TPendingMemberWalk(std::function<bool(TGlyphContainer&)> aAsk, bool aCycleAnswer)
    : fState(std::make_unique<TState>(std::move(aAsk), aCycleAnswer)) {}

TPendingMemberWalk::~TPendingMemberWalk() = default;

bool TPendingMemberWalk::Any(const TGlyphContainer& aGlyph) { return fState->Walk.Any(aGlyph); }

int64_t TPendingMemberWalk::LookedThroughCount() { return member_walks::gLookedThrough.load(std::memory_order_relaxed); }

bool TGlyphContainer::AnyPendingMember(const std::function<bool(TGlyphContainer&)>& aAsk, bool aCycleAnswer) const {
  return TMemberWalk<member_walks::TPendingMembers>(aAsk, aCycleAnswer, false).Any(*this);
}

bool TGlyphContainer::ComponentsUseGlyph(int32_t aGlyphIndex) {
  if (TGlyphLayers* layers = LayersIfMade()) return layers->UsesGlyph(aGlyphIndex);
  // As the made master's outline finds, looking through its components: a
  // glyph met again on the way uses every glyph.
  return AnyPendingMember(
      [aGlyphIndex](TGlyphContainer& aMember) {
        if (aMember.GetGlyphIndex() == aGlyphIndex) return true;
        if (aMember.MasterPending()) return false;
        TOutlineBase* outline = aMember.MainOutline();
        return outline && outline->UsesGlyph(aGlyphIndex);
      },
      true);
}

TAnchorSelection& TGlyphContainer::GetAnchorSelection() const {
  return fAnchorSelection.Need([this] {
    auto selection = std::make_unique<TAnchorSelection>();
    TGlyphContainer* self = const_cast<TGlyphContainer*>(this);
    selection->fOnChange = [self] { self->AnchorSelectionChanged(); };
    return selection;
  });
}

TColorGlyphs& TGlyphContainer::ColorGlyphs() const {
  return fColorGlyphs.Need([this] {
    auto colors = std::make_unique<TColorGlyphs>();
    TGlyphContainer* self = const_cast<TGlyphContainer*>(this);
    colors->fOnChange = [self](TColorGlyphs&) { self->TypePropertyChanged(); };
    colors->fOnSelectionChange = [self](TColorGlyphs&) { self->Layers().ColorSelectionChanged(); };
    return colors;
  });
}

TTagObject& TGlyphContainer::TagObject() const {
  return fTagObject.Need([this] {
    auto tag = std::make_unique<TTagObject>(fFontContainer ? &fFontContainer->Tags() : nullptr);
    TGlyphContainer* self = const_cast<TGlyphContainer*>(this);
    tag->fOnChange = [self](TTagObject&) { self->TagPropertyChanged(); };
    return tag;
  });
}

TMemoryStream& TGlyphContainer::ColorSVGDocument() const {
  return fColorSVGDocument.Need([] { return std::make_unique<TMemoryStream>(); });
}

bool TGlyphContainer::HasColorMemberChanges() const {
  const TColorGlyphs* colors = fColorGlyphs.Get();
  return colors && colors->HasMemberChanges();
}

int32_t TGlyphContainer::ColorLayerCount() const {
  const TColorGlyphs* colors = fColorGlyphs.Get();
  return colors ? colors->Count() : 0;
}

int64_t TGlyphContainer::SvgDocumentSize() const {
  TMemoryStream* document = fColorSVGDocument.Get();
  return document ? document->Size() : 0;
}

// --- states and flags

void TGlyphContainer::SetStates(TGlyphContainerStates aEnter, TGlyphContainerStates aLeave) {
  // Asserted only when it fails: the message would otherwise be built as a
  // string on every one of the many state changes of a load.
  if (fFontContainer && !fFontContainer->IsUpdating())
    LogAssert(false, "Do not change the state outside begin-end-updates!");
  const bool changing = fStates.Contains(GS::gsChanging);
  fStates = (fStates | aEnter) - aLeave;
  if (fFontContainer && fFontContainer->fChangingLog && changing != fStates.Contains(GS::gsChanging))
    fFontContainer->fChangingLog->push_back(this);
}

void TGlyphContainer::MarkForDeletion() { SetStates({GS::gsDeletePending, GS::gsStoreDataForUndo}, {}); }
void TGlyphContainer::MarkChanging() { MarkState(GS::gsChanging); }
void TGlyphContainer::MarkChanged() { SetStates({GS::gsChanged}, {GS::gsChanging}); }
void TGlyphContainer::MarkAnchors() { MarkState(GS::gsProcessedAnchors); }
void TGlyphContainer::AnchorsChanged() { MarkState(GS::gsAnchorChanged); }
void TGlyphContainer::AnchorSelectionChanged() { MarkState(GS::gsAnchorSelectionChanged); }
void TGlyphContainer::TypePropertyChanged() { MarkState(GS::gsPropertyChanged); }
void TGlyphContainer::TagPropertyChanged() { MarkState(GS::gsTagChanged); }

void TGlyphContainer::ResetStates() {
  fStates.Clear();
  if (TColorGlyphs* colors = fColorGlyphs.Get()) colors->ResetStates();
  if (TGlyphLayers* layers = LayersIfMade()) {
    if (fMadeAsRead && LayersReportChange(*layers)) fMadeAsRead = false;
    layers->ResetStates();
  }
}

void TGlyphContainer::DoFlagChange(TGlyphContainerFlags aEnter, TGlyphContainerFlags aLeave) {
  fFlags = (fFlags | aEnter) - aLeave;
}

void TGlyphContainer::UpdateGlyphMemberFlags() {
  for (TGlyphAccess* g : PendingComponentGlyphs())
    if (g) static_cast<TGlyphContainer*>(g)->DoFlagChange({TGlyphContainerFlag::gfIsCompositeGlyphMember}, {});
  if (TOutlineBase* outline = MainOutlineIfMade(); outline && outline->HasComposites()) {
    std::vector<TGlyphAccess*> glyphs;
    outline->ComponentGlyphs(glyphs);
    for (TGlyphAccess* g : glyphs)
      if (g) static_cast<TGlyphContainer*>(g)->DoFlagChange({TGlyphContainerFlag::gfIsCompositeGlyphMember}, {});
  }
  for (int32_t i = 0; i < ColorLayerCount(); ++i)
    fColorGlyphs.Get()->Items(i).fGlyph->DoFlagChange({TGlyphContainerFlag::gfIsColorGlyphMember}, {});
}

bool TGlyphContainer::HasGlyphMembers() {
  if (ColorLayerCount() > 0 || !PendingComponentGlyphs().empty()) return true;
  TOutlineBase* outline = MainOutlineIfMade();
  return outline && outline->HasComposites();
}

bool TGlyphContainer::HasMemberChanges() {
  if (fStates.Contains(GS::gsOutlineChanged)) return true;
  if (fStates.Contains(GS::gsProcessedOutlineChanged)) return false;
  fStates.Include(GS::gsProcessedOutlineChanged);
  if (TGlyphLayers* layers = LayersIfMade(); layers ? layers->HasMemberChanges() : PendingMembersChanged()) {
    fStates.Include(GS::gsOutlineChanged);
    return true;
  }
  return false;
}

bool TGlyphContainer::HasChangedDependancy() {
  if (fStates.Contains(GS::gsChanged)) return true;
  if (fStates.Contains(GS::gsProcessedChanged)) return false;
  fStates.Include(GS::gsProcessedChanged);
  const auto pendingChanged = [this] {
    const std::span<TGlyphAccess* const> glyphs = PendingComponentGlyphs();
    return std::any_of(glyphs.begin(), glyphs.end(), [](TGlyphAccess* g) { return g && g->HasChangedDependancy(); });
  };
  if (TGlyphLayers* layers = LayersIfMade(); layers ? layers->HasChangedDependancy() : pendingChanged()) {
    fStates.Include(GS::gsChanged);
    return true;
  }
  return false;
}

// --- properties

void TGlyphContainer::SetName(const std::string& aValue) {
  fNameChanged = true;
  // The name ends before the first NUL or line break; most names have none
  // and are taken without a cut copy. One pass over the name looks for all
  // three.
  const auto end =
      std::find_if(aValue.begin(), aValue.end(), [](char c) { return c == '\0' || c == '\n' || c == '\r'; });
  const std::string_view value(aValue.data(), static_cast<size_t>(end - aValue.begin()));
  if (value == fName) return;
  TypePropertyChanged();
  fName.assign(value);
}

std::string TGlyphContainer::DisplayName() const {
  std::string result = "#" + std::to_string(fGlyphIndex);
  if (!fName.empty()) result += " " + fName;
  return result;
}

const std::string& TGlyphContainer::Expression(TExpressionDestination aDestination) const {
  return fExpressions[static_cast<size_t>(aDestination)];
}

void TGlyphContainer::SetExpression(TExpressionDestination aDestination, const std::string& aValue) {
  fExpressions.Set(static_cast<size_t>(aDestination), Trim(aValue));
  TypePropertyChanged();
}

void TGlyphContainer::ClearExpressions() {
  for (int i = 0; i < 6; ++i) SetExpression(static_cast<TExpressionDestination>(i), {});
}

void TGlyphContainer::SetOTType(TGlyphOpenTypeType aValue) {
  fOTType = aValue;
  TypePropertyChanged();
  if (TGlyphLayers* layers = LayersIfMade()) layers->InvalidateCompatibility();
}

void TGlyphContainer::SetLigaCompCount(int32_t aValue) {
  fLigaCompCount = aValue;
  TypePropertyChanged();
  if (TGlyphLayers* layers = LayersIfMade()) layers->InvalidateCompatibility();
}

void TGlyphContainer::SetExportOptions(TGlyphExportOptions aValue) {
  if (aValue == fExportOptions) return;
  fExportOptions = aValue;
  TypePropertyChanged();
}

void TGlyphContainer::SetAutoAttach(bool aValue) {
  if (aValue == fAutoAttach) return;
  fAutoAttach = aValue;
  TypePropertyChanged();
}

TGlyphOpenTypeType TGlyphContainer::OTTypeUsed() const {
  return fOTType == TGlyphOpenTypeType::gotAuto ? fOTTypeCalc : fOTType;
}

int32_t TGlyphContainer::LigaCompCountUsed() const {
  if (fOTType == TGlyphOpenTypeType::gotAuto && fOTTypeCalc == TGlyphOpenTypeType::gotLigature)
    return fLigaCompCountCalc > 0 ? fLigaCompCountCalc : 1;
  return fOTType == TGlyphOpenTypeType::gotLigature && fLigaCompCount > 0 ? fLigaCompCount : 1;
}

// --- code points

namespace {

// The first code point of a sorted list that is neither a control character
// nor private use; else the last private-use one, else the last control
// character other than 0, tab, line feed and carriage return.
template <class TList>
int32_t PreferredOfSorted(const TList& aCodePoints) {
  int32_t remembered = -1;
  for (int32_t cp : aCodePoints) {
    const bool privateUse = cp >= 0xE000 && cp <= 0xF8FF;
    if (cp >= 0x20 && !privateUse) return cp;
    if (privateUse)
      remembered = cp;
    else if (remembered != 0 && remembered != 9 && remembered != 10 && remembered != 13)
      remembered = cp;
  }
  return remembered;
}

}  // namespace

int32_t TGlyphContainer::GetPreferredCodePoint() {
  // Sorted lists are only read, so that passes on all cores may ask other
  // glyphs once each glyph has sorted its own.
  if (!std::is_sorted(fCodepoints.begin(), fCodepoints.end())) fCodepoints.Sort();
  return PreferredOfSorted(fCodepoints);
}

int32_t TGlyphContainer::PreferredCodePointOfCopy() const {
  std::vector<int32_t> codePoints(fCodepoints.begin(), fCodepoints.end());
  std::sort(codePoints.begin(), codePoints.end());
  return PreferredOfSorted(codePoints);
}

int32_t TGlyphContainer::FirstCodePoint() const {
  int32_t result = -1;
  for (int32_t cp : fCodepoints)
    if (result < 0 || cp < result) result = cp;
  return result;
}

bool TGlyphContainer::IsMarkEx() const {
  if (OTTypeUsed() == TGlyphOpenTypeType::gotMark) return true;
  const int32_t cp = FirstCodePoint();
  if (cp <= 0) return false;
  const TUnicodeMapping* info = UnicodeNames().UnicodeCodePointInfo(cp);
  return info && info->GeneralCategory == TGeneralCategory::gcNonspacingMark;
}

bool TGlyphContainer::MappedToUnicodeCodepoint() const {
  for (int32_t cp : fCodepoints)
    if (!IsExcludedCodePoint(cp)) return true;
  return false;
}

bool TGlyphContainer::IsUsed() const {
  using GF = TGlyphContainerFlag;
  if (fFlags.Contains(GF::gfOTLFGSUB) || fFlags.Contains(GF::gfIsCompositeGlyphMember) ||
      fFlags.Contains(GF::gfIsColorGlyphMember) || fFlags.Contains(GF::gfUVS))
    return true;
  return UsedForItself();
}

bool TGlyphContainer::UsedForItself() const {
  if (IsMapped()) {
    for (int32_t cp : fCodepoints)
      if (cp > 0) return true;
    return false;
  }
  return fGlyphIndex == 0 && (fName == ".notdef" || fName.empty());
}

bool TGlyphContainer::IsAccessible() const {
  return IsMapped() || fFlags.Contains(TGlyphContainerFlag::gfUVS) || fFlags.Contains(TGlyphContainerFlag::gfOTLFGSUB);
}

void TGlyphContainer::ClearCodePoints() {
  if (fFontContainer) fFontContainer->DeleteByGlyph(this);
  fCodepoints.Clear();
}

// --- layers and colour

double TGlyphContainer::DefaultMasterHorDiff() {
  const TOutlineMetrics* metrics = DefaultMetrics();
  return metrics ? metrics->HorDiff() : 0;
}

TOutlineMetrics* TGlyphContainer::DefaultMetrics() const {
  TGlyphLayerMaster* layer = Layers().DefaultMaster();
  return layer ? &layer->Metrics() : nullptr;
}

bool TGlyphContainer::HasColor() const { return ColorLayerCount() > 0 || SvgDocumentSize() > 0; }

bool TGlyphContainer::HasTag(int32_t aTagIndex) const {
  const TTagObject* tag = fTagObject.Get();
  return tag && tag->GetTagType() == TTagType::ttIndex && tag->GetTagIndex() == aTagIndex;
}

bool TGlyphContainer::UsesColor(int32_t aIndex) const {
  for (int32_t i = 0; i < ColorLayerCount(); ++i)
    if (fColorGlyphs.Get()->Items(i).fPaletteEntryIndex == aIndex) return true;
  return false;
}

// Clearing colour layers not made yet reports the change an empty stack's
// Clear reports, without making the stack.
void TGlyphContainer::ClearColorGlyphs() {
  if (TColorGlyphs* colors = fColorGlyphs.Get())
    colors->Clear();
  else
    TypePropertyChanged();
}

void TGlyphContainer::ClearColor() {
  ClearColorGlyphs();
  if (TMemoryStream* document = fColorSVGDocument.Get()) document->Clear();
}

void TGlyphContainer::RemoveDeletedGlyphsFromColor() {
  for (int32_t i = ColorLayerCount() - 1; i >= 0; --i)
    if (fColorGlyphs.Get()->Items(i).fGlyph->States().Contains(GS::gsDeletePending)) fColorGlyphs.Get()->Delete(i);
}

void TGlyphContainer::SaveColorDataToStream(TStream& aStream) const {
  WriteInteger(aStream, ColorLayerCount());
  for (int32_t i = 0; i < ColorLayerCount(); ++i) {
    WriteInteger(aStream, fColorGlyphs.Get()->Items(i).fGlyph->GetGlyphIndex());
    WriteInteger(aStream, fColorGlyphs.Get()->Items(i).fPaletteEntryIndex);
  }
}

void TGlyphContainer::LoadColorDataFromStream(TStream& aStream) {
  const int32_t count = ReadInteger(aStream);
  if (count < 0 || static_cast<int64_t>(count) * 8 > aStream.Remaining())
    RaiseError("Colour layers of %s: %d layers exceed the data", {fName, count});
  std::vector<TColorGlyph> layers;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t glyph = ReadInteger(aStream);
    const int32_t entry = ReadInteger(aStream);
    // An entry the palettes do not hold now (a palette inserted empty in
    // front, a deleted colour, no palettes yet) keeps its number: the layer
    // still draws, in black, until the palettes hold it again.
    if (fFontContainer && fFontContainer->ValidGlyphId(glyph))
      layers.push_back({fFontContainer->Items(glyph), entry >= 0 && entry <= cForegroundPaletteEntry ? entry : 0});
  }
  ClearColorGlyphs();
  for (const TColorGlyph& c : layers) ColorGlyphs().Add(c.fGlyph, c.fPaletteEntryIndex);
}

void TGlyphContainer::SaveColorDataToStreamCB(TStream& aStream) const {
  WriteBigEndianWord(aStream, static_cast<uint16_t>(ColorLayerCount()));
  for (int32_t i = 0; i < ColorLayerCount(); ++i) {
    WriteBigEndianUnicodeString(aStream, fColorGlyphs.Get()->Items(i).fGlyph->fName);
    WriteBigEndianCardinal(aStream, static_cast<uint32_t>(fColorGlyphs.Get()->Items(i).fPaletteEntryIndex));
  }
}

void TGlyphContainer::LoadColorDataFromStreamCB(TStream& aStream) {
  const uint16_t count = ReadBigEndianWord(aStream);
  // Each layer takes at least a name length and an entry index.
  if (static_cast<int64_t>(count) * 6 > aStream.Remaining())
    RaiseError("Colour layers of %s: %d layers exceed the data", {fName, static_cast<int32_t>(count)});
  std::vector<TColorGlyph> layers;
  for (uint16_t i = 0; i < count; ++i) {
    const std::string name = ReadBigEndianUnicodeString(aStream);
    const int32_t entry = static_cast<int32_t>(ReadBigEndianCardinal(aStream));
    TGlyphContainer* glyph = nullptr;
    if (fFontContainer && fFontContainer->GlyphByName(name, glyph))
      layers.push_back({glyph, fFontContainer->ValidPaletteId(entry) ? entry : 0});
  }
  ClearColorGlyphs();
  for (const TColorGlyph& c : layers) ColorGlyphs().Add(c.fGlyph, c.fPaletteEntryIndex);
}

void TGlyphContainer::AssignVX14(TGlyphContainer& aSource) {
  AssignPropertiesVX14(aSource);
  AssignLayersVX14(aSource);
  AssignColorsVX14(aSource);
}

void TGlyphContainer::AssignPropertiesVX14(TGlyphContainer& aSource) {
  fLastChange = aSource.fLastChange;
  SetName(aSource.fName);
  fGlyphNote = aSource.fGlyphNote;
  if (fTagObject.Get() || aSource.fTagObject.Get()) TagObject().Assign(aSource.TagObject());
  fOTType = aSource.fOTType;
  fOTTypeCalc = aSource.fOTTypeCalc;
  fLigaCompCount = aSource.fLigaCompCount;
  fExportOptions = aSource.fExportOptions;
  fAutoAttach = aSource.fAutoAttach;
  fExpressions = aSource.fExpressions;
}

void TGlyphContainer::AssignLayersVX14(TGlyphContainer& aSource) { Layers().AssignStored(aSource.Layers()); }

void TGlyphContainer::AssignColorsVX14(TGlyphContainer& aSource) {
  ClearColorGlyphs();
  for (int32_t i = 0; i < aSource.ColorLayerCount(); ++i) {
    const TColorGlyph& c = aSource.fColorGlyphs.Get()->Items(i);
    const int32_t index = c.fGlyph->GetGlyphIndex();
    if (fFontContainer && fFontContainer->ValidGlyphId(index))
      ColorGlyphs().Add(fFontContainer->Items(index), c.fPaletteEntryIndex);
  }
  if (TMemoryStream* document = fColorSVGDocument.Get()) document->Clear();
  if (TMemoryStream* source = aSource.fColorSVGDocument.Get(); source && source->Size() > 0)
    ColorSVGDocument().Write(source->Memory(), source->Size());
}

// --- TGlyphAccess

TFontAccess* TGlyphContainer::GetFontAccess() const { return fFontContainer; }

TOutlineBase* TGlyphContainer::MainOutline() {
  TGlyphLayers* layers = MasterPending() ? &Layers() : LayersIfMade();
  return layers ? layers->MainOutline() : nullptr;
}

TOutlineBase* TGlyphContainer::MainOutlineIfMade() const {
  TGlyphLayers* layers = LayersIfMade();
  return layers ? layers->MainOutline() : nullptr;
}

const TBaseLayer* TGlyphContainer::LayerOrDefault(const TBaseLayer* aBaseLayer) const {
  const TGlyphLayers* layers = MasterPending() ? &Layers() : LayersIfMade();
  if (aBaseLayer || !layers || layers->Count() == 0) return aBaseLayer;
  TGlyphLayerMaster* main = layers->DefaultMaster();
  return main ? main->GetBaseLayer() : nullptr;
}

namespace {
thread_local int64_t tOutlinesAsked = 0;
}  // namespace

int64_t TGlyphContainer::OutlinesAskedCount() { return tOutlinesAsked; }

std::shared_ptr<TOutlineBase> TGlyphContainer::OutlineAtLayer(const TBaseLayer* aBaseLayer) {
  ++tOutlinesAsked;
  const TBaseLayer* layer = LayerOrDefault(aBaseLayer);
  if (!layer) return nullptr;
  std::shared_ptr<TLayerInstance> instance = Layers().InstanceNeededEx(layer);
  if (!instance) return nullptr;
  TOutlineBase* outline = &instance->Layer().Outline();
  return std::shared_ptr<TOutlineBase>(instance, outline);
}

std::string TGlyphContainer::ToFormula() {
  TOutlineBase* outline = PendingComponentGlyphs().empty() ? MainOutlineIfMade() : MainOutline();
  if (!outline || !outline->HasComposites()) return {};
  std::string formula;
  const TOutlineElements& elements = outline->Elements();
  for (int32_t i = 0; i < elements.Count(); ++i) {
    const TOutlineComponent* component = elements[i]->AsComponent();
    if (!component) continue;
    if (!formula.empty()) formula += "+";
    formula += component->Component().GlyphName();
  }
  return formula;
}

bool TGlyphContainer::UsesGlyph(int32_t aGlyphIndex) {
  return aGlyphIndex == fGlyphIndex || ComponentsUseGlyph(aGlyphIndex);
}

void TGlyphContainer::CollectMasters(TFontMasterReferenceList& aFontMasters) {
  if (MasterPending()) aFontMasters.AddUnique(fPendingMasters->Master());
  if (TGlyphLayers* layers = LayersIfMade())
    for (int32_t i = 0; i < layers->Count(); ++i) aFontMasters.AddUnique((*layers)[i].Master());
}

// --- TLayerGlyph

TLayerDesignSpace& TGlyphContainer::DesignSpace() {
  if (!fFontContainer) RaiseError("The glyph " + fName + " belongs to no font");
  return *fFontContainer;
}

TLinkedMetricsFont* TGlyphContainer::LinkedFont() { return fFontContainer; }

TTagSettings* TGlyphContainer::TagSettings() { return fFontContainer ? &fFontContainer->Tags() : nullptr; }

TGlyphDrawMode TGlyphContainer::ModeNormalized(TGlyphDrawMode aMode) {
  if (aMode != TGlyphDrawMode::gdmColorIfAvailable) return aMode;
  if (ColorLayerCount() > 0) return TGlyphDrawMode::gdmColorCOLR;
  if (SvgDocumentSize() > 0) return TGlyphDrawMode::gdmColorSVG;
  return TGlyphDrawMode::gdmMonochrome;
}

TElementSelection* TGlyphContainer::ColorGlyphSelection() { return &ColorGlyphs().ColorGlyphSelection(); }

int32_t TGlyphContainer::ColorGlyphCount() { return ColorLayerCount(); }

TGlyphContainer* TGlyphContainer::ColorLayerGlyph(int32_t aIndex) const {
  return aIndex >= 0 && aIndex < ColorLayerCount() ? fColorGlyphs.Get()->Items(aIndex).fGlyph : nullptr;
}

bool TGlyphContainer::ColorGlyphInkBox(int32_t aIndex, const TBaseLayer* aLayer, TDoubleRect& aBox) {
  std::shared_ptr<TOutlineBase> outline = ColorGlyphOutline(aIndex, aLayer);
  if (!outline) return false;
  aBox = outline->BoundingBoxInk();
  return true;
}

std::shared_ptr<TOutlineBase> TGlyphContainer::ColorGlyphOutline(int32_t aIndex, const TBaseLayer* aLayer) {
  TGlyphContainer* glyph = ColorLayerGlyph(aIndex);
  return glyph ? glyph->OutlineAtLayer(aLayer) : nullptr;
}

std::shared_ptr<TOutlineMetrics> TGlyphContainer::ColorGlyphMetrics(int32_t aIndex, const TBaseLayer* aLayer) {
  TGlyphContainer* glyph = ColorLayerGlyph(aIndex);
  return glyph ? glyph->MetricsAtLayer(aLayer) : nullptr;
}

int32_t TGlyphContainer::UnitsPerEm() {
  return fFontContainer ? fFontContainer->GlobalMetrics().fUnitsPerEm : 1000;
}

void TGlyphContainer::AnchorsTransMatrix(const TBaseLayer* aLayer, const TCM& aMatrix) {
  if (fFontContainer) fFontContainer->GlyphAnchors().TransMatrix(this, aLayer, aMatrix);
}

void TGlyphContainer::DrawColorGlyphs(TCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                                      const TOutlinePositionScaleTransformData& aTransform) {
  if (ColorLayerCount() == 0 || !fFontContainer) return;
  const TFontPalette* palette = fFontContainer->DrawingPalette(aOptions.PaletteIndex);
  const TFontPalette none;
  fColorGlyphs.Get()->DrawOnBitmap(aCanvas, aOptions, aTransform, palette ? *palette : none);
}

bool TGlyphContainer::SvgDocument(std::string& aDocument, double& aUnitsPerEm) {
  if (SvgDocumentSize() == 0) return false;
  TMemoryStream& document = *fColorSVGDocument.Get();
  aDocument.assign(reinterpret_cast<const char*>(document.Memory()), static_cast<size_t>(document.Size()));
  aUnitsPerEm = UnitsPerEm();
  return true;
}

TCompositeLayoutFont* TGlyphContainer::CompositeLayoutFont() {
  return fFontContainer ? &fFontContainer->CompositeLayoutFont() : nullptr;
}

// --- TLinkedMetricsGlyph

void TGlyphContainer::UpdateLinkedMetrics() {
  if (fStates.Contains(GS::gsProcessedLinkedMetrics)) return;
  SetStates({GS::gsProcessedLinkedMetrics}, {GS::gsChanging});
  // A pending master's metrics follow no expression yet: once the glyph has
  // one, the master is made to follow it; unless its expressions are the
  // base() ones the open gave it and every glyph its components reach is
  // as read (pending, or made and unchanged since): its first component
  // then gives it the bearing and advance it was read with, and the master
  // is left to be made.
  if (MasterPending() &&
      std::any_of(fExpressions.begin(), fExpressions.end(), [](const std::string& e) { return !e.empty(); }) &&
      !FollowsItsReadComponent())
    Layers();
  if (TGlyphLayers* layers = LayersIfMade()) {
    for (int32_t i = 0; i < layers->Count(); ++i) (*layers)[i].Metrics().UpdateLinkedMetrics();
    // The formulas may have moved the outlines.
    if (fFontContainer) fFontContainer->DecompositionsMoved(*this);
  }
}

bool TGlyphContainer::FollowsItsReadComponent() const {
  const TPendingMaster* record = PendingMaster();
  if (!record || !record->BaseMetrics) return false;
  for (size_t i = 0; i < fExpressions.All().size(); ++i) {
    const bool base =
        i == static_cast<size_t>(TExpressionDestination::edLSB) || i == static_cast<size_t>(TExpressionDestination::edAW);
    if (fExpressions[i] != (base ? "base()" : "")) return false;
  }
  return MembersAsRead(*this);
}

bool TGlyphContainer::MasterAsRead() const {
  if (MasterPending()) return true;
  const TGlyphLayers* layers = LayersIfMade();
  return layers && fMadeAsRead && !LayersReportChange(*layers);
}

std::shared_ptr<TOutlineMetrics> TGlyphContainer::MetricsAtLayer(const TBaseLayer* aBaseLayer) {
  const TBaseLayer* layer = LayerOrDefault(aBaseLayer);
  if (!layer) return nullptr;
  std::shared_ptr<TLayerInstance> instance = Layers().InstanceNeededEx(layer);
  if (!instance) return nullptr;
  TOutlineMetrics* metrics = &instance->Layer().Metrics();
  return std::shared_ptr<TOutlineMetrics>(instance, metrics);
}

}  // namespace vf

namespace vf {

namespace {

// The advance width of the default layer of a component's glyph; false
// when the glyph has none. A glyph whose master is pending answers from its
// record, as the master made from it would.
bool MemberAdvanceWidth(const TCompositeMember& aMember, int32_t& aWidth) {
  if (const auto* glyph = static_cast<const TGlyphContainer*>(aMember.fGlyph))
    if (const TPendingMaster* record = glyph->PendingMaster()) {
      aWidth = static_cast<int32_t>(Round(record->AdvanceWidthValue()));
      return true;
    }
  TGlyphLayers* layers = aMember.fGlyph ? aMember.fGlyph->GlyphLayers() : nullptr;
  const TGlyphLayerMaster* layer = layers ? layers->DefaultMaster() : nullptr;
  if (!layer) return false;
  aWidth = layer->Metrics().IntValueAW();
  return true;
}

}  // namespace

void TGlyphContainer::SetUseMetricsExpressions() {
  // A pending master holds paths alone, or components the first of which
  // cannot give it its metrics, or may (the read's check says so): then the
  // first component is read from the record and asked as the made master's
  // would be, and the record tells the master to follow the expressions
  // when it is made.
  TPendingMaster* record = nullptr;
  TGlyphLayerMaster* layer = nullptr;
  TCompositeMember first;
  int32_t own = 0;
  if (MasterPending()) {
    if (!fPendingComponents) return;
    record = PendingMasterToFill();
    if (!record->MayTakeBaseMetrics || !fPendingMasters->FirstComponent(fPendingIndex, first)) return;
    own = static_cast<int32_t>(Round(record->AdvanceWidthValue()));
  } else {
    layer = Layers().DefaultMaster();
    if (!layer || !layer->Outline().FirstComponent(first)) return;
    own = layer->Metrics().IntValueAW();
  }
  int32_t width = 0;
  if (!first.UseMetrics || !first.IdentityMatrix() || !MemberAdvanceWidth(first, width) || width != own) return;
  fExpressions.Set(static_cast<size_t>(TExpressionDestination::edLSB), "base()");
  fExpressions.Set(static_cast<size_t>(TExpressionDestination::edAW), "base()");
  if (record) {
    record->BaseMetrics = true;
    return;
  }
  layer->Metrics().SetTarget(TExpressionDestination::edLSB, TExpressionTarget::etGlyph);
  layer->Metrics().SetTarget(TExpressionDestination::edAW, TExpressionTarget::etGlyph);
}

void TGlyphContainer::UpdateUseMyMetrics() {
  TGlyphLayerMaster* layer = Layers().DefaultMaster();
  if (!layer) return;
  const TOutlineComponents& members = layer->Outline().Elements().OutlineComponents();
  for (int32_t i = 0; i < members.Count(); ++i) members[i]->UseMetrics = false;
  const int32_t own = layer->Metrics().IntValueAW();
  for (int32_t i = 0; i < members.Count(); ++i) {
    int32_t width = 0;
    if (members[i]->IdentityMatrix() && MemberAdvanceWidth(*members[i], width) && width == own &&
        SameAdvanceInEveryMaster(*members[i])) {
      members[i]->UseMetrics = true;
      return;
    }
  }
}

bool TGlyphContainer::SameAdvanceInEveryMaster(const TCompositeMember& aMember) const {
  // A variable font takes a composite's advance from the flagged component
  // at every location, so the flag needs equal advances in every master.
  TGlyphLayers* memberLayers = aMember.fGlyph ? aMember.fGlyph->GlyphLayers() : nullptr;
  if (!memberLayers) return false;
  for (int32_t k = 0; k < Layers().Count(); ++k) {
    const TGlyphLayerMaster& own = Layers()[k];
    const TGlyphLayerMaster* other = memberLayers->FindByMaster(own.Master());
    if (!other || other->Metrics().IntValueAW() != own.Metrics().IntValueAW())
      return false;
  }
  return true;
}

}  // namespace vf
