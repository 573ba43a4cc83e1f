#include "sfnt/charstring.h"

#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/parallel.h"
#include "foundation/rounding.h"
#include "geometry/contour.h"
#include "outline/outlineelements.h"
#include "sfnt/cffdict.h"
#include "sfnt/cfffont.h"

namespace vf {

using Op = TType2Operator;

namespace {

constexpr std::pair<Op, int> kOperatorCodes[] = {
    {Op::tt2hstem, 1},         {Op::tt2vstem, 3},        {Op::tt2vmoveto, 4},     {Op::tt2rlineto, 5},
    {Op::tt2hlineto, 6},       {Op::tt2vlineto, 7},      {Op::tt2rrcurveto, 8},   {Op::tt2callsubr, 10},
    {Op::tt2return, 11},       {Op::tt2endchar, 14},     {Op::tt2hstemhm, 18},    {Op::tt2hintmask, 19},
    {Op::tt2cntrmask, 20},     {Op::tt2rmoveto, 21},     {Op::tt2hmoveto, 22},    {Op::tt2vstemhm, 23},
    {Op::tt2rcurveline, 24},   {Op::tt2rlinecurve, 25},  {Op::tt2vvcurveto, 26},  {Op::tt2hhcurveto, 27},
    {Op::tt2callgsubr, 29},    {Op::tt2vhcurveto, 30},   {Op::tt2hvcurveto, 31},  {Op::tt2dotsection, 1200},
    {Op::tt2and, 1203},        {Op::tt2or, 1204},        {Op::tt2not, 1205},      {Op::tt2abs, 1209},
    {Op::tt2add, 1210},        {Op::tt2sub, 1211},       {Op::tt2div, 1212},      {Op::tt2neg, 1214},
    {Op::tt2eq, 1215},         {Op::tt2drop, 1218},      {Op::tt2put, 1220},      {Op::tt2get, 1221},
    {Op::tt2ifelse, 1222},     {Op::tt2random, 1223},    {Op::tt2mul, 1224},      {Op::tt2sqrt, 1226},
    {Op::tt2dup, 1227},        {Op::tt2exch, 1228},      {Op::tt2index, 1229},    {Op::tt2roll, 1230},
    {Op::tt2hflex, 1234},      {Op::tt2flex, 1235},      {Op::tt2hflex1, 1236},   {Op::tt2flex1, 1237},
};

// Operators by byte (0 to 31) and by escaped byte (0 to 37).
struct TOperatorTables {
  std::array<Op, 32> fSingle;
  std::array<Op, 38> fEscaped;
  TOperatorTables() {
    fSingle.fill(Op::tt2Reserved);
    fEscaped.fill(Op::tt2Reserved);
    for (const auto& [op, code] : kOperatorCodes) (code >= 1200 ? fEscaped[code - 1200] : fSingle[code]) = op;
  }
};
const TOperatorTables kOperators;

// The operators at which a leading width may stand.
bool TakesWidth(Op aOp) {
  switch (aOp) {
    case Op::tt2hstem: case Op::tt2vstem: case Op::tt2vmoveto: case Op::tt2endchar: case Op::tt2hstemhm:
    case Op::tt2hintmask: case Op::tt2cntrmask: case Op::tt2rmoveto: case Op::tt2hmoveto: case Op::tt2vstemhm:
      return true;
    default:
      return false;
  }
}

}  // namespace

int Type2OperatorCode(TType2Operator aOperator) {
  for (const auto& [op, code] : kOperatorCodes)
    if (op == aOperator) return code;
  return -1;
}

// --- operand stack

void TType2OperandStack::Push(double aValue) {
  if (Count() >= kType2StackSize) RaiseFontException("Stack overflow");
  if (fTop == kType2StackSize) {
    for (int32_t i = fBottom; i < fTop; ++i) fItems[i - fBottom] = fItems[i];
    fTop -= fBottom;
    fBottom = 0;
  }
  fItems[fTop++] = aValue;
}

double TType2OperandStack::PopBottom() {
  if (Count() <= 0) RaiseFontException("Stack underflow");
  const double v = fItems[fBottom++];
  if (fBottom == fTop) fBottom = fTop = 0;
  return v;
}

double TType2OperandStack::PopTop() {
  if (Count() <= 0) RaiseFontException("Stack underflow");
  const double v = fItems[--fTop];
  if (fBottom == fTop) fBottom = fTop = 0;
  return v;
}

double& TType2OperandStack::Top() {
  if (Count() <= 0) RaiseFontException("Stack underflow");
  return fItems[fTop - 1];
}

// --- reading

void TCFFCharStrings::BeginGlyph(TOutlineElements* aTarget) {
  fLayer = aTarget;
  fCounting = aTarget == nullptr;
  fCurrentContour = nullptr;
  fContourPoints.clear();
  CurrentCoordinate = fPreviousCoordinate = {};
  fIsComposite = false;
  fWidthPending = true;
  fReturnOutsideSubroutine = false;
  fOperations = 0;
  fMatrix = fEntry->Matrix2;
  fIdentityMatrix = IsIdentityCM(fMatrix);
}

void TCFFCharStrings::LoadGlyphFromStream(std::span<const uint8_t> aCharString, const TCFFSubroutines* aLocal,
                                          TOutlineElements& aTarget) {
  BeginGlyph(&aTarget);
  TType2OperandStack stack;
  try {
    InterpretCharString(TCFFBytes(aCharString.data(), aCharString.size()), aLocal, stack);
  } catch (...) {
    // The glyph keeps what it drew up to the fault, as drawn.
    FlushContourPoints();
    throw;
  }
  CloseContour();
  if (fReturnOutsideSubroutine) Warning("Subroutine stack misses return operand.", {});
}

int64_t TCFFCharStrings::CountOperations(std::span<const uint8_t> aCharString, const TCFFSubroutines* aLocal) {
  BeginGlyph(nullptr);
  TType2OperandStack stack;
  try {
    InterpretCharString(TCFFBytes(aCharString.data(), aCharString.size()), aLocal, stack);
  } catch (const Exception&) {
    // The glyph is emptied when its outline is read; what it ran counts.
  }
  fCounting = false;
  return fOperations;
}

void TCFFCharStrings::Warning(std::string_view aFormat, const TFormatArgs& aArgs) const {
  if (fCounting) return;
  if (fWarningSink)
    fWarningSink->push_back(SafeFormat(aFormat, aArgs));
  else
    fParent->Warning(aFormat, aArgs);
}

void TCFFCharStrings::AddPoint(const TCoordinatePoint& aPoint, bool aOnCurve) {
  if (fCounting) return;
  if (!fCurrentContour) fCurrentContour = &fLayer->AddPath(TBezierCurve::bcCubicCFF)->Contour();
  fContourPoints.emplace_back(aPoint, aOnCurve);
}

void TCFFCharStrings::FlushContourPoints() {
  if (fCurrentContour) fCurrentContour->AddPoints(fContourPoints.data(), static_cast<int32_t>(fContourPoints.size()));
  fContourPoints.clear();
}

void TCFFCharStrings::LineTo(double aDX, double aDY) {
  CurrentCoordinate = {CurrentCoordinate.X + aDX, CurrentCoordinate.Y + aDY};
  AddPoint(CurrentCoordinate, true);
}

void TCFFCharStrings::CurveTo(double aDXA, double aDYA, double aDXB, double aDYB, double aDXC, double aDYC) {
  fCoordinateA = {CurrentCoordinate.X + aDXA, CurrentCoordinate.Y + aDYA};
  fCoordinateB = {fCoordinateA.X + aDXB, fCoordinateA.Y + aDYB};
  fCoordinateC = {fCoordinateB.X + aDXC, fCoordinateB.Y + aDYC};
  AddPoint(fCoordinateA, false);
  AddPoint(fCoordinateB, false);
  AddPoint(fCoordinateC, true);
  CurrentCoordinate = fCoordinateC;
}

void TCFFCharStrings::CloseContour() {
  if (!fCurrentContour) return;
  // The closing point that repeats the start goes (as
  // TContour::DeleteLastPointIfEqualToFirst decides), before the points are
  // handed over in one block.
  std::vector<TTrueTypePoint>& p = fContourPoints;
  if (p.size() > 1 && p.front().OnCurve && p.back().OnCurve && p.front().Coordinate.IsEqual(p.back().Coordinate))
    p.pop_back();
  if (!fIdentityMatrix)
    for (TTrueTypePoint& point : p) point.TransMatrix(fMatrix);
  FlushContourPoints();
  fCurrentContour = nullptr;
}

void TCFFCharStrings::ExpectNoMore(const TType2OperandStack& aStack) {
  if (aStack.Count() > 0) Warning("Expected empty stack but still %d items left", {aStack.Count()});
}

void TCFFCharStrings::CallSubroutine(const TCFFSubroutines& aSubrs, bool aGlobal, TType2OperandStack& s,
                                     const TCFFSubroutines* aLocal) {
  if (s.fSubrDepth >= kType2MaxSubroutineDepth)
    RaiseError(aGlobal ? "Subroutine stack limit exceeded %d" : "Subroutine stack limit exceeedd %d", {s.fSubrDepth});
  const int64_t number = Round(s.PopTop()) + aSubrs.fBias;
  if (number < 0 || number > INT32_MAX)
    RaiseExceptionOf<EListError>(SafeFormat("List index out of bounds (%d)", {number}), std::source_location::current());
  const std::span<const uint8_t> sub = aSubrs.ItemBytes(static_cast<int32_t>(number));
  ++s.fSubrDepth;
  InterpretCharString(TCFFBytes(sub.data(), sub.size()), aLocal, s);
  --s.fSubrDepth;
}

void TCFFCharStrings::InterpretCharString(TCFFBytes aBytes, const TCFFSubroutines* aLocal, TType2OperandStack& s) {
  while (!aBytes.AtEnd()) {
    if (++fOperations > kType2OperationBudget)
      RaiseError("Charstring exceeds %d operands and operators", {kType2OperationBudget});
    const uint8_t b0 = aBytes.Next();
    if (b0 == 28 || b0 >= 32) {
      s.Push(ReadCFFOperand(aBytes, b0, false));
      continue;
    }
    Op op;
    if (b0 == 12) {
      const uint8_t b1 = aBytes.Next();
      if (b1 >= 38) RaiseError("Wrong Type 2 Operator bytes %d %d", {12, b1});
      op = kOperators.fEscaped[b1];
    } else {
      op = kOperators.fSingle[b0];
    }
    fPreviousCoordinate = CurrentCoordinate;
    if (fWidthPending && TakesWidth(op)) {
      fWidthPending = false;
      if (op == Op::tt2hmoveto || op == Op::tt2vmoveto) {
        if (s.Count() >= 3) RaiseError("Problem!");
        if (s.Count() == 2) s.PopBottom();
      } else if (s.Count() % 2 == 1) {
        s.PopBottom();
      }
    }
    switch (op) {
      case Op::tt2hstem: case Op::tt2vstem: case Op::tt2hstemhm: case Op::tt2vstemhm:
        s.fStemCount += (s.Count() + 1) / 2;
        s.Clear();
        break;
      case Op::tt2hintmask: case Op::tt2cntrmask:
        s.fStemCount += (s.Count() + 1) / 2;
        if (s.fHintMaskBytes == 0) s.fHintMaskBytes = (s.fStemCount + 7) / 8;
        aBytes.Skip(static_cast<size_t>(s.fHintMaskBytes));
        s.Clear();
        break;
      case Op::tt2rmoveto: case Op::tt2hmoveto: case Op::tt2vmoveto: {
        CloseContour();
        double dx = 0, dy = 0;
        if (op == Op::tt2rmoveto) {
          dx = s.PopBottom();
          dy = s.PopBottom();
        } else {
          (op == Op::tt2hmoveto ? dx : dy) = s.PopBottom();
        }
        CurrentCoordinate = {CurrentCoordinate.X + dx, CurrentCoordinate.Y + dy};
        AddPoint(CurrentCoordinate, true);
        if (s.Count() > 0) Warning("Expected no more Stack items %d", {s.Count()});
        break;
      }
      case Op::tt2rlineto:
        while (s.Count() >= 2) {
          const double dx = s.PopBottom();
          LineTo(dx, s.PopBottom());
        }
        if (s.Count() > 0) Warning("Expected no more Stack items %d", {s.Count()});
        break;
      case Op::tt2hlineto: case Op::tt2vlineto: {
        bool horizontal = op == Op::tt2hlineto;
        while (s.Count() >= 1) {
          const double d = s.PopBottom();
          horizontal ? LineTo(d, 0) : LineTo(0, d);
          horizontal = !horizontal;
        }
        break;
      }
      case Op::tt2rrcurveto:
        while (s.Count() >= 6) {
          double v[6];
          for (double& x : v) x = s.PopBottom();
          CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        }
        ExpectNoMore(s);
        break;
      case Op::tt2rcurveline:
        while (s.Count() >= 8) {
          double v[6];
          for (double& x : v) x = s.PopBottom();
          CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        }
        if (s.Count() >= 2) {
          const double dx = s.PopBottom();
          LineTo(dx, s.PopBottom());
        }
        ExpectNoMore(s);
        break;
      case Op::tt2rlinecurve:
        while (s.Count() >= 8) {
          const double dx = s.PopBottom();
          LineTo(dx, s.PopBottom());
        }
        if (s.Count() >= 6) {
          double v[6];
          for (double& x : v) x = s.PopBottom();
          CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        }
        ExpectNoMore(s);
        break;
      case Op::tt2vvcurveto: case Op::tt2hhcurveto: {
        const bool vertical = op == Op::tt2vvcurveto;
        double extra = s.Count() % 4 == 1 ? s.PopBottom() : 0;
        while (s.Count() >= 4) {
          double v[4];
          for (double& x : v) x = s.PopBottom();
          if (vertical) CurveTo(extra, v[0], v[1], v[2], 0, v[3]);
          else CurveTo(v[0], extra, v[1], v[2], v[3], 0);
          extra = 0;
        }
        ExpectNoMore(s);
        break;
      }
      case Op::tt2vhcurveto: case Op::tt2hvcurveto: {
        bool horizontal = op == Op::tt2hvcurveto;
        while (s.Count() >= 4) {
          double v[4];
          for (double& x : v) x = s.PopBottom();
          const double last = s.Count() == 1 ? s.PopBottom() : 0;
          if (horizontal) CurveTo(v[0], 0, v[1], v[2], last, v[3]);
          else CurveTo(0, v[0], v[1], v[2], v[3], last);
          horizontal = !horizontal;
        }
        ExpectNoMore(s);
        break;
      }
      case Op::tt2hflex:
        if (s.Count() >= 7) {
          double v[7];
          for (double& x : v) x = s.PopBottom();
          CurveTo(v[0], 0, v[1], v[2], v[3], 0);
          CurveTo(v[4], 0, v[5], -v[2], v[6], 0);
        }
        ExpectNoMore(s);
        break;
      case Op::tt2flex:
        if (s.Count() >= 13) {
          double v[12];
          for (double& x : v) x = s.PopBottom();
          s.PopBottom();  // the flex depth
          CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
          CurveTo(v[6], v[7], v[8], v[9], v[10], v[11]);
        }
        ExpectNoMore(s);
        break;
      case Op::tt2hflex1:
        if (s.Count() >= 9) {
          double v[9];
          for (double& x : v) x = s.PopBottom();
          CurveTo(v[0], v[1], v[2], v[3], v[4], 0);
          CurveTo(v[5], 0, v[6], v[7], v[8], -(v[1] + v[3] + v[7]));
        }
        ExpectNoMore(s);
        break;
      case Op::tt2flex1:
        if (s.Count() >= 11) {
          double v[11];
          for (double& x : v) x = s.PopBottom();
          const double dx = v[0] + v[2] + v[4] + v[6] + v[8], dy = v[1] + v[3] + v[5] + v[7] + v[9];
          CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
          if (std::fabs(dx) > std::fabs(dy)) CurveTo(v[6], v[7], v[8], v[9], v[10], -dy);
          else CurveTo(v[6], v[7], v[8], v[9], -dx, v[10]);
        }
        ExpectNoMore(s);
        break;
      case Op::tt2endchar:
        if (s.Count() == 4) {
          fIsComposite = true;
          fCompositeCharacterCodeAOffsetX = Round32(s.PopBottom());
          fCompositeCharacterCodeAOffsetY = Round32(s.PopBottom());
          fCompositeCharacterCodeB = Round32(s.PopBottom());
          fCompositeCharacterCodeA = Round32(s.PopBottom());
        } else if (s.Count() > 0) {
          RaiseError("Expected empty stack but still %d items left", {s.Count()});
        }
        CloseContour();
        break;
      case Op::tt2callsubr:
        if (!aLocal) RaiseError("Charstring calls a local subroutine, but the font has none");
        CallSubroutine(*aLocal, false, s, aLocal);
        break;
      case Op::tt2callgsubr:
        CallSubroutine(*fParent->fSubrsGlobal, true, s, aLocal);
        break;
      case Op::tt2return:
        if (s.fSubrDepth == 0) fReturnOutsideSubroutine = true;
        return;
      case Op::tt2abs:
        s.Top() = std::fabs(s.Top());
        break;
      case Op::tt2put: case Op::tt2get: {
        const int64_t index = Round(op == Op::tt2put ? s.PopTop() : s.Top());
        if (index < 0 || index >= kType2TransientArraySize)
          RaiseError("Transient array index %d outside 0 to 31", {index});
        if (op == Op::tt2put) fTransientArray[index] = s.PopTop();
        else s.Top() = fTransientArray[index];
        break;
      }
      case Op::tt2and: case Op::tt2or: case Op::tt2not: case Op::tt2eq: case Op::tt2ifelse:
        RaiseError("Conditional Operators not implemented yet!");
      case Op::tt2add: case Op::tt2sub: case Op::tt2div: case Op::tt2neg: case Op::tt2drop: case Op::tt2random:
      case Op::tt2mul: case Op::tt2sqrt: case Op::tt2dup: case Op::tt2exch: case Op::tt2index: case Op::tt2roll:
        RaiseError("Arithmetic Operators not implemented yet!");
      case Op::tt2dotsection: case Op::tt2Reserved: case Op::tt2NoOperator:
        break;
    }
  }
}

// --- writing

TCFFCharString::TCFFCharString(TCFFFont* aParent, const TOutlineElements* aLayer, double aAdvanceWidth,
                               TCFFFontEntry* aEntry)
    : TCFFObject(aParent, aEntry), fLayer(aLayer), fAdvanceWidth(aAdvanceWidth) {}

void TCFFCharString::WriteNumber(int64_t v) {
  if (v < -32768 || v > 32767) RaiseError("Can't store this value %d", {v});
  AppendCFFDictInteger(fBytes, v);
  ++fActualArgumentCount;
}

void TCFFCharString::WriteOperator(TType2Operator aOperator) {
  AppendCFFDictOperator(fBytes, Type2OperatorCode(aOperator));
}

void TCFFCharString::BeginSaveOperator(TType2Operator aOperator, int32_t aCount) {
  if (fSaveCount != 0) RaiseError("BeginSaveOperator not expected!");
  fSaveCount = 1;
  const Op c = fCurrentOperator;
  const int32_t k = fArgumentCount;
  const bool join =
      fNumberOfProcessedOperators > 0 && k + aCount <= kType2StackSize &&
      ((c == aOperator && (c == Op::tt2rlineto || c == Op::tt2rrcurveto)) ||
       (c == Op::tt2hlineto && ((aOperator == Op::tt2hlineto && k % 2 == 0) || (aOperator == Op::tt2vlineto && k % 2 == 1))) ||
       (c == Op::tt2vlineto && ((aOperator == Op::tt2vlineto && k % 2 == 0) || (aOperator == Op::tt2hlineto && k % 2 == 1))));
  if (join) {
    fArgumentCount = k + aCount;
  } else {
    if (fNumberOfProcessedOperators > 0) WriteOperator(c);
    fActualArgumentCount = 0;
    fCurrentOperator = aOperator;
    fArgumentCount = aCount;
  }
  ++fNumberOfProcessedOperators;
  if (fNeedToStoreWidth && TakesWidth(aOperator)) {
    fNeedToStoreWidth = false;
    const int64_t width = ClampToSmallInt(Round(fAdvanceWidth));
    if (width != fEntry->fDefaultWidthX) {
      ++fArgumentCount;
      WriteNumber(width - fEntry->fNominalWidthX);
    }
  }
}

void TCFFCharString::EndSaveOperator() {
  if (fSaveCount != 1) RaiseError("EndSaveOperator not expected!");
  fSaveCount = 0;
  if (fActualArgumentCount != fArgumentCount) RaiseError("ArgumentCount out of sync!");
}

void TCFFCharString::SaveDelta(int64_t dx, int64_t dy, bool aMove) {
  if (!aMove && dx == 0 && dy == 0) return;
  if (dx == 0) {
    BeginSaveOperator(aMove ? Op::tt2vmoveto : Op::tt2vlineto, 1);
    WriteNumber(dy);
  } else if (dy == 0) {
    BeginSaveOperator(aMove ? Op::tt2hmoveto : Op::tt2hlineto, 1);
    WriteNumber(dx);
  } else {
    BeginSaveOperator(aMove ? Op::tt2rmoveto : Op::tt2rlineto, 2);
    WriteNumber(dx);
    WriteNumber(dy);
  }
  EndSaveOperator();
}

void TCFFCharString::SaveToStream(TStream& aStream) {
  std::vector<uint8_t> bytes;
  SaveToBytes(bytes);
  if (!bytes.empty()) aStream.WriteBuffer(bytes.data(), bytes.size());
}

void TCFFCharString::SaveToBytes(std::vector<uint8_t>& aBytes) {
  fBytes.clear();
  fNumberOfProcessedOperators = 0;
  fNeedToStoreWidth = true;
  fCurrentOperator = Op::tt2NoOperator;
  fArgumentCount = 0;
  fActualArgumentCount = 0;
  int64_t px = 0, py = 0;
  const int32_t elements = fLayer ? fLayer->Count() : 0;
  for (int32_t e = 0; e < elements; ++e) {
    const TOutlinePath* path = fLayer->Items(e)->AsPath();
    if (!path || path->Contour().Count() == 0) continue;
    const TContour& contour = path->Contour();
    if (contour.BezierCurve() != TBezierCurve::bcCubicCFF) RaiseError("CFF charstrings need cubic contours");
    const int32_t n = contour.Count();
    // The contour read from where StartWithON would put its first point,
    // in place of a rotated copy.
    const int64_t start = contour.StartWithONIndex();
    const auto rounded = [&](int64_t i) {
      const TTrueTypePoint* p = contour.PointNear(start + i, 0);
      return std::pair<int64_t, int64_t>{Round(p->Coordinate.X), Round(p->Coordinate.Y)};
    };
    for (int32_t i = 0; i < n;) {
      const TTrueTypePoint* p = contour.PointNear(start + i, 0);
      if (p->OnCurve) {
        const auto [x, y] = rounded(i);
        SaveDelta(x - px, y - py, i == 0);
        px = x;
        py = y;
        ++i;
        continue;
      }
      BeginSaveOperator(Op::tt2rrcurveto, 6);
      for (int64_t k = 0; k < 3; ++k) {
        const auto [x, y] = rounded(i + k);
        WriteNumber(x - px);
        WriteNumber(y - py);
        px = x;
        py = y;
      }
      EndSaveOperator();
      i += 3;
    }
  }
  BeginSaveOperator(Op::tt2endchar, 0);
  EndSaveOperator();
  WriteOperator(fCurrentOperator);
  aBytes.swap(fBytes);
  fBytes.clear();
}

void TCFFCharStrings::RaiseCharStringSize(const ICFFGlyphSource& aSource, int32_t aIndex, int64_t aSize) const {
  RaiseError("The glyph \"%s\" needs a charstring of %d bytes, more than the %d a charstring can hold.",
             {aSource.ShownName(aIndex), aSize, kType2MaxCharStringBytes});
}

void TCFFCharStrings::SaveToStream(TStream& aStream) {
  if (const ICFFGlyphSource* source = fParent->fGlyphSource) {
    Clear();
    const int32_t count = source->GlyphCount();
    if (static_cast<size_t>(count) >= 2 * kGlyphsPerThread && source->ConcurrentGlyphs()) {
      // Every glyph's charstring written into its own bytes on all cores,
      // then laid end to end as the items; the first glyph in order that
      // fails raises, as one after the other would.
      std::vector<std::vector<uint8_t>> bytes(static_cast<size_t>(count));
      std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
      ParallelFor(static_cast<size_t>(count), [&](size_t g) {
        try {
          std::shared_ptr<const void> keep;
          const int32_t index = static_cast<int32_t>(g);
          const TOutlineElements* outline = source->GlyphOutline(index, keep);
          TCFFCharString writer(fParent, outline, source->AdvanceWidth(index), fEntry);
          writer.SaveToBytes(bytes[g]);
          if (static_cast<int64_t>(bytes[g].size()) > kType2MaxCharStringBytes)
            RaiseCharStringSize(*source, index, static_cast<int64_t>(bytes[g].size()));
        } catch (...) {
          errors[g] = std::current_exception();
        }
      }, kGlyphsPerThread);
      for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
      std::vector<int64_t> sizes(static_cast<size_t>(count));
      size_t total = 0;
      for (size_t g = 0; g < bytes.size(); ++g) total += bytes[g].size();
      std::vector<uint8_t> joined;
      joined.reserve(total);
      for (size_t g = 0; g < bytes.size(); ++g) {
        sizes[g] = static_cast<int64_t>(bytes[g].size());
        joined.insert(joined.end(), bytes[g].begin(), bytes[g].end());
        std::vector<uint8_t>().swap(bytes[g]);
      }
      AssignItems(std::move(joined), sizes);
    } else {
      for (int32_t g = 0; g < count; ++g) {
        TCFFCharString writer(fParent, source->GlyphOutline(g), source->AdvanceWidth(g), fEntry);
        TMemoryStream& item = AddItem();
        writer.SaveToStream(item);
        if (item.Size() > kType2MaxCharStringBytes) RaiseCharStringSize(*source, g, item.Size());
      }
    }
  }
  TCFFStreamIndex::SaveToStream(aStream);
}

}  // namespace vf
