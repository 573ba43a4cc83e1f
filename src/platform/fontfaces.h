// Installed fonts and their glyphs outside our own font model: fontconfig
// finds the file of an installed family and lists the installed families
// with their styles, FreeType draws a glyph of a font file by glyph index
// (the glyph list's samples of characters a font lacks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vf {

class TBitmap;

// The file and collection member of the installed face of aFamily in that
// style. Only a face of that family counts: fontconfig's substitutes for an
// unknown family do not.
bool FindInstalledFontFace(const std::string& aFamily, bool aBold, bool aItalic, std::string& aFileName,
                           int& aFaceIndex);

// Whether aFolder is one of the font folders fontconfig lists (a trailing
// slash and symbolic links do not matter).
bool IsFontconfigFontFolder(const std::string& aFolder);

// One style of an installed family as fontconfig names it: the first of
// its family names and the first of its style names.
struct TInstalledFontStyle {
  std::string Family;
  std::string Style;
};
// Every scalable face fontconfig lists (the named instances of variable
// fonts too), as family and style, in fontconfig's order; a pair is listed
// once. Empty when fontconfig cannot be used.
std::vector<TInstalledFontStyle> ListScalableFontStyles();

// The installed font files with a face named aName: its full name, its
// family and style joined by a blank, or for a variable face its family
// (case is ignored; named instances do not count). Read through a
// configuration of its own, so files installed since the program started
// count too. Sorted, without duplicates.
std::vector<std::string> FindInstalledFontFiles(const std::string& aName);

// One FreeType face of a font file, kept open for drawing.
class TFreeTypeFace {
public:
  ~TFreeTypeFace();
  TFreeTypeFace(const TFreeTypeFace&) = delete;
  TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;

  // Nullptr with aError set when FreeType cannot open the face.
  static std::unique_ptr<TFreeTypeFace> Open(const std::string& aFileName, int aFaceIndex, std::string& aError);

  int32_t GlyphCount() const;
  // The glyph of the face's Unicode map for aCodePoint, 0 when unmapped.
  uint32_t CharIndex(uint32_t aCodePoint) const;
  // Draws glyph aGlyphIndex at aPixelHeight pixels per em (unhinted,
  // anti-aliased) over the bitmap's pixels in aColor (ARGB, alpha kept),
  // centred on aCenterX and standing on aBaselineY. False when the face has
  // no such glyph or FreeType fails.
  bool DrawGlyph(TBitmap& aBitmap, uint32_t aGlyphIndex, int aPixelHeight, int aCenterX, int aBaselineY,
                 uint32_t aColor);

private:
  TFreeTypeFace() = default;
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

}  // namespace vf
