/*
 * Turns the bytes of a drawing into cubic contours in two layers. The tokenizer gathers numbers on
 * a small stack until a name turns up, gives that name an operator type and returns; the
 * interpreter then pops the operands it wants and changes its matrix, its open contour or the
 * result. Points are transformed as they are added, so the matrix in force at that moment counts.
 * Finished contours go straight into the caller's list, where index marks let a later clip
 * operator take back those of its path.
 */
#include "interchange/contentstream.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "foundation/codepointnotation.h"
#include "interchange/psscanning.h"

namespace vf {

// --- the tokenizer

void TContentStack::SetStream(TMemoryStream& aStream) {
  // Only the address and size are kept, so the stream must stay alive and unchanged while
  // operators are read.
  fData = aStream.Memory();
  fSize = aStream.Size();
  Offset = 0;
  NumberOfItems = 0;
}

std::string TContentStack::GoToEOL() {
  const int64_t from = Offset;
  while (Offset < fSize && fData[Offset] != 13 && fData[Offset] != 10) ++Offset;
  std::string line(reinterpret_cast<const char*>(fData) + from, static_cast<size_t>(Offset - from));
  if (Offset < fSize) ++Offset;
  return line;
}

void TContentStack::LeftTrim() {
  while (Offset < fSize && (fData[Offset] == ' ' || fData[Offset] == 13 || fData[Offset] == 10)) ++Offset;
}

void TContentStack::Push(double aValue) {
  // A 49th number empties the stack and is lost itself; a 50th then lands at index 0, so an
  // overlong run of numbers leaves only its tail.
  if (NumberOfItems >= kMaxItems) {
    NumberOfItems = 0;
    return;
  }
  Items[NumberOfItems++] = aValue;
}

// Operands come off last first, so missing ones read as 0 from the front: "5 m" gives y = 5 and x
// = 0.
double TContentStack::Pop() { return NumberOfItems > 0 ? Items[--NumberOfItems] : 0; }

TOperatorType OperatorTypeOf(const std::string& aOperator, bool aRelativeCurve) {
  using T = TOperatorType;
  static const std::unordered_map<std::string_view, TOperatorType> kOperators = {
      {"cm", T::otConcat},
      {"concat", T::otConcat},
      {"translate", T::otTranslate},
      {"scale", T::otScale},
      {"rotate", T::otRotate},
      {"re", T::otRectangle},
      {"m", T::otMove},
      {"mo", T::otMove},
      {"moveto", T::otMove},
      {"l", T::otLine},
      {"L", T::otLine},
      {"li", T::otLine},
      {"lineto", T::otLine},
      {"c", T::otCurve},
      {"cv", T::otCurve},
      {"curveto", T::otCurve},
      {"rcurveto", T::otRCurve},
      {"v", T::otCurveV},
      {"V", T::otCurveV},
      {"y", T::otCurveY},
      {"Y", T::otCurveY},
      {"clp", T::otClip},
      {"W", T::otClip},
      {"W*", T::otClip},
      {"h", T::otClosePath},
      {"cp", T::otClosePath},
      {"closepath", T::otClosePath},
      {"s", T::otFillPath},
      {"S", T::otFillPath},
      {"stroke", T::otFillPath},
      {"f", T::otFillPath},
      {"F", T::otFillPath},
      {"f*", T::otFillPath},
      {"B", T::otFillPath},
      {"B*", T::otFillPath},
      {"b", T::otFillPath},
      {"b*", T::otFillPath},
      {"n", T::otPathPaintingOther},
      {"q", T::otGraphicsStateSave},
      {"gsave", T::otGraphicsStateSave},
      {"Q", T::otGraphicsStateRestore},
      {"grestore", T::otGraphicsStateRestore},
      {"w", T::otGraphicsStateOther},
      {"J", T::otGraphicsStateOther},
      {"j", T::otGraphicsStateOther},
      {"M", T::otGraphicsStateOther},
      {"d", T::otGraphicsStateOther},
      {"ri", T::otGraphicsStateOther},
      {"i", T::otGraphicsStateOther},
      {"gs", T::otGraphicsStateOther},
      {"BT", T::otBeginTextObject},
      {"ET", T::otEndTextObject},
      {"CS", T::otColorOther},
      {"cs", T::otColorOther},
      {"SC", T::otColorOther},
      {"SCN", T::otColorOther},
      {"sc", T::otColorOther},
      {"scn", T::otColorOther},
      {"G", T::otColorOther},
      {"g", T::otColorOther},
      {"RG", T::otColorOther},
      {"rg", T::otColorOther},
      {"K", T::otColorOther},
      {"k", T::otColorOther},
      {"MP", T::otMarkedContentOther},
      {"DP", T::otMarkedContentOther},
      {"BMC", T::otMarkedContentOther},
      {"BDC", T::otMarkedContentOther},
      {"EMC", T::otMarkedContentOther},
      {"Do", T::otDo},
      {"sh", T::otsh},
  };
  // "C" is absent from the table because its meaning depends on the document's prolog.
  if (aOperator == "C") return aRelativeCurve ? T::otRCurve : T::otCurve;
  const auto found = kOperators.find(aOperator);
  return found == kOperators.end() ? T::otNotSupported : found->second;
}

// The first byte decides: "f*" is an operator, "-12.5" goes through the number parser. fToken is
// empty afterwards either way, so the caller can start the next token at once.
bool TContentStack::EndToken() {
  if (fToken.empty()) return false;
  const auto first = static_cast<unsigned char>(fToken[0]);
  const unsigned char lower = first >= 'A' && first <= 'Z' ? static_cast<unsigned char>(first + 32) : first;
  if ((lower >= 'a' && lower <= 'z') || lower == '"' || lower == '\'' || lower == '*' || lower == '@' ||
      lower == '_') {
    TheOperator = fToken;
    TheOperatorType = OperatorTypeOf(TheOperator, ProcessRelativeCurve);
    fToken.clear();
    return true;
  }
  double value = 0;
  // What is no number, or no finite one, is passed over.
  if (TryTextToFloatDotSep(fToken, value) && std::isfinite(value)) Push(value);
  fToken.clear();
  return false;
}

// The caller has consumed the first percent sign, so "%%BeginBinary" shows up here as
// "%BeginBinary". If that data were not skipped, its bytes would be read as numbers and operators.
void TContentStack::SkipComment() {
  const std::string line = GoToEOL();
  if (line.rfind("%BeginBinary", 0) != 0) return;
  // Binary data: every line up to the one that ends it.
  while (!EndOfStream()) {
    const std::string next = GoToEOL();
    const size_t percent = next.find('%');
    if (percent != std::string::npos && next.compare(percent + 1, 10, "%EndBinary") == 0) return;
  }
}

// The caller has consumed the opening parenthesis, hence the depth of 1 at the start. In "(a(b)c)"
// it goes 1, 2, 1, 0; an unclosed string runs to the end of the data.
void TContentStack::SkipString() {
  // Nested parentheses count; a backslash escapes the byte after it.
  int depth = 1;
  while (Offset < fSize) {
    const uint8_t c = fData[Offset++];
    if (c == '\\') {
      if (Offset < fSize) ++Offset;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return;
    }
  }
}

// Bytes collect in fToken until white space or a delimiter ends them; a number goes on the stack
// and the loop continues, a name ends the call. Clearing first keeps operands that one operator
// left unused from reaching the next.
bool TContentStack::GoToNextOperator() {
  Clear();
  LeftTrim();
  TheOperator.clear();
  TheOperatorType = TOperatorType::otUnknown;
  fToken.clear();
  while (Offset < fSize) {
    const uint8_t c = fData[Offset++];
    if (IsPSWhiteSpace(c)) {
      if (EndToken()) return true;
      continue;
    }
    if (!IsPSDelimiter(c)) {
      fToken.push_back(static_cast<char>(c));
      continue;
    }
    if (EndToken()) {
      // The delimiter is read again with the next operator.
      --Offset;
      return true;
    }
    if (c == '%') {
      SkipComment();
    } else if (c == '(') {
      SkipString();
    } else if (c == '/') {
      while (Offset < fSize && !IsPSWhiteSpace(fData[Offset])) ++Offset;
    } else if (c == '<') {
      // A dictionary also takes the last branch below: it stops after the first ">", and the main
      // loop passes over the second one of ">>".
      if (PeekNextChar() == '>') {
        ++Offset;
      } else if (PeekNextChar() == '~') {
        while (Offset < fSize && !(fData[Offset] == '~' && Offset + 1 < fSize && fData[Offset + 1] == '>')) ++Offset;
        // An unterminated string stops the search at the end of the data; the clamp keeps Offset
        // from going past it.
        Offset = std::min(Offset + 2, fSize);
      } else {
        while (Offset < fSize && fData[Offset] != '>') ++Offset;
        if (Offset < fSize) ++Offset;
      }
    } else if (c == '[') {
      // Numbers before an array do not belong to it: "[1 0 0 1 10 20] concat" must leave just its
      // six entries.
      Clear();
    }
  }
  return EndToken();
}

// --- the interpreter

namespace {

// A coordinate far beyond any drawing: the contour is passed over.
constexpr double kMaxDrawingCoordinate = 1e15;
// The graphics-state saves the interpreter keeps matrices for.
constexpr size_t kMaxDrawingSaves = 100;

// Handles one run over one stream. Contours join the result at its end, which lets plain indexes
// mark paths: fFirst <= fPaintedStart <= fPathStart <= fContours.Count() holds between operators.
class TContentInterpreter {
public:
  explicit TContentInterpreter(TOutlineContours& aContours)
      : fContours(aContours),
        fFirst(aContours.Count()),
        fPathStart(aContours.Count()),
        fPaintedStart(aContours.Count()) {}

  void Run(TMemoryStream& aStream, bool aRelativeCurves) {
    // Set before reading begins, as the tokenizer settles the meaning of "C" while it reads the
    // name.
    fStack.ProcessRelativeCurve = aRelativeCurves;
    fStack.SetStream(aStream);
    while (fStack.GoToNextOperator()) Perform(fStack.TheOperatorType);
    // An open path at the end is dropped.
    fContour.reset();
  }

private:
  TCoordinatePoint Transformed(double aX, double aY) const { return TransformPointByCM(fMatrix, {aX, aY}); }
  // A displacement from the current point, through the matrix's linear part.
  TCoordinatePoint Displaced(double aDX, double aDY) const {
    // fCurrent is already transformed, so the translation entries 2 and 5 stay out. With a scale
    // of 2 and a shift of 10, a displacement of (3, 0) from X = 16 gives X = 22, not 32.
    return {fCurrent.X + fMatrix[0] * aDX + fMatrix[1] * aDY, fCurrent.Y + fMatrix[3] * aDX + fMatrix[4] * aDY};
  }
  // Affects later points only: those already in the open contour, and fCurrent, were transformed
  // when they were made.
  void Compose(const TCM& aTransform) {
    TCM result;
    MultiplyCM(fMatrix, aTransform, result);
    fMatrix = result;
  }

  // Adds the contour when it has at least 3 points, all of them within reach.
  void Keep(std::unique_ptr<TContour> aContour) {
    if (!aContour || aContour->Count() < 3) return;
    for (int32_t i = 0; i < aContour->Count(); ++i) {
      const TCoordinatePoint& p = (*aContour)[i]->Coordinate;
      // Written as a negated comparison so that NaN, which fails it, is refused as well.
      if (!(std::fabs(p.X) <= kMaxDrawingCoordinate && std::fabs(p.Y) <= kMaxDrawingCoordinate)) return;
    }
    aContour->PackPoints();
    fContours.Add(std::move(aContour));
  }
  void FinishOpenPath() { Keep(std::move(fContour)); }
  void StartContour(const TCoordinatePoint& aPoint) {
    fContour = std::make_unique<TContour>(TBezierCurve::bcCubicCFF);
    fContour->AddNewCoordinatePoint(aPoint, true);
    fCurrent = fStart = aPoint;
  }
  void AppendCubic(const TCoordinatePoint& aB, const TCoordinatePoint& aC, const TCoordinatePoint& aD) {
    // With no open contour, as after a clip during path construction, nothing is drawn but the
    // current point still moves.
    if (fContour) fContour->AddCubic({fCurrent, aB, aC, aD});
    fCurrent = aD;
  }

  void Perform(TOperatorType aType) {
    TContentStack& s = fStack;
    switch (aType) {
      case TOperatorType::otBeginTextObject:
        // Operators inside the text object, matrix changes included, are read and discarded;
        // without an "ET" this runs to the end of the data.
        while (s.GoToNextOperator() && s.TheOperatorType != TOperatorType::otEndTextObject) {
        }
        break;
      case TOperatorType::otClip:
        // The clipping path is no outline: right after it was painted, the
        // contours of that painted path go; while it is being built, those
        // of the path so far and the open one.
        if (fPainted) {
          // If the list held 5 contours and the painted path added 2, fPaintedStart is 5 and
          // fPathStart 7, so contours 6 and 5 are deleted.
          RemoveFrom(fPaintedStart);
        } else {
          fContour.reset();
          RemoveFrom(fPathStart);
        }
        fPathStart = fContours.Count();
        fPainted = false;
        break;
      case TOperatorType::otGraphicsStateSave:
        if (fSaved.size() < kMaxDrawingSaves)
          fSaved.push_back(fMatrix);
        else
          ++fUnsaved;
        break;
      case TOperatorType::otGraphicsStateRestore:
        // Uncounted matrices must be matched first to keep the nesting: after 102 saves, two
        // restores only lower the counter and the third brings back the 100th saved matrix.
        if (fUnsaved > 0) {
          --fUnsaved;
        } else if (!fSaved.empty()) {
          fMatrix = fSaved.back();
          fSaved.pop_back();
        }
        break;
      case TOperatorType::otTranslate: {
        // Declarators are evaluated left to right, so ty, the last operand, is popped first. Pops
        // written as arguments of one function call would have no fixed order.
        const double ty = s.Pop(), tx = s.Pop();
        Compose({1, 0, tx, 0, 1, ty, 0, 0, 1});
        break;
      }
      case TOperatorType::otScale: {
        const double sy = s.Pop(), sx = s.Pop();
        Compose({sx, 0, 0, 0, sy, 0, 0, 0, 1});
        break;
      }
      case TOperatorType::otRotate: {
        const double radians = s.Pop() * M_PI / 180;
        const double c = std::cos(radians), n = std::sin(radians);
        // A positive angle turns counter-clockwise: at 90, c is 0 and n is 1, so (1, 0) becomes
        // (0, 1).
        Compose({c, -n, 0, n, c, 0, 0, 0, 1});
        break;
      }
      case TOperatorType::otConcat: {
        const double f = s.Pop(), e = s.Pop(), d = s.Pop(), c = s.Pop(), b = s.Pop(), a = s.Pop();
        // The stream lists the matrix column by column, the array holds it row by row: "2 0 0 3 10
        // 20 cm" becomes {2, 0, 10, 0, 3, 20, 0, 0, 1}, which takes (1, 1) to (12, 23).
        Compose({a, c, e, b, d, f, 0, 0, 1});
        break;
      }
      case TOperatorType::otRectangle: {
        FinishOpenPath();
        fPainted = false;
        const double height = s.Pop(), width = s.Pop(), y = s.Pop(), x = s.Pop();
        // "10 20 30 40 re" gives the corners (10, 20), (40, 20), (40, 60) and (10, 60), each sent
        // through the matrix by itself so that rotation and skew survive.
        StartContour(Transformed(x, y));
        fContour->AddNewCoordinatePoint(Transformed(x + width, y), true);
        fContour->AddNewCoordinatePoint(Transformed(x + width, y + height), true);
        fContour->AddNewCoordinatePoint(Transformed(x, y + height), true);
        fCurrent = Transformed(x, y + height);
        break;
      }
      case TOperatorType::otMove: {
        // An earlier subpath is kept even when nothing closed it, provided it passes the checks in
        // Keep.
        FinishOpenPath();
        fPainted = false;
        const double y = s.Pop(), x = s.Pop();
        StartContour(Transformed(x, y));
        break;
      }
      case TOperatorType::otLine: {
        const double y = s.Pop(), x = s.Pop();
        fCurrent = Transformed(x, y);
        if (fContour) fContour->AddNewCoordinatePoint(fCurrent, true);
        break;
      }
      case TOperatorType::otCurve: {
        const double y3 = s.Pop(), x3 = s.Pop(), y2 = s.Pop(), x2 = s.Pop(), y1 = s.Pop(), x1 = s.Pop();
        AppendCubic(Transformed(x1, y1), Transformed(x2, y2), Transformed(x3, y3));
        break;
      }
      case TOperatorType::otRCurve: {
        const double y3 = s.Pop(), x3 = s.Pop(), y2 = s.Pop(), x2 = s.Pop(), y1 = s.Pop(), x1 = s.Pop();
        // All three displacements are taken from the same current point, which AppendCubic moves
        // only afterwards.
        AppendCubic(Displaced(x1, y1), Displaced(x2, y2), Displaced(x3, y3));
        break;
      }
      case TOperatorType::otCurveV: {
        const double y3 = s.Pop(), x3 = s.Pop(), y2 = s.Pop(), x2 = s.Pop();
        // The first control point is the current point itself, which needs no second
        // transformation.
        AppendCubic(fCurrent, Transformed(x2, y2), Transformed(x3, y3));
        break;
      }
      case TOperatorType::otCurveY: {
        const double y3 = s.Pop(), x3 = s.Pop(), y1 = s.Pop(), x1 = s.Pop();
        const TCoordinatePoint end = Transformed(x3, y3);
        AppendCubic(Transformed(x1, y1), end, end);
        break;
      }
      case TOperatorType::otClosePath:
      case TOperatorType::otFillPath:
        if (fContour) {
          fContour->DeleteLastPointIfEqualToFirst();
          fContour->DeleteLastPointIfEqualToFirst();
          // In "h f" the first operator adds the contour and leaves a one-point successor, which
          // Keep drops at the second, so nothing is added twice.
          Keep(std::move(fContour));
          // A closed subpath's current point is where it started.
          StartContour(fStart);
        }
        if (aType == TOperatorType::otFillPath) {
          // The finished path's start moves into fPaintedStart, so that a clip right after the
          // paint can still find its contours.
          fPaintedStart = fPathStart;
          fPathStart = fContours.Count();
          fPainted = true;
        }
        break;
      case TOperatorType::otPathPaintingOther:
        FinishOpenPath();
        fPathStart = fContours.Count();
        break;
      // Colours, line styles, marked content and unknown names change nothing; their operands go
      // when the next operator is read.
      default:
        break;
    }
  }

  // Removes the contours this run added from index aFirst on.
  void RemoveFrom(int32_t aFirst) {
    while (fContours.Count() > aFirst && fContours.Count() > fFirst) fContours.Delete(fContours.Count() - 1);
  }

  TOutlineContours& fContours;
  TContentStack fStack;
  TCM fMatrix = kIdentityCM;
  std::vector<TCM> fSaved;
  int64_t fUnsaved = 0;  // saves beyond the ones kept
  std::unique_ptr<TContour> fContour;  // the open path
  TCoordinatePoint fCurrent{0, 0};
  TCoordinatePoint fStart{0, 0};  // where the open subpath started
  const int32_t fFirst;     // the result's first contour of this run
  int32_t fPathStart;       // of the path since the last painting operator
  int32_t fPaintedStart;    // of the path the last fill or stroke painted
  bool fPainted = false;    // a fill or stroke came after the last "m" or "re"
};

}  // namespace

// Each call starts with the identity matrix and no saves. Contours already in aContours stay, as
// fFirst marks where this run's begin.
void ContentStreamToContours(TMemoryStream& aStream, TOutlineContours& aContours, bool aRelativeCurves) {
  TContentInterpreter interpreter(aContours);
  interpreter.Run(aStream, aRelativeCurves);
}

}  // namespace vf
