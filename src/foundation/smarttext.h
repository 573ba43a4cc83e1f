// TSmartText: the editable line of the glyph editor's text tool. Its items are
// characters, glyphs given by name (for glyphs without a code point), empty
// slots, line breaks and placeholders for the glyph being edited; it has a
// cursor and a selection, cursor actions, clipboard cut, copy and paste, and a
// plain-text form in which a glyph is written "/" + its name ("A/a.alt B").
//
// The shaping engine lays the items out and links each produced glyph back to
// its item. Smart text sees those glyphs through IGlyphPositioning, which the
// layout code's TGlyphPositioning implements, and their font glyphs through
// ISmartTextGlyph, which the font container's glyphs implement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

enum class TCharType : uint8_t { ctChar, ctGlyph, ctEmpty, ctNewline, ctPlaceholder };

enum class TCursorAction : uint8_t {
  caCut, caCopy, caPaste, caSelectAll, caSelectNone, caLeftChar, caRightChar, caUp, caDown,
  caLeft, caRight, caBOL, caEOL, caHome, caEnd, caBack, caDelete
};

class TSmartChar;

// A glyph of the font as smart text needs it.
class ISmartTextGlyph {
public:
  virtual ~ISmartTextGlyph() = default;
  // The code point that best stands for the glyph, -1 without one.
  virtual int32_t GetPreferredCodePoint() = 0;
  virtual std::string GetGlyphName() const = 0;
};

// One glyph of a shaped run.
class IGlyphPositioning {
public:
  virtual ~IGlyphPositioning() = default;
  // The item the glyph was produced from (glyphs of one item share it).
  virtual TSmartChar* GetSmartChar() const = 0;
  // The glyphs of the script segment this glyph belongs to, in glyph order.
  virtual std::vector<IGlyphPositioning*> GetSegmentGlyphs() const = 0;
  virtual ISmartTextGlyph* GetGlyph() const = 0;
};

// The clipboard as smart text uses it; the user interface provides one.
class ITextClipboard {
public:
  virtual ~ITextClipboard() = default;
  virtual bool HasText() const = 0;
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& aText) = 0;
};

class TSmartChar : public TObjectEx {
public:
  TSmartChar(TCharType aCharType, int32_t aCodePoint, std::string aGlyphName)
      : fCharType(aCharType), fCodePoint(aCodePoint), fGlyphName(std::move(aGlyphName)) {}

  TCharType fCharType;
  int32_t fCodePoint;  // -1 for items that are not characters
  std::string fGlyphName;
  bool fInSelection = false;
  // The shaped glyph this item produced; set by the shaping engine (not owned).
  IGlyphPositioning* fDestination = nullptr;

  TCharType CharType() const { return fCharType; }
  int32_t CodePoint() const { return fCodePoint; }
  const std::string& GlyphName() const { return fGlyphName; }
  bool InSelection() const { return fInSelection; }
  IGlyphPositioning* Destination() const { return fDestination; }

  // A glyph item for a negative code point, a character item otherwise.
  void Update(int32_t aCodePoint, const std::string& aGlyphName);
  void Clear() { fCharType = TCharType::ctEmpty; }
  bool IsCharacter() const { return fCharType == TCharType::ctChar || fCharType == TCharType::ctGlyph; }
  // The character's code point; 13 for a line break, '?' for anything else.
  int32_t AsUCS4() const;
};

class TSmartText : public TObjectEx {
public:
  static constexpr int MaxItems = 1024;
  using TNotifyEvent = std::function<void(TSmartText& aSender)>;

  int Count() const { return static_cast<int>(fItems.size()); }
  TSmartChar* Items(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
  // The item's position, -1 when it is not in the list.
  int IndexOf(const TSmartChar* aItem) const;

  int SelStart() const { return fSelStart; }
  int SelEnd() const { return fSelEnd; }
  void SetSelStart(int aValue);  // clamps, collapses the selection there
  void SetSelEnd(int aValue);    // clamps, moves only the end
  int SelCount() const;
  void SetSelCount(int aValue);
  int Current() const { return fSelEnd; }
  void SetCurrent(int aValue) { SetSelStart(aValue); }
  TSmartChar* CurrentChar() const;
  void SetCurrentChar(const TSmartChar* aItem);
  bool HasSelection() const { return fSelStart != fSelEnd; }
  std::string Text() const;

  TNotifyEvent OnChange;
  // Not owned; without one, cut, copy and paste do nothing.
  ITextClipboard* fClipboard = nullptr;

  // Each insertion first deletes the selection; a full list refuses it (nullptr).
  TSmartChar* AddChar(int32_t aCodePoint, bool aMakeCurrent);
  TSmartChar* AddGlyph(const std::string& aGlyphName, bool aMakeCurrent);
  TSmartChar* AddCharacter(int32_t aCodePoint, const std::string& aGlyphName, bool aMakeCurrent);
  TSmartChar* AddNewline();
  TSmartChar* AddPlaceholder();
  void AddText(std::string_view aText);
  void SetCurrentCharEx(int32_t aCodePoint, const std::string& aGlyphName);
  void ClearCurrentChar();
  // Performs a cursor action; aSelection extends the selection instead of
  // moving both ends. True when anything changed.
  bool ChangeCurrent(TCursorAction aAction, bool aSelection);
  // Replaces the item a shaped glyph came from by one explicit item per glyph
  // produced from it, and makes the given glyph's item current.
  void ForceCharacter(IGlyphPositioning* aGlyphPositioning);

private:
  TSmartChar* InsertItem(TCharType aCharType, int32_t aCodePoint, const std::string& aGlyphName, bool aMakeCurrent);
  TSmartChar* InsertCharacter(int32_t aCodePoint, const std::string& aGlyphName, bool aMakeCurrent);
  void InsertText(std::string_view aText);
  void DeleteSelection();
  void DeleteAt(int aIndex);
  void SetEnds(int aStart, int aEnd);
  void RefreshSelection();
  std::string TextOf(int aFrom, int aTo) const;
  void Changed();

  std::vector<std::unique_ptr<TSmartChar>> fItems;
  int fSelStart = 0;
  int fSelEnd = 0;
};

}  // namespace vf
