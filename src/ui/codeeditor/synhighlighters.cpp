#include "ui/codeeditor/synhighlighters.h"

#include <Qsci/qsciscintilla.h>

#include <array>
#include <string>

namespace vf {

namespace {

struct TAttributeLook {
  const char* Name;
  bool Bold, Italic;
  QColor Fore;  // invalid: the editor's own text colour
};

const std::array<TAttributeLook, TSynCustomHighlighter::atCount> kAttributes = {{
    {"ClassRef", true, false, QColor(128, 128, 0)},
    {"Comment", false, true, QColor(0, 128, 128)},
    {"DeclarationKeyword", true, false, QColor(0, 128, 0)},
    {"Identifier", false, false, QColor()},
    {"LookupFlags", true, false, QColor(128, 0, 128)},
    {"Section", true, false, QColor(0, 0, 128)},
    {"Symbol", true, false, QColor(128, 128, 128)},
}};

bool ValidAttribute(int aStyle) { return aStyle >= 0 && aStyle < TSynCustomHighlighter::atCount; }

}  // namespace

TSynCustomHighlighter::TSynCustomHighlighter(TSyntaxLanguageKind aLanguage, QObject* aParent)
    : QsciLexerCustom(aParent), fLanguage(SyntaxLanguage(aLanguage)), fScanner(fLanguage) {}

int TSynCustomHighlighter::AttributeOf(TtkTokenKind aKind) {
  switch (aKind) {
    case TtkTokenKind::tkClassRef: return atClassRef;
    case TtkTokenKind::tkComment: return atComment;
    case TtkTokenKind::tkDeclarationKeyword: return atDeclarationKeyword;
    case TtkTokenKind::tkIdentifier:
    case TtkTokenKind::tkUnknown: return atIdentifier;
    case TtkTokenKind::tkLookupFlags: return atLookupFlags;
    case TtkTokenKind::tkSection: return atSection;
    case TtkTokenKind::tkSymbol: return atSymbol;
    case TtkTokenKind::tkNull: break;
  }
  return -1;
}

QString TSynCustomHighlighter::AttributeName(int aAttribute) {
  return ValidAttribute(aAttribute) ? QString::fromLatin1(kAttributes[size_t(aAttribute)].Name) : QString();
}

QString TSynCustomHighlighter::description(int aStyle) const { return AttributeName(aStyle); }

QColor TSynCustomHighlighter::defaultColor(int aStyle) const {
  if (ValidAttribute(aStyle) && kAttributes[size_t(aStyle)].Fore.isValid()) return kAttributes[size_t(aStyle)].Fore;
  return QsciLexerCustom::defaultColor(aStyle);
}

QFont TSynCustomHighlighter::defaultFont(int aStyle) const {
  QFont font = QsciLexerCustom::defaultFont(aStyle);
  if (ValidAttribute(aStyle)) {
    font.setBold(kAttributes[size_t(aStyle)].Bold);
    font.setItalic(kAttributes[size_t(aStyle)].Italic);
  }
  return font;
}

const char* TSynCustomHighlighter::keywords(int aSet) const {
  // The same list whatever set is asked for.
  (void)aSet;
  return fLanguage.KeyWords().c_str();
}

void TSynCustomHighlighter::styleText(int aStart, int aEnd) {
  QsciScintilla* text = editor();
  if (!text || aEnd <= aStart) return;
  // Every line scans on its own, so styling starts at the first line's start
  // and runs to the last line's end. The range's text is read in one piece
  // and its styles are set in one call: a call per token makes the editor
  // handle a change per token, which is slow over a long file.
  const long firstLine = text->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(aStart));
  const long lastLine = text->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(aEnd - 1));
  const long from = text->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
  const long to = lastLine + 1 < text->lines()
                      ? text->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1))
                      : text->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  if (to <= from) return;
  std::string range(static_cast<size_t>(to - from) + 1, '\0');
  text->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, to, range.data());
  range.resize(static_cast<size_t>(to - from));
  std::string styles;
  styles.reserve(range.size());
  for (size_t lineStart = 0; lineStart < range.size();) {
    const size_t newline = range.find('\n', lineStart);
    const size_t lineEnd = newline == std::string::npos ? range.size() : newline + 1;
    fScanner.SetLine(std::string_view(range).substr(lineStart, lineEnd - lineStart));
    for (fScanner.Next(); !fScanner.GetEol(); fScanner.Next()) {
      const int attribute = AttributeOf(fScanner.GetTokenKind());
      styles.append(fScanner.GetTokenLen(), static_cast<char>(attribute < 0 ? atIdentifier : attribute));
    }
    // Whatever the scanner left (it never should) keeps the plain style.
    styles.resize(lineEnd, static_cast<char>(atIdentifier));
    lineStart = lineEnd;
  }
  startStyling(static_cast<int>(from));
  text->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.data());
}

}  // namespace vf
