// The controller's core: construction, the action factory, the record
// headers, the undo groups with their captions, and undo and redo.
#include "project/truetypefontmanager.h"

#include <array>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/exceptionhandler.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/compositeactions.h"
#include "project/contouractions.h"
#include "project/elementactions.h"
#include "project/featuresetactions.h"
#include "project/fontactions.h"
#include "project/pointactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/vellumforgeproject.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// A function-local static is built on first use, so a registration that runs during static
// initialisation still finds the table. An empty entry marks a type without a class.
std::array<TActionCreator, kActionTypeCount>& ActionCreators() {
  static std::array<TActionCreator, kActionTypeCount> creators;
  return creators;
}

// One handler for the whole process, shared by all controllers.
std::function<void()>& BeepHandler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

TTrueTypeFontManager::TTrueTypeFontManager()
    : fFontContainer(std::make_unique<TFontContainer>()),
      fUndoRedoRepeat(std::make_unique<TqscUndoRedoRepeatStreamer>()),
      fSelectedLayerInstance(std::make_unique<TBaseLayerInstance>()),
      fSelectedGlyphList(std::make_unique<TSelectedGlyphList>()),
      fSelectedCharacterList(std::make_unique<TCharacterRange>()) {
  RegisterBuiltInActionClasses();
  // The project gets a plain pointer to the font, so the font has to exist first and outlive it.
  fProject = std::make_unique<TVellumforgeProject>(fFontContainer.get());
  // The callback captures this controller; the project holding it is owned here and is destroyed
  // first.
  fProject->SetOnNameChange([this](TVellumforgeProject&, const std::string& aName) { SetFilename(aName); });
}

TTrueTypeFontManager::~TTrueTypeFontManager() {
  // The undo items refer to this controller, the project to the font: the
  // project goes first, then the font, then the history.
  fProject.reset();
  fFontContainer.reset();
  fUndoRedoRepeat.reset();
  fSelectedLayerInstance.reset();
  fSelectedGlyphList.reset();
  fSelectedCharacterList.reset();
}

void TTrueTypeFontManager::SetFilename(const std::string& aValue) {
  // An unchanged name returns early, so the handler runs only on a real change.
  if (aValue == fFileName) return;
  fFileName = aValue;
  if (fUpdateFileName) fUpdateFileName(this, fFileName);
}

void TTrueTypeFontManager::SetOnBeep(std::function<void()> aHandler) { BeepHandler() = std::move(aHandler); }

void TTrueTypeFontManager::Beep() const {
  if (BeepHandler()) BeepHandler()();
}

// --- the action factory

void TTrueTypeFontManager::RegisterActionClass(TActionType aActionType, TActionCreator aCreator) {
  // A second registration of the same type replaces the first. at() throws std::out_of_range for a
  // value outside the table.
  ActionCreators().at(static_cast<size_t>(aActionType)) = std::move(aCreator);
}

void TTrueTypeFontManager::RegisterBuiltInActionClasses() {
  // The initialiser of a local static runs once per process, also when threads race to it. If a
  // registration throws, the static stays uninitialised and the next call runs all of them again.
  static const bool registered = [] {
    RegisterElementActionClasses();
    RegisterContourActionClasses();
    RegisterPointActionClasses();
    RegisterFontActionClasses();
    RegisterFeatureSetActionClasses();
    RegisterCompositeActionClasses();
    return true;
  }();
  (void)registered;
}

bool TTrueTypeFontManager::ActionClassRegistered(TActionType aActionType) {
  return static_cast<bool>(ActionCreators().at(static_cast<size_t>(aActionType)));
}

std::unique_ptr<TActionBase> TTrueTypeFontManager::CreateAction(int aActionTypeOrdinal, TSelectionTarget aTarget) {
  // The ordinal may come straight from a stream, and operator[] below does not check its index, so
  // the range test has to come first.
  if (aActionTypeOrdinal < 0 || aActionTypeOrdinal >= kActionTypeCount) RaiseError("Unknown action type");
  const TActionCreator& creator = ActionCreators()[static_cast<size_t>(aActionTypeOrdinal)];
  // Calling an empty std::function would throw std::bad_function_call; this gives the same error
  // as a bad ordinal.
  if (!creator) RaiseError("Unknown action type");
  std::unique_ptr<TActionBase> action =
      creator(fFontContainer.get(), aTarget, static_cast<TActionType>(aActionTypeOrdinal));
  if (!action) RaiseError("Unknown action type");
  return action;
}

std::unique_ptr<TActionBase> TTrueTypeFontManager::CreateAction(TActionType aActionType, TSelectionTarget aTarget) {
  return CreateAction(static_cast<int>(aActionType), aTarget);
}

// Reads the fields in the order WriteActionHeader writes them. The type comes first because the
// action has to exist before it can read its own header, whose layout belongs to its class.
std::unique_ptr<TActionBase> TTrueTypeFontManager::ReadActionHeader(TStream& aStream) {
  const uint16_t type = ReadWord(aStream);
  const uint8_t target = ReadByte(aStream);
  const bool editAcrossLayers = ReadByte(aStream) != 0;
  // Tested while still a plain byte, so no value above stVisibleLayers is cast to the enumeration.
  if (target > static_cast<uint8_t>(TSelectionTarget::stVisibleLayers))
    RaiseError("Unknown selection target %d", {static_cast<int>(target)});
  std::unique_ptr<TActionBase> action = CreateAction(static_cast<int>(type), static_cast<TSelectionTarget>(target));
  action->SetEditAcrossLayers(editAcrossLayers);
  action->LoadHeaderFromStream(aStream);
  return action;
}

void TTrueTypeFontManager::WriteActionHeader(TStream& aStream, TActionBase& aAction) {
  WriteWord(aStream, static_cast<uint16_t>(aAction.ActionType()));
  WriteByte(aStream, static_cast<uint8_t>(aAction.Target()));
  WriteBoolean(aStream, aAction.EditAcrossLayers());
  aAction.SaveHeaderToStream(aStream);
}

// --- layer headers

int32_t TTrueTypeFontManager::MasterItemIndex(const TFontMaster* aMaster) const {
  // A null master is stored as -1, which MasterByItemIndex turns back into nullptr.
  return aMaster ? fFontContainer->MasterIndex(aMaster) : -1;
}

TFontMaster* TTrueTypeFontManager::MasterByItemIndex(int32_t aIndex) const {
  TFontMasters& masters = fFontContainer->FontMasters();
  // With 3 masters, indexes 0 to 2 give a master; -1 and 3 give nullptr instead of raising, so
  // callers must test the result.
  return aIndex >= 0 && aIndex < masters.Count() ? &masters.Get(aIndex) : nullptr;
}

// Unlike the master lookup, a bad index raises here, so callers can use the reference without a
// test.
TGlyphContainer& TTrueTypeFontManager::GlyphAt(int32_t aIndex) const {
  if (!fFontContainer->ValidGlyphId(aIndex))
    RaiseError("The undo record refers to glyph %d of a font of %d glyphs", {aIndex, fFontContainer->Count()});
  return *fFontContainer->Items(aIndex);
}

void TTrueTypeFontManager::WriteHeaderGlyphLayer(TStream& aStream, const TGlyphLayerMaster& aLayerMaster) {
  WriteInteger(aStream, aLayerMaster.GlyphIndex());
  WriteInteger(aStream, MasterItemIndex(aLayerMaster.Master()));
}

void TTrueTypeFontManager::WriteHeaderAnchorLayer(TStream& aStream, const TGlyphContainer& aGlyph,
                                                  const TFontMaster& aLayer) {
  WriteInteger(aStream, aGlyph.GlyphIndex());
  WriteInteger(aStream, MasterItemIndex(&aLayer));
}

TGlyphLayerMaster* TTrueTypeFontManager::ReadHeaderGlyphLayer(TStream& aStream) {
  const int32_t glyphIndex = ReadInteger(aStream);
  // Both integers are read before any lookup, so the stream stands just behind the header even
  // when the result is nullptr, and the caller can go on reading the record.
  const int32_t masterIndex = ReadInteger(aStream);
  TGlyphContainer& glyph = GlyphAt(glyphIndex);
  TFontMaster* master = MasterByItemIndex(masterIndex);
  return master ? glyph.Layers().FindByMaster(master) : nullptr;
}

// On return aGlyph is set, but aMaster may be nullptr when the recorded index names no master.
void TTrueTypeFontManager::ReadHeaderAnchorLayer(TStream& aStream, TGlyphContainer*& aGlyph, TFontMaster*& aMaster) {
  const int32_t glyphIndex = ReadInteger(aStream);
  const int32_t masterIndex = ReadInteger(aStream);
  aGlyph = &GlyphAt(glyphIndex);
  aMaster = MasterByItemIndex(masterIndex);
}

// The flags are big-endian, unlike the layer header that follows them.
uint16_t TTrueTypeFontManager::ReadLayerRecordFlags(TStream& aStream) { return ReadBigEndianWord(aStream); }

// --- undo groups

void TTrueTypeFontManager::FontBeginUpdate() { fFontContainer->BeginUpdate(); }

void TTrueTypeFontManager::EndFontUpdate() { fFontContainer->EndUpdate(true); }

// Each successful call needs one UndoEndUpdate. Every level opens a font bracket, but only the
// outermost opens a group in the streamer, so the caption of a nested command is not used.
void TTrueTypeFontManager::UndoBeginUpdate(const std::string& aCaption) {
  fFontContainer->BeginUpdate();
  if (fUndoGroupDepth > 0) {
    // A command inside a command: its records join the open group.
    ++fUndoGroupDepth;
    return;
  }
  TExceptionHandler::StoreInfo("TTrueTypeFontManager.UndoBeginUpdate", aCaption);
  LogTrace("TTrueTypeFontManager.UndoBeginUpdate " + aCaption);
  try {
    fUndoRedoRepeat->UndoBeginUpdate(aCaption);
  } catch (...) {
    // The depth is still 0 here, so the caller's UndoEndUpdate would do nothing; the font bracket
    // opened above has to be closed now.
    fFontContainer->EndUpdate(true);
    throw;
  }
  fUndoGroupDepth = 1;
  fDroppedUndoItem = false;
}

void TTrueTypeFontManager::UndoEndUpdate() {
  // A call without an open group leaves the font's bracket alone too.
  if (fUndoGroupDepth <= 0) return;
  // From depth 2 this goes to 1 and closes just the inner font bracket; from 1 it goes to 0 and
  // the group itself is closed below.
  if (--fUndoGroupDepth > 0) {
    fFontContainer->EndUpdate(true);
    return;
  }
  // Cleared at the end of every outermost group, whether or not it recorded anything.
  fValidInternalCopyState = false;
  try {
    fUndoRedoRepeat->UndoEndUpdate();
    if (fDroppedUndoItem) fUndoRedoRepeat->DiscardEmptyUndoGroup();
  } catch (...) {
    // The depth is already 0, so the flag and the font bracket must be settled before the
    // exception leaves; a second UndoEndUpdate would not do it.
    fDroppedUndoItem = false;
    fFontContainer->EndUpdate(true);
    throw;
  }
  fDroppedUndoItem = false;
  // The font's bracket closes last, after the streamer has finished the group.
  fFontContainer->EndUpdate(true);
}

// The caller writes the old state into the returned stream, which the streamer keeps. The item
// captures this controller, so it must not be replayed after the controller is gone.
TMemoryStream& TTrueTypeFontManager::AddUndoItem(
    void (TTrueTypeFontManager::*aProcedure)(TUndoRedoRepeatItem&, TMemoryStream&)) {
  return *fUndoRedoRepeat->Add(
      [this, aProcedure](TUndoRedoRepeatItem& aSender, TMemoryStream& aStream) { (this->*aProcedure)(aSender, aStream); });
}

// Index 12 gives "Glyph 12 - "; a negative index leaves the number out but keeps both spaces
// around it.
std::string TTrueTypeFontManager::GlyphCaptionPrefix(int32_t aGlyphIndex) const {
  return "Glyph " + (aGlyphIndex < 0 ? std::string() : std::to_string(aGlyphIndex)) + " - ";
}

std::string TTrueTypeFontManager::GlyphMasterCaptionPrefix(const TGlyphContainer& aGlyph,
                                                           const TFontMaster* aMaster) const {
  // In a variable font, glyph 12 on a master named Bold gives "Glyph 12 - Bold - "; otherwise the
  // master is left out.
  if (fFontContainer->IsVariable() && aMaster)
    return "Glyph " + (aGlyph.GlyphIndex() < 0 ? std::string() : std::to_string(aGlyph.GlyphIndex())) + " - " +
           aMaster->GetName() + " - ";
  return GlyphCaptionPrefix(aGlyph.GlyphIndex());
}

std::string TTrueTypeFontManager::GlyphLayerCaptionPrefix(const TGlyphLayerMaster& aLayer) const {
  const int32_t index = aLayer.GlyphIndex();
  if (fFontContainer->IsVariable() && aLayer.BaseLayer())
    return "Glyph " + (index < 0 ? std::string() : std::to_string(index)) + " - " + aLayer.BaseLayer()->GetName() +
           " - ";
  return GlyphCaptionPrefix(index);
}

void TTrueTypeFontManager::BeginActionUndoGroup(TActionBase& aAction) {
  std::string caption = aAction.GetName();
  // The glyph is named only when the action targets the selected glyphs and exactly one is
  // selected. Glyph 5 named A gives "Glyph 5 (A) - " before the action's name, an unnamed one
  // "Glyph 5 - ".
  if (aAction.Target() == TSelectionTarget::stGlyphs)
    if (TGlyphContainer* glyph = SingleSelectedGlyph()) {
      const std::string index = glyph->GlyphIndex() < 0 ? std::string() : std::to_string(glyph->GlyphIndex());
      caption = glyph->Name().empty() ? "Glyph " + index + " - " + caption
                                      : "Glyph " + index + " (" + glyph->Name() + ") - " + caption;
    }
  UndoBeginUpdate(caption);
}

void TTrueTypeFontManager::BeginGlyphMasterUndoGroup(TGlyphContainer& aGlyph, const TFontMaster* aMaster,
                                                     const std::string& aText) {
  UndoBeginUpdate(GlyphMasterCaptionPrefix(aGlyph, aMaster) + aText);
}

void TTrueTypeFontManager::BeginLayerUndoGroup(TGlyphLayerMaster& aLayer, const std::string& aText) {
  UndoBeginUpdate(GlyphLayerCaptionPrefix(aLayer) + aText);
  try {
    // Runs inside the open group, so what it records belongs to the same undo step as the caller's
    // change.
    RemoveHintingOfLayerAndUsers(aLayer);
  } catch (...) {
    // Closes the group opened above, so the depth stays balanced. After an exception the caller
    // must not call UndoEndUpdate for this group.
    UndoEndUpdate();
    throw;
  }
}

void TTrueTypeFontManager::PerformUndo(int aCount) {
  fFontContainer->BeginUpdate();
  try {
    // Stops early when the history runs out; a count of 0 or less takes no step. One font bracket
    // spans all the steps and is closed on failure too, where steps already undone stay undone.
    for (int i = 0; i < aCount && fUndoRedoRepeat->CanUndo(); ++i) fUndoRedoRepeat->PerformUndo();
  } catch (...) {
    fFontContainer->EndUpdate(true);
    throw;
  }
  fFontContainer->EndUpdate(true);
}

void TTrueTypeFontManager::PerformRedo(int aCount) {
  fFontContainer->BeginUpdate();
  try {
    // Same rules as PerformUndo, in the other direction.
    for (int i = 0; i < aCount && fUndoRedoRepeat->CanRedo(); ++i) fUndoRedoRepeat->PerformRedo();
  } catch (...) {
    fFontContainer->EndUpdate(true);
    throw;
  }
  fFontContainer->EndUpdate(true);
}

// --- selection lookups

const TBaseLayer* TTrueTypeFontManager::ShownLayer() const {
  if (const TBaseLayer* layer = fSelectedLayerInstance->Layer()) return layer;
  return fFontContainer->FontMasters().DefaultMaster();
}

TGlyphContainer* TTrueTypeFontManager::SingleSelectedGlyph() const {
  // No selection and a multiple selection both give nullptr, so callers need a single test.
  if (fSelectedGlyphList->Count() != 1) return nullptr;
  const int32_t index = fSelectedGlyphList->Items(0);
  // The list holds indexes, not glyphs, so an index the font no longer has gives nullptr.
  return fFontContainer->ValidGlyphId(index) ? fFontContainer->Items(index) : nullptr;
}

TGlyphLayerMaster* TTrueTypeFontManager::SingleSelectedGlyphLayer() const {
  TGlyphContainer* glyph = SingleSelectedGlyph();
  return glyph ? glyph->Layers().FindByLayer(ShownLayer()) : nullptr;
}

}  // namespace vf
