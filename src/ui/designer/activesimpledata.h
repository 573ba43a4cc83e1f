// The editing state of the simple substitution page: single, multiple,
// alternate and ligature substitution, whose subtables are plain lists of
// items (input classes to output classes). The object keeps the selected
// item, the input and output glyph in focus and, for a single substitution,
// the selected item expanded into glyph pairs (built when asked for after a
// change). Plain C++: the page rebuilds its controls from the flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layout/lookups/gsubsimpleitem.h"
#include "ui/designer/activedata.h"

namespace vf {

class TAbstractGSUBSimpleLookupSub;

// What the simple substitution page must rebuild beyond the common part.
enum class TSubSingleDataChange : uint8_t {
  dcRepaintListBox,
  dcRebuildListBox,
  dcSelectedItem,
  dcRebuildPairCombos,
  dcGlyphInput,
  dcGlyphOutput,
};
using TSubSingleDataChanges = TSet<TSubSingleDataChange>;

class TActiveGSUBSimpleData : public TActiveData {
public:
  explicit TActiveGSUBSimpleData(TBaseLayer* aLayer);
  ~TActiveGSUBSimpleData() override;
  std::string ClassName() const override { return "TActiveGSUBSimpleData"; }
  void Init() override;
  void ClearChanges() override;
  bool HasChanges() const override { return TActiveData::HasChanges() || !fRequiredAdditionalUpdatesUI.Empty(); }
  void SetFlags(uint16_t aValue) override;
  // Without a selected item nothing; for single, multiple and alternate
  // substitution "/" and the first input class's primary glyph; for a
  // ligature the same for every component.
  std::string SelectionToPreviewText() override;
  // Every item of the selection leaves the subtable; no item stays selected.
  void SelectionDelete() override;

  TSubSingleDataChanges RequiredAdditionalUpdatesUI() const { return fRequiredAdditionalUpdatesUI; }
  // The bound simple subtable (nil without a lookup or of another kind).
  TAbstractGSUBSimpleLookupSub* SubTable() const;
  int ItemCount() const;
  TGSUBSimpleItem* Item(int aIndex) const;
  // The lookup kind's number (11 to 14; 0 without a simple lookup).
  int LookupType() const;

  // For a single substitution: the selected item as glyph pairs, the n-th
  // input glyph with the n-th output glyph, or every input glyph with the
  // one output glyph of a one-glyph output.
  const std::vector<TFlatListItem>& SingleSubsList();
  void InvalidateSingleSubsList() { fValidSingleSubsList = false; }

  TGSUBSimpleItem* SelectedItem() const { return fSelectedItem; }
  // Selects the item and its first classes' primary glyphs.
  void SetSelectedItem(TGSUBSimpleItem* aItem);
  TGlyphContainer* GlyphInput() const { return fGlyphInput; }
  TGlyphContainer* GlyphOutput() const { return fGlyphOutput; }
  void SetGlyphInput(TGlyphContainer* aGlyph);
  void SetGlyphOutput(TGlyphContainer* aGlyph);

  // Appends the item to the subtable, sorts the items and selects it.
  void AddItem(std::unique_ptr<TGSUBSimpleItem> aItem);
  // Deletes the selected item; the item now at its place (or the new last
  // one) is selected.
  void DeleteSelectedItem();
  // The selected item's input (output) list was changed.
  void InputChanged();
  void OutputChanged();
  void ForceRebuildSelectedItem();
  void ForceRebuildListBox() { fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcRebuildListBox); }

  TSubSingleDataChanges fRequiredAdditionalUpdatesUI;

private:
  void BuildSingleSubsList();
  // No item selected (after the selected one went).
  void SelectNoItem();

  bool fValidSingleSubsList = false;
  std::vector<TFlatListItem> fSingleSubsList;
  TGSUBSimpleItem* fSelectedItem = nullptr;
  TGlyphContainer* fGlyphOutput = nullptr;
  TGlyphContainer* fGlyphInput = nullptr;
};

// The primary glyph of a class (nil for none or an empty class).
TGlyphContainer* PrimaryGlyphOf(const TGlyphClass* aClass);

}  // namespace vf
