// The feature-code editor's colouring of FEA, OTLFD and VOLT text: a lexer of
// the editor component per language over the one-line scanner
// (featurecode/syntaxscanner.h). Seven attributes, the same for the three
// languages: class references, comments, declaration keywords, identifiers
// (also every unknown character), lookup flags, sections and symbols.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QFont>

#include "featurecode/syntaxscanner.h"

namespace vf {

class TSynCustomHighlighter : public QsciLexerCustom {
  Q_OBJECT

public:
  // The style numbers of the attributes, in the order they are made.
  enum TAttribute : int {
    atClassRef = 0,
    atComment,
    atDeclarationKeyword,
    atIdentifier,
    atLookupFlags,
    atSection,
    atSymbol,
    atCount
  };

  TSynCustomHighlighter(TSyntaxLanguageKind aLanguage, QObject* aParent = nullptr);

  const TSyntaxLanguage& Language() const { return fLanguage; }
  // The attribute a token kind is drawn with; -1 for tkNull, which has none.
  static int AttributeOf(TtkTokenKind aKind);
  // The attribute's storage name ("ClassRef", "Comment", ...).
  static QString AttributeName(int aAttribute);

  // The language's names are empty texts.
  const char* language() const override { return ""; }
  QString description(int aStyle) const override;
  QColor defaultColor(int aStyle) const override;
  QFont defaultFont(int aStyle) const override;
  int defaultStyle() const override { return atIdentifier; }
  const char* keywords(int aSet) const override;
  void styleText(int aStart, int aEnd) override;

private:
  const TSyntaxLanguage& fLanguage;
  TSyntaxScanner fScanner;
};

class TSynFEASyn : public TSynCustomHighlighter {
  Q_OBJECT
public:
  explicit TSynFEASyn(QObject* aParent = nullptr) : TSynCustomHighlighter(TSyntaxLanguageKind::slFEA, aParent) {}
};

class TSynOTLFDSyn : public TSynCustomHighlighter {
  Q_OBJECT
public:
  explicit TSynOTLFDSyn(QObject* aParent = nullptr) : TSynCustomHighlighter(TSyntaxLanguageKind::slOTLFD, aParent) {}
};

class TSynVoltSyn : public TSynCustomHighlighter {
  Q_OBJECT
public:
  explicit TSynVoltSyn(QObject* aParent = nullptr) : TSynCustomHighlighter(TSyntaxLanguageKind::slVolt, aParent) {}
};

}  // namespace vf
