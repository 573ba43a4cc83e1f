// The glyph properties panel's buttons as the main window serves them: a
// glyph name generated from the code points, code points generated from
// the name, and the "Select Character" dialog, each committed through the
// panel's own field commit (one controller action).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace vf {

class TActiveFormInfo;
class TFontContainer;
class TGlyphContainer;
class TGlyphPropertiesFrame;

inline constexpr const char* kGenerateNameSymbolError = "Generate glyph name does not work with Symbol fonts";

// The name for aGlyph: from the first code point of aCodePoints (the panel's
// code-point text), else the font's basic name for the glyph's index, else
// ".notdef" for glyph 0; empty when there is none.
std::string GeneratedGlyphName(TFontContainer& aFont, TGlyphContainer& aGlyph, const std::string& aCodePoints);
// The code-point text for a glyph named aName: empty for glyph 0 named
// ".notdef", else the name's one code point in the program's notation; false
// when the name stands for no single code point.
bool GeneratedCodePoints(const TGlyphContainer& aGlyph, const std::string& aName, std::string& aCodePoints);

// The modal character dialog on aFont with aPreselected shown: the chosen
// code point, -1 on Cancel or when none was chosen.
int32_t RunSelectCharacterDialog(QWidget* aOwner, TFontContainer& aFont, int32_t aPreselected);

// Binds the panel's generate and select-character hooks. aError shows a
// message; aSelectCharacter runs the character dialog.
void BindGlyphPropertiesButtons(
    TGlyphPropertiesFrame& aFrame, TActiveFormInfo& aInfo, std::function<void(const std::string& aMessage)> aError,
    std::function<int32_t(TFontContainer& aFont, int32_t aPreselected)> aSelectCharacter);

}  // namespace vf
