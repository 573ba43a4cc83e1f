// TGlyphsParser: reads the tokens of a Glyphs source (format 2 or 3) into an
// item tree (TGlyphsItem) and imports the tree into a font container.
//
// Structure. The first token must be '{'; the root dictionary is read and
// nothing after its '}'. A dictionary is entries "key = value;" (a key is a
// word or a quoted text); a value is a dictionary, a list, a data block
// "<...>" (at most one word, not kept), a word or a quoted text; a list is
// "( ... )" whose elements are separated by commas, or follow each other
// directly when of the same kind, with a trailing comma allowed. Anything
// else is a syntax error at its token. Nesting deeper than kMaxGlyphsNesting
// is refused with a syntax error where it begins, so no input exhausts the
// stack.
//
// Errors. Syntax errors go to the compiler output and raise EParserException
// ("TParserErrorHandler<TGlyphsToken>.Syntax error line L at position C ...");
// the end of data inside a construct raises ETokenWalkerEOFException
// ("TGlyphsTokenWalker.Unexpected EOF"); a missing needed key raises the
// item readers' key error; a value that does not convert their EConvertError.
// The import stops at the first error; the container's update bracket is
// closed in every case, and what was imported so far stays (the caller drops
// the font).
//
// Budgets. The source may have at most kMaxGlyphsMasters masters; past that
// the import stops with an error naming the cap. When the tokens are
// streamed, each dictionary of the root's "glyphs" list is read (and so
// checked) and then dropped, keeping only where it stands in the text: the
// import reads a glyph again with Expand while it works on it and drops it
// with Collapse, so the tree never holds more than one glyph's layers.
//
// Import order (ImportFont): the font-wide keys and custom parameters and the
// axes, the masters, the glyphs (a package's glyph files read first), the
// instances, the feature code compiled, the glyphs' layers, the finishing
// passes of the container, the kerning and the anchor-based positioning,
// with progress 10 to 99 titled "Parsing" and an abort check between the
// stages (OnCheckAbort raises to abort).
//
// Glyphs are made in one pass and filled in a second, so components may
// name any glyph of the source. An error met while a glyph is read names
// that glyph (and in a package its file). The curve kind of a path follows
// its own nodes (cubic "c"/"CURVE", quadratic "q"/"QCURVE"; both at once is
// an error); a path with lines only takes the kind of the first path of the
// source that has curves.
//
// Non-master layers: a colour layer becomes a glyph of its own in the
// glyph's colour layers, a bracket layer (axis rules) a glyph reached
// through a feature variation, one alternate glyph per distinct rule set
// (".BRACKET", then ".BRACKET.1", ...; masters without a bracket layer of
// that rule set take the glyph's master layer), and a layer at other
// coordinates an intermediate master.
//
// Feature code (classes, prefixes, features) is put together as one FEA
// text and compiled on the importing thread; code that does not compile
// leaves the font without it, and its messages reach the output (a warning
// names it). Kerning becomes one pair-positioning lookup per direction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "featurecode/compileroutput.h"
#include "featurecode/otlfparserbase.h"
#include "featurecode/parsererrors.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/tag.h"
#include "interchange/glyphsitems.h"
#include "interchange/glyphstokenizer.h"

namespace vf {

class TFontContainer;
class TFontMaster;
class TGlyphContainer;
class TGSUBSimpleList;
class TOpenTypeFeatureVariation;
class TOutlineElements;
class TAnchorClass;
class TVarInstance;
class TGlyphClassList;
class TSingleNameList;

// The largest glyph file a package may hold.
inline constexpr size_t kMaxGlyphsGlyphFileSize = size_t{64} << 20;
// Deeper than any Glyphs source nests (a glyph's layer's shape's node is 6).
inline constexpr int kMaxGlyphsNesting = 128;
// More masters than any design space needs.
inline constexpr int kMaxGlyphsMasters = 256;

// A Glyphs source file's text as the import reads it: UTF-8 (a byte-order
// mark selects UTF-8 or UTF-16), every line ending in CR LF. A file larger
// than aMaxSize (0: any size) is refused before it is read.
std::string GlyphsReadSourceText(const std::string& aFileName, size_t aMaxSize = 0);

class TGlyphsParser : public TAbstractTokenParser<TGlyphsToken> {
public:
  using TOnUpdateProgress = std::function<void(TObjectEx* aSender, const std::string& aTitle, int32_t aProgress)>;
  using TOnCheckAbort = std::function<void()>;

  // On a whole token list (not owned) and an output (not owned).
  TGlyphsParser(TTokenList<TGlyphsToken>* aTokens, TCompilerOutput<TGlyphsToken>* aOutput);
  // On the tokens aSource streams (its text given with Begin), aBatch tokens
  // at a time.
  TGlyphsParser(TGlyphsTokenizer& aSource, TCompilerOutput<TGlyphsToken>* aOutput, int aBatch = 4096);
  ~TGlyphsParser() override;
  std::string ClassName() const override { return "TGlyphsParser"; }

  // Empties the container and imports the source into it, inside its update
  // bracket; true (every failure raises).
  bool ParseFont(TFontContainer& aFontContainer);
  // The root dictionary read into the tree, then ImportFont.
  void ParseRoot();
  // Only the tree (the import's first part), for readers of the notation.
  void ParseTree();

  TGlyphsItem& Root() const { return *fRoot; }
  const std::string& Path() const { return fPath; }
  void SetPath(std::string aPath) { fPath = std::move(aPath); }
  bool AsPackage() const { return fAsPackage; }
  void SetAsPackage(bool aValue) { fAsPackage = aValue; }
  TOnUpdateProgress OnUpdateProgress;
  TOnCheckAbort OnCheckAbort;

  void UpdateProgress(int32_t aProgress);
  void CheckAbort();

  // --- building the tree (the pivot on the opening token)
  void ParseDictionary(TGlyphsItem& aItem);
  void ParseKeyValue(TGlyphsItem& aItem, const TGlyphsToken& aKeyToken, std::string aKey);
  // aDefer: the list's dictionaries are checked and dropped (see Budgets).
  void ParseList(TGlyphsItem& aItem, bool aDefer = false);
  void SkipData();
  // A dropped dictionary read again (nothing for any other item), and
  // dropped again; aWithoutLayers: a glyph's "layers" entry stays empty.
  TGlyphsItem& Expand(TGlyphsItem& aItem, bool aWithoutLayers = false);
  void Collapse(TGlyphsItem& aItem);
  bool IsDeferred(const TGlyphsItem& aItem) const { return fDeferred.count(&aItem) > 0; }

  // --- font-wide data
  void ImportFont();
  // The value of the first entry named aName, unless that entry is disabled.
  static bool FindParameter(const TGlyphsItem& aList, std::string_view aName, TGlyphsItem*& aValue);
  void SetDefaultMetrics(int32_t aUnitsPerEm, double aSlant);
  void ImportAxes(TGlyphsItem& aList);
  void ImportAxesParameter(TGlyphsItem& aList);
  void ImportAxisMappings(TGlyphsItem& aDictionary);
  void ImportFontParameters(TGlyphsItem& aList);
  void ImportProperties(TGlyphsItem& aList);
  void ImportCodePageRanges(TGlyphsItem& aList);
  void ImportUnicodeRanges(TGlyphsItem& aList);
  void ImportPalettes(TGlyphsItem& aList);
  static void ReadLocalizedNames(TGlyphsItem& aEntry, TSingleNameList& aNames);
  static void ReadSingleName(TGlyphsItem& aEntry, TSingleNameList& aNames);

  // --- masters and instances
  void ImportMasters(TGlyphsItem& aList);
  void ImportMaster(TGlyphsItem& aEntry);
  void ImportMasterMetricValues(TGlyphsItem& aList, TFontMaster& aMaster);
  void ImportMasterParameters(TGlyphsItem& aList, TFontMaster& aMaster);
  void ImportInstances(TGlyphsItem& aList);
  void ImportInstance(TGlyphsItem& aEntry);
  void ImportInstanceParameters(TGlyphsItem& aList, TVarInstance& aInstance);
  void ImportInstanceProperties(TGlyphsItem& aList, TVarInstance& aInstance);

  // --- glyphs, layers and outlines
  // A package's glyph files (order.plist names them) as the elements of a
  // new "glyphs" entry of the root; the progress moves from aFirst to aLast.
  void LoadPackageGlyphs(int32_t aFirstProgress, int32_t aLastProgress);
  // One glyph file's root dictionary as a new element of aGlyphs.
  void ParseGlyphFile(TGlyphsItem& aGlyphs, const std::string& aFileName);
  // The fallback curve kind from the first path with curves (raises for a
  // path that mixes both kinds).
  void DetectCurveKind(TGlyphsItem& aGlyphs);
  // First pass: one glyph per element.
  void ImportGlyphs(TGlyphsItem& aGlyphs);
  void ImportGlyph(TGlyphsItem& aEntry, TGlyphContainer& aGlyph);
  // Second pass: the layers of the n-th element into the n-th glyph.
  void ImportGlyphLayers(TGlyphsItem& aGlyphs);
  void ImportLayer(TGlyphsItem& aLayer, TGlyphContainer& aGlyph);
  void ImportLayerContent(TGlyphsItem& aLayer, TGlyphContainer& aGlyph, TFontMaster& aMaster);
  // An anchor name's class, component index and mark flag.
  void ReadAnchorName(const std::string& aName, TAnchorClass*& aClass, int32_t& aComponentIndex, bool& aMark);
  // The single substitutions of the feature variation of those rules (made
  // when new); aVariation is that variation.
  TGSUBSimpleList& ImportAxisRules(TGlyphsItem& aRules, TOpenTypeFeatureVariation*& aVariation);

  // --- classes, feature code and kerning
  void ImportClasses(TGlyphsItem& aList);
  void ImportFeaturePrefixes(TGlyphsItem& aList);
  void ImportFeatures(TGlyphsItem& aList);
  // Compiles fFeatureScript and merges it into the font; false when there
  // was code that did not compile (or was cancelled).
  bool CompileFeatureScript();
  void ImportKerning(TGlyphsItem& aKerning, bool aRightToLeft);
  // What the feature code's compilation reported as errors.
  const std::vector<std::string>& FeatureErrors() const { return fFeatureErrors; }

  // --- the import's state
  bool IsFormat2() const { return fFormatVersion == 2; }
  int32_t fFormatVersion = 2;
  std::string fVariableFontOrigin;
  std::string fNote;
  int32_t fHheaAscender = 0, fHheaDescender = 0, fHheaLineGap = 0, fTypoAscender = 0, fTypoDescender = 0,
          fTypoLineGap = 0, fWinAscent = 0, fWinDescent = 0, fCapHeight = 0, fxHeight = 0, fSubscriptXSize = 0,
          fSubscriptYSize = 0, fSubscriptXOffset = 0, fSubscriptYOffset = 0, fSuperscriptXSize = 0,
          fSuperscriptYSize = 0, fSuperscriptXOffset = 0, fSuperscriptYOffset = 0, fUnderlineThickness = 0,
          fUnderlinePosition = 0, fStrikeoutSize = 0, fStrikeoutPosition = 0;
  TPanose fPanose;
  std::string fFeatureScript;
  TTag fFeatureEnum{'r', 'v', 'r', 'n'};
  TBezierCurve fFallbackBezierCurve = TBezierCurve::bcCubicCFF;
  int32_t fColorIndex = 0;
  std::unique_ptr<TGlyphClassList> fKernClasses;

private:
  TFontContainer& Font() const;
  // A package glyph file's text, checked, kept for reading it again.
  void DeferGlyphText(TGlyphsItem& aElement, TGlyphsTokenizer& aTokenizer, const std::string& aFileName);
  // aRun on a glyph's element; an error names the glyph.
  template <class Run>
  void InGlyph(TGlyphsItem& aEntry, const std::string& aGlyphName, Run&& aRun);
  void ScanCurveKind(TGlyphsItem& aGlyph);
  void ImportShapes(TGlyphsItem& aShapes, TOutlineElements& aElements, bool aMask);
  void ImportPath3(TGlyphsItem& aPath, TOutlineElements& aElements);
  void ImportPath2(TGlyphsItem& aPath, TOutlineElements& aElements);
  void ImportComponent3(TGlyphsItem& aShape, TOutlineElements& aElements);
  void ImportComponent2(TGlyphsItem& aComponent, TOutlineElements& aElements);
  void ImportAnchors(TGlyphsItem& aAnchors, TGlyphContainer& aGlyph, TFontMaster& aMaster);
  TGlyphContainer& NewGlyph(const std::string& aName);
  TGlyphContainer* GlyphNamed(const std::string& aName) const;
  [[noreturn]] void RaiseInternal(const std::string& aMessage);
  // The syntax error for nesting past the cap, at the pivot.
  void Nest();
  // The tree's procedures; without an item they only check the syntax.
  void ReadDictionary(TGlyphsItem* aItem);
  void ReadKeyValue(TGlyphsItem* aItem, const TGlyphsToken& aKeyToken, std::string aKey);
  void ReadList(TGlyphsItem* aItem, bool aDefer = false);

  TTokenList<TGlyphsToken>* fTokens;  // not owned; nullptr while streaming
  TCompilerOutput<TGlyphsToken>* fOutput;  // not owned
  std::unique_ptr<TParserErrorHandler<TGlyphsToken>> fErrors;
  std::unique_ptr<TGlyphsTokenWalker> fWalker;
  std::unique_ptr<TGlyphsItem> fRoot;
  // Where a dropped dictionary stands: its '{' to after its '}'.
  struct TGlyphsSpan {
    uint32_t Begin = 0, End = 0;
    int32_t Line = 0, Col = 0;
    // The glyph's "layers" list, from its '(' to after its ')', and where
    // both stand; LayersEnd 0 without one.
    uint32_t LayersBegin = 0, LayersEnd = 0;
    int32_t LayersLine = 0, LayersCol = 0, LayersEndLine = 0, LayersEndCol = 0;
  };
  // The span whose layers list the syntax check notes, and the depth of its
  // dictionary.
  TGlyphsSpan* fRecording = nullptr;
  int fRecordDepth = 0;
  TGlyphsTokenizer* fSource = nullptr;  // not owned; while streaming
  // What reads dropped dictionaries again (Expand), kept for its memory.
  std::unique_ptr<TGlyphsTokenizer> fPart;
  std::unique_ptr<TGlyphsTokenWalker> fPartWalker;
  std::u16string fText;                 // the streamed text, while dictionaries are dropped
  std::unordered_map<const TGlyphsItem*, TGlyphsSpan> fDeferred;
  // The glyph whose layers Expand leaves out.
  TGlyphsItem* fWithoutLayers = nullptr;
  // The glyph file of each package glyph element.
  std::unordered_map<const TGlyphsItem*, std::string> fGlyphFiles;
  // The "glyphs" list read: the root's, or the package's.
  TGlyphsItem* fGlyphsItem = nullptr;
  // The curve kind was decided by a path; a path mixing both kinds met
  // before that (raised when the layers are read).
  bool fCurveKindDecided = false;
  std::string fCurveKindError;
  // The feature variations of axis rules made so far and their lists.
  std::vector<std::pair<TOpenTypeFeatureVariation*, TGSUBSimpleList*>> fRuleVariations;
  bool fAxesValuesReady = false;
  // The kerning groups of each glyph by name: as the left side of a pair
  // (its right group) and as the right side (its left group).
  std::unordered_map<std::string, std::pair<std::string, std::string>> fKerningGroups;
  // The glyphs by name (the first of a name), the new ones included.
  std::unordered_map<std::string, TGlyphContainer*> fGlyphsByName;
  // The alternate glyphs of the glyph being read, by rule set, and the
  // masters they have layers for.
  struct TGlyphsBracket {
    TGlyphContainer* Glyph = nullptr;
    std::vector<TFontMaster*> Filled;
  };
  std::map<TOpenTypeFeatureVariation*, TGlyphsBracket> fBracketGlyphs;
  std::vector<std::string> fFeatureErrors;
  TFontContainer* fFontContainer = nullptr;
  std::string fPath;
  bool fAsPackage = false;
  int32_t fLastProgress = -1;
  int fDepth = 0;
};

}  // namespace vf
