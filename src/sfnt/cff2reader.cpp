/*
 * Reads a CFF2 table and fills the font's glyph layers with cubic outlines, one per glyph and
 * master. LoadFromCFF2Table copies the table into memory and parses it in an order where each step
 * supplies offsets or counts to later ones; BuildOutlines then picks the Private DICT of each
 * glyph, adds the masters that the variation store names and runs one shared charstring
 * interpreter for every pairing. INDEX items hold positions and lengths, not bytes, so fTable must
 * stay unchanged while they are in use. Faults found in the table raise exceptions before any
 * glyph's outline is replaced.
 */
#include "sfnt/cff2reader.h"

#include <algorithm>
#include <cmath>
#include <source_location>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "sfnt/cffdict.h"
#include "sfnt/charstring.h"
#include "variation/fontmasters.h"
#include "variation/itemvariationstore.h"
#include "variation/variationaxes.h"
#include "variation/variationregion.h"

namespace vf {

namespace {

// All glyphs in all masters together may run this many operands and
// operators, plus kCFF2OperationsPerByte per byte of the table; past it the
// table is refused, so the points held stay within a multiple of the input.
constexpr int64_t kCFF2BaseOperationBudget = 2'000'000;
// A table of 100,000 bytes may thus run 2,000,000 + 6,400,000 = 8,400,000 operations.
constexpr int64_t kCFF2OperationsPerByte = 64;

[[noreturn]] void Fail(std::string_view aFormat, const TFormatArgs& aArgs = {}) {
  RaiseFontExceptionFmt(aFormat, aArgs);
}

// Checks no bounds, so callers must have made sure that aBytes bytes are there. The result holds
// four bytes at most; 01 2C gives 300.
uint32_t BigEndian(const uint8_t* aData, int aBytes) {
  uint32_t v = 0;
  for (int i = 0; i < aBytes; ++i) v = v << 8 | aData[i];
  return v;
}

// A bounded reader over the table's bytes.
struct TCursor {
  const uint8_t* fTable;
  int64_t fSize;
  int64_t fAt;
  uint32_t Take(int aBytes, const char* aWhat) {
    // The size is reduced rather than the position raised, because fAt may be an arbitrary offset
    // from the file and adding to it could overflow.
    if (fAt < 0 || fAt > fSize - aBytes) Fail("CFF2 table cut short in the %s", {aWhat});
    const uint32_t v = BigEndian(fTable + fAt, aBytes);
    fAt += aBytes;
    return v;
  }
};

// Real records how the operand was written, so PopInteger refuses a real number even when its
// value is whole.
struct TDictEntry {
  double Value;
  bool Real;
};

// The operand stack of a DICT.
class TDictStack {
public:
  void Push(double aValue, bool aReal) {
    if (fItems.size() >= static_cast<size_t>(kCFF2StackSize)) Fail("Stack index out of bounds (%d)", {kCFF2StackSize + 1});
    fItems.push_back({aValue, aReal});
  }
  double PopFloat() {
    if (fItems.empty()) Fail("Stack index out of bounds (%d)", {-1});
    const double v = fItems.back().Value;
    fItems.pop_back();
    return v;
  }
  int64_t PopInteger() {
    // An empty stack passes this test on purpose: PopFloat then raises the bounds error.
    if (!fItems.empty() && fItems.back().Real) Fail("Stack contains float, expect Integer");
    return static_cast<int64_t>(PopFloat());
  }
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }

private:
  std::vector<TDictEntry> fItems;
};

// Parses aLength bytes at aOffset of the table; aHandler answers whether it
// used the operator (the stack is cleared after every operator either way).
template <class Handler>
void ParseDict(const uint8_t* aTable, int64_t aSize, int64_t aOffset, int64_t aLength, Handler aHandler) {
  // The order matters: once aOffset is known to lie within 0 and aSize, the subtraction cannot
  // overflow or go negative.
  if (aOffset < 0 || aLength < 0 || aOffset > aSize || aLength > aSize - aOffset) Fail("CFF2 DICT outside the table");
  TCFFBytes bytes(aTable + aOffset, static_cast<size_t>(aLength));
  TDictStack stack;
  while (!bytes.AtEnd()) {
    const uint8_t b0 = bytes.Next();
    // In a DICT 29 and 30 introduce operands, while in a charstring they are operators; hence the
    // separate test in Interpret and the differing last argument of ReadCFFOperand.
    if (b0 == 28 || b0 == 29 || b0 == 30 || (b0 >= 32 && b0 <= 254)) {
      stack.Push(ReadCFFOperand(bytes, b0, true), b0 == 30);
      continue;
    }
    // Two-byte operators become 12 * 256 plus their second byte, which keeps them apart from the
    // one-byte ones: 12 36 gives 3108.
    const int op = b0 == 12 ? 3072 + bytes.Next() : b0;
    aHandler(op, stack);
    stack.Clear();
  }
}

// The charstring interpreter of one glyph in one master.
class TCFF2CharString {
public:
  // Keeps pointers and a reference, so the table, the global subroutines and the store must
  // outlive the interpreter. aStore may be null; then a charstring fails only if it uses blend.
  // One object has to serve the whole font, because the total budget is counted across its runs.
  TCFF2CharString(const uint8_t* aTable, int64_t aTableSize, const TCFF2Index& aGlobal,
                  const TItemVariationStore* aStore)
      : fTable(aTable),
        fGlobal(aGlobal),
        fStore(aStore),
        fTotalBudget(kCFF2BaseOperationBudget + kCFF2OperationsPerByte * aTableSize) {}

  // Draws one glyph as it looks at aLocation: blend resolves its deltas there, so the same
  // charstring yields different points for different masters. The state of the previous glyph is
  // reset, except for the running total of operations.
  void Run(const TCFF2Index::TItem& aItem, const TCFF2PrivateDICT& aPrivate, const TVarTuple& aLocation,
           TOutlineElements& aTarget) {
    fLayer = &aTarget;
    fContour = nullptr;
    fPrivate = &aPrivate;
    fLocation = &aLocation;
    fVSIndex = aPrivate.fVariationStoreIndex;
    fX = fY = 0;
    fStems = 0;
    fDepth = 0;
    fOperations = 0;
    fStack.clear();
    Interpret(aItem);
    // CFF2 charstrings have no endchar, so the end of the bytes closes the last contour.
    Close();
  }

private:
  // Moves fAt forward and leaves the operand in place; Interpret clears the stack after the
  // operator. Blend, vsindex and the subroutine calls take their operand from the top instead.
  double Pop() {  // from the bottom, through single precision
    if (fAt >= fStack.size()) Fail("Stack underflow");
    return static_cast<float>(fStack[fAt++]);
  }
  size_t Left() const { return fStack.size() - fAt; }
  void Push(double aValue) {
    if (fStack.size() >= static_cast<size_t>(kCFF2StackSize)) Fail("Stack overflow");
    fStack.push_back(aValue);
  }
  // The path is created with its first point, so a charstring that draws nothing leaves no empty
  // path behind.
  void AddPoint(bool aOnCurve) {
    if (!fContour) fContour = &fLayer->AddPath(TBezierCurve::bcCubicCFF)->Contour();
    fContour->AddNewCoordinatePoint({fX, fY}, aOnCurve);
  }
  void Line(double aDX, double aDY) {
    fX += aDX;
    fY += aDY;
    AddPoint(true);
  }
  // Each pair is relative to the point before it, not to the start of the curve. From (0,0),
  // Curve(10, 0, 5, 5, 0, 10) adds the control points (10,0) and (15,5) and the end point (15,15).
  void Curve(double a, double b, double c, double d, double e, double f) {
    fX += a, fY += b;
    AddPoint(false);
    fX += c, fY += d;
    AddPoint(false);
    fX += e, fY += f;
    AddPoint(true);
  }
  // Contours close implicitly, so a last point drawn back onto the first would be a duplicate.
  // Clearing fContour makes the next point open a new path.
  void Close() {
    if (!fContour) return;
    fContour->DeleteLastPointIfEqualToFirst();
    fContour->PackPoints();
    fContour = nullptr;
  }

  // The subroutine number is the top operand plus the bias: with fewer than 1240 subroutines, -107
  // calls number 0. The operands below it stay on the stack for the subroutine, which also shares
  // the current point, stem count and vsindex with its caller.
  void CallSubroutine(const TCFF2Index& aSubrs) {
    if (fDepth >= kType2MaxSubroutineDepth) Fail("Subroutine stack limit exceeded %d", {fDepth});
    if (fStack.empty()) Fail("Stack underflow");
    const int64_t number = Round(fStack.back()) + aSubrs.fBias;
    fStack.pop_back();
    if (number < 0 || number >= aSubrs.Count())
      RaiseExceptionOf<EListError>(SafeFormat("List index out of bounds (%d)", {number}), std::source_location::current());
    const TCFF2Index::TItem& item = aSubrs.fItems[static_cast<size_t>(number)];
    if (item.Length == 0) return;
    ++fDepth;
    Interpret(item);
    --fDepth;
  }

  // The stack holds n default values, then k deltas for each of them, then n itself. With n = 2
  // and k = 2 it reads v0 v1 a0 a1 b0 b1 2 and becomes v0 + delta(a0, a1), v1 + delta(b0, b1). k
  // is the number of regions in the subtable that vsindex selects.
  void Blend() {
    if (!fStore) Fail("blend without a variation store");
    const auto& subtables = fStore->fItemVariationDataSubtables;
    if (!subtables.ValidIndex(fVSIndex))
      Fail("vsindex %d outside the %d item variation data subtables", {fVSIndex, subtables.Count()});
    const int64_t k = subtables[fVSIndex].RegionIndexes.Count();
    if (fStack.empty()) Fail("Stack underflow");
    const int64_t n = Round(fStack.back());
    fStack.pop_back();
    const int64_t available = static_cast<int64_t>(fStack.size());
    // Must come before first is computed, since that unsigned subtraction would wrap around if
    // operands were missing.
    if (n < 0 || n * (k + 1) > available)
      Fail("blend of %d values over %d regions needs %d operands, %d are on the stack", {n, k, n * (k + 1), available});
    const size_t first = fStack.size() - static_cast<size_t>(n * (k + 1));
    std::vector<double> results(static_cast<size_t>(n));
    TDeltaSet deltas;
    for (int64_t i = 0; i < n; ++i) {
      deltas.Clear();
      for (int64_t r = 0; r < k; ++r)
        deltas.Add(static_cast<int32_t>(Round(fStack[first + static_cast<size_t>(n + i * k + r)])));
      results[static_cast<size_t>(i)] =
          fStack[first + static_cast<size_t>(i)] + fStore->GetCFF2Delta(*fLocation, fVSIndex, deltas);
    }
    // Operands below first are kept, so an operator can take plain values followed by blended
    // ones, or the results of several blends.
    fStack.resize(first);
    for (double v : results) Push(v);
  }

  // Runs to the end of the item's bytes, calling itself through CallSubroutine. The position and
  // length need no check here because TCFF2Index::Load admits only items inside the table.
  void Interpret(const TCFF2Index::TItem& aItem) {
    TCFFBytes bytes(fTable + aItem.Position, static_cast<size_t>(aItem.Length));
    while (!bytes.AtEnd()) {
      // Nested subroutine calls let a few bytes cause a great deal of work, so both counts go on
      // inside them. The first limits one glyph in one master, the second all runs together.
      if (++fOperations > kType2OperationBudget)
        Fail("Charstring exceeds %d operands and operators", {kType2OperationBudget});
      if (++fTotalOperations > fTotalBudget)
        Fail("CFF2 outlines exceed %d operands and operators", {fTotalBudget});
      const uint8_t b0 = bytes.Next();
      if (b0 == 28 || b0 >= 32) {
        Push(ReadCFFOperand(bytes, b0, false));
        continue;
      }
      const int op = b0 == 12 ? 3072 + bytes.Next() : b0;
      // Pop reads from the bottom, so each operator starts at the first operand.
      fAt = 0;
      // Set by the calls and by blend: a subroutine may leave operands for its caller, and blend
      // leaves its results. After other operators the stack is cleared.
      bool keep = false;
      switch (op) {
        case 1: case 3: case 18: case 23:  // hstem vstem hstemhm vstemhm
          // A stem takes two operands. The hints themselves are dropped, but their number is
          // needed to find the length of a mask.
          fStems += static_cast<int>(fStack.size() / 2);
          break;
        case 19: case 20:  // hintmask cntrmask
          // Operands still on the stack here are vertical stems whose operator was left out. The
          // mask has one bit per stem in whole bytes: 8 stems take 1 byte, 9 take 2. A wrong count
          // would make mask bytes run as operators.
          fStems += static_cast<int>(fStack.size() / 2);
          bytes.Skip(static_cast<size_t>((fStems - 1) / 8 + 1));
          break;
        case 21: case 22: case 4: {  // rmoveto hmoveto vmoveto
          Close();
          // The operand count depends on the operator: 21 has dx and dy, 22 only dx and 4 only dy.
          const double dx = op == 4 ? 0 : Pop();
          const double dy = op == 21 || op == 4 ? Pop() : 0;
          fX += dx;
          fY += dy;
          AddPoint(true);
          break;
        }
        case 5:  // rlineto
          while (Left() >= 2) {
            // Popped in a statement of its own, because the order in which call arguments are
            // evaluated is not fixed and dx and dy could change places.
            const double dx = Pop();
            Line(dx, Pop());
          }
          break;
        case 6: case 7: {  // hlineto vlineto
          // Directions alternate: hlineto with 10 20 30 goes 10 across, 20 up and 30 across.
          bool horizontal = op == 6;
          while (Left() >= 1) {
            const double d = Pop();
            horizontal ? Line(d, 0) : Line(0, d);
            horizontal = !horizontal;
          }
          break;
        }
        case 8: case 24:  // rrcurveto rcurveline
          while (Left() >= 6) {
            double v[6];
            for (double& x : v) x = Pop();
            Curve(v[0], v[1], v[2], v[3], v[4], v[5]);
          }
          if (op == 24 && Left() >= 2) {
            const double dx = Pop();
            Line(dx, Pop());
          }
          break;
        case 25:  // rlinecurve
          // Stops while six operands are left for the closing curve: ten operands give two lines
          // and one curve.
          while (Left() >= 8) {
            const double dx = Pop();
            Line(dx, Pop());
          }
          if (Left() >= 6) {
            double v[6];
            for (double& x : v) x = Pop();
            Curve(v[0], v[1], v[2], v[3], v[4], v[5]);
          }
          break;
        case 26: case 27: {  // vvcurveto hhcurveto
          // A count of 4n + 1 means that the first operand shifts the start of the first curve off
          // its axis. Nine operands are that shift and two curves; it is zeroed after the first
          // one.
          double extra = Left() % 4 == 1 ? Pop() : 0;
          while (Left() >= 4) {
            double v[4];
            for (double& x : v) x = Pop();
            if (op == 26) Curve(extra, v[0], v[1], v[2], 0, v[3]);
            else Curve(v[0], extra, v[1], v[2], v[3], 0);
            extra = 0;
          }
          break;
        }
        case 30: case 31: {  // vhcurveto hvcurveto
          bool horizontal = op == 31;
          while (Left() >= 4) {
            double v[4];
            for (double& x : v) x = Pop();
            // One operand left over belongs to the last curve, which then need not end parallel to
            // an axis. hvcurveto with 10 5 6 20 3 becomes Curve(10, 0, 5, 6, 3, 20).
            const double last = Left() == 1 ? Pop() : 0;
            if (horizontal) Curve(v[0], 0, v[1], v[2], last, v[3]);
            else Curve(0, v[0], v[1], v[2], v[3], last);
            horizontal = !horizontal;
          }
          break;
        }
        case 3072 + 34:  // hflex
          // The flex operators are drawn as two ordinary curves. Here v[2] is the sole vertical
          // move, and taking it back in the second curve ends the flex at its starting height.
          if (Left() >= 7) {
            double v[7];
            for (double& x : v) x = Pop();
            Curve(v[0], 0, v[1], v[2], v[3], 0);
            Curve(v[4], 0, v[5], -v[2], v[6], 0);
          }
          break;
        case 3072 + 35:  // flex
          // The thirteenth operand, the flex depth, must be present but is not used.
          if (Left() >= 13) {
            double v[12];
            for (double& x : v) x = Pop();
            Curve(v[0], v[1], v[2], v[3], v[4], v[5]);
            Curve(v[6], v[7], v[8], v[9], v[10], v[11]);
          }
          break;
        case 3072 + 36:  // hflex1
          if (Left() >= 9) {
            double v[9];
            for (double& x : v) x = Pop();
            Curve(v[0], v[1], v[2], v[3], v[4], 0);
            // The last vertical step undoes the other three, so the end point has the starting
            // height.
            Curve(v[5], 0, v[6], v[7], v[8], -(v[1] + v[3] + v[7]));
          }
          break;
        case 3072 + 37:  // flex1
          if (Left() >= 11) {
            double v[11];
            for (double& x : v) x = Pop();
            const double dx = v[0] + v[2] + v[4] + v[6] + v[8], dy = v[1] + v[3] + v[5] + v[7] + v[9];
            Curve(v[0], v[1], v[2], v[3], v[4], v[5]);
            // The final operand runs along the longer extent and the other coordinate returns to
            // its start. With dx = 50 and dy = 4 the last step is (v[10], -4); equal extents count
            // as vertical.
            if (std::fabs(dx) > std::fabs(dy)) Curve(v[6], v[7], v[8], v[9], v[10], -dy);
            else Curve(v[6], v[7], v[8], v[9], -dx, v[10]);
          }
          break;
        case 10:  // callsubr
          CallSubroutine(fPrivate->fLocalSubrINDEX);
          keep = true;
          break;
        case 29:  // callgsubr
          CallSubroutine(fGlobal);
          keep = true;
          break;
        case 15:  // vsindex
          if (fStack.empty()) Fail("Stack underflow");
          // Clamped so that narrowing cannot turn a huge number into a plausible index. The index
          // is checked in Blend, so a bad one does no harm unless a blend follows.
          fVSIndex = static_cast<int32_t>(std::clamp<int64_t>(Round(fStack.back()), -1, INT32_MAX));
          break;
        case 16:  // blend
          Blend();
          keep = true;
          break;
        default:  // return, endchar and the operators CFF2 lacks
          break;
      }
      if (!keep) fStack.clear();
      fAt = 0;
    }
  }

  const uint8_t* fTable;
  const TCFF2Index& fGlobal;
  const TItemVariationStore* fStore;
  const int64_t fTotalBudget;
  int64_t fTotalOperations = 0;
  TOutlineElements* fLayer = nullptr;
  // Points into a path of fLayer; null between contours.
  TContour* fContour = nullptr;
  const TCFF2PrivateDICT* fPrivate = nullptr;
  const TVarTuple* fLocation = nullptr;
  std::vector<double> fStack;
  // Index in fStack of the operand that Pop reads next.
  size_t fAt = 0;
  double fX = 0, fY = 0;
  int32_t fVSIndex = 0;
  int fStems = 0, fDepth = 0;
  int64_t fOperations = 0;
};

// Charstrings store subroutine numbers less this bias, so that short operands, which are centred
// on zero, reach more of them. 1239 entries give 107, 1240 give 1131 and 33900 give 32768.
int32_t BiasOf(int64_t aCount) { return aCount < 1240 ? 107 : aCount < 33900 ? 1131 : 32768; }

}  // namespace

void TCFF2Index::Load(const uint8_t* aTable, int64_t aSize, int64_t aOffset) {
  fItems.clear();
  TCursor c{aTable, aSize, aOffset};
  const int64_t count = c.Take(4, "INDEX count");
  // Set before the early return, since an empty INDEX consists of its count alone.
  fBias = BiasOf(count);
  if (count == 0) return;
  const int offSize = static_cast<int>(c.Take(1, "INDEX"));
  if (offSize == 0 || offSize > 4) Fail("Invalid INDEX OffsetSize");
  // The offsets alone must fit before anything is allocated.
  if ((count + 1) * offSize > aSize - c.fAt) Fail("CFF2 INDEX of %d items is larger than the table", {count});
  const int64_t offsetsAt = c.fAt;
  const int64_t dataAt = offsetsAt + (count + 1) * offSize;
  fItems.resize(static_cast<size_t>(count));
  int64_t previous = BigEndian(aTable + offsetsAt, offSize);
  if (previous != 1) Fail("CFF2 INDEX offsets do not start at 1");
  for (int64_t i = 0; i < count; ++i) {
    const int64_t next = BigEndian(aTable + offsetsAt + (i + 1) * offSize, offSize);
    // Offsets may not fall, which keeps lengths from going negative, nor pass the end of the
    // table; ParseDict and Interpret depend on both. They count from 1: with the data at 100, the
    // offsets 1, 11, 11 give an item at 100 of length 10 and an empty one at 110.
    if (next < previous || next - 1 > aSize - dataAt) Fail("CFF2 INDEX offset %d outside the table", {next});
    fItems[static_cast<size_t>(i)] = {dataAt + previous - 1, next - previous};
    previous = next;
  }
}

TExceptionClass TFontDICTSelect::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

void TFontDICTSelect::Load(const uint8_t* aTable, int64_t aSize, int64_t aOffset, int32_t aNumGlyphs) {
  TCursor c{aTable, aSize, aOffset};
  fFormat = static_cast<uint8_t>(c.Take(1, "FDSelect"));
  fNumGlyphs = aNumGlyphs;
  fMappings.clear();
  fRanges.clear();
  if (fFormat == 0) {
    if (aNumGlyphs > aSize - c.fAt) Fail("CFF2 table cut short in the FDSelect");
    for (int32_t g = 0; g < aNumGlyphs; ++g) fMappings.push_back(static_cast<uint16_t>(c.Take(1, "FDSelect")));
    return;
  }
  if (fFormat != 3 && fFormat != 4) RaiseError("Invalid FontDICTSelect Format");
  // Format 4 has the layout of format 3 with fields twice as wide: four bytes for a glyph and two
  // for a Font DICT, instead of two and one.
  const int wide = fFormat == 4 ? 2 : 1;
  const int64_t ranges = c.Take(2 * wide, "FDSelect");
  if (ranges * (3 * wide) > aSize - c.fAt) Fail("CFF2 table cut short in the FDSelect");
  for (int64_t r = 0; r < ranges; ++r) {
    TRange range;
    // A 32-bit glyph number above INT32_MAX would turn negative in the cast and seem to cover the
    // glyphs from the start.
    range.First = static_cast<int32_t>(std::min<uint32_t>(c.Take(2 * wide, "FDSelect"), INT32_MAX));
    range.FontDICT = static_cast<int32_t>(c.Take(wide, "FDSelect"));
    fRanges.push_back(range);
  }
  fSentinel = static_cast<int32_t>(std::min<uint32_t>(c.Take(2 * wide, "FDSelect"), INT32_MAX));
}

// The range search counts on ascending first glyphs and takes the last range that starts at or
// before the glyph. With ranges from 0 to DICT 0 and from 5 to DICT 2 and a sentinel of 9, glyph 7
// gives 2 and glyph 9 raises an error, as does a glyph before the first range.
int32_t TFontDICTSelect::GetFontDICTIndex(int32_t aGlyphIndex) const {
  if (fFormat == 0) {
    if (aGlyphIndex < 0 || aGlyphIndex >= static_cast<int32_t>(fMappings.size()))
      RaiseError(SafeFormat("Glyph index %d out of bounds", {aGlyphIndex}));
    return fMappings[static_cast<size_t>(aGlyphIndex)];
  }
  if (aGlyphIndex < 0 || aGlyphIndex >= fSentinel) RaiseError(SafeFormat("Glyph index %d out of bounds", {aGlyphIndex}));
  int32_t found = -1;
  for (const TRange& r : fRanges) {
    if (r.First > aGlyphIndex) break;
    found = r.FontDICT;
  }
  if (found < 0) RaiseError("TFontDICTSelect.GetFontDICTIndex failed");
  return found;
}

TCFF2Importer::TCFF2Importer(TFontContainer& aFontContainer) : fFontContainer(aFontContainer) {}
TCFF2Importer::~TCFF2Importer() = default;

TExceptionClass TCFF2Importer::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

void TCFF2Importer::ParseTopDICT(int64_t aOffset, int64_t aLength) {
  ParseDict(fTable.data(), static_cast<int64_t>(fTable.size()), aOffset, aLength, [&](int aOp, TDictStack& s) {
    switch (aOp) {
      case 17: fCharStringINDEXOffset = s.PopInteger(); break;
      case 24: fVariationStoreOffset = s.PopInteger(); break;
      case 3072 + 36: fFontDICTINDEXOffset = s.PopInteger(); break;
      case 3072 + 37: fFontDICTSelectOffset = s.PopInteger(); break;
      case 3072 + 7: {
        double m[6];
        // The last element is on top of the stack, so the matrix is filled backwards.
        for (int i = 5; i >= 0; --i) m[i] = s.PopFloat();
        // Accepts a uniform positive scale without skew or shift; the scale itself is not kept.
        // The negated form also refuses NaN, for which every comparison is false.
        if (!(m[0] > 0 && m[3] > 0 && m[0] == m[3] && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[5] == 0))
          RaiseError("Invalid matrix");
        break;
      }
      default: break;
    }
  });
}

// The container must already hold its glyphs and variation axes: the glyph count is compared with
// the charstrings, and the axis count is needed to read the store.
void TCFF2Importer::LoadFromCFF2Table(TStream& aStream) {
  const int64_t remaining = aStream.Remaining();
  fTable.assign(static_cast<size_t>(std::max<int64_t>(remaining, 0)), 0);
  if (!fTable.empty()) aStream.ReadBuffer(fTable.data(), static_cast<int64_t>(fTable.size()));
  const int64_t size = static_cast<int64_t>(fTable.size());
  TCursor c{fTable.data(), size, 0};
  if (size < 5) RaiseError("Invalid CFF2 header");
  const int major = static_cast<int>(c.Take(1, "header"));
  c.Take(1, "header");
  const int headerSize = static_cast<int>(c.Take(1, "header"));
  const int64_t topLength = c.Take(2, "header");
  if (major != 2 || headerSize != 5) RaiseError("Invalid CFF2 header");
  ParseTopDICT(headerSize, topLength);
  // The global subroutines have no offset of their own; they follow the Top DICT directly.
  const int64_t afterTop = headerSize + topLength;
  fGlobalSubrINDEX.Load(fTable.data(), size, afterTop);
  // Also catches an offset of 0, as afterTop is at least 5.
  if (fCharStringINDEXOffset < afterTop) RaiseError("Invalid CharStringINDEXOffset");
  fCharStringINDEX.Load(fTable.data(), size, fCharStringINDEXOffset);
  if (fCharStringINDEX.Count() != fFontContainer.Count()) RaiseError("Glyph count mismatch");
  fFontDICTSelect.reset();
  if (fFontDICTSelectOffset > 0) {
    fFontDICTSelect = std::make_unique<TFontDICTSelect>();
    fFontDICTSelect->Load(fTable.data(), size, fFontDICTSelectOffset, fCharStringINDEX.Count());
  }
  if (fFontDICTINDEXOffset < afterTop) RaiseError("Invalid CharStringINDEXOffset");
  fFontDICTINDEX.Load(fTable.data(), size, fFontDICTINDEXOffset);
  fPrivateDICTs.clear();
  for (const TCFF2Index::TItem& item : fFontDICTINDEX.fItems) {
    // An empty Font DICT keeps its number with an empty Private DICT.
    TCFF2PrivateDICT privateDict;
    int64_t privateSize = 0, privateOffset = 0;
    ParseDict(fTable.data(), size, item.Position, item.Length, [&](int aOp, TDictStack& s) {
      if (aOp != 18) return;
      // The operands are size, then offset, so the offset is popped first.
      privateOffset = s.PopInteger();
      privateSize = s.PopInteger();
    });
    if (privateSize > 0 && privateOffset > 0) {
      int64_t subrs = 0;
      ParseDict(fTable.data(), size, privateOffset, privateSize, [&](int aOp, TDictStack& s) {
        if (aOp == 19) subrs = s.PopInteger();
        if (aOp == 22) privateDict.fVariationStoreIndex = static_cast<int32_t>(std::clamp<int64_t>(s.PopInteger(), -1, INT32_MAX));
      });
      // The subroutine offset counts from the Private DICT, not from the table: a DICT at 500 with
      // offset 40 has its subroutines at 540.
      if (subrs > 0) privateDict.fLocalSubrINDEX.Load(fTable.data(), size, privateOffset + subrs);
    }
    if (privateDict.fLocalSubrINDEX.fItems.empty()) privateDict.fLocalSubrINDEX.fBias = BiasOf(0);
    fPrivateDICTs.push_back(std::move(privateDict));
  }
  fItemVariationStore.reset();
  if (fVariationStoreOffset > 0) {
    if (fVariationStoreOffset > size - 2) Fail("CFF2 table cut short in the variation store");
    // The store follows a two-byte length, which is skipped; the stream is bounded by the end of
    // the table instead.
    TReadOnlyMemoryStream store(fTable.data() + fVariationStoreOffset + 2, size - fVariationStoreOffset - 2);
    fItemVariationStore = std::make_unique<TItemVariationStore>();
    try {
      fItemVariationStore->LoadFromStream(store, fFontContainer.VariationAxes().Count());
    } catch (const EReadError&) {
      Fail("CFF2 table cut short in the variation store");
    }
  }
  BuildOutlines();
}

void TCFF2Importer::BuildOutlines() {
  const int32_t glyphs = fCharStringINDEX.Count();
  // The pointers stay valid because fPrivateDICTs no longer changes. Null marks an empty
  // charstring, which gets an empty outline without a Font DICT lookup.
  std::vector<const TCFF2PrivateDICT*> privates(static_cast<size_t>(glyphs), nullptr);
  for (int32_t g = 0; g < glyphs; ++g) {
    if (fCharStringINDEX.fItems[static_cast<size_t>(g)].Length == 0) continue;
    const int32_t fd = fFontDICTSelect ? fFontDICTSelect->GetFontDICTIndex(g) : 0;
    if (fd < 0 || fd >= static_cast<int32_t>(fPrivateDICTs.size()))
      RaiseExceptionOf<EListError>(SafeFormat("List index out of bounds (%d)", {fd}), std::source_location::current());
    privates[static_cast<size_t>(g)] = &fPrivateDICTs[static_cast<size_t>(fd)];
  }
  // The locations the store's regions name, and the masters at them.
  TFontMasters& masters = fFontContainer.FontMasters();
  std::vector<TVarTuple> locations;
  if (fItemVariationStore) {
    TVarTupleRefs tuples;
    fItemVariationStore->AllTuples(tuples);
    for (int i = 0; i < tuples.Count(); ++i) locations.push_back(tuples[i]);
  }
  // Interpret everything first, so a fault leaves the font's outlines alone.
  TCFF2CharString interpreter(fTable.data(), static_cast<int64_t>(fTable.size()), fGlobalSubrINDEX,
                              fItemVariationStore.get());
  std::vector<TFontMaster*> targets;
  std::vector<TVarTuple> targetLocations;
  // Masters are added before the next loop notes their pointers and locations, so the list does
  // not grow while these are in use. That loop takes in masters the font already had, which
  // therefore get outlines too.
  for (TVarTuple& t : locations) masters.ForceMaster(t, true);
  for (int m = 0; m < masters.Count(); ++m) {
    targets.push_back(&masters[m]);
    targetLocations.push_back(masters[m].GetTuple());
  }
  std::vector<std::vector<std::unique_ptr<TOutlineElements>>> outlines(targets.size());
  for (size_t m = 0; m < targets.size(); ++m)
    for (int32_t g = 0; g < glyphs; ++g) {
      auto elements = std::make_unique<TOutlineElements>(nullptr);
      if (privates[static_cast<size_t>(g)])
        interpreter.Run(fCharStringINDEX.fItems[static_cast<size_t>(g)], *privates[static_cast<size_t>(g)],
                        targetLocations[m], *elements);
      outlines[m].push_back(std::move(elements));
    }
  // Reached only when every glyph has been interpreted in every master; from here on the font's
  // layers are changed.
  for (size_t m = 0; m < targets.size(); ++m)
    for (int32_t g = 0; g < glyphs; ++g) {
      TGlyphLayerMaster& layer = fFontContainer[g]->Layers().ForceMaster(targets[m], false);
      layer.Outline().Elements().Assign(*outlines[m][static_cast<size_t>(g)]);
    }
}

}  // namespace vf
