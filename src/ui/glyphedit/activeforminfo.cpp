#include "ui/glyphedit/activeforminfo.h"

#include <QVBoxLayout>

#include "font/fontcontainer.h"
#include "project/selectedglyphlist.h"
#include "ui/glyphedit/controllerglyph.h"
#include "project/truetypefontmanager.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/fontpanels.h"
#include "variation/layerinstance.h"

namespace vf {

// ---- glyph windows ----

TFrameGlyph::TFrameGlyph(TFrameFont& aFrameFont, QWidget* aParent) : QWidget(aParent), fFrameFont(aFrameFont) {
  setObjectName(QStringLiteral("FrameGlyph"));
  setFocusPolicy(Qt::StrongFocus);
}

TFrameGlyph::~TFrameGlyph() = default;

void TFrameGlyph::SetController(std::unique_ptr<TControllerGlyph> aController) { fController = std::move(aController); }

void TFrameGlyph::miGlyphTagClick(int aTagIndex) {
  if (fTagGlyph && ValidGlyph()) fTagGlyph(*this, aTagIndex);
}

void TFrameGlyph::PerformUndo(int aCount) {
  if (TTrueTypeFontManager* manager = FontManager()) manager->PerformUndo(aCount);
  update();
}

void TFrameGlyph::PerformRedo(int aCount) {
  if (TTrueTypeFontManager* manager = FontManager()) manager->PerformRedo(aCount);
  update();
}

TTrueTypeFontManager* TFrameGlyph::FontManager() const { return fFrameFont.fFontManager; }

TGlyphContainer* TFrameGlyph::GlyphContainer() const {
  TTrueTypeFontManager* manager = FontManager();
  if (!manager || fGlyphIndex < 0 || fGlyphIndex >= manager->FontContainer().Count()) return nullptr;
  return manager->FontContainer().Items(fGlyphIndex);
}

TDockPanelGlyph::TDockPanelGlyph(TFrameFont& aFrameFont, QWidget* aOwner)
    : QWidget(aOwner), fFrameGlyph(new TFrameGlyph(aFrameFont, this)) {
  setObjectName(QStringLiteral("DockPanelGlyph"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fFrameGlyph);
  setFocusProxy(fFrameGlyph);
}

// ---- TActiveFormInfo ----

bool TActiveFormInfo::Activate(TFrameFont* aFrameFont) {
  if (fFrameFont == aFrameFont && !fFrameGlyph) return false;
  fSameFont = fFrameFont == aFrameFont;
  fFrameFont = aFrameFont;
  fFrameGlyph = nullptr;
  fValid = false;
  return true;
}

bool TActiveFormInfo::Activate(TFrameGlyph* aFrameGlyph) {
  if (fFrameGlyph == aFrameGlyph) return false;
  TFrameFont* font = aFrameGlyph ? &aFrameGlyph->FrameFont() : nullptr;
  fSameFont = fFrameFont == font;
  fFrameFont = font;
  fFrameGlyph = aFrameGlyph;
  fValid = false;
  return true;
}

TActiveForm TActiveFormInfo::GetActiveForm() const {
  if (fFrameGlyph) return TActiveForm::tafGlyph;
  if (fFrameFont) return TActiveForm::tafFont;
  return TActiveForm::tafNone;
}

bool TActiveFormInfo::IsAvailable() const { return fFrameFont && fFrameFont->Available() && fFrameFont->fFontManager; }

void TActiveFormInfo::Update() {
  if (fValid) return;
  fValid = true;
  ++fUpdateCount;
  fSelectedGlyph = nullptr;
  if (fFrameGlyph) {
    fSelectedGlyph = fFrameGlyph->GlyphContainer();
    return;
  }
  TTrueTypeFontManager* manager = FontManager();
  if (!manager) return;
  // The overview's list selection becomes the controller's, and its best
  // selected glyph the record's.
  if (fFrameFont && fFrameFont->Available()) {
    if (TFontOverViewFrmSelectionHelper* helper = fFrameFont->SelectionHelper()) helper->SyncNeeded();
    if ((fSelectedGlyph = fFrameFont->GetBestSelectedGlyph())) return;
  }
  TSelectedGlyphList& selection = manager->SelectedGlyphList();
  if (selection.Count() == 0) return;
  const int32_t index = selection.Items(0);
  if (index >= 0 && index < manager->FontContainer().Count()) fSelectedGlyph = manager->FontContainer().Items(index);
}

void TActiveFormInfo::InvalidateFontPanels() {
  Invalidate();
  if (fFrameFont) fFrameFont->UpdateTheOverview();
}

void TActiveFormInfo::Closed(TFrameFont* aFrameFont) {
  if (fFrameFont != aFrameFont) return;
  fFrameFont = nullptr;
  fFrameGlyph = nullptr;
  fSameFont = false;
  fValid = false;
  fSelectedGlyph = nullptr;
}

void TActiveFormInfo::Closed(TFrameGlyph* aFrameGlyph) {
  if (fFrameGlyph != aFrameGlyph) return;
  fFrameGlyph = nullptr;
  fValid = false;
  fSelectedGlyph = nullptr;
}

void TActiveFormInfo::UpdateLayer(const TBaseLayerInstance& aLayer) {
  if (fFrameFont && !fFrameGlyph) fFrameFont->UpdateLayer(aLayer);
  if (TTrueTypeFontManager* manager = FontManager()) manager->SelectedLayerInstance().Assign(aLayer);
  fValid = false;
}

void TActiveFormInfo::SyncActiveSelection() {}

void TActiveFormInfo::SyncSelectedGlyph() {
  TTrueTypeFontManager* manager = FontManager();
  if (manager && fFrameGlyph && fFrameGlyph->ValidGlyph())
    manager->SelectedGlyphList().SelectSingleGlyph(fFrameGlyph->GlyphIndex());
}

TTrueTypeFontManager* TActiveFormInfo::FontManager() const { return fFrameFont ? fFrameFont->fFontManager : nullptr; }

TGlyphContainer* TActiveFormInfo::SelectedGlyph() {
  Update();
  return fSelectedGlyph;
}

const TBaseLayer* TActiveFormInfo::BaseLayer() {
  TTrueTypeFontManager* manager = FontManager();
  return manager ? manager->ShownLayer() : nullptr;
}

TBaseLayerInstance* TActiveFormInfo::Layer() const {
  TTrueTypeFontManager* manager = FontManager();
  return manager ? &manager->SelectedLayerInstance() : nullptr;
}

TControllerGlyph* TActiveFormInfo::ControllerGlyph() const {
  return fFrameGlyph ? fFrameGlyph->Controller() : nullptr;
}

}  // namespace vf
