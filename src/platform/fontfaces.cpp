/*
 * Answers questions about installed fonts through fontconfig and draws single glyphs through
 * FreeType. Each function that queries fontconfig holds one shared lock for the whole query and
 * copies its results into standard strings before the fontconfig objects are freed. A file name
 * and face index found this way can be passed to TFreeTypeFace::Open, whose face then draws
 * without using fontconfig. The face keeps its FreeType library and its current size between
 * calls, so one face must not be used by two threads at once.
 */
#include "platform/fontfaces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <strings.h>

#include "platform/drawing.h"

namespace vf {

namespace {

// Serializes the fontconfig calls made here. The mutex is not recursive, so a function that holds
// it must not call another one that takes it.
std::mutex& FontconfigLock() {
  static std::mutex lock;
  return lock;
}

// Brings both sides of a folder comparison to one form. weakly_canonical resolves links in the
// part of the path that exists and tidies the rest by text; if it fails, the path is only tidied
// by text.
std::string CanonicalFontFolder(const std::string& aFolder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::path(aFolder), error);
  if (error) path = std::filesystem::path(aFolder).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

bool IsFontconfigFontFolder(const std::string& aFolder) {
  if (aFolder.empty()) return false;
  const std::string wanted = CanonicalFontFolder(aFolder);
  std::lock_guard<std::mutex> guard(FontconfigLock());
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return false;
  FcStrList* folders = FcConfigGetFontDirs(config);
  if (!folders) return false;
  bool found = false;
  // The folder must equal a listed one; lying below a listed folder is not enough. The strings
  // belong to the list and end with FcStrListDone.
  while (FcChar8* folder = FcStrListNext(folders))
    if (CanonicalFontFolder(reinterpret_cast<const char*>(folder)) == wanted) {
      found = true;
      break;
    }
  FcStrListDone(folders);
  return found;
}

// Weight and slant only steer the match: a family without a bold face can still return its nearest
// one. The output arguments are left alone when the result is false.
bool FindInstalledFontFace(const std::string& aFamily, bool aBold, bool aItalic, std::string& aFileName,
                           int& aFaceIndex) {
  if (aFamily.empty()) return false;
  std::lock_guard<std::mutex> guard(FontconfigLock());
  FcConfig* config = FcConfigGetCurrent();
  if (!config && !FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(aFamily.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, aBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, aItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // FcFontMatch expects both substitutions to have been applied to the pattern first: the
  // configuration's rules, then the defaults for what is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  bool found = false;
  if (match) {
    FcChar8* file = nullptr;
    int index = 0;
    // A match of another family is fontconfig's substitute, not the font asked for.
    bool sameFamily = false;
    FcChar8* family = nullptr;
    // A face can carry several family names, for instance in different languages, so each is
    // compared and not just the first.
    for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &family) == FcResultMatch; ++n)
      if (strcasecmp(reinterpret_cast<const char*>(family), aFamily.c_str()) == 0) sameFamily = true;
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      // The string belongs to the match and must be copied before FcPatternDestroy.
      aFileName = reinterpret_cast<const char*>(file);
      aFaceIndex = index;
      found = true;
    }
    FcPatternDestroy(match);
  }
  return found;
}

std::vector<TInstalledFontStyle> ListScalableFontStyles() {
  std::vector<TInstalledFontStyle> styles;
  std::lock_guard<std::mutex> guard(FontconfigLock());
  FcConfig* config = FcConfigGetCurrent();
  if (!config && !FcInit()) return styles;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* faces = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!faces) return styles;
  std::set<std::pair<std::string, std::string>> listed;
  for (int i = 0; i < faces->nfont; ++i) {
    FcChar8* family = nullptr;
    FcChar8* style = nullptr;
    // A face without a family name is left out, while one without a style name is listed with an
    // empty style.
    if (FcPatternGetString(faces->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    TInstalledFontStyle entry;
    entry.Family = reinterpret_cast<const char*>(family);
    if (FcPatternGetString(faces->fonts[i], FC_STYLE, 0, &style) == FcResultMatch)
      entry.Style = reinterpret_cast<const char*>(style);
    // The set only decides whether the pair is new; the vector keeps fontconfig's order, which the
    // set would sort away.
    if (listed.emplace(entry.Family, entry.Style).second) styles.push_back(std::move(entry));
  }
  FcFontSetDestroy(faces);
  return styles;
}

std::vector<std::string> FindInstalledFontFiles(const std::string& aName) {
  std::vector<std::string> files;
  if (aName.empty()) return files;
  std::lock_guard<std::mutex> guard(FontconfigLock());
  // Loads a new configuration, which belongs to this function and is destroyed below. The current
  // one used by the other functions is neither changed nor refreshed.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return files;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_VARIABLE, static_cast<char*>(nullptr));
  // If the pattern or object set could not be created, the set stays null, the loop is passed over
  // and the clean-up frees what there is.
  FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  const auto same = [&aName](const std::string& aText) { return strcasecmp(aText.c_str(), aName.c_str()) == 0; };
  const auto strings = [](FcPattern* aFont, const char* aObject) {
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int n = 0; FcPatternGetString(aFont, aObject, n, &value) == FcResultMatch; ++n)
      values.emplace_back(reinterpret_cast<const char*>(value));
    return values;
  };
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    int index = 0;
    // The low 16 bits of the index are the face's number in its file, the bits above them the
    // named instance of a variable font. 0x00001 is the second face and is kept; 0x20001 is its
    // second instance and is skipped.
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && (index >> 16) != 0) continue;
    FcBool variable = FcFalse;
    FcPatternGetBool(font, FC_VARIABLE, 0, &variable);
    bool found = false;
    for (const std::string& full : strings(font, FC_FULLNAME)) found = found || same(full);
    const std::vector<std::string> families = strings(font, FC_FAMILY);
    for (const std::string& family : families) {
      if (variable && same(family)) found = true;
      // Tries every family name with every style name, so family "Noto Sans" with style "Bold"
      // answers to "noto sans bold".
      for (const std::string& style : strings(font, FC_STYLE)) found = found || same(family + " " + style);
    }
    if (found) files.emplace_back(reinterpret_cast<const char*>(file));
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  std::sort(files.begin(), files.end());
  // The faces of a collection share one file, which can therefore be found several times. unique
  // only drops neighbours, hence the sort before it.
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

struct TFreeTypeFace::TImpl {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  // The face goes first because FT_Done_FreeType also destroys the faces of its library. The null
  // tests cover an Open that stopped half-way.
  ~TImpl() {
    if (Face) FT_Done_Face(Face);
    if (Library) FT_Done_FreeType(Library);
  }
};

// Defined here because the unique_ptr needs the complete TImpl to delete it.
TFreeTypeFace::~TFreeTypeFace() = default;

std::unique_ptr<TFreeTypeFace> TFreeTypeFace::Open(const std::string& aFileName, int aFaceIndex, std::string& aError) {
  std::unique_ptr<TFreeTypeFace> face(new TFreeTypeFace());
  face->fImpl = std::make_unique<TImpl>();
  if (FT_Init_FreeType(&face->fImpl->Library) != 0) {
    aError = "FreeType could not be initialized";
    return nullptr;
  }
  if (FT_New_Face(face->fImpl->Library, aFileName.c_str(), aFaceIndex, &face->fImpl->Face) != 0) {
    aError = "The font file \"" + aFileName + "\" cannot be read";
    return nullptr;
  }
  // A face without a Unicode map still opens, as glyphs can be drawn by index without one.
  FT_Select_Charmap(face->fImpl->Face, FT_ENCODING_UNICODE);
  return face;
}

int32_t TFreeTypeFace::GlyphCount() const { return static_cast<int32_t>(fImpl->Face->num_glyphs); }

uint32_t TFreeTypeFace::CharIndex(uint32_t aCodePoint) const {
  return FT_Get_Char_Index(fImpl->Face, aCodePoint);
}

// Loading a glyph overwrites the face's single glyph slot, so the bitmap is valid only until the
// next load. Parts outside the target bitmap are clipped and still count as success.
bool TFreeTypeFace::DrawGlyph(TBitmap& aBitmap, uint32_t aGlyphIndex, int aPixelHeight, int aCenterX,
                              int aBaselineY, uint32_t aColor) {
  FT_Face face = fImpl->Face;
  if (aPixelHeight <= 0 || aGlyphIndex >= static_cast<uint32_t>(face->num_glyphs)) return false;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(aPixelHeight)) != 0) return false;
  if (FT_Load_Glyph(face, aGlyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0) return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  // A glyph with no pixels, such as a blank, is a success with nothing to draw; any other format
  // than 8-bit grey is refused.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return bm.rows == 0 || bm.width == 0;
  // Centred on its advance, as text aligned on the centre is.
  const int advance = static_cast<int>(face->glyph->advance.x >> 6);
  // The advance is in 1/64 pixel: 640 is 10 pixels, so with aCenterX 100 and bitmap_left 1 the
  // glyph starts at 100 - 5 + 1 = 96.
  const int left = aCenterX - advance / 2 + face->glyph->bitmap_left;
  const int top = aBaselineY - face->glyph->bitmap_top;
  const uint32_t alpha = aColor >> 24, red = (aColor >> 16) & 0xFF, green = (aColor >> 8) & 0xFF, blue = aColor & 0xFF;
  for (unsigned r = 0; r < bm.rows; ++r) {
    const int y = top + static_cast<int>(r);
    if (y < 0 || y >= aBitmap.Height()) continue;
    uint32_t* line = aBitmap.ScanLine(y);
    // The pitch is the signed distance between rows in bytes and can differ from the width, so the
    // offset is computed signed.
    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    for (unsigned c = 0; c < bm.width; ++c) {
      const int x = left + static_cast<int>(c);
      if (x < 0 || x >= aBitmap.Width() || src[c] == 0) continue;
      // Source over, premultiplied.
      const uint32_t a = src[c] * alpha / 255;
      const uint32_t d = line[x];
      // Blends one channel: a source of 200 with a = 128 over 100 gives 100 + 49 = 149. The alpha
      // channel passes 255 as its source, which makes its share exactly a.
      auto mix = [&](uint32_t aSource, int aShift) {
        const uint32_t dest = (d >> aShift) & 0xFF;
        return std::min<uint32_t>(255, aSource * a / 255 + dest * (255 - a) / 255);
      };
      line[x] = (mix(255, 24) << 24) | (mix(red, 16) << 16) | (mix(green, 8) << 8) | mix(blue, 0);
    }
  }
  return true;
}

}  // namespace vf
