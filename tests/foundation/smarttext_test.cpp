/*
 * Tests an editable line of characters, glyph names, line breaks, placeholders and empty slots,
 * together with its cursor and selection. AddText parses a slash-based text form into items and
 * Text writes it back, which is also how the clipboard carries items. ChangeCurrent performs the
 * editing actions and returns whether anything happened. The helpers Items and Selected turn the
 * state into short strings that can be compared.
 */
#include "foundation/smarttext.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

using enum TCharType;
using enum TCursorAction;

// The items as one readable line: characters as themselves, glyphs as /name,
// empty slots as _, line breaks as |, placeholders as ?.
std::string Items(const TSmartText& aText) {
  std::string s;
  for (int i = 0; i < aText.Count(); ++i) {
    const TSmartChar& c = *aText.Items(i);
    switch (c.CharType()) {
      case ctChar: s += c.CodePoint() < 0x80 ? std::string(1, static_cast<char>(c.CodePoint())) : "<U>"; break;
      case ctGlyph: s += "/" + c.GlyphName() + " "; break;
      case ctEmpty: s += "_"; break;
      case ctNewline: s += "|"; break;
      case ctPlaceholder: s += "?"; break;
    }
  }
  return s;
}

std::string Selected(const TSmartText& aText) {
  std::string s;
  for (int i = 0; i < aText.Count(); ++i) s += aText.Items(i)->InSelection() ? '1' : '0';
  return s;
}

TEST(SmartText, ReadsTheTextForm) {
  const struct {
    const char* Text;
    const char* Items;
  } cases[] = {
      {"A/a.alt B", "A/a.alt B"},     {"a//b", "a/b"},        {"/?", "?"},
      {"/a/b", "/a /b "},             {"/a\nx", "/a |x"},     {"a\r\nb\tc", "a|bc"},
      {"/", "/"},                     {"/\n", "/|"},          {"x/ y", "x/y"},
      {"/a\\b", "/a b"},              {"/a\xC3\xA9", "/a <U>"}, {"/ab?c/", "/ab?c /"},
      {"/a\tb", "/a b"},              {"", ""},
  };
  for (const auto& c : cases) {
    TSmartText text;
    text.AddText(c.Text);
    EXPECT_EQ(Items(text), c.Items) << c.Text;
    EXPECT_EQ(text.Current(), text.Count()) << c.Text;
  }
}

TEST(SmartText, WritesTheTextFormAndReadsItBack) {
  TSmartText text;
  text.AddChar('A', true);
  text.AddGlyph("x", true);
  text.AddNewline();
  text.AddPlaceholder();
  text.AddChar('/', true);
  text.AddChar(0x1F600, true);
  // A cleared item stays in the list as an empty slot but writes nothing, so it is lost when the
  // text is read back.
  text.AddChar('e', true)->Clear();
  EXPECT_EQ(text.Text(), "A/x\r\n/?//\xF0\x9F\x98\x80");
  TSmartText copy;
  copy.AddText(text.Text());
  EXPECT_EQ(copy.Text(), text.Text());

  // A glyph before a character that would join its name, a blank or a
  // backslash is written with a separating blank, so the text reads back.
  for (const char32_t next : {U'b', U' ', U'\\', U'?'}) {
    TSmartText source;
    source.AddGlyph("x", true);
    // The empty slot leaves no trace in the text, so the choice of a separating blank has to look
    // past it to the next item that is written.
    source.AddChar('e', true)->Clear();
    source.AddChar(static_cast<int32_t>(next), true);
    TSmartText back;
    back.AddText(source.Text());
    EXPECT_EQ(Items(back), "/x " + std::string(1, static_cast<char>(next))) << source.Text();
  }
}

TEST(SmartText, ItemsAnswerTheirKinds) {
  TSmartChar c(ctChar, 'A', "");
  EXPECT_EQ(c.AsUCS4(), 'A');
  // With a name and the code -1 the item becomes a glyph. It has no code point to give, so AsUCS4
  // answers '?'.
  c.Update(-1, "a.sc");
  EXPECT_EQ(c.CharType(), ctGlyph);
  EXPECT_EQ(c.AsUCS4(), '?');
  EXPECT_TRUE(c.IsCharacter());
  c.Clear();
  EXPECT_FALSE(c.IsCharacter());
  EXPECT_EQ(TSmartChar(ctNewline, -1, "").AsUCS4(), 13);
}

TEST(SmartText, MovesTheCursorAndExtendsTheSelection) {
  TSmartText text;
  int changes = 0;
  text.OnChange = [&](TSmartText&) { ++changes; };
  text.AddText("abc");
  // Three characters added by one AddText count as one change.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(text.ChangeCurrent(caLeft, false));
  EXPECT_EQ(text.SelStart(), 2);
  EXPECT_EQ(text.SelEnd(), 2);
  text.SetCurrent(3);
  // Extending keeps SelStart as the anchor and moves only SelEnd, so after a move to the left the
  // start (3) is greater than the end (2). The selected item is the one between them, index 2.
  EXPECT_TRUE(text.ChangeCurrent(caLeft, true));
  EXPECT_EQ(text.SelStart(), 3);
  EXPECT_EQ(text.SelEnd(), 2);
  EXPECT_EQ(Selected(text), "001");
  EXPECT_EQ(text.SelCount(), 1);
  // Five items would run past the end of the text, so SelEnd is held at 3.
  text.SetSelCount(5);
  EXPECT_EQ(text.SelEnd(), 3);

  text.SetCurrent(3);
  changes = 0;
  EXPECT_FALSE(text.ChangeCurrent(caRight, false));
  EXPECT_FALSE(text.ChangeCurrent(caEnd, false));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(text.ChangeCurrent(caLeftChar, false));  // after the last item: to the start
  EXPECT_EQ(text.Current(), 0);
  EXPECT_FALSE(text.ChangeCurrent(caLeftChar, false));
  EXPECT_TRUE(text.ChangeCurrent(caSelectAll, false));
  EXPECT_EQ(Selected(text), "111");
  EXPECT_TRUE(text.ChangeCurrent(caSelectNone, false));
  EXPECT_EQ(Selected(text), "000");
  // Only the jump to the start, select all and select none notified; the calls that returned false
  // did not.
  EXPECT_EQ(changes, 3);
}

TEST(SmartText, CursorActionTable) {
  // Items: a b | _ c | d ; positions 0..7.
  const struct {
    TCursorAction Action;
    int From;
    int To;
  } cases[] = {
      {caBOL, 5, 3},      {caBOL, 3, 3},      {caBOL, 2, 0},     {caEOL, 3, 5},   {caEOL, 6, 7},
      {caEOL, 2, 2},      {caRightChar, 2, 4}, {caRightChar, 4, 6}, {caRightChar, 6, 6},
      {caLeftChar, 4, 1}, {caLeftChar, 7, 0}, {caUp, 5, 0},      {caDown, 1, 7},  {caHome, 4, 0},
      {caRight, 7, 7},    {caLeft, 0, 0},
  };
  for (const auto& c : cases) {
    TSmartText text;
    text.AddText("ab\n");
    // The text form cannot express an empty slot, so one is made by clearing a character.
    text.AddChar('x', true)->Clear();
    text.AddText("c\nd");
    ASSERT_EQ(Items(text), "ab|_c|d");
    text.SetCurrent(c.From);
    // The return value must tell whether the cursor really moved.
    EXPECT_EQ(text.ChangeCurrent(c.Action, false), c.From != c.To) << static_cast<int>(c.Action) << " " << c.From;
    EXPECT_EQ(text.Current(), c.To) << static_cast<int>(c.Action) << " " << c.From;
  }
}

TEST(SmartText, DeletesBackwardsAndForwards) {
  TSmartText text;
  text.AddText("abcd");
  text.SetCurrent(0);
  EXPECT_FALSE(text.ChangeCurrent(caBack, false));
  text.SetCurrent(4);
  EXPECT_FALSE(text.ChangeCurrent(caDelete, false));
  // caBack removes the item before the cursor and steps back with it, while caDelete removes the
  // item at the cursor and stays. With a selection, the selected items go instead.
  EXPECT_TRUE(text.ChangeCurrent(caBack, false));
  EXPECT_EQ(Items(text), "abc");
  EXPECT_EQ(text.Current(), 3);
  text.SetCurrent(1);
  EXPECT_TRUE(text.ChangeCurrent(caDelete, false));
  EXPECT_EQ(Items(text), "ac");
  EXPECT_EQ(text.Current(), 1);
  text.SetSelStart(0);
  text.SetSelEnd(2);
  EXPECT_TRUE(text.ChangeCurrent(caBack, false));
  EXPECT_EQ(text.Count(), 0);
  EXPECT_EQ(text.Current(), 0);
}

class TTestClipboard : public ITextClipboard {
public:
  bool HasText() const override { return !fText.empty(); }
  std::string GetText() const override { return fText; }
  void SetText(const std::string& aText) override { fText = aText; }
  std::string fText;
};

TEST(SmartText, CutCopyAndPasteGoThroughTheClipboard) {
  TTestClipboard clipboard;
  TSmartText text;
  text.fClipboard = &clipboard;
  text.AddText("a/x b//c");
  EXPECT_FALSE(text.ChangeCurrent(caCopy, false));  // nothing selected
  // The selection is set backwards on purpose: from 4 down to 1 it covers x, b and the slash, and
  // the copy must still come out in text order.
  text.SetSelStart(4);
  text.SetSelEnd(1);
  EXPECT_TRUE(text.ChangeCurrent(caCopy, false));
  EXPECT_EQ(clipboard.fText, "/x b//");  // the blank keeps b out of the name
  // Copying left the selection in place, so the cut takes the same three items and puts the cursor
  // at their lower end, 1.
  EXPECT_TRUE(text.ChangeCurrent(caCut, false));
  EXPECT_EQ(Items(text), "ac");
  EXPECT_EQ(text.Current(), 1);
  EXPECT_TRUE(text.ChangeCurrent(caPaste, false));
  EXPECT_EQ(Items(text), "a/x b/c");
  text.SetSelStart(0);
  text.SetSelEnd(4);
  clipboard.fText = "Z";
  EXPECT_TRUE(text.ChangeCurrent(caPaste, false));  // replaces the selection
  EXPECT_EQ(Items(text), "Zc");
  text.fClipboard = nullptr;
  text.ChangeCurrent(caSelectAll, false);
  EXPECT_FALSE(text.ChangeCurrent(caCut, false));  // without a clipboard nothing goes
  EXPECT_EQ(Items(text), "Zc");
}

TEST(SmartText, InsertsAtTheCursorReplacingTheSelection) {
  TSmartText text;
  text.AddText("abc");
  text.SetSelStart(1);
  text.SetSelEnd(3);
  // Passing false leaves the cursor on the new item, while true moves it past. That is why n and B
  // end up in front of g, in the order they were added.
  EXPECT_NE(text.AddGlyph("g", false), nullptr);
  EXPECT_EQ(Items(text), "a/g ");
  EXPECT_EQ(text.Current(), 1);
  // Code 0 with a name gives a glyph; when both a code and a name are given, as for B, the code
  // wins.
  EXPECT_EQ(text.AddCharacter(0, "n", true)->CharType(), ctGlyph);
  EXPECT_EQ(text.AddCharacter(0x42, "B", true)->CharType(), ctChar);
  EXPECT_EQ(Items(text), "a/n B/g ");
}

TEST(SmartText, RefusesItemsBeyondTheLimit) {
  TSmartText text;
  for (int i = 0; i < TSmartText::MaxItems; ++i) ASSERT_NE(text.AddChar('x', true), nullptr);
  // A refused item is reported as a null pointer, so callers must check the result before using
  // it. AddText has no such result and just adds nothing.
  EXPECT_EQ(text.AddChar('y', true), nullptr);
  EXPECT_EQ(text.AddNewline(), nullptr);
  text.AddText("more");
  EXPECT_EQ(text.Count(), TSmartText::MaxItems);
  EXPECT_EQ(text.Current(), TSmartText::MaxItems);
}

TEST(SmartText, SetsAndClearsTheCurrentItem) {
  TSmartText text;
  text.AddText("ab");
  text.SetCurrentCharEx(-1, "z.alt");  // at the end: appended, the cursor stays on it
  EXPECT_EQ(Items(text), "ab/z.alt ");
  EXPECT_EQ(text.Current(), 2);
  EXPECT_EQ(text.CurrentChar(), text.Items(2));
  text.SetCurrent(0);
  // On an existing item the call overwrites it in place, so the count does not change.
  text.SetCurrentCharEx(0x43, "");
  text.SetCurrent(1);
  text.ClearCurrentChar();
  EXPECT_EQ(Items(text), "C_/z.alt ");
  text.SetCurrent(3);
  text.ClearCurrentChar();  // no item at the cursor
  EXPECT_EQ(Items(text), "C_/z.alt ");
  text.SetCurrentChar(text.Items(2));
  EXPECT_EQ(text.Current(), 2);
  TSmartChar stranger(ctChar, 'q', "");
  // The item is looked up by its address, and one that is not in this text sends the cursor to 0.
  text.SetCurrentChar(&stranger);
  EXPECT_EQ(text.Current(), 0);
}

}  // namespace
}  // namespace vf
