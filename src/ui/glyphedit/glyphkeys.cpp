// The glyph editor's key bindings: the text tool's editing keys, the view
// and navigation keys, nudging with the arrows, the selection and point
// keys and the auto-repeat guards of the single-shot keys.
#include <QtCore/qnamespace.h>

#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/smarttext.h"
#include "geometry/contour.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/guidelinesettings.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

using KeySS = TShiftStateItem;

// Only the modifier keys count for the bindings (not the mouse buttons).
TShiftState KeyModifiersOf(TShiftState aShift) {
  // Intersection with the three modifiers, so a mouse button held during a key press doesn't make
  // KeyNoModifiers fail or spoil the equality test in KeyExactly.
  return aShift & TShiftState{KeySS::ssShift, KeySS::ssAlt, KeySS::ssCtrl};
}
bool KeyNoModifiers(TShiftState aShift) { return KeyModifiersOf(aShift).Empty(); }
// Compares the whole modifier set, so Ctrl+Shift fails for ssCtrl. KeyHas below tests one item and
// accepts further modifiers; swapping one for the other changes which combinations a binding
// takes.
bool KeyExactly(TShiftState aShift, KeySS aItem) { return KeyModifiersOf(aShift) == TShiftState{aItem}; }
bool KeyNoneOrCtrl(TShiftState aShift) { return KeyNoModifiers(aShift) || KeyExactly(aShift, KeySS::ssCtrl); }
bool KeyHas(TShiftState aShift, KeySS aItem) { return aShift.Contains(aItem); }

bool KeyIsArrow(int aKey) {
  return aKey == Qt::Key_Left || aKey == Qt::Key_Right || aKey == Qt::Key_Up || aKey == Qt::Key_Down;
}

// Shift with "," or "." gives "<" or ">" on most layouts; the glyph steps
// take them as the keys they were typed on.
int KeyBase(int aKey, TShiftState aShift) {
  if (KeyHas(aShift, KeySS::ssShift)) {
    if (aKey == Qt::Key_Less) return Qt::Key_Comma;
    if (aKey == Qt::Key_Greater) return Qt::Key_Period;
  }
  // Qt reports Shift+Tab as Key_Backtab and the keypad's Enter as Key_Enter. Folding them here
  // lets the handlers test just Key_Tab and Key_Return, with Shift read from the shift state.
  if (aKey == Qt::Key_Backtab) return Qt::Key_Tab;
  if (aKey == Qt::Key_Enter) return Qt::Key_Return;
  return aKey;
}

int32_t KeyRounded(double aValue) { return static_cast<int32_t>(std::nearbyint(aValue)); }

}  // namespace

// Entry point for key presses. aKey is in-out: the handlers set it to 0 once they have consumed
// the key, so the caller can tell whether it is still free.
void TControllerGlyph::FormKeyDown(int& aKey, TShiftState aShift, bool aKeypad) {
  // Copied before KeyDown, which may zero aKey. fLastKey is written only after the call, so while
  // a press is being handled it still holds the press before it; the X binding in
  // NormalModeKeyDown relies on this to spot a repeat.
  const int key = aKey;
  if (!fAvailable) return;
  KeyDown(aKey, aShift, aKeypad);
  fLastKey = key;
}

// Clears fLastKey after any release, so the next X press counts as a fresh one even if it was
// another key that was let go.
void TControllerGlyph::FormKeyUp(int& aKey, TShiftState /*aShift*/, bool aKeypad) {
  if (!fAvailable) return;
  KeyUp(aKey, aKeypad);
  fLastKey = 0;
}

void TControllerGlyph::FormKeyPress(char32_t aChar) {
  if (!fAvailable) return;
  CharInput(aChar);
}

// Receives the typed character, separately from the key press. Text goes into the smart text only
// in GM_TextToolStarted; otherwise a lower-case t can start the text tool.
void TControllerGlyph::CharInput(char32_t aChar) {
  // Control characters are dropped; newline and backspace are handled as keys in TextToolKeyDown
  // instead.
  if (aChar < 32) return;
  if (fGlyphMode == TGlyphMode::GM_TextToolStarted) {
    // A character comes without modifiers, so the state saved by the last KeyDown is consulted.
    // Without this test a shortcut such as Ctrl+P, which adds a placeholder, could also type its
    // letter.
    if (!KeyHas(fKeyDownShiftState, KeySS::ssAlt) && !KeyHas(fKeyDownShiftState, KeySS::ssCtrl))
      fSmartText->AddChar(static_cast<int32_t>(aChar), true);
    return;
  }
  // In GM_TextToolStart the t that chose the tool is ignored here. The mode becomes
  // GM_TextToolStarted only when T is released, see KeyUp, so that letter doesn't end up in the
  // text.
  if (aChar == U't' && fGlyphMode != TGlyphMode::GM_TextToolStart) {
    SetGlyphMode(TGlyphMode::GM_TextToolStart);
    if (fControllerGlyphActions) fControllerGlyphActions->NotifyResetToolBar();
  }
}

// Without an active layer master, or with one that has no master, the answer is false, that is,
// not locked.
bool TControllerGlyph::MasterLocked() const {
  const TFontMaster* master = fActiveLayerMaster ? fActiveLayerMaster->Master() : nullptr;
  return master && master->Locked();
}

// Dispatches a press by priority: free drawing, text tool, paint bucket, view keys, then editing
// keys. The first two take every key, so no shortcut further down can fire while they are active.
void TControllerGlyph::KeyDown(int& aKey, TShiftState aShift, bool aKeypad) {
  using M = TGlyphMode;
  // Saved before any early return because CharInput reads it for the character that belongs to
  // this press.
  fKeyDownShiftState = aShift;
  const int key = KeyBase(aKey, aShift);
  if (fGlyphMode == M::GM_FreeDrawRestart) {
    // Only undo and the two brackets act in this mode; other keys are swallowed, as aKey is zeroed
    // in any case.
    if (key == Qt::Key_Z && KeyHas(aShift, KeySS::ssCtrl))
      FreeDrawUndo();
    else if (key == Qt::Key_BracketLeft && fControllerGlyphActions)
      fControllerGlyphActions->FreeDrawGlobalDec();
    else if (key == Qt::Key_BracketRight && fControllerGlyphActions)
      fControllerGlyphActions->FreeDrawGlobalInc();
    aKey = 0;
    return;
  }
  if (fGlyphMode == M::GM_TextToolStarted) {
    TextToolKeyDown(key, aShift);
    aKey = 0;
    return;
  }
  // Any key but a modifier leaves the paint bucket and does nothing else.
  if (fGlyphMode == M::GM_PaintBucket && key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
      key != Qt::Key_Meta) {
    SetGlyphMode(M::GM_None);
    aKey = 0;
    return;
  }
  // Handled ahead of the ValidGlyph test, so stepping to another glyph, zooming and the tool keys
  // also work when there is no valid glyph to edit.
  if (ViewKeyDown(key, aShift, aKeypad)) {
    aKey = 0;
    return;
  }
  if (!ValidGlyph()) return;
  // Gets the original aKey, not the folded key, because EditKeyDown reports through it whether the
  // key was consumed; it calls KeyBase again itself.
  EditKeyDown(aKey, aShift, aKeypad);
}

// Turns editing keys into cursor actions on the smart text. Shift extends the selection for the
// movement keys. P, Space and A act only with Ctrl; without it they do nothing here and reach the
// text through CharInput.
void TControllerGlyph::TextToolKeyDown(int aKey, TShiftState aShift) {
  using C = TCursorAction;
  const bool ctrl = KeyHas(aShift, KeySS::ssCtrl);
  const bool extend = KeyHas(aShift, KeySS::ssShift);
  TSmartText& text = *fSmartText;
  switch (aKey) {
    case Qt::Key_P:
      if (ctrl) text.AddPlaceholder();
      break;
    case Qt::Key_Space:
      if (ctrl) TextToolAddGlyphs();
      break;
    case Qt::Key_A:
      if (ctrl) text.ChangeCurrent(C::caSelectAll, false);
      break;
    // Ctrl widens the jump from the current line to the whole text; End does the same at the other
    // side.
    case Qt::Key_Home: text.ChangeCurrent(ctrl ? C::caHome : C::caBOL, extend); break;
    case Qt::Key_End: text.ChangeCurrent(ctrl ? C::caEnd : C::caEOL, extend); break;
    case Qt::Key_PageUp:
    case Qt::Key_Up: text.ChangeCurrent(C::caUp, extend); break;
    case Qt::Key_PageDown:
    case Qt::Key_Down: text.ChangeCurrent(C::caDown, extend); break;
    case Qt::Key_Left: text.ChangeCurrent(C::caLeft, extend); break;
    case Qt::Key_Right: text.ChangeCurrent(C::caRight, extend); break;
    case Qt::Key_Return: text.AddNewline(); break;
    case Qt::Key_Escape: SetGlyphMode(TGlyphMode::GM_None); break;
    case Qt::Key_Backspace: text.ChangeCurrent(C::caBack, false); break;
    case Qt::Key_Delete: text.ChangeCurrent(C::caDelete, false); break;
    default: break;
  }
}

// The view and navigation keys; several may act on one press.
bool TControllerGlyph::ViewKeyDown(int aKey, TShiftState aShift, bool aKeypad) {
  bool handled = false;
  const bool none = KeyNoModifiers(aShift);
  const bool alt = KeyExactly(aShift, KeySS::ssAlt);
  const bool ctrl = KeyExactly(aShift, KeySS::ssCtrl);
  // Comma and period work with any modifiers, and KeyBase has already folded the shifted "<" and
  // ">" into them. The arrows need exactly Alt and the brackets exactly Ctrl, which leaves plain
  // arrows to nudging and plain brackets to StepThroughRun.
  if ((aKey == Qt::Key_Left && alt) || aKey == Qt::Key_Comma || (aKey == Qt::Key_BracketLeft && ctrl)) {
    GlyphPrevious();
    handled = true;
  }
  if ((aKey == Qt::Key_Right && alt) || aKey == Qt::Key_Period || (aKey == Qt::Key_BracketRight && ctrl)) {
    GlyphNext();
    handled = true;
  }
  if ((aKey == Qt::Key_BracketLeft || aKey == Qt::Key_BracketRight) && none) {
    StepThroughRun(aKey == Qt::Key_BracketRight);
    handled = true;
  }
  if (aKey == Qt::Key_Escape) {
    CancelTool();
    handled = true;
  }
  if (aKey == Qt::Key_P && KeyExactly(aShift, KeySS::ssShift)) {
    if (OnSetPreviewText) OnSetPreviewText(fSmartText->Text(), true);
    handled = true;
  }
  if (aKey == Qt::Key_T) {
    SetGlyphMode(TGlyphMode::GM_TextToolStart);
    if (fControllerGlyphActions) fControllerGlyphActions->NotifyResetToolBar();
    handled = true;
  }
  if (aKey == Qt::Key_Slash && none) {
    CenterAndZoomGlyph();
    handled = true;
  }
  // The hand lasts until KeyUp sees Space released and calls EndHand.
  if (aKey == Qt::Key_Space && none && !aKeypad) {
    StartHand();
    handled = true;
  }
  const bool noneOrCtrl = KeyNoneOrCtrl(aShift);
  if (aKey == Qt::Key_0 && noneOrCtrl) {
    CenterAndZoomGlyph();
    handled = true;
  }
  // The plus on the keypad or the "=" key of the main block zooms in. The factors 1.25 and 0.8 are
  // reciprocal, so one step in and one step out multiply to 1 and restore the scale.
  if (((aKey == Qt::Key_Plus && aKeypad) || (aKey == Qt::Key_Equal && !aKeypad)) && noneOrCtrl) {
    ZoomBy(1.25);
    handled = true;
  }
  if (aKey == Qt::Key_Minus && noneOrCtrl) {
    ZoomBy(0.8);
    handled = true;
  }
  return handled;
}

// Editing keys in five stages, in an order that matters: unmodified keys that end at once, the
// first press of a series, bare modifiers, arrows, then the tool and selection keys. A key left
// non-zero in aKey was not used.
void TControllerGlyph::EditKeyDown(int& aKey, TShiftState aShift, bool /*aKeypad*/) {
  using M = TGlyphMode;
  const int key = KeyBase(aKey, aShift);
  IControllerGlyphActions* host = fControllerGlyphActions;
  TBaseGlyphLayer* layer = ActiveLayer();
  // a. Keys that act and end.
  if (KeyNoModifiers(aShift)) {
    switch (key) {
      case Qt::Key_Semicolon:
        if (fSelection) fSelection->ActionAutoSideBearings();
        aKey = 0;
        return;
      case Qt::Key_Z:
        // Z alternates between the whole glyph and the selection.
        if (!fAutoCenterAndZoomGlyph)
          CenterAndZoomGlyph();
        else if (NumberOfSelectedPoints() > 0 || NumberOfSelectedElements() > 0 || NumberOfSelectedColorGlyphs() > 0)
          ZoomToSelection(0.75);
        aKey = 0;
        return;
      case Qt::Key_J:
        if (fControllerFontActions) fControllerFontActions->ToggleShowMask();
        aKey = 0;
        return;
      case Qt::Key_S:
        // Held down, the mode toggles once.
        if (!KeyAlreadyDown_S && layer) {
          // Stays set until KeyUp clears it on release of S, so auto-repeat can't flip the mode
          // back and forth. In element mode S swaps resize with rotate and skew; in point mode it
          // swaps move with resize, and another point mode is left as it is.
          KeyAlreadyDown_S = true;
          if (SelectionMode() == TElementSelectionMode::smElement)
            layer->SetContourSelectionMode(ContourSelectionMode() == TContourSelectionMode::csmResize
                                               ? TContourSelectionMode::csmRotateAndSkew
                                               : TContourSelectionMode::csmResize);
          else if (SelectionMode() == TElementSelectionMode::smPoint) {
            if (PointSelectionMode() == TPointSelectionMode::psmMove)
              layer->SetPointSelectionMode(TPointSelectionMode::psmResize);
            else if (PointSelectionMode() == TPointSelectionMode::psmResize)
              layer->SetPointSelectionMode(TPointSelectionMode::psmMove);
          }
          if (host) host->InvalidateCanvas();
        }
        aKey = 0;
        return;
      default: break;
    }
  }
  // b. The first key down of a repeat series.
  if (fGlyphMode == M::GM_None && key != fPreviousKey) {
    fPreviousKey = key;
    if (key == Qt::Key_H && !KeyHas(aShift, KeySS::ssCtrl)) {
      // Temporary hiding ends when H is released, while Shift+H outlasts the release. A later
      // plain H overwrites the permanent mode with the temporary one, so letting go of it brings
      // the canvas back.
      CanvasHideMode = KeyExactly(aShift, KeySS::ssShift) ? TCanvasHideMode::hmPermanent : TCanvasHideMode::hmTemporary;
      if (host) host->InvalidateCanvas();
      aKey = 0;
      return;
    }
    if (host) host->RefreshMousePosition();
  }
  // c. The modifier keys themselves.
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) return;
  // d. Nudging.
  if (KeyIsArrow(key)) {
    TUpdateBracket bracket(*this);
    ArrowKeyDown(key, aShift);
    aKey = 0;
    return;
  }
  // e. The tools' and the selection's keys.
  TUpdateBracket bracket(*this);
  if (fGlyphMode == M::GM_UserDefinedContour && (key == Qt::Key_Return || key == Qt::Key_Backspace)) {
    if (key == Qt::Key_Return)
      ApplyNewUserDefinedContour();
    else
      ApplyBackNewUserDefinedContour();
    aKey = 0;
    return;
  }
  // Only a binding that reports true consumes the key; a refused one leaves aKey for the caller.
  if (InNormalMode() && NormalModeKeyDown(key, aShift)) aKey = 0;
}

// Moves the selected elements or points, or scrolls if there is nothing to move. The caller has
// checked that aKey is an arrow, which is why the default case can stand for Right.
void TControllerGlyph::ArrowKeyDown(int aKey, TShiftState aShift) {
  // Shift is tested first, so Ctrl+Shift moves by 100, not 1. Plain Up gives dx 0, dy 10, with Y
  // pointing up as in the outline.
  const double step = KeyHas(aShift, KeySS::ssShift) ? 100 : KeyHas(aShift, KeySS::ssCtrl) ? 1 : 10;
  double dx = 0, dy = 0;
  switch (aKey) {
    case Qt::Key_Up: dy = step; break;
    case Qt::Key_Down: dy = -step; break;
    case Qt::Key_Left: dx = -step; break;
    default: dx = step; break;
  }
  TBaseGlyphLayer* layer = ActiveLayer();
  // Outlines are nudged only on a master layer; on another layer, or on an empty one, the arrows
  // scroll even if a selection exists.
  const bool editable = layer && fActiveLayerIsMaster && layer->Outline().Elements().Count() > 0;
  if (editable) {
    const TElementSelectionMode mode = SelectionMode();
    if (mode == TElementSelectionMode::smElement && NumberOfSelectedElements() > 0) {
      // The return stands outside the lock test: with a locked master the arrow does nothing,
      // rather than scrolling the view unexpectedly.
      if (!MasterLocked() && fSelection) fSelection->GlyphMoveSelectedElements(dx, dy);
      return;
    }
    if (mode == TElementSelectionMode::smPoint && NumberOfSelectedPoints() > 0) {
      if (!MasterLocked() && fSelection) {
        // Alt alone with Left or Right doesn't arrive here, as ViewKeyDown uses it to change
        // glyph. Alt+Up moves by 10 with paKeepOnInLine, Alt+Shift+Left by 100.
        const TPointActions actions = KeyHas(aShift, KeySS::ssAlt)
                                          ? TPointActions{TPointAction::paKeepOnInLine}
                                          : TPointActions{TPointAction::paKeepG1, TPointAction::paKeepC1};
        fSelection->GlyphMoveSelectedPoints(dx, dy, actions);
      }
      return;
    }
  }
  // Without a selection the arrows scroll the view (pixels, Y down).
  if (fControllerGlyphActions)
    fControllerGlyphActions->ScrollByPixels(static_cast<int32_t>(dx), static_cast<int32_t>(-dy));
}

// Bindings for the selection and the tools. Returns true if the key was consumed; false means the
// modifiers, the mode or a repeat guard ruled it out, and the caller then leaves the key alone.
bool TControllerGlyph::NormalModeKeyDown(int aKey, TShiftState aShift) {
  using M = TGlyphMode;
  using S = TElementSelectionMode;
  IControllerGlyphActions* host = fControllerGlyphActions;
  const bool none = KeyNoModifiers(aShift);
  const bool shiftOnly = KeyExactly(aShift, KeySS::ssShift);
  const S mode = SelectionMode();
  const bool points = mode == S::smPoint;
  const bool elementsOrPoints = mode == S::smElement || points;
  switch (aKey) {
    case Qt::Key_Tab: SelectNeighbour(!KeyHas(aShift, KeySS::ssShift), false); return true;
    case Qt::Key_P:
      if (!none) return false;
      // From a colour mode P goes to points, since only point mode leads back to elements.
      SetSelectionMode(points ? S::smElement : S::smPoint);
      return true;
    case Qt::Key_C:
      if (!none) return false;
      // Cycles element or point, COLR, SVG, element; after a full round the mode is element even
      // if it began in point.
      if (mode == S::smElement || mode == S::smPoint)
        SetSelectionMode(S::smColorCOLR);
      else if (mode == S::smColorCOLR)
        SetSelectionMode(S::smColorSVG);
      else
        SetSelectionMode(S::smElement);
      return true;
    case Qt::Key_K:
      if (!none || InColorEditMode()) return false;
      if (fGlyphMode != M::GM_KnifeStart) SetGlyphMode(M::GM_KnifeStart);
      if (host) host->NotifyResetToolBar();
      return true;
    case Qt::Key_M:
      if (!none || fGlyphMode == M::GM_MeasureStart || fGlyphMode == M::GM_MeasureStarted) return false;
      SetGlyphMode(M::GM_MeasureStart);
      if (host) host->NotifyResetToolBar();
      return true;
    case Qt::Key_B:
      if (!none || mode != S::smColorCOLR) return false;
      SetGlyphMode(M::GM_PaintBucket);
      if (host) host->NotifyResetToolBar();
      return true;
    case Qt::Key_Q:
    case Qt::Key_W: {
      // A reference, so setting guard marks the right member for the key. KeyUp clears it, giving
      // one step per press however long the key is held.
      bool& guard = aKey == Qt::Key_Q ? KeyAlreadyDown_Q : KeyAlreadyDown_W;
      if (guard || !(none || shiftOnly) || !elementsOrPoints) return false;
      guard = true;
      SelectNeighbour(aKey == Qt::Key_W, shiftOnly);
      return true;
    }
    case Qt::Key_X: {
      // Instead of a KeyAlreadyDown flag, X uses fLastKey, which FormKeyDown updates after
      // handling: a held X finds itself there and is refused.
      if (!none || !points || fLastKey == Qt::Key_X) return false;
      TBaseGlyphLayer* layer = ActiveLayer();
      const TPointSelection& selection = layer->Selection().PointSelection();
      TTrueTypePoint* a = nullptr;
      TTrueTypePoint* b = nullptr;
      // The cut runs between the two selected points. With any other number of points nothing is
      // cut, yet the key counts as consumed.
      if (selection.Count() == 2 && fSelection &&
          layer->Outline().Elements().GetNode(selection.ElementIndex(0), selection.PointIndex(0), a) &&
          layer->Outline().Elements().GetNode(selection.ElementIndex(1), selection.PointIndex(1), b))
        fSelection->KnifeOperation(a->Coordinate, b->Coordinate);
      return true;
    }
    case Qt::Key_A:
    case Qt::Key_N:
    case Qt::Key_D:
    case Qt::Key_F: {
      bool& guard = aKey == Qt::Key_A   ? KeyAlreadyDown_A
                    : aKey == Qt::Key_N ? KeyAlreadyDown_N
                    : aKey == Qt::Key_D ? KeyAlreadyDown_D
                                        : KeyAlreadyDown_F;
      // The guard is set further down, only once modifiers and selection fit, so a refused press
      // doesn't block the next one.
      if (guard || !points) return false;
      if (aKey == Qt::Key_F && shiftOnly) {
        if (NumberOfSelectedPoints() != 1) return false;
        guard = true;
        SetFirstPoint();
        return true;
      }
      if (!none) return false;
      guard = true;
      if (aKey == Qt::Key_A)
        AddSelectedPoints();
      else if (aKey == Qt::Key_N)
        ChangeSelectedPointsCurveKind(true);
      else if (aKey == Qt::Key_F)
        ChangeSelectedPointsCurveKind(false);
      else if (fSelection)
        fSelection->GlyphMoveSelectedPoints(0, 0, TPointActions{TPointAction::paForceAlign});
      return true;
    }
    case Qt::Key_Backspace:
      if (!none || !points) return false;
      if (fSelection) fSelection->DeleteSelectedPoints(true);
      return true;
    case Qt::Key_G:
      if (KeyAlreadyDown_G || !none) return false;
      KeyAlreadyDown_G = true;
      GuidelinesFromSelection();
      return true;
    default: return false;
  }
}

// The next or previous element, or point of the same contour, goes to the
// head of the selection; aAdd keeps the rest of the selection.
void TControllerGlyph::SelectNeighbour(bool aNext, bool aAdd) {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return;
  TGlyphLayerSelection& selection = layer->Selection();
  TOutlineElements& elements = layer->Outline().Elements();
  if (elements.Count() == 0) return;
  TUpdateBracket bracket(*this);
  if (SelectionMode() == TElementSelectionMode::smElement) {
    TElementSelection& list = selection.ElementSelection();
    int32_t next = 0;
    if (!list.Empty()) {
      const int32_t count = elements.Count();
      // The % of a negative number is negative in C++, hence the added count. With 5 elements,
      // going back from 0 gives -1, then 4; going forward from 4 gives 0. An empty selection
      // starts at element 0 in either direction.
      next = ((list.ElementIndex(0) + (aNext ? 1 : -1)) % count + count) % count;
    }
    // Must follow the computation of next, because list refers to the selection being cleared.
    if (!aAdd) selection.ClearElementSelection();
    selection.AddFirstElementSelection(next);
    selection.SetContourSelectionMode(TContourSelectionMode::csmResize);
    return;
  }
  if (SelectionMode() != TElementSelectionMode::smPoint) return;
  TPointSelection& list = selection.PointSelection();
  if (list.Empty()) {
    selection.SelectFirstPoint();
    return;
  }
  const int32_t element = list.ElementIndex(0);
  if (!elements.ValidIndex(element)) return;
  // Only paths have contour points to step through; another kind of element leaves the selection
  // as it is.
  const auto* path = dynamic_cast<const TOutlinePath*>(elements.Items(element));
  if (!path || path->Contour().Count() == 0) return;
  // The index passed to RealIndex can lie one step outside the contour, for example -1 before the
  // first point. It is widened to 64 bits first so the addition can't overflow.
  const int32_t point = path->Contour().RealIndex(int64_t{list.PointIndex(0)} + (aNext ? 1 : -1));
  if (!aAdd) selection.ClearPointSelection();
  selection.AddFirstPointSelection(element, point);
}

// Adds project guidelines through one or two selected points, around the selected elements, or
// through a single selected anchor. Coordinates are rounded to whole units first.
void TControllerGlyph::GuidelinesFromSelection() {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer || !fFontManager) return;
  TGuideLineSettings& guides = fFontManager->Project().GuideLines();
  // Set only when a guideline is really new, so pressing G again on the same point doesn't refresh
  // the glyph windows.
  bool added = false;
  const auto vertical = [&](double aX) {
    // Rounding comes before the lookup, so 100.4 is recognised as the existing guideline at 100.
    const double x = KeyRounded(aX);
    if (guides.GuidelinesVertical().Find(x)) return;
    guides.GuidelinesVertical().Force(x);
    added = true;
  };
  const auto horizontal = [&](double aY) {
    const double y = KeyRounded(aY);
    if (guides.GuidelinesHorizontal().Find(y)) return;
    guides.GuidelinesHorizontal().Force(y);
    added = true;
  };
  TGlyphLayerSelection& selection = layer->Selection();
  const TElementSelectionMode mode = SelectionMode();
  const TPointSelection& points = selection.PointSelection();
  TOutlineElements& elements = layer->Outline().Elements();
  if (mode == TElementSelectionMode::smPoint && (points.Count() == 1 || points.Count() == 2)) {
    TTrueTypePoint* a = nullptr;
    TTrueTypePoint* b = nullptr;
    if (!elements.GetNode(points.ElementIndex(0), points.PointIndex(0), a)) return;
    if (points.Count() == 1) {
      vertical(a->Coordinate.X);
      horizontal(a->Coordinate.Y);
    } else if (elements.GetNode(points.ElementIndex(1), points.PointIndex(1), b)) {
      const TIntPoint p1{KeyRounded(a->Coordinate.X), KeyRounded(a->Coordinate.Y)};
      const TIntPoint p2{KeyRounded(b->Coordinate.X), KeyRounded(b->Coordinate.Y)};
      // Compared after rounding: points at X 100.3 and 99.8 both become 100 and give one vertical
      // guideline instead of a nearly upright diagonal. Two points that round to the same spot
      // also end here.
      if (p1.X == p2.X) {
        vertical(p1.X);
      } else if (p1.Y == p2.Y) {
        horizontal(p1.Y);
      } else {
        guides.GuidelinesDiagonal().Add(p1, p2, TGuideType::gtDiagonalPoints, 0);
        added = true;
      }
    }
  } else if (mode == TElementSelectionMode::smElement && NumberOfSelectedElements() > 0) {
    const TDoubleRect box = SelectionBoundingBoxUnitsElements();
    vertical(box.Left);
    vertical(box.Right);
    horizontal(box.Top);
    horizontal(box.Bottom);
  } else if (const TAnchorSelection* anchors = selection.AnchorSelection(); anchors && anchors->Count() == 1) {
    // The one selected anchor of the glyph at the window's layer.
    TVarAnchorSetList* sets = nullptr;
    const TAnchorSelectionItem& wanted = anchors->Item(0);
    if (fGlyphContainer && Container()->GlyphAnchors().FindByGlyph(fGlyphContainer->LayerGlyphAccess(), sets) && sets)
      for (int32_t s = 0; s < sets->Count(); ++s) {
        const TVarAnchorSet& set = (*sets)[s];
        // The anchor is identified by class, by its mark or base side and, below, by component
        // index; sets without a class can't match.
        if (!set.AnchorClass() || set.AnchorClass()->fId != wanted.AnchorClassIndex || set.Mark() != wanted.Mark)
          continue;
        if (const TOTGPOSAnchor* anchor = set.FindAnchor(wanted.ComponentIndex, fBaseLayerInstance->Layer());
            anchor && anchor->Exists()) {
          vertical(anchor->fXCoord);
          horizontal(anchor->fYCoord);
        }
      }
  }
  if (added && fControllerFontActions) fControllerFontActions->UpdateAllGlyphForms();
}

// Ends what KeyDown began: it completes the switch to the text tool, lets go of the hand and
// releases the repeat guards.
void TControllerGlyph::KeyUp(int& aKey, bool /*aKeypad*/) {
  using M = TGlyphMode;
  // Done before the early returns, so the next press starts a new series whatever mode the editor
  // is in.
  fPreviousKey = 0;
  if (fGlyphMode == M::GM_TextToolStart) {
    // Second half of choosing the text tool: only releasing T opens it for typing. Other releases
    // leave the mode waiting.
    if (aKey == Qt::Key_T) {
      SetGlyphMode(M::GM_TextToolStarted);
      if (fControllerGlyphActions) fControllerGlyphActions->NotifyResetToolBar();
      aKey = 0;
    }
    return;
  }
  if (fGlyphMode == M::GM_TextToolStarted) {
    RestartCaret();
    aKey = 0;
    return;
  }
  // Before the ValidGlyph test, so the hand started in ViewKeyDown also ends when there is no
  // valid glyph.
  if (aKey == Qt::Key_Space) {
    EndHand();
    return;
  }
  if (!ValidGlyph()) return;
  TUpdateBracket bracket(*this);
  if (fControllerGlyphActions) fControllerGlyphActions->RefreshMousePosition();
  switch (aKey) {
    case Qt::Key_A: KeyAlreadyDown_A = false; break;
    case Qt::Key_D: KeyAlreadyDown_D = false; break;
    case Qt::Key_F: KeyAlreadyDown_F = false; break;
    case Qt::Key_G: KeyAlreadyDown_G = false; break;
    case Qt::Key_N: KeyAlreadyDown_N = false; break;
    case Qt::Key_Q: KeyAlreadyDown_Q = false; break;
    case Qt::Key_S: KeyAlreadyDown_S = false; break;
    case Qt::Key_W: KeyAlreadyDown_W = false; break;
    case Qt::Key_H:
      // A permanent hide is left alone here; only the temporary one ends with the key.
      if (CanvasHideMode == TCanvasHideMode::hmTemporary) {
        CanvasHideMode = TCanvasHideMode::hmNone;
        if (fControllerGlyphActions) {
          fControllerGlyphActions->SetCanvasCursor(0, false);
          fControllerGlyphActions->RefreshGlyph();
        }
      }
      break;
    default: break;
  }
}

}  // namespace vf
