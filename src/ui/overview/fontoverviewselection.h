// The commands on a font overview's selected glyphs. Each first copies the
// list's selection into the font controller (the controller works on its own
// selection, which glyph windows of the font may have changed), then issues
// the controller command of the same purpose. Around rebuilds of the list the
// helper keeps the selection and the focused glyph by glyph, so a rebuilt
// list shows the same glyphs selected.
//
// The main window reaches the commands through the active overview
// (TFrameFont::SelectionHelper); they are virtual so that its routing can be
// watched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"

namespace vf {

class TFrameCategory;
class TGlyphContainer;
class TGlyphListView;
class TTrueTypeFontManager;

class TFontOverViewFrmSelectionHelper : public TObjectEx {
public:
  // Any of the three may be null for a helper that only stands in for one.
  TFontOverViewFrmSelectionHelper(TFrameCategory* aFrameCategory, TTrueTypeFontManager* aFontManager,
                                  TGlyphListView* aListView);
  ~TFontOverViewFrmSelectionHelper() override;
  TFontOverViewFrmSelectionHelper(const TFontOverViewFrmSelectionHelper&) = delete;
  TFontOverViewFrmSelectionHelper& operator=(const TFontOverViewFrmSelectionHelper&) = delete;
  std::string ClassName() const override { return "TFontOverViewFrmSelectionHelper"; }

  // The number of selected items of the list.
  virtual int Count() const;

  // Copies the list selection, in selection order, into the controller's
  // selected glyphs, and the container's layer instance into its selected
  // layer instance.
  void SyncNeeded();

  // --- clipboard
  virtual void Cut();
  virtual void Copy();
  // Glyph data pastes glyphs; contour data pastes contours into the selected
  // glyphs; anything else imports an outline into the one selected glyph.
  virtual void Paste();
  virtual void PasteSpecial();
  virtual void Delete();
  // Deletes the characters of the selection (a glyph row gives all of its
  // glyph's characters), keeping the glyphs.
  void CharacterDelete();

  // --- selection of the list, inside one notification bracket
  virtual void SelectAll();
  virtual void DeselectSelection();
  virtual void Invert();
  virtual void SelectComposites();
  virtual void SelectTaggedGlyphs(int aTagIndex);
  // Shows all glyphs when another category is shown, then selects, focuses
  // and scrolls to every item of the glyph.
  void SelectGlyph(TGlyphContainer& aGlyph);

  // --- outline and glyph commands on every selected glyph
  virtual void MakeGlyphsEmpty();
  virtual void GlyphsDecompose();
  virtual void CompleteComposites(TCompleteCompositesAction aMode);
  void CompositesAutoAttach(bool aActivate);
  virtual void ContoursOperation(TMSIOperation aOperation);
  virtual void OptimizeContours();
  virtual void SelectedGlyphsConvertGlyphOutlines(TBezierCurve aConvertTo);
  virtual void CustomFormula();
  virtual void Transform();
  void Colorize();
  void ColrToMono();
  void ColrToSvg();
  void Decolorize();
  void CustomTagColor(TAlphaColor aTagColor, TSelectionTarget aTarget);
  // aTag -1 removes the tag; aToggle takes it off glyphs that carry it.
  void Tag(int32_t aTag, bool aToggle, TSelectionTarget aTarget);
  // aTag: a TGlyphExportOption ordinal.
  void IncludeExports(int32_t aTag);
  void SetType(TGlyphOpenTypeType aType);
  void ShowInsertGlyphs();
  void AddCompositeGlyphMember();
  // Only with exactly one selected item.
  void ImportImage();

  // --- masks
  virtual void SetAsMask();
  virtual void ClearMask();
  virtual void SwapWithMask();

  // Imports the image files into the glyphs of the given indexes; true when
  // anything was imported.
  virtual bool ImportFromFiles(const std::vector<int32_t>& aGlyphIndexes, const std::vector<std::string>& aFileNames);

  // --- keeping the selection around a rebuild
  // The first store wins until Restore.
  void Store(bool aStoreFocused);
  void Store(const std::vector<TGlyphContainer*>& aGlyphs);
  // An empty selection is to be restored.
  void StoreEmpty();
  // The controller's selected glyphs are to be restored.
  void ReverseSync();
  void Restore();
  bool IsStored() const { return fIsStored; }
  const std::vector<TGlyphContainer*>& StoredGlyphs() const { return fSelectStore; }

private:
  // SyncNeeded; false (nothing synced) without a controller or a list.
  bool Synced();

  TFrameCategory* fFrameCategory;
  TTrueTypeFontManager* fFontManager;
  TGlyphListView* fListView;
  std::vector<TGlyphContainer*> fSelectStore;
  bool fIsStored = false;
  TGlyphContainer* fFocusedStore = nullptr;
};

}  // namespace vf
