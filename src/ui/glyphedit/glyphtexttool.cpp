// The glyph editor's text tool: the line of text shown around the edited
// glyph, kept in step with it; the caret; moving the edited glyph through
// the run by keys and clicks; opening a component next to its composite.
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/smarttext.h"
#include "layout/glyphrun.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/clipboardaccess.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// The text tool's view of the system clipboard: its plain text.
class TTextToolClipboardAccess final : public ITextClipboard {
public:
  bool HasText() const override {
    IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
    return clipboard && clipboard->HasFormat(kMimeText);
  }
  std::string GetText() const override {
    IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
    return clipboard ? clipboard->Data(kMimeText) : std::string();
  }
  void SetText(const std::string& aText) override {
    IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
    if (!clipboard || !clipboard->Open()) return;
    clipboard->Clear();
    clipboard->SetData(kMimeText, aText);
    clipboard->Close();
    fWritten = true;
  }
  bool fWritten = false;
};

}  // namespace

void TControllerGlyph::TextToolClipboard(TCursorAction aAction) {
  TTextToolClipboardAccess access;
  fSmartText->fClipboard = &access;
  try {
    // A cut keeps the text when the clipboard could not take it.
    if (aAction == TCursorAction::caCut) {
      fSmartText->ChangeCurrent(TCursorAction::caCopy, false);
      if (access.fWritten) fSmartText->ChangeCurrent(TCursorAction::caDelete, false);
    } else {
      fSmartText->ChangeCurrent(aAction, false);
    }
  } catch (...) {
    fSmartText->fClipboard = nullptr;
    throw;
  }
  fSmartText->fClipboard = nullptr;
}

void TControllerGlyph::TextRunToPainter() {
  TGlyphEditPainterBase* p = fGlyphEditPainter;
  if (!p) return;
  p->fSmartText = fSmartText.get();
  p->fCurrentOffsetUnits = fCurrentOffsetUnits;
  p->fCaretHide = !fCaretVisible;
  p->fScriptLanguageInfo =
      fControllerFontActions ? fControllerFontActions->GetScriptLanguageInfo() : TScriptLanguageInfo{};
  p->fAlternateIndex = fControllerFontActions ? fControllerFontActions->AlternateIndex() : 0;
}

void TControllerGlyph::PreparePainter() {
  TGlyphEditPainterBase* p = fGlyphEditPainter;
  if (!p || !fFontManager) return;
  p->fFontContainer = Container();
  p->fVellumforgeProject = &fFontManager->Project();
  p->fLayer = fBaseLayerInstance->Layer();
  p->fActiveMetrics = ActiveMetrics();
  p->fActiveLayer = ActiveLayer();
  p->fMovingLayer = nullptr;
  p->fGlyphMode = fGlyphMode;
  p->fScaleFactor = ActualZoomFactor();
  p->fScrollPos = fControllerGlyphActions ? fControllerGlyphActions->GetScrollPosition() : TCoordinatePoint{};
  TextRunToPainter();
  const int32_t width = fControllerGlyphActions ? fControllerGlyphActions->GetCanvasWidth() : 0;
  const int32_t height = fControllerGlyphActions ? fControllerGlyphActions->GetCanvasHeight() : 0;
  p->LayOutSmartText(width, height);
}

void TControllerGlyph::UpdateCurrentOffset() {
  // Laid out from the view's origin itself, the run's pixel positions need
  // no rounding of a shifted origin.
  fCurrentOffsetUnits = {};
  PreparePainter();
  TGlyphEditPainterBase* p = fGlyphEditPainter;
  TGlyphRun* run = p ? p->GlyphRun() : nullptr;
  const double zoom = ActualZoomFactor();
  if (run && zoom > 0)
    if (const TGlyphPositioning* current = run->GetCurrent())
      fCurrentOffsetUnits = {(current->fLeft - std::nearbyint(run->Origin().X)) / zoom,
                             (current->fBase - std::nearbyint(run->Origin().Y)) / zoom};
  // This layout does not show the run where the frame does.
  if (p) p->InvalidateGlyphRun();
}

void TControllerGlyph::SwitchToCurrentChar(const TCoordinatePoint& aOldOffset) {
  UpdateCurrentOffset();
  TGlyphContainer* glyph = nullptr;
  TFontContainer* container = Container();
  const TSmartChar* item = fSmartText->CurrentChar();
  if (container && item && item->IsCharacter()) {
    if (item->CharType() == TCharType::ctChar)
      container->GlyphByCodepoint(item->CodePoint(), glyph);
    else
      container->GlyphFromDefinition(item->GlyphName(), glyph);
    // A character the font does not map shows its first glyph.
    if (!glyph && container->Count() > 0) glyph = container->Items(0);
  }
  if (fControllerGlyphActions)
    fControllerGlyphActions->ScrollByUnits(aOldOffset.X - fCurrentOffsetUnits.X, aOldOffset.Y - fCurrentOffsetUnits.Y);
  SetGlyphContainer(glyph);
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::StepThroughRun(bool aNext) {
  UpdateCurrentOffset();
  const TCoordinatePoint old = fCurrentOffsetUnits;
  fSmartText->ChangeCurrent(aNext ? TCursorAction::caRightChar : TCursorAction::caLeftChar, false);
  SwitchToCurrentChar(old);
}

bool TControllerGlyph::ClickRunGlyph(int32_t aX, int32_t aY, bool aAct) {
  TGlyphEditPainterBase* p = fGlyphEditPainter;
  if (!p || !fAvailable || !fFontManager) return false;
  // Clicks need the edited glyph's true offset; hover uses the run of the
  // last frame while it is still good.
  if (aAct || p->OutdatedGlyphRun() || !p->GlyphRun()) {
    UpdateCurrentOffset();
    PreparePainter();
  }
  TGlyphRun* run = p->GlyphRun();
  // The canvas position in the run's pixels (device pixels after a frame on
  // a high-density screen).
  const double zoom = ActualZoomFactor();
  const double k = p->GlyphRunScale() > 0 && zoom > 0 ? p->GlyphRunScale() / zoom : 1.0;
  TGlyphPositioning* hit = run ? run->GlyphAtPos(aX * k, aY * k, true) : nullptr;
  TSmartChar* item = hit ? hit->fSmartChar : nullptr;
  if (!item || fSmartText->IndexOf(item) < 0 || item == fSmartText->CurrentChar() || !item->IsCharacter())
    return false;
  if (!aAct) return true;
  const TCoordinatePoint old = fCurrentOffsetUnits;
  fSmartText->ForceCharacter(hit);
  SwitchToCurrentChar(old);
  return true;
}

bool TControllerGlyph::EditSelectedComponent() {
  TBaseGlyphLayer* layer = ActiveLayer();
  TFontContainer* container = Container();
  if (!layer || !container) return false;
  const TElementSelection& selection = layer->Selection().ElementSelection();
  TOutlineElements& elements = layer->Outline().Elements();
  if (selection.Count() != 1 || !elements.ValidIndex(selection.ElementIndex(0))) return false;
  const auto* component = dynamic_cast<const TOutlineComponent*>(elements.Items(selection.ElementIndex(0)));
  if (!component) return false;
  const int32_t index = container->GlyphIndexByName(component->Component().GlyphName());
  if (!container->ValidGlyphId(index)) return false;
  TGlyphContainer* glyph = container->Items(index);
  UpdateCurrentOffset();
  const TCoordinatePoint old = fCurrentOffsetUnits;
  // The text after the composite goes; the component follows it.
  const int composite = fSmartText->Current();
  fSmartText->SetSelStart(composite + 1);
  fSmartText->SetSelEnd(fSmartText->Count());
  if (fSmartText->HasSelection()) fSmartText->ChangeCurrent(TCursorAction::caDelete, false);
  fSmartText->SetCurrent(fSmartText->Count());
  if (!fSmartText->AddCharacter(glyph->PreferredCodePoint(), glyph->GetGlyphName(), false)) {
    fSmartText->SetCurrent(composite);
    return false;
  }
  SwitchToCurrentChar(old);
  return true;
}

void TControllerGlyph::TextToolAddGlyphs() {
  TFontContainer* container = Container();
  if (!fFontManager || !container) return;
  TSelectedGlyphList glyphs;
  if (!fFontManager->SelectCompositeGlyphMembers(*fBaseLayerInstance, glyphs, TGlyphMemberFormStyle::gmfsTextTool, -1,
                                                 nullptr))
    return;
  for (int i = 0; i < glyphs.Count(); ++i)
    if (container->ValidGlyphId(glyphs.Items(i)))
      fSmartText->AddGlyph(container->Items(glyphs.Items(i))->GetGlyphName(), true);
}

// --- the caret

void TControllerGlyph::RestartCaret() {
  if (fGlyphMode != TGlyphMode::GM_TextToolStarted) return;
  fCaretTimerRunning = true;
  fCaretVisible = true;
  if (fControllerGlyphActions) {
    fControllerGlyphActions->StartCaretTimer();
    fControllerGlyphActions->InvalidateCanvas();
  }
}

void TControllerGlyph::BlinkCaret() {
  if (!fCaretTimerRunning || fGlyphMode != TGlyphMode::GM_TextToolStarted) return;
  fCaretVisible = !fCaretVisible;
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCaret();
}

void TControllerGlyph::Scrolled() { RestartCaret(); }

// Called with the new state already set.
void TControllerGlyph::EnterTextTool() {
  UpdateCurrentOffset();
  RestartCaret();
}

void TControllerGlyph::LeaveTextTool() {
  fSmartText->SetSelCount(0);
  // The offset kept while typing is where the run stands on screen.
  const TCoordinatePoint old = fCurrentOffsetUnits;
  SwitchToCurrentChar(old);
  fCaretTimerRunning = false;
  fCaretVisible = false;
  if (fControllerGlyphActions) {
    fControllerGlyphActions->StopCaretTimer();
    fControllerGlyphActions->InvalidateCanvas();
  }
}

void TControllerGlyph::SmartTextChanged() {
  if (fGlyphEditPainter) fGlyphEditPainter->InvalidateGlyphRun();
  RestartCaret();
  if (fControllerGlyphActions) {
    fControllerGlyphActions->TextToolChanged();
    fControllerGlyphActions->InvalidateCanvas();
  }
}

}  // namespace vf
