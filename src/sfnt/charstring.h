// Type 2 charstrings: the operand stack shared with the DICT readers, the
// interpreter that turns one glyph's charstring into cubic contours, and the
// writer that turns a cubic outline into a charstring.
//
// Reading is bounded by the input: at most 48 operands, at most 10 nested
// subroutine calls, and at most kType2OperationBudget operands and operators
// per glyph, subroutines included, so a hostile font costs bounded time and
// points. CountOperations runs a charstring without making an outline, so
// that the font can weigh all its glyphs against its own budget before any
// glyph is made. A glyph that breaks a rule raises FontException (an index outside a
// subroutine INDEX raises EListError); the caller empties that glyph and goes on.
// Recoverable oddities (operands left over after a path operator, a return
// outside a subroutine) are warnings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "geometry/truetypepoint.h"
#include "sfnt/cffindex.h"

namespace vf {

class TContour;
class TOutlineElements;
struct TCFFBytes;

constexpr int kType2StackSize = 48;
constexpr int kType2MaxSubroutineDepth = 10;
constexpr int kType2TransientArraySize = 32;
// Operands and operators one glyph may run; the largest glyphs of the big
// CJK fonts run a few thousand.
constexpr int64_t kType2OperationBudget = 100000;
// The most bytes one charstring may take; readers refuse a font with a
// longer one.
constexpr int64_t kType2MaxCharStringBytes = 65535;

// The operand stack of a DICT or of one glyph: items [fBottom, fTop) of fItems.
struct TType2OperandStack {
  double fItems[kType2StackSize];
  int32_t fBottom = 0;
  int32_t fTop = 0;
  int32_t fStemCount = 0;
  int32_t fHintMaskBytes = 0;  // 0 until the first hintmask or cntrmask
  int32_t fSubrDepth = 0;

  int32_t Count() const { return fTop - fBottom; }
  // A 49th entry raises FontException "Stack overflow".
  void Push(double aValue);
  // An empty stack raises FontException "Stack underflow".
  double PopBottom();
  double PopTop();
  double& Top();
  void Clear() { fBottom = fTop = 0; }
};

// The operators in the program's order, then an operand and an unknown operator.
enum class TType2Operator : uint8_t {
  tt2hstem, tt2vstem, tt2vmoveto, tt2rlineto, tt2hlineto, tt2vlineto, tt2rrcurveto, tt2callsubr, tt2return,
  tt2endchar, tt2hstemhm, tt2hintmask, tt2cntrmask, tt2rmoveto, tt2hmoveto, tt2vstemhm, tt2rcurveline,
  tt2rlinecurve, tt2vvcurveto, tt2hhcurveto, tt2callgsubr, tt2vhcurveto, tt2hvcurveto, tt2dotsection, tt2and,
  tt2or, tt2not, tt2abs, tt2add, tt2sub, tt2div, tt2neg, tt2eq, tt2drop, tt2put, tt2get, tt2ifelse, tt2random,
  tt2mul, tt2sqrt, tt2dup, tt2exch, tt2index, tt2roll, tt2hflex, tt2flex, tt2hflex1, tt2flex1, tt2NoOperator,
  tt2Reserved
};
// The operator's byte, or 1200 + n for the two bytes 12 n.
int Type2OperatorCode(TType2Operator aOperator);

// The glyph index of an Adobe StandardEncoding code, or -1: what composite
// charstrings need of the font's character map.
using TStandardEncodingGlyph = std::function<int32_t(int32_t aCode)>;

// What the charstring writer takes of each glyph of the font.
class ICFFGlyphSource {
public:
  virtual ~ICFFGlyphSource() = default;
  virtual int32_t GlyphCount() const = 0;
  virtual std::string GlyphName(int32_t aIndex) const = 0;
  // The name messages give the glyph: the one the designer knows it by,
  // where the font written renames it.
  virtual std::string ShownName(int32_t aIndex) const { return GlyphName(aIndex); }
  virtual double AdvanceWidth(int32_t aIndex) const = 0;
  // The glyph's outline of cubic paths, or nullptr for an empty glyph.
  virtual const TOutlineElements* GlyphOutline(int32_t aIndex) const = 0;
  // True when the glyphs' advance widths and outlines may be asked for on
  // several threads at once, each glyph on one, through the form below.
  virtual bool ConcurrentGlyphs() const { return false; }
  // GlyphOutline with the outline kept alive by aKeep rather than until the
  // next call.
  virtual const TOutlineElements* GlyphOutline(int32_t aIndex, std::shared_ptr<const void>& aKeep) const {
    aKeep.reset();
    return GlyphOutline(aIndex);
  }
};

// The CharStrings INDEX, with the reading state of the glyph in hand.
class TCFFCharStrings : public TCFFStreamIndex {
public:
  using TCFFStreamIndex::TCFFStreamIndex;
  std::string ClassName() const override { return "TCFFCharStrings"; }

  // Interprets one charstring into aTarget with a fresh operand stack.
  // aLocal may be nullptr (no local subroutines).
  void LoadGlyphFromStream(std::span<const uint8_t> aCharString, const TCFFSubroutines* aLocal,
                           TOutlineElements& aTarget);
  void LoadGlyphFromStream(const TMemoryStream& aCharString, const TCFFSubroutines* aLocal,
                           TOutlineElements& aTarget) {
    LoadGlyphFromStream({aCharString.Memory(), static_cast<size_t>(const_cast<TMemoryStream&>(aCharString).Size())},
                        aLocal, aTarget);
  }
  // Runs one charstring without an outline and without warnings; the
  // operands and operators it ran, up to what stopped it when it breaks a
  // rule.
  int64_t CountOperations(std::span<const uint8_t> aCharString, const TCFFSubroutines* aLocal);
  // With a glyph source on the font: one charstring per glyph, then the
  // INDEX; without one, the INDEX as it is. A glyph whose charstring would
  // pass kType2MaxCharStringBytes raises, naming the first such glyph.
  void SaveToStream(TStream& aStream) override;

  double fTransientArray[kType2TransientArraySize] = {};
  TOutlineElements* fLayer = nullptr;
  // The contour being drawn; its points gather in fContourPoints and go to it
  // in one piece when it closes.
  TContour* fCurrentContour = nullptr;
  TCoordinatePoint CurrentCoordinate;
  TCoordinatePoint fPreviousCoordinate;
  TCoordinatePoint fCoordinateA, fCoordinateB, fCoordinateC;
  bool fIsComposite = false;
  int32_t fCompositeCharacterCodeA = 0;  // accent
  int32_t fCompositeCharacterCodeB = 0;  // base
  int32_t fCompositeCharacterCodeAOffsetX = 0;
  int32_t fCompositeCharacterCodeAOffsetY = 0;
  // While set, the warnings of the glyphs read gather here as texts instead
  // of going to the font: a reader on another thread keeps them so that the
  // font hears them in glyph order.
  std::vector<std::string>* fWarningSink = nullptr;

protected:
  // Every charstring ends in endchar.
  int64_t MinimumItemSize() const override { return 1; }

private:
  // Raises the error of glyph aIndex, whose charstring of aSize bytes is
  // too long.
  [[noreturn]] void RaiseCharStringSize(const ICFFGlyphSource& aSource, int32_t aIndex, int64_t aSize) const;
  void InterpretCharString(TCFFBytes aBytes, const TCFFSubroutines* aLocal, TType2OperandStack& aStack);
  void CallSubroutine(const TCFFSubroutines& aSubrs, bool aGlobal, TType2OperandStack& aStack,
                      const TCFFSubroutines* aLocal);
  void AddPoint(const TCoordinatePoint& aPoint, bool aOnCurve);
  void LineTo(double aDX, double aDY);
  void CurveTo(double aDXA, double aDYA, double aDXB, double aDYB, double aDXC, double aDYC);
  void CloseContour();
  // Hands the gathered points to the current contour as they are.
  void FlushContourPoints();
  void ExpectNoMore(const TType2OperandStack& aStack);
  void Warning(std::string_view aFormat, const TFormatArgs& aArgs) const;
  void BeginGlyph(TOutlineElements* aTarget);

  TCM fMatrix{};
  bool fIdentityMatrix = true;
  bool fWidthPending = true;
  bool fReturnOutsideSubroutine = false;
  bool fCounting = false;  // CountOperations: no outline, no warnings
  int64_t fOperations = 0;
  std::vector<TTrueTypePoint> fContourPoints;
};

// The writer of one glyph's charstring.
class TCFFCharString : public TCFFObject {
public:
  // aLayer may be nullptr (an empty glyph); its paths must be cubic.
  TCFFCharString(TCFFFont* aParent, const TOutlineElements* aLayer, double aAdvanceWidth, TCFFFontEntry* aEntry);
  std::string ClassName() const override { return "TCFFCharString"; }

  void LoadFromStream(TStream&) override {}
  // A delta outside -32768..32767 raises "Can't store this value %d".
  void SaveToStream(TStream& aStream) override;
  // The same bytes into aBytes.
  void SaveToBytes(std::vector<uint8_t>& aBytes);

  // Bracket the operands of every operator written.
  void BeginSaveOperator(TType2Operator aOperator, int32_t aCount);
  void EndSaveOperator();

  const TOutlineElements* fLayer;
  double fAdvanceWidth;
  TType2Operator fCurrentOperator = TType2Operator::tt2NoOperator;
  int32_t fArgumentCount = 0;
  int32_t fActualArgumentCount = 0;
  int32_t fSaveCount = 0;
  int32_t fNumberOfProcessedOperators = 0;
  bool fNeedToStoreWidth = true;

private:
  void WriteNumber(int64_t aValue);
  void WriteOperator(TType2Operator aOperator);
  // A move (also by 0, 0) or a line (nothing for 0, 0) in its shortest operator.
  void SaveDelta(int64_t aDX, int64_t aDY, bool aMove);
  std::vector<uint8_t> fBytes;  // the charstring being written
};

}  // namespace vf
