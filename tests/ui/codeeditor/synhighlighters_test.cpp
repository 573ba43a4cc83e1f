// The lexers colour a real editor: each character of a line carries the style
// of its token, styles keep their look when the text changes, and the seven
// attributes have their names, faces and colours. A picture of each language
// goes to VF_GRAB_DIR when it is set.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "codeeditorapp.h"
#include "ui/codeeditor/synhighlighters.h"

namespace vf {
namespace {

// The style of every byte of the editor's text, one letter per attribute
// (C, #, D, I, F, S, Y) in the attributes' order.
std::string StyleLetters(QsciScintilla& aEditor) {
  // Positions in Scintilla are bytes, not characters, so the result has one letter per UTF-8 byte,
  // line ends included.
  const long length = aEditor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  // Scintilla styles lazily, as text comes into view. Colouring from 0 to -1, the end of the
  // document, makes each style below current without the editor being shown.
  aEditor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
  std::string letters;
  for (long pos = 0; pos < length; ++pos) {
    const long style = aEditor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos));
    // A style outside 0 to 6 becomes '?', which is in no expected string, so a stray style fails
    // the comparison instead of reading past the literal.
    letters += style >= 0 && style < 7 ? "C#DIFSY"[style] : '?';
  }
  return letters;
}

// Owns the lexer it is given, because setLexer takes no ownership. Members are destroyed in
// reverse order, so the editor goes first and does not outlive the lexer it points to; keep Lexer
// declared above Editor.
struct TEditorWithLexer {
  explicit TEditorWithLexer(TSynCustomHighlighter* aLexer) : Lexer(aLexer) {
    Editor.setLexer(Lexer.get());
    Editor.resize(520, 180);
  }
  std::unique_ptr<TSynCustomHighlighter> Lexer;
  QsciScintilla Editor;
};

TEST(SynHighlighters, EveryCharacterCarriesItsTokensStyle) {
  test::CodeEditorApplication();
  struct TCase {
    TSynCustomHighlighter* Lexer;
    const char* Text;
    const char* Styles;
  };
  // Adjacent literals in Styles are split at line ends, and the lone "I" is the newline. In the
  // second case "b.sc" is one identifier, so the dot gets no Symbol. In the third, BY inside the
  // quotes still gets YY, while the quotes and the brace stay I.
  const TCase cases[] = {
      {new TSynFEASyn, "feature liga {\n  sub f i by f_i; # fi\n} liga;",
       "SSSSSSSIIIIIIY" "I" "IIDDDIIIIIDDIIIIYI####" "I" "YIIIIIY"},
      {new TSynOTLFDSyn, "pos @A a->b.sc", "DDDICCIIYYIIII"},
      {new TSynVoltSyn, "DEF_GLYPH \"BY\" {", "SSSSSSSSSIIYYIII"},
  };
  for (const TCase& test : cases) {
    // The editor takes over the case's lexer and deletes it at the end of this turn, so a table
    // entry can be used once only.
    TEditorWithLexer editor(test.Lexer);
    editor.Editor.setText(QString::fromUtf8(test.Text));
    EXPECT_EQ(StyleLetters(editor.Editor), test.Styles) << test.Text;
  }
}

TEST(SynHighlighters, AnEditRestylesTheLineItChanges) {
  test::CodeEditorApplication();
  TEditorWithLexer editor(new TSynFEASyn);
  editor.Editor.setText("lookup a {\nsub x by y;");
  EXPECT_EQ(StyleLetters(editor.Editor), "SSSSSSIIIY" "I" "DDDIIIDDIIY");
  // Typing '#' at the start of the second line makes it a comment to its end.
  editor.Editor.insertAt("#", 1, 0);
  // The second line had eleven characters and the '#' makes twelve. The first line's letters must
  // come out as before.
  EXPECT_EQ(StyleLetters(editor.Editor), "SSSSSSIIIY" "I" "############");
}

TEST(SynHighlighters, AttributesHaveTheirNamesFacesAndColours) {
  test::CodeEditorApplication();
  TSynFEASyn lexer;
  struct TLook {
    int Attribute;
    const char* Name;
    bool Bold, Italic;
    QColor Fore;
  };
  // Identifier is left out of the table and checked after the loop, where only its name and its
  // lack of bold are fixed.
  const TLook looks[] = {
      {TSynCustomHighlighter::atClassRef, "ClassRef", true, false, QColor(128, 128, 0)},
      {TSynCustomHighlighter::atComment, "Comment", false, true, QColor(0, 128, 128)},
      {TSynCustomHighlighter::atDeclarationKeyword, "DeclarationKeyword", true, false, QColor(0, 128, 0)},
      {TSynCustomHighlighter::atLookupFlags, "LookupFlags", true, false, QColor(128, 0, 128)},
      {TSynCustomHighlighter::atSection, "Section", true, false, QColor(0, 0, 128)},
      {TSynCustomHighlighter::atSymbol, "Symbol", true, false, QColor(128, 128, 128)},
  };
  for (const TLook& look : looks) {
    EXPECT_EQ(lexer.description(look.Attribute), look.Name);
    EXPECT_EQ(lexer.defaultFont(look.Attribute).bold(), look.Bold) << look.Name;
    EXPECT_EQ(lexer.defaultFont(look.Attribute).italic(), look.Italic) << look.Name;
    EXPECT_EQ(lexer.defaultColor(look.Attribute), look.Fore) << look.Name;
  }
  EXPECT_EQ(lexer.description(TSynCustomHighlighter::atIdentifier), "Identifier");
  EXPECT_FALSE(lexer.defaultFont(TSynCustomHighlighter::atIdentifier).bold());
  // QScintilla takes an empty description as the sign that a style number is not in use, so the
  // number after the last attribute must give one.
  EXPECT_TRUE(lexer.description(TSynCustomHighlighter::atCount).isEmpty());
  // The two odd token kinds differ: tkNull has no attribute at all, while unknown text falls back
  // to the identifier look.
  EXPECT_EQ(TSynCustomHighlighter::AttributeOf(TtkTokenKind::tkNull), -1);
  EXPECT_EQ(TSynCustomHighlighter::AttributeOf(TtkTokenKind::tkUnknown), TSynCustomHighlighter::atIdentifier);
  EXPECT_STREQ(lexer.language(), "");
  // QScintilla counts keyword sets from 1. The words here are separated by commas.
  EXPECT_TRUE(std::string(lexer.keywords(1)).starts_with("anchor,anchorDef,"));
}

TEST(SynHighlighters, PicturesOfTheThreeLanguages) {
  const char* folder = std::getenv("VF_GRAB_DIR");
  // An unset and an empty variable both skip. GTEST_SKIP returns from the test, so no lexer has
  // been allocated yet.
  if (!folder || !*folder) GTEST_SKIP() << "set VF_GRAB_DIR to grab the lexers";
  test::CodeEditorApplication();
  struct TPicture {
    TSynCustomHighlighter* Lexer;
    const char* Name;
    const char* Text;
  };
  const TPicture pictures[] = {
      {new TSynFEASyn, "lexer_fea",
       "languagesystem DFLT dflt;\n@UC = [A B C];\nfeature liga {\n  lookupflag IgnoreMarks;\n"
       "  sub f i by f_i; # ligature\n  pos @UC a.sc -12;\n} liga;"},
      {new TSynOTLFDSyn, "lexer_otlfd",
       "script latn {\n  feature liga {\n    lookup Ligatures;\n  }\n}\nlookup Ligatures {\n"
       "  lookupflags IgnoreMarks;\n  sub f i -> f_i; # ligature\n}"},
      {new TSynVoltSyn, "lexer_volt",
       "DEF_GLYPH \"a\" ID 1 UNICODE 97 TYPE BASE END_GLYPH\nDEF_LOOKUP \"liga\" PROCESS_BASE SKIP_MARKS\n"
       "AS_SUBSTITUTION\nSUB GLYPH \"f\" GLYPH \"i\"\nWITH GLYPH \"f_i\"\nEND_SUB\nEND_SUBSTITUTION"},
  };
  for (const TPicture& picture : pictures) {
    TEditorWithLexer editor(picture.Lexer);
    editor.Editor.setText(QString::fromUtf8(picture.Text));
    editor.Editor.show();
    // Lets the pending show and layout events run before the widget is grabbed.
    QApplication::processEvents();
    editor.Editor.grab().save(QString::fromStdString(std::string(folder) + "/" + picture.Name + ".png"));
  }
}

}  // namespace
}  // namespace vf
