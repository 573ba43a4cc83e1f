// The commands on a font overview's selected glyphs, as the main window
// reaches them through the active overview (TFrameFont::SelectionHelper).
// The overview implements it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TFontOverViewFrmSelectionHelper {
public:
  virtual ~TFontOverViewFrmSelectionHelper() = default;

  // The number of selected glyphs.
  virtual int Count() const = 0;

  // --- clipboard and selection
  virtual void Cut() = 0;
  virtual void Copy() = 0;
  virtual void Paste() = 0;
  virtual void PasteSpecial() = 0;
  virtual void Delete() = 0;
  virtual void SelectAll() = 0;
  virtual void DeselectSelection() = 0;
  virtual void Invert() = 0;
  virtual void SelectComposites() = 0;
  virtual void SelectTaggedGlyphs(int aTagIndex) = 0;

  // --- outline commands on every selected glyph
  virtual void MakeGlyphsEmpty() = 0;
  virtual void GlyphsDecompose() = 0;
  virtual void CompleteComposites(TCompleteCompositesAction aMode) = 0;
  virtual void ContoursOperation(TMSIOperation aOperation) = 0;
  virtual void OptimizeContours() = 0;
  virtual void SelectedGlyphsConvertGlyphOutlines(TBezierCurve aConvertTo) = 0;
  virtual void CustomFormula() = 0;
  virtual void Transform() = 0;

  // --- masks
  virtual void SetAsMask() = 0;
  virtual void ClearMask() = 0;
  virtual void SwapWithMask() = 0;

  // Imports the image files into the glyphs of the given indexes; true when
  // anything was imported.
  virtual bool ImportFromFiles(const std::vector<int32_t>& aGlyphIndexes, const std::vector<std::string>& aFileNames) = 0;
};

}  // namespace vf
