/*
 * Keeps an ordered list of text items with a cursor and a selection, edits it, and converts it to
 * and from plain text. The moving end of the selection is also the cursor, so insertions,
 * deletions and cursor actions all work from the same two indices. The private insertion and
 * deletion helpers change the list silently; the public editing methods call them and then raise
 * OnChange once, so a long paste gives a single notification. Setting the cursor or selection
 * directly raises none.
 */
#include "foundation/smarttext.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/textconv.h"

namespace vf {

// ---- TSmartChar

void TSmartChar::Update(int32_t aCodePoint, const std::string& aGlyphName) {
  // Changing the item in place keeps its pointer and position. Since the type is set again, this
  // also refills a slot that Clear emptied.
  fCharType = aCodePoint < 0 ? TCharType::ctGlyph : TCharType::ctChar;
  fCodePoint = aCodePoint;
  fGlyphName = aGlyphName;
}

int32_t TSmartChar::AsUCS4() const {
  switch (fCharType) {
    case TCharType::ctChar: return fCodePoint;
    case TCharType::ctNewline: return 13;
    default: return '?';
  }
}

// ---- TSmartText: selection

int TSmartText::IndexOf(const TSmartChar* aItem) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == aItem) return static_cast<int>(i);
  return -1;
}

void TSmartText::SetEnds(int aStart, int aEnd) {
  // Count() itself is a valid position, the one after the last item: with 5 items, 9 becomes 5 and
  // -2 becomes 0.
  fSelStart = std::clamp(aStart, 0, Count());
  fSelEnd = std::clamp(aEnd, 0, Count());
  RefreshSelection();
}

void TSmartText::SetSelStart(int aValue) { SetEnds(aValue, aValue); }
void TSmartText::SetSelEnd(int aValue) { SetEnds(fSelStart, aValue); }
int TSmartText::SelCount() const { return std::abs(fSelEnd - fSelStart); }
void TSmartText::SetSelCount(int aValue) { SetSelEnd(std::min(fSelStart + aValue, Count())); }

void TSmartText::RefreshSelection() {
  const int from = std::min(fSelStart, fSelEnd), to = std::max(fSelStart, fSelEnd);
  // The range is half open and the ends may be in either order: ends 4 and 1 mark items 1, 2 and
  // 3.
  for (int i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->fInSelection = i >= from && i < to;
}

TSmartChar* TSmartText::CurrentChar() const {
  const int cur = Current();
  // At the end position there is no item under the cursor, hence nullptr.
  return cur >= 0 && cur < Count() ? Items(cur) : nullptr;
}

// An item that is not in the list puts the cursor at 0.
void TSmartText::SetCurrentChar(const TSmartChar* aItem) { SetCurrent(std::max(IndexOf(aItem), 0)); }

void TSmartText::Changed() {
  if (OnChange) OnChange(*this);
}

// ---- text form

std::string TSmartText::TextOf(int aFrom, int aTo) const {
  std::string text;
  for (int i = std::max(aFrom, 0); i < std::min(aTo, Count()); ++i) {
    const TSmartChar& item = *Items(i);
    switch (item.fCharType) {
      case TCharType::ctChar:
        // Doubled, because a single slash would start a glyph name when the text is read back.
        if (item.fCodePoint == '/')
          text += "//";
        else if (item.fCodePoint >= 0)
          AppendUtf8(text, static_cast<char32_t>(item.fCodePoint));
        break;
      case TCharType::ctGlyph: {
        text += "/" + item.fGlyphName;
        // A blank ends the name when the next character would read as part
        // of it (or as its end); reading consumes that blank.
        int next = i + 1;
        while (next < std::min(aTo, Count()) && Items(next)->fCharType == TCharType::ctEmpty) ++next;
        if (next < std::min(aTo, Count()) && Items(next)->fCharType == TCharType::ctChar) {
          const int32_t cp = Items(next)->fCodePoint;
          // Glyph "a.alt" before B is written "/a.alt B". A space item is in this range too and so
          // comes out as two blanks, of which reading consumes one. Characters above 0x7E end a
          // name by themselves.
          if (cp >= 0x20 && cp <= 0x7E && cp != '/') text += ' ';
        }
        break;
      }
      case TCharType::ctEmpty: break;
      // InsertText drops the carriage return as a control character, so the pair comes back as one
      // line break.
      case TCharType::ctNewline: text += "\r\n"; break;
      case TCharType::ctPlaceholder: text += "/?"; break;
    }
  }
  return text;
}

std::string TSmartText::Text() const { return TextOf(0, Count()); }

// ---- insertion and deletion

void TSmartText::DeleteAt(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) return;
  fItems.erase(fItems.begin() + aIndex);
}

void TSmartText::DeleteSelection() {
  if (!HasSelection()) return;
  const int from = std::min(fSelStart, fSelEnd);
  fItems.erase(fItems.begin() + from, fItems.begin() + from + SelCount());
  SetCurrent(from);
}

TSmartChar* TSmartText::InsertItem(TCharType aCharType, int32_t aCodePoint, const std::string& aGlyphName,
                                   bool aMakeCurrent) {
  // The selection goes before the limit is tested, so replacing selected text works even in a full
  // list.
  DeleteSelection();
  if (Count() >= MaxItems) return nullptr;
  auto item = std::make_unique<TSmartChar>(aCharType, aCodePoint, aGlyphName);
  TSmartChar* result = item.get();
  const int cur = Current();
  if (cur >= 0 && cur < Count())
    fItems.insert(fItems.begin() + cur, std::move(item));
  else
    fItems.push_back(std::move(item));
  // Stepping past the new item keeps successive insertions in order. Otherwise the cursor index
  // stays and now points at the new item itself.
  SetCurrent(aMakeCurrent ? cur + 1 : cur);
  return result;
}

TSmartChar* TSmartText::InsertCharacter(int32_t aCodePoint, const std::string& aGlyphName, bool aMakeCurrent) {
  // Here 0 also means no code point, and the item is kept by name; a real code point drops the
  // name.
  if (aCodePoint < 1) return InsertItem(TCharType::ctGlyph, -1, aGlyphName, aMakeCurrent);
  return InsertItem(TCharType::ctChar, aCodePoint, {}, aMakeCurrent);
}

TSmartChar* TSmartText::AddChar(int32_t aCodePoint, bool aMakeCurrent) {
  TSmartChar* item = InsertItem(TCharType::ctChar, aCodePoint, {}, aMakeCurrent);
  Changed();
  return item;
}

TSmartChar* TSmartText::AddGlyph(const std::string& aGlyphName, bool aMakeCurrent) {
  TSmartChar* item = InsertItem(TCharType::ctGlyph, -1, aGlyphName, aMakeCurrent);
  Changed();
  return item;
}

TSmartChar* TSmartText::AddCharacter(int32_t aCodePoint, const std::string& aGlyphName, bool aMakeCurrent) {
  TSmartChar* item = InsertCharacter(aCodePoint, aGlyphName, aMakeCurrent);
  Changed();
  return item;
}

TSmartChar* TSmartText::AddNewline() {
  TSmartChar* item = InsertItem(TCharType::ctNewline, -1, {}, true);
  Changed();
  return item;
}

TSmartChar* TSmartText::AddPlaceholder() {
  TSmartChar* item = InsertItem(TCharType::ctPlaceholder, -1, {}, true);
  Changed();
  return item;
}

// Parses the form TextOf writes: "A/a.alt B" gives the character A, the glyph a.alt and the
// character B. The outer loop takes one plain item at a time, the inner one collects a name after
// a slash.
void TSmartText::InsertText(std::string_view aText) {
  const std::u32string cps = Utf8ToUtf32(aText);
  const size_t n = cps.size();
  auto newline = [&] { InsertItem(TCharType::ctNewline, -1, {}, true); };
  // The end of a glyph reference: its name, or a lone slash.
  auto finish = [&](const std::string& aName) {
    if (aName.empty())
      InsertItem(TCharType::ctChar, '/', {}, true);
    else
      InsertItem(TCharType::ctGlyph, -1, aName, true);
  };
  size_t i = 0;
  while (i < n) {
    const char32_t c = cps[i];
    if (c == U'\n') {
      newline();
      ++i;
    } else if (c == U'/') {
      ++i;
      std::string name;
      while (true) {
        // A text that ends in a bare slash yields a slash character.
        if (i >= n) {
          finish(name);
          break;
        }
        const char32_t d = cps[i];
        if (d == U'\n') {
          finish(name);
          newline();
          ++i;
          break;
        }
        if (d == U'/') {
          finish(name);
          if (name.empty()) ++i;  // "//" is one slash; otherwise the slash starts the next reference
          break;
        }
        // Only directly after the slash; in "/a?" the question mark belongs to the name.
        if (d == U'?' && name.empty()) {
          InsertItem(TCharType::ctPlaceholder, -1, {}, true);
          ++i;
          break;
        }
        // A character that cannot be in a name ends it. A blank or backslash is consumed as the
        // terminator; others stay for the outer loop, so "/aé" gives the glyph a and then é.
        if (d < 0x21 || d == U'\\' || d > 0x7E) {
          finish(name);
          if (d == U' ' || d == U'\\') ++i;
          break;
        }
        name += static_cast<char>(d);
        ++i;
      }
    } else {
      // Control characters, tabs and carriage returns among them, are dropped.
      if (c >= 0x20) InsertItem(TCharType::ctChar, static_cast<int32_t>(c), {}, true);
      ++i;
    }
  }
}

void TSmartText::AddText(std::string_view aText) {
  InsertText(aText);
  Changed();
}

void TSmartText::SetCurrentCharEx(int32_t aCodePoint, const std::string& aGlyphName) {
  // With an item under the cursor it is changed in place; at the end a new one is inserted, and
  // the cursor stays on it.
  if (TSmartChar* item = CurrentChar())
    item->Update(aCodePoint, aGlyphName);
  else
    InsertItem(aCodePoint < 0 ? TCharType::ctGlyph : TCharType::ctChar, aCodePoint, aGlyphName, false);
  Changed();
}

void TSmartText::ClearCurrentChar() {
  // The item stays in the list as an empty slot, so the positions of the others do not shift.
  if (TSmartChar* item = CurrentChar()) item->Clear();
  Changed();
}

// ---- cursor actions

bool TSmartText::ChangeCurrent(TCursorAction aAction, bool aSelection) {
  using enum TCursorAction;
  const int cur = Current(), count = Count();
  const bool onItem = cur >= 0 && cur < count;
  // Movements only propose new ends in these two locals, applied together after the switch. Edits
  // act on the list directly and set edited, which makes the proposal void.
  int start = fSelStart, end = fSelEnd;
  auto moveTo = [&](int aPosition) {
    end = aPosition;
    if (!aSelection) start = aPosition;
  };
  bool edited = false;
  switch (aAction) {
    case caCut:
      if (HasSelection() && fClipboard) {
        // The text is taken first, since the deletion destroys the items it is built from.
        fClipboard->SetText(TextOf(std::min(fSelStart, fSelEnd), std::max(fSelStart, fSelEnd)));
        DeleteSelection();
        edited = true;
      }
      break;
    case caCopy:
      if (HasSelection() && fClipboard) {
        fClipboard->SetText(TextOf(std::min(fSelStart, fSelEnd), std::max(fSelStart, fSelEnd)));
        edited = true;
      }
      break;
    case caPaste:
      if (fClipboard && fClipboard->HasText()) {
        DeleteSelection();
        InsertText(fClipboard->GetText());
        edited = true;
      }
      break;
    case caSelectAll: start = 0, end = count; break;
    case caSelectNone: start = 0, end = 0; break;
    case caLeftChar:
      if (!onItem) {
        moveTo(0);
      } else {
        // Steps over empty slots, line breaks and placeholders; if no character or glyph lies to
        // the left, the cursor stays.
        for (int p = cur - 1; p >= 0; --p)
          if (Items(p)->IsCharacter()) {
            moveTo(p);
            break;
          }
      }
      break;
    case caRightChar:
      if (!onItem) {
        moveTo(0);
      } else {
        for (int p = cur + 1; p < count; ++p)
          if (Items(p)->IsCharacter()) {
            moveTo(p);
            break;
          }
      }
      break;
    case caUp:
    case caHome: moveTo(0); break;
    case caDown:
    case caEnd: moveTo(count); break;
    case caLeft: moveTo(std::max(cur - 1, 0)); break;
    case caRight: moveTo(std::min(cur + 1, count)); break;
    case caBOL: {
      // Stops just after the previous line break: with A, break, B and the cursor at 3, the result
      // is 2.
      int p = std::min(cur, count);
      while (p > 0 && Items(p - 1)->fCharType != TCharType::ctNewline) --p;
      moveTo(p);
      break;
    }
    case caEOL: {
      // Stops on the line break itself, so typing there adds to the same line.
      int p = std::max(cur, 0);
      while (p < count && Items(p)->fCharType != TCharType::ctNewline) ++p;
      moveTo(p);
      break;
    }
    case caBack:
      if (HasSelection()) {
        DeleteSelection();
        edited = true;
      } else if (cur >= 1) {
        // The cursor moves before the item goes, so it stays in range when the last one is
        // deleted: 3 items with the cursor at 3 become 2 with the cursor at 2.
        SetCurrent(cur - 1);
        DeleteAt(cur - 1);
        RefreshSelection();
        edited = true;
      }
      break;
    case caDelete:
      if (HasSelection()) {
        DeleteSelection();
        edited = true;
      } else if (onItem) {
        DeleteAt(cur);
        // The cursor index now names the following item, whose selected flag is computed afresh.
        RefreshSelection();
        edited = true;
      }
      break;
  }
  bool changed = edited;
  // A movement that leads nowhere, such as caLeft at 0, raises no notification and returns false.
  if (!edited && (start != fSelStart || end != fSelEnd)) {
    SetEnds(start, end);
    changed = true;
  }
  if (changed) Changed();
  return changed;
}

// ---- shaped glyphs

void TSmartText::ForceCharacter(IGlyphPositioning* aGlyphPositioning) {
  if (!aGlyphPositioning) return;
  TSmartChar* source = aGlyphPositioning->GetSmartChar();
  // A glyph whose item is no longer in this list is ignored.
  if (IndexOf(source) < 0) return;
  // A segment can also hold glyphs of other items, so only those sharing this source are gathered.
  std::vector<IGlyphPositioning*> produced;
  for (IGlyphPositioning* glyph : aGlyphPositioning->GetSegmentGlyphs())
    if (glyph && glyph->GetSmartChar() == source) produced.push_back(glyph);
  // The replacement needs room for all its items before the source goes.
  if (Count() + static_cast<int>(produced.size()) > MaxItems) return;
  // Collapses the selection, so the insertions below delete nothing, and places them before the
  // source. A source at 2 with three glyphs puts the new items at 2, 3 and 4 and moves the source
  // to 5.
  SetCurrentChar(source);
  TSmartChar* remembered = nullptr;
  for (IGlyphPositioning* glyph : produced) {
    ISmartTextGlyph* fontGlyph = glyph->GetGlyph();
    // Without a code point the glyph is inserted by name.
    const int32_t codePoint = fontGlyph ? fontGlyph->GetPreferredCodePoint() : -1;
    TSmartChar* item = InsertCharacter(codePoint, fontGlyph ? fontGlyph->GetGlyphName() : std::string(), true);
    if (glyph == aGlyphPositioning) remembered = item;
  }
  // Runs backwards so that an erasure does not shift items still to be visited. The new items
  // survive because their fDestination is still null.
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->fDestination == aGlyphPositioning || Items(i) == source) fItems.erase(fItems.begin() + i);
  // The erasures may have left the cursor beyond the end, so it is brought into range before the
  // given glyph's item is made current.
  SetCurrent(std::min(Current(), Count()));
  if (remembered) SetCurrentChar(remembered);
  Changed();
}

}  // namespace vf
