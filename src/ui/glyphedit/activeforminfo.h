// The active-window record: which font overview or glyph window the main
// window's commands go to, with the font controller, the selected glyph and
// the layer that window shows. Glyph edit windows are declared here with what
// the record and the main window need of them.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TBaseLayer;
class TBaseLayerInstance;
class TControllerGlyph;
class TDockPanelFont;
class TFrameFont;
class TGlyphContainer;
class TTrueTypeFontManager;


// A glyph edit window: shows one glyph of its font window's font.
class TFrameGlyph : public QWidget {
  Q_OBJECT
public:
  TFrameGlyph(TFrameFont& aFrameFont, QWidget* aParent);
  ~TFrameGlyph() override;
  TFrameFont& FrameFont() const { return fFrameFont; }
  TTrueTypeFontManager* FontManager() const;
  int32_t GlyphIndex() const { return fGlyphIndex; }
  void SelectGlyph(int32_t aIndex) { fGlyphIndex = aIndex; }
  TGlyphContainer* GlyphContainer() const;
  bool ValidGlyph() const { return GlyphContainer() != nullptr; }
  // The window's controller (null until the editor gave it one); the window
  // owns it.
  TControllerGlyph* Controller() const { return fController.get(); }
  void SetController(std::unique_ptr<TControllerGlyph> aController);
  // Tags the shown glyph with tag aTagIndex of the font's tag list (the
  // Ctrl+1 to Ctrl+5 items) through the editor's tag command.
  void miGlyphTagClick(int aTagIndex);
  std::function<void(TFrameGlyph& aSender, int aTagIndex)> fTagGlyph;

  // --- the main window's Undo and Redo: aCount steps of the font's history.
  void PerformUndo(int aCount);
  void PerformRedo(int aCount);
  // --- what the transform, background and find panels use of the window
  // (the editor binds the hooks; unbound, the commands do nothing)
  TElementSelectionMode SelectionMode() const { return fSelectionMode; }
  void SetSelectionMode(TElementSelectionMode aMode) { fSelectionMode = aMode; }
  bool InColorEditMode() const {
    return fSelectionMode == TElementSelectionMode::smColorCOLR || fSelectionMode == TElementSelectionMode::smColorSVG;
  }
  // The search of the find panel (text, fields, action, flags, each as its
  // set's bits or ordinal).
  std::function<void(TFrameGlyph& aSender, const std::string& aText, uint8_t aFields, uint8_t aAction, uint8_t aFlags)>
      fFind;
  std::function<void(TFrameGlyph& aSender)> fBackgroundPaste;
  std::function<void(TFrameGlyph& aSender)> fConvertBackgroundImage;
  std::function<void(TFrameGlyph& aSender, const std::string& aFileName)> fBackgroundLoad;

private:
  TElementSelectionMode fSelectionMode = TElementSelectionMode::smElement;
  TFrameFont& fFrameFont;
  std::unique_ptr<TControllerGlyph> fController;
  int32_t fGlyphIndex = -1;
};

// The dock page of a glyph edit window.
class TDockPanelGlyph : public QWidget {
  Q_OBJECT
public:
  TDockPanelGlyph(TFrameFont& aFrameFont, QWidget* aOwner = nullptr);
  TFrameGlyph& FrameGlyph() const { return *fFrameGlyph; }

private:
  TFrameGlyph* fFrameGlyph;
};

class TActiveFormInfo {
public:
  TActiveFormInfo() = default;
  TActiveFormInfo(const TActiveFormInfo&) = delete;
  TActiveFormInfo& operator=(const TActiveFormInfo&) = delete;

  // True when the active window changed.
  bool Activate(TFrameFont* aFrameFont);
  bool Activate(TFrameGlyph* aFrameGlyph);
  TActiveForm GetActiveForm() const;
  bool IsFont() const { return GetActiveForm() == TActiveForm::tafFont; }
  bool IsGlyph() const { return GetActiveForm() == TActiveForm::tafGlyph; }
  // A window is active and has not agreed to close.
  bool IsAvailable() const;
  // Re-reads the selected glyph and layer when the record was invalidated.
  void Update();
  void Invalidate() { fValid = false; }
  void InvalidateFontPanels();
  // Forget a closed window.
  void Closed(TFrameFont* aFrameFont);
  void Closed(TFrameGlyph* aFrameGlyph);
  // The active window shows aLayer from now on.
  void UpdateLayer(const TBaseLayerInstance& aLayer);
  // The controller's selection becomes that of the active window before a
  // property change; for the overview it is the same list already.
  void SyncActiveSelection();
  void SyncSelectedGlyph();

  TTrueTypeFontManager* FontManager() const;
  // The glyph the active window shows: the glyph window's, or the
  // overview's first selected glyph; null for none.
  TGlyphContainer* SelectedGlyph();
  const TBaseLayer* BaseLayer();
  TBaseLayerInstance* Layer() const;
  // The active glyph window's controller; null when no glyph window is
  // active or it has none.
  TControllerGlyph* ControllerGlyph() const;
  // How often the record re-read its data.
  int UpdateCount() const { return fUpdateCount; }

  TFrameFont* fFrameFont = nullptr;
  TFrameGlyph* fFrameGlyph = nullptr;
  bool fSameFont = false;

private:
  bool fValid = false;
  TGlyphContainer* fSelectedGlyph = nullptr;
  int fUpdateCount = 0;
};

}  // namespace vf
