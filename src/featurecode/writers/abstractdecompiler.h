// TAbstractOpenTypeDecompiler: the base of the feature-code writers (FEA,
// VOLT, OTLFD). It owns the text being built and its line model, and walks
// the subtables of one lookup, handing each to the emitter of the lookup's
// kind. A writer builds its whole text in memory and returns it.
//
// Line model: a line's break is written when the next line begins, never
// when the line ends, so a text ends with a line break only when its writer
// ends with WriteBlankLine. Any number of empty-line requests between two
// lines give one empty line. Line breaks are CR LF.
//
// Warnings: a writer collects what it could not write as the reader would
// read it in Warnings(), one line each; the caller decides how to show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/enumset.h"
#include "foundation/format.h"
#include "foundation/objectex.h"

namespace vf {

class TGlyphAnchors;
class TOpenTypeFeatureSet;
class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;

enum class TDecompilerOption : uint8_t { doIncludeSubtableSyntax };
using TDecompilerOptions = TSet<TDecompilerOption>;

enum class TDecompilerMode : uint8_t { dmFeatureSet, dmLookup };

class TAbstractOpenTypeDecompiler : public TObjectEx {
public:
  TAbstractOpenTypeDecompiler(TOpenTypeFeatureSet* aFeatureSet, const std::string& aFontName,
                              const std::string& aCopyright);
  ~TAbstractOpenTypeDecompiler() override = default;
  std::string ClassName() const override { return "TAbstractOpenTypeDecompiler"; }

  TDecompilerOptions& Options() { return fOptions; }
  char IndentChar() const { return fIndentChar; }
  void SetIndentChar(char aValue);
  int IndentSize() const { return fIndentSize; }
  void SetIndentSize(int aValue);
  const std::string& Warnings() const { return fWarnings; }

  // The whole feature set.
  std::string DecompileAll();
  // One lookup.
  std::string DecompileLookup(TAbstractFeatureSetLookup& aLookup);

  // --- line model
  void BeginLine();
  void EndLine() { fPendingEndLine = true; }
  void RequestEmptyLine() { fPendingEmptyLine = true; }
  void CancelEmptyLine() { fPendingEmptyLine = false; }
  void Write(std::string_view aText) { fOutput.append(aText); }
  void WriteFmt(std::string_view aFormat, const TFormatArgs& aArgs) { fOutput.append(Format(aFormat, aArgs)); }
  void WriteLine(std::string_view aText) {
    BeginLine();
    Write(aText);
    EndLine();
  }
  void WriteBlankLine();
  // " # " and the name of the Windows language ID.
  void WriteLanguageComment(int32_t aLanguageID);
  void Indent();
  void Unindent();
  int IndentCount() const { return fIndentCount; }

protected:
  virtual void EndLookup(TAbstractFeatureSetLookup&) {}
  virtual void EndSubTable(TAbstractFeatureSetLookup&, TAbstractFeatureSetLookupSub&, int) {}
  virtual void BeginLookup(TAbstractFeatureSetLookup&) {}
  virtual void BeginSubTable(TAbstractFeatureSetLookup&, TAbstractFeatureSetLookupSub&, int) {}
  // True when the writer wrote the lookup's content itself.
  virtual bool WriteLookupDirect(TAbstractFeatureSetLookup&) { return false; }
  virtual void WriteSinglePos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) = 0;
  virtual void WritePairPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) = 0;
  virtual void WriteCursivePos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) = 0;
  virtual void WriteMarkPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) = 0;
  virtual void WriteContextPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) = 0;
  virtual void WriteSingleSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) { WriteSimpleSubst(aSubTable, aIndex); }
  virtual void WriteMultipleSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) {
    WriteSimpleSubst(aSubTable, aIndex);
  }
  virtual void WriteAlternateSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) {
    WriteSimpleSubst(aSubTable, aIndex);
  }
  virtual void WriteLigatureSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) {
    WriteSimpleSubst(aSubTable, aIndex);
  }
  virtual void WriteSimpleSubst(TAbstractFeatureSetLookupSub&, int) {}
  virtual void WriteContextSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) = 0;
  virtual void WriteReverseSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) = 0;
  virtual void WriteFeatureSet() = 0;

  // BeginLookup, the subtables through their kind's emitter, EndLookup; the
  // whole buffer.
  std::string WriteLookup(TAbstractFeatureSetLookup& aLookup);
  void ClearOutput() { fOutput.clear(); }
  const std::string& Output() const { return fOutput; }
  void AddWarning(const std::string& aText);
  // The glyph anchors the feature set's mark and cursive lookups use: its
  // own store for a set kept apart from the font (the designer's copy, a
  // compiled set), else the font's; nullptr without a font.
  TGlyphAnchors* FeatureSetAnchors() const;

  TDecompilerOptions fOptions;
  TOpenTypeFeatureSet* fFeatureSet;  // not owned
  TDecompilerMode fDecompilerMode = TDecompilerMode::dmFeatureSet;
  std::string fFontName;
  std::string fCopyright;
  std::string fIndent;
  char fIndentChar = ' ';
  int fIndentCount = 0;
  int fIndentSize = 2;
  bool fPendingEmptyLine = false;
  bool fPendingEndLine = false;
  std::string fOutput;
  std::string fWarnings;

private:
  void RebuildIndent() { fIndent.assign(static_cast<size_t>(fIndentCount * fIndentSize), fIndentChar); }
};

}  // namespace vf
