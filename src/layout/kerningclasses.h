// Kerning classes: named groups of glyphs that kern alike on one side.
// TFontKerningClasses is the list the flat-to-class kerning converter fills
// from glyph metrics; the same list reads and writes a semicolon-separated
// text file, one class a line:
//
//   name;side;members;
//
// The side is "l"/"L" (left), "r"/"R" (right), anything else both. The
// members, separated by commas or blanks, are single characters (one BMP
// code point), "$" and a hexadecimal code point, or "@" and the name of a
// class defined on an earlier line. A field or member may be quoted with
// double quotes (a doubled quote inside stands for one). Empty lines and
// lines starting with "#" are skipped; the fourth field is not read.
//
// Code points are resolved through the font's character map. A class joins
// the list when it has at least two glyphs or a sub-class, or when its
// member list is empty. The writer names glyphs by a code point the font
// maps back to them; a glyph without one cannot be named in this format and
// is left out.
//
// Bad lines and members are reported to the warning collector and skipped;
// in strict mode the first one raises EKerningClassException with the
// message alone, and the classes read before it stay in the list. A file or
// stream larger than cMaxFileSize is refused before anything is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"

namespace vf {

class ILayoutFont;
class TGlyphContainer;
class TStream;
class TFontKerningClasses;

enum class TFontKernDirection : uint8_t { fkdBoth, fkdLeft, fkdRight };

class EKerningClassException : public Exception {
  using Exception::Exception;
};

class TFontKerningClass : public TObjectEx {
public:
  TFontKerningClass();
  ~TFontKerningClass() override;
  std::string ClassName() const override { return "TFontKerningClass"; }

  // The glyphs in order, owned by the font.
  std::vector<TGlyphContainer*> fGlyphs;
  std::string fName;
  TFontKernDirection fDirection = TFontKernDirection::fkdBoth;
  // Classes named in the definition, not owned.
  std::unique_ptr<TFontKerningClasses> fSubClasses;

  // Appends the glyph unless it is listed; true when it was added.
  bool AddUniqueGlyph(TGlyphContainer* aGlyph);
};

class TFontKerningClasses : public TObjectEx {
public:
  static constexpr int64_t cMaxFileSize = 16 << 20;

  // With a font the list owns its classes; without one it only refers to
  // classes that live in another list (the sub-class lists).
  explicit TFontKerningClasses(const ILayoutFont* aFontContainer);
  ~TFontKerningClasses() override;
  TFontKerningClasses(const TFontKerningClasses&) = delete;
  TFontKerningClasses& operator=(const TFontKerningClasses&) = delete;

  std::string ClassName() const override { return "TFontKerningClasses"; }
  uint32_t LogTag() const override;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EKerningClassException>(); }

  const ILayoutFont* fFontContainer;  // not owned
  bool fStrict = false;
  // The 1-based number of the line being read.
  int fLineNumber = 0;

  bool OwnsClasses() const { return fFontContainer != nullptr; }
  int Count() const { return static_cast<int>(fItems.size()); }
  TFontKerningClass& operator[](int aIndex) const;
  // A new class with the name and side at the end of an owning list.
  TFontKerningClass* Add(const std::string& aName, TFontKernDirection aDirection);
  // Appends a class of another list to a list that does not own its classes.
  void AddReference(TFontKerningClass* aClass);
  void Clear();
  // The first class whose name equals aName exactly; nullptr when none.
  TFontKerningClass* FindByName(const std::string& aName) const;

  void LoadFromFile(const std::string& aFileName);
  // From the stream's position to its end, adding to the classes listed.
  void LoadFromStream(TStream& aStream);
  // UTF-8 with a byte-order mark, in the form LoadFromStream reads; a class
  // name holding a line break cannot be written and raises.
  void SaveToFile(const std::string& aFileName) const;
  void SaveToStream(TStream& aStream) const;

private:
  // The error of a bad line or member: raised in strict mode, else a warning.
  void Report(const std::string& aMessage);
  void ReadLine(const std::string& aLine);
  std::string MemberOf(const TGlyphContainer* aGlyph) const;

  std::vector<TFontKerningClass*> fItems;
  std::vector<std::unique_ptr<TFontKerningClass>> fOwned;
};

}  // namespace vf
