// TUsedByForm: the glyphs that use one of the selected glyphs directly, as a
// component of one of their master layers or as a colour-glyph layer. Each
// row shows the glyph's picture, index and name; the glyph the user clicks
// is the dialog's answer.
#pragma once

#include <QPushButton>

#include <cstdint>
#include <memory>

#include "foundation/ui/baseform.h"

namespace vf {

class TFontContainer;
class TGlyphContainer;
class TGlyphListBox;
class TListBoxGlyphPainterSingle;
class TSelectedGlyphList;

class TUsedByForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int kItemHeight = 40;
  // Draws the glyphs of aFontContainer at its current layer.
  TUsedByForm(QWidget* aOwner, TFontContainer* aFontContainer);
  ~TUsedByForm() override;

  // The glyphs whose users are listed; set before Initialize.
  const TSelectedGlyphList* SelectedGlyphList = nullptr;
  // The glyph index picked, -1 for none.
  int32_t NewSelectedGlyph = -1;

  // Marks the selected glyphs (the marks stay afterwards) and lists their
  // direct users in glyph order.
  void Initialize();
  void Finalize() {}
  int Count() const;
  TGlyphContainer* Glyph(int aRow) const;
  // A click on a row, and a double click (which closes with OK).
  void ItemClick(int aRow);
  void ItemDoubleClick();

  TGlyphListBox* lbGlyphs;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  void PaintRow(class QPainter& aPainter, const class QRect& aRect, int aRow);
  TFontContainer* fFontContainer;
  std::unique_ptr<TListBoxGlyphPainterSingle> fPainter;
};

// The dialog owned by aOwner for the selected glyphs; the glyph picked after
// OK, else -1.
int32_t ShowUsedByDialog(QWidget* aOwner, TFontContainer& aFontContainer, const TSelectedGlyphList& aSelectedGlyphList);

}  // namespace vf
