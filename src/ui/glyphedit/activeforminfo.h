// The active-window record: which font overview or glyph window the main
// window's commands go to, with the font controller, the selected glyph and
// the layer that window shows.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "ui/glyphedit/glypheditwindow.h"

namespace vf {

class TBaseLayer;
class TBaseLayerInstance;
class TControllerGlyph;
class TDockPanelFont;
class TFrameFont;
class TGlyphContainer;
class TGlyphLayerMaster;
class TGlyphLayerNew;
class TLayerInstance;
class TTrueTypeFontManager;
class TVarTuple;


// The record of the window the user works in: none, a font overview or a
// glyph window. The font controller, glyph, glyph layer and layer instance of
// that window are cached and recomputed on the first read after a change;
// every change raises the counter, so that a panel can tell whether anything
// happened since it last looked.
class TActiveFormInfo {
public:
  TActiveFormInfo();
  ~TActiveFormInfo();
  TActiveFormInfo(const TActiveFormInfo&) = delete;
  TActiveFormInfo& operator=(const TActiveFormInfo&) = delete;

  // False only when the window is already the active one; the record is
  // invalidated either way.
  bool Activate(TFrameFont* aFrameFont);
  bool Activate(TFrameGlyph* aFrameGlyph);
  TActiveForm GetActiveForm() const { return fActiveForm; }
  // The active window is of that kind and available.
  bool IsFont() const { return fActiveForm == TActiveForm::tafFont && IsAvailable(); }
  bool IsGlyph() const { return fActiveForm == TActiveForm::tafGlyph && IsAvailable(); }
  bool IsValidGlyph() const { return IsGlyph() && fFrameGlyph->ValidGlyph(); }
  // The active window has not agreed to close (a glyph window: neither has
  // its overview).
  bool IsAvailable() const;
  // Recomputes the cached values when the record was invalidated.
  void Update();
  void Invalidate();
  // Repaints the active font's overview and glyph windows.
  void InvalidateFontPanels();
  // Forgets a closed window; the overview's closing also forgets the glyph
  // window it opened.
  void Closed(TFrameFont* aFrameFont);
  void Closed(TFrameGlyph* aFrameGlyph);
  // The active window shows aLayer from now on (every window of the font
  // when the font keeps its windows' coordinates together). Needs an active
  // overview.
  void UpdateLayer(const TBaseLayerInstance& aLayer);
  // The same for a design-space location.
  void UpdateTupleEx(const TVarTuple& aTuple);
  // The active window hands its glyph selection and layer instance to the
  // font controller.
  void SyncActiveSelection();
  // The font controller's selection becomes the selected glyph alone.
  void SyncSelectedGlyph();

  // The active font's controller (also while its window is closing).
  TTrueTypeFontManager* FontManager() const;
  // The glyph the active window shows: the glyph window's, or the
  // overview's best selected glyph; null for none.
  TGlyphContainer* SelectedGlyph();
  TBaseLayerInstance* LayerInstance();
  const TBaseLayer* BaseLayer();
  // The selected glyph's layer for the layer instance, and that layer when
  // it is a master layer.
  TGlyphLayerNew* Layer();
  TGlyphLayerMaster* Primary();
  // The active glyph window's controller; null when no glyph window is
  // active or it has none.
  TControllerGlyph* ControllerGlyph() const;
  int32_t Counter();
  // How often the cached values were recomputed.
  int UpdateCount() const { return fUpdateCount; }
  TFrameFont* FrameFont() const { return fFrameFont; }
  TFrameGlyph* FrameGlyph() const { return fFrameGlyph; }
  bool SameFont() const { return fSameFont; }

  TFrameFont* fFrameFont = nullptr;
  TFrameGlyph* fFrameGlyph = nullptr;
  bool fSameFont = false;

private:
  void Reset();
  void ClearCache();

  bool fUpdateRequired = true;
  TActiveForm fActiveForm = TActiveForm::tafNone;
  TTrueTypeFontManager* fFontManager = nullptr;
  TGlyphContainer* fGlyph = nullptr;
  TGlyphLayerNew* fLayer = nullptr;
  TGlyphLayerMaster* fPrimary = nullptr;
  TBaseLayerInstance* fLayerInstance = nullptr;
  std::unique_ptr<TLayerInstance> fInstanceObject;
  int32_t fCounter = 0;
  int fUpdateCount = 0;
};

}  // namespace vf
