// The interpreter of drawings: the drawing part of an EPS or Illustrator
// document, or a PDF page's content stream, turned into cubic contours. It
// is no PostScript interpreter: procedures, dictionaries and the prolog's
// definitions are not run; operators are known by name, and the path
// operators build contours under the current transformation matrix.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/stream.h"
#include "geometry/outlinecontours.h"

namespace vf {

enum class TOperatorType : uint8_t {
  otUnknown,
  otNotSupported,
  otBeginTextObject,
  otEndTextObject,
  otDo,
  otsh,
  otClip,
  otGraphicsStateSave,
  otGraphicsStateRestore,
  otGraphicsStateOther,
  otColorOther,
  otMarkedContentOther,
  otTranslate,
  otScale,
  otRotate,
  otConcat,
  otRectangle,
  otMove,
  otLine,
  otCurve,
  otRCurve,
  otCurveV,
  otCurveY,
  otClosePath,
  otFillPath,
  otPathPaintingOther,
};

// The tokenizer: reads up to each operator and keeps the numbers before it
// on an operand stack of at most kMaxItems.
class TContentStack {
public:
  static constexpr int kMaxItems = 48;

  // Empties the operand stack and starts reading at offset 0 of aStream.
  void SetStream(TMemoryStream& aStream);
  void Clear() { NumberOfItems = 0; }
  bool EndOfStream() const { return Offset >= fSize; }
  uint8_t GetNextChar() { return Offset < fSize ? fData[Offset++] : 0; }
  uint8_t PeekNextChar() const { return Offset < fSize ? fData[Offset] : 0; }
  // The bytes up to the next carriage return or line feed, which is consumed.
  std::string GoToEOL();
  // Skips blanks, carriage returns and line feeds.
  void LeftTrim();
  // Adds an operand; a full stack is emptied instead and the value dropped.
  void Push(double aValue);
  // The last operand, removed; 0 when there is none.
  double Pop();
  // Reads up to and including the next operator; true when one was found,
  // with its operands on the stack.
  bool GoToNextOperator();

  int64_t Offset = 0;
  int32_t NumberOfItems = 0;
  double Items[kMaxItems] = {};
  std::string TheOperator;
  TOperatorType TheOperatorType = TOperatorType::otUnknown;
  bool ProcessRelativeCurve = false;

private:
  // The finished token: an operator (true) or an operand.
  bool EndToken();
  void SkipComment();
  void SkipString();

  const uint8_t* fData = nullptr;
  int64_t fSize = 0;
  std::string fToken;
};

// The operator type of a name; "C" is a relative curve when aRelativeCurve.
TOperatorType OperatorTypeOf(const std::string& aOperator, bool aRelativeCurve);

// Appends the contours of the stream's drawing (from its start) to
// aContours; aRelativeCurves: "C" is a relative curve.
void ContentStreamToContours(TMemoryStream& aStream, TOutlineContours& aContours, bool aRelativeCurves);

}  // namespace vf
