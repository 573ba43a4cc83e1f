/*
 * Tracks which font overview or glyph window is active and works out the font manager, glyph and
 * layer that go with it. Activating a window just records it and marks the cached values stale;
 * the next getter that calls Update derives them again. The window pointers are borrowed, so
 * Closed must be called before a recorded window is destroyed. The layer pointers refer into an
 * instance object that this class owns and replaces on each recomputation.
 */
#include "ui/glyphedit/activeforminfo.h"

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/selectedglyphlist.h"
#include "ui/glyphedit/controllerglyph.h"
#include "project/truetypefontmanager.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/fontpanels.h"
#include "variation/layerinstance.h"

namespace vf {

// ---- TActiveFormInfo ----

TActiveFormInfo::TActiveFormInfo() = default;

// Defined here because the unique_ptr member needs the complete TLayerInstance, which the header
// only forward declares.
TActiveFormInfo::~TActiveFormInfo() = default;

void TActiveFormInfo::Invalidate() {
  // The old cached pointers stay in place until the next Update, so code in this class must not
  // read them without calling it first.
  fUpdateRequired = true;
  ++fCounter;
}

void TActiveFormInfo::ClearCache() {
  fFontManager = nullptr;
  fGlyph = nullptr;
  fLayer = nullptr;
  fPrimary = nullptr;
  // fLayer and fPrimary point into fInstanceObject, so they are cleared together with it.
  fLayerInstance = nullptr;
  fInstanceObject.reset();
}

void TActiveFormInfo::Reset() {
  Invalidate();
  fActiveForm = TActiveForm::tafNone;
  fFrameFont = nullptr;
  fFrameGlyph = nullptr;
  fSameFont = false;
  // The cache is emptied at once, not on the next read, because its pointers may belong to the
  // window being closed.
  ClearCache();
}

bool TActiveFormInfo::Activate(TFrameFont* aFrameFont) {
  const bool changed = !(fActiveForm == TActiveForm::tafFont && fFrameFont == aFrameFont);
  Invalidate();
  // Compared before fFrameFont is overwritten. Going from a glyph window to its own overview
  // returns true for the change, yet fSameFont is true as well.
  fSameFont = aFrameFont == fFrameFont;
  fFrameFont = aFrameFont;
  fFrameGlyph = nullptr;
  fActiveForm = aFrameFont ? TActiveForm::tafFont : TActiveForm::tafNone;
  return changed;
}

bool TActiveFormInfo::Activate(TFrameGlyph* aFrameGlyph) {
  const bool changed = fFrameGlyph != aFrameGlyph;
  Invalidate();
  // The overview that owns the glyph window is recorded too, so font-level calls work in either
  // mode.
  TFrameFont* font = aFrameGlyph ? &aFrameGlyph->FrameFont() : nullptr;
  fSameFont = font == fFrameFont;
  fFrameFont = font;
  fFrameGlyph = aFrameGlyph;
  fActiveForm = aFrameGlyph ? TActiveForm::tafGlyph : TActiveForm::tafNone;
  return changed;
}

bool TActiveFormInfo::IsAvailable() const {
  // A glyph window without a controller yet counts as available with its
  // overview.
  switch (fActiveForm) {
    case TActiveForm::tafFont:
    case TActiveForm::tafGlyph:
      return fFrameFont && fFrameFont->Available() && fFrameFont->fFontManager;
    case TActiveForm::tafNone:
      break;
  }
  return false;
}

void TActiveFormInfo::Update() {
  if (!fUpdateRequired) return;
  // Cleared before the work: a nested read during the sync calls returns at once instead of
  // recursing, and an Invalidate arriving meanwhile is kept for the next read.
  fUpdateRequired = false;
  ++fUpdateCount;
  ClearCache();
  if (!fFrameFont || !fFrameFont->Available() || !fFrameFont->fFontManager) return;
  if (fActiveForm == TActiveForm::tafFont) {
    // Synced first, since the best selected glyph is asked for just below.
    if (TFontOverViewFrmSelectionHelper* helper = fFrameFont->SelectionHelper()) helper->SyncNeeded();
    fFontManager = fFrameFont->fFontManager;
    fLayerInstance = &fFontManager->FontContainer().LayerInstance();
    fGlyph = fFrameFont->GetBestSelectedGlyph();
  } else if (fActiveForm == TActiveForm::tafGlyph && fFrameGlyph) {
    fFrameGlyph->SyncNeeded();
    fFontManager = fFrameFont->fFontManager;
    fLayerInstance = fFrameGlyph->BaseLayerInstance();
    fGlyph = fFrameGlyph->GlyphContainer();
  }
  // With no glyph selected, the font manager and layer instance remain available while both layer
  // pointers stay null.
  if (!fGlyph || !fLayerInstance) return;
  fInstanceObject = fGlyph->Layers().InstanceNeededEx(fLayerInstance->Layer());
  if (!fInstanceObject) return;
  fLayer = &fInstanceObject->Layer();
  // Null when the layer is not a master layer.
  fPrimary = dynamic_cast<TGlyphLayerMaster*>(fLayer);
}

void TActiveFormInfo::InvalidateFontPanels() {
  if (IsAvailable()) fFrameFont->UpdateTheOverview();
}

void TActiveFormInfo::Closed(TFrameFont* aFrameFont) {
  if (aFrameFont && fFrameFont == aFrameFont) Reset();
}

void TActiveFormInfo::Closed(TFrameGlyph* aFrameGlyph) {
  if (aFrameGlyph && fFrameGlyph == aFrameGlyph) Reset();
}

void TActiveFormInfo::UpdateTupleEx(const TVarTuple& aTuple) {
  Invalidate();
  if (!fFrameFont) return;
  TTrueTypeFontManager* manager = fFrameFont->fFontManager;
  // A glyph window takes the location alone only when the font does not sync coordinates; a
  // missing manager counts as not syncing. Otherwise the overview takes it and, when syncing, its
  // glyph windows are invalidated.
  if (fActiveForm == TActiveForm::tafGlyph && fFrameGlyph && !(manager && manager->FontContainer().SyncCoordinates())) {
    fFrameGlyph->UpdateTupleEx(aTuple);
  } else {
    fFrameFont->UpdateTupleEx(aTuple);
    if (manager && manager->FontContainer().SyncCoordinates()) fFrameFont->InvalidateGlyphWindows();
  }
}

void TActiveFormInfo::UpdateLayer(const TBaseLayerInstance& aLayer) {
  if (!fFrameFont) return;
  TTrueTypeFontManager* manager = fFrameFont->fFontManager;
  if (fActiveForm == TActiveForm::tafGlyph && fFrameGlyph && !(manager && manager->FontContainer().SyncCoordinates())) {
    fFrameGlyph->UpdateLayer(aLayer);
  } else {
    fFrameFont->UpdateLayer(aLayer);
    if (manager) manager->SelectedLayerInstance().Assign(aLayer);
  }
  // Comes after the window has taken the layer, so the next read derives the cache from the new
  // one.
  Invalidate();
}

void TActiveFormInfo::SyncActiveSelection() {
  Update();
  if (fActiveForm == TActiveForm::tafGlyph && fFrameGlyph) {
    // Update syncs only when the cache was stale, so the window is synced explicitly here.
    fFrameGlyph->SyncNeeded();
  } else if (fActiveForm == TActiveForm::tafFont && fFrameFont && fFrameFont->Available()) {
    if (TFontOverViewFrmSelectionHelper* helper = fFrameFont->SelectionHelper()) helper->SyncNeeded();
  }
}

void TActiveFormInfo::SyncSelectedGlyph() {
  Update();
  if (fFontManager && fGlyph) fFontManager->SetSelectedGlyph(*fGlyph);
}

// Read straight from the window, not from the cache, so this triggers no Update and does not
// depend on Available().
TTrueTypeFontManager* TActiveFormInfo::FontManager() const { return fFrameFont ? fFrameFont->fFontManager : nullptr; }

TGlyphContainer* TActiveFormInfo::SelectedGlyph() {
  Update();
  return fGlyph;
}

TBaseLayerInstance* TActiveFormInfo::LayerInstance() {
  Update();
  return fLayerInstance;
}

const TBaseLayer* TActiveFormInfo::BaseLayer() {
  TBaseLayerInstance* instance = LayerInstance();
  return instance ? instance->Layer() : nullptr;
}

TGlyphLayerNew* TActiveFormInfo::Layer() {
  Update();
  return fLayer;
}

TGlyphLayerMaster* TActiveFormInfo::Primary() {
  Update();
  return fPrimary;
}

int32_t TActiveFormInfo::Counter() {
  // Reading the counter also refreshes the cache.
  Update();
  return fCounter;
}

TControllerGlyph* TActiveFormInfo::ControllerGlyph() const {
  return fFrameGlyph ? fFrameGlyph->Controller() : nullptr;
}

}  // namespace vf
