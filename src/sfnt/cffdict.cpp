/*
 * Turns DICT bytes into numbers and operators, applies them to a font entry, and encodes both back
 * into bytes. The DICT loaders push operands on a stack until an operator ends the group, then
 * ApplyOperator takes them from the bottom, which is file order. The Top DICT notes the offsets of
 * CharStrings, charset, FDArray and FDSelect and follows them only after its last operator,
 * whereas a Private DICT is read on the spot, into the same entry. An operator of two bytes, 12
 * and n, is handled as the number 1200 + n.
 */
#include "sfnt/cffdict.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "sfnt/cfffont.h"

namespace vf {

uint8_t TCFFBytes::Next() {
  if (fPos >= fEnd) RaiseFontException("CFF data ends inside an operand or operator");
  return *fPos++;
}

void TCFFBytes::Skip(size_t aCount) {
  if (aCount > Left()) RaiseFontException("CFF data ends inside an operand or operator");
  fPos += aCount;
}

bool IsCFFDictOperandByte(uint8_t b) { return b == 28 || b == 29 || b == 30 || (b >= 32 && b <= 254); }

// Nibbles are taken high half first and spelled out as text until a nibble of 15 ends the number.
// The bytes 0x1A 0x5F give 1, point, 5 and the end mark, so the text is 1.5. Nibble 13 adds
// nothing to the text.
double ParseCFFReal(TCFFBytes& aBytes) {
  static constexpr const char* kNibbles[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                              "8", "9", ".", "E", "E-", "", "-", ""};
  std::string text;
  for (;;) {
    const uint8_t b = aBytes.Next();
    const int hi = b >> 4, lo = b & 15;
    if (hi == 15) break;
    text += kNibbles[hi];
    if (lo == 15) break;
    text += kNibbles[lo];
    if (text.size() > 64) RaiseFontException("CFF real number too long");
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The conversion has to use up the whole text: 1.2.3 stops at the second point and yields 0, as
  // do an empty text and a value beyond the range of double.
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

double ReadCFFOperand(TCFFBytes& aBytes, uint8_t b0, bool aDict) {
  if (b0 >= 32 && b0 <= 246) return b0 - 139;
  if (b0 >= 247 && b0 <= 250) return (b0 - 247) * 256 + aBytes.Next() + 108;
  if (b0 >= 251 && b0 <= 254) return -(b0 - 251) * 256 - aBytes.Next() - 108;
  if (b0 == 28) {
    // The high byte gets a statement of its own because C++ does not fix which side of | is
    // evaluated first. The cast to 16 bits brings back the sign, so 0xFF 0xFE reads as -2.
    const uint8_t hi = aBytes.Next();
    return static_cast<int16_t>((hi << 8) | aBytes.Next());
  }
  if (aDict && b0 == 29) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | aBytes.Next();
    return static_cast<int32_t>(v);
  }
  if (aDict && b0 == 30) return ParseCFFReal(aBytes);
  if (!aDict && b0 == 255) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | aBytes.Next();
    return static_cast<int32_t>(v) / 65536.0;
  }
  RaiseFontExceptionFmt("Wrong DICT byte %d", {b0});
}

namespace {

// The DICT integer form of v in aOut; its length.
size_t EncodeCFFDictInteger(int64_t v, uint8_t (&aOut)[5]) {
  if (v >= -107 && v <= 107) {
    aOut[0] = static_cast<uint8_t>(v + 139);
    return 1;
  }
  if (v >= 108 && v <= 1131) {
    // For v = 1000, 892 is left after taking off 108, so the bytes are 3 + 247 = 250 and 124,
    // which read back as 3 * 256 + 124 + 108.
    aOut[0] = static_cast<uint8_t>((v - 108) / 256 + 247);
    aOut[1] = static_cast<uint8_t>((v - 108) % 256);
    return 2;
  }
  if (v >= -1131 && v <= -108) {
    aOut[0] = static_cast<uint8_t>((-v - 108) / 256 + 251);
    aOut[1] = static_cast<uint8_t>((-v - 108) % 256);
    return 2;
  }
  if (v >= -32768 && v <= 32767) {
    const auto word = static_cast<uint16_t>(static_cast<int16_t>(v));
    aOut[0] = 28;
    aOut[1] = static_cast<uint8_t>(word >> 8);
    aOut[2] = static_cast<uint8_t>(word & 0xFF);
    return 3;
  }
  const auto value = static_cast<uint32_t>(static_cast<int32_t>(v));
  aOut[0] = 29;
  for (int i = 0; i < 4; ++i) aOut[1 + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return 5;
}

size_t EncodeCFFDictOperator(int aOperator, uint8_t (&aOut)[2]) {
  if (aOperator >= 1200) {
    aOut[0] = 12;
    aOut[1] = static_cast<uint8_t>(aOperator - 1200);
    return 2;
  }
  aOut[0] = static_cast<uint8_t>(aOperator);
  return 1;
}

}  // namespace

void WriteCFFDictInteger(TStream& s, int64_t v) {
  uint8_t bytes[5];
  s.WriteBuffer(bytes, EncodeCFFDictInteger(v, bytes));
}

void AppendCFFDictInteger(std::vector<uint8_t>& aBytes, int64_t aValue) {
  uint8_t bytes[5];
  aBytes.insert(aBytes.end(), bytes, bytes + EncodeCFFDictInteger(aValue, bytes));
}

// The number is printed as text and its characters are packed into nibbles, two to a byte after
// the lead byte 30. For 0.06 the nibbles are 0, 10, 0, 6 and the end mark 15, padded with another
// 15, which gives 30, 0x0A, 0x06, 0xFF. The %g format keeps six significant digits.
void WriteCFFDictReal(TStream& s, double aValue) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", aValue);  // the C locale: '.' as the separator
  std::string text(buffer);
  if (text.size() > 11) text.resize(11);
  std::vector<uint8_t> nibbles;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') nibbles.push_back(0xE);
    else if (c == '.') nibbles.push_back(0xA);
    else if (c >= '0' && c <= '9') nibbles.push_back(static_cast<uint8_t>(c - '0'));
    else if ((c == 'E' || c == 'e') && i + 1 < text.size() && text[i + 1] == '-') {
      nibbles.push_back(0xC);
      ++i;
    } else if (c == 'E' || c == 'e') {
      nibbles.push_back(0xB);
      if (i + 1 < text.size() && text[i + 1] == '+') ++i;
    }
  }
  nibbles.push_back(0xF);
  if (nibbles.size() % 2) nibbles.push_back(0xF);
  WriteByte(s, 30);
  for (size_t i = 0; i < nibbles.size(); i += 2) WriteByte(s, static_cast<uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
}

void WriteCFFDictOperator(TStream& s, int aOperator) {
  uint8_t bytes[2];
  s.WriteBuffer(bytes, EncodeCFFDictOperator(aOperator, bytes));
}

void AppendCFFDictOperator(std::vector<uint8_t>& aBytes, int aOperator) {
  uint8_t bytes[2];
  aBytes.insert(aBytes.end(), bytes, bytes + EncodeCFFDictOperator(aOperator, bytes));
}

void CFFSubStream(TStream& aStream, int64_t aOffset, int64_t aSize, const char* aWhat, TMemoryStream& aTarget) {
  // Subtracting aOffset from the size, instead of adding aSize to aOffset, keeps the test from
  // overflowing. It comes before the buffer is allocated, so a false size cannot ask for more
  // memory than the stream holds bytes.
  if (aOffset < 0 || aSize < 0 || aOffset > aStream.Size() || aSize > aStream.Size() - aOffset)
    RaiseFontExceptionFmt("CFF %s lies outside the data", {aWhat});
  std::vector<uint8_t> bytes(static_cast<size_t>(aSize));
  aStream.SetPosition(aOffset);
  aTarget.Clear();
  if (!bytes.empty()) {
    aStream.ReadBuffer(bytes.data(), bytes.size());
    aTarget.WriteBuffer(bytes.data(), bytes.size());
  }
  aTarget.SetPosition(0);
}

namespace {

// Seeks aStream to a structure's offset, refusing offsets outside the data.
void SeekStructure(TStream& aStream, int64_t aOffset, const char* aWhat) {
  if (aOffset < 0 || aOffset >= aStream.Size()) RaiseFontExceptionFmt("CFF %s offset points past the data", {aWhat});
  aStream.SetPosition(aOffset);
}

int32_t RoundedInt(double aValue) {
  const double r = RoundHalfEven(aValue);
  // Written as a negated test so that NaN, which fails both comparisons, is refused along with
  // values that do not fit int32_t.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) RaiseFontException("CFF DICT integer out of range");
  return static_cast<int32_t>(r);
}

}  // namespace

// --- Top DICT and Font DICT

void TCFFTopDICT::LoadFromStream(TStream& aStream, TMemoryStream& aDictStream) {
  TCFFBytes bytes(aDictStream);
  TType2OperandStack stack;
  while (!bytes.AtEnd()) {
    stack.Clear();
    int op = -1;
    while (!bytes.AtEnd()) {
      const uint8_t b = bytes.Next();
      if (IsCFFDictOperandByte(b)) {
        stack.Push(ReadCFFOperand(bytes, b, true));
      } else if (b == 12) {
        const uint8_t b1 = bytes.Next();
        if (b1 <= 8 || (b1 >= 20 && b1 <= 23) || (b1 >= 30 && b1 <= 38)) {
          op = 1200 + b1;
          break;
        }
        RaiseError("Wrong DICT bytes %d %d", {12, b1});
      } else if (b <= 5 || (b >= 13 && b <= 18)) {
        op = b;
        break;
      }
      // 6 to 11, 19 to 27, 31 and 255 are passed over; their operands stay.
    }
    if (op < 0) break;
    ApplyOperator(op, stack, aStream);
  }
  // Waiting for the last operator matters because the entries may come in any order: the charset
  // offset can stand before the CharStrings offset, yet the charset needs the glyph count.
  if (!fFontDict) LoadReferencedStructures(aStream);
}

void TCFFTopDICT::ApplyOperator(int aOperator, TType2OperandStack& s, TStream& aStream) {
  TCFFFontEntry& e = *fEntry;
  switch (aOperator) {
    case 0: e.fVersion = fParent->GetStringBySID(RoundedInt(s.PopBottom())); break;
    case 1201: e.fIsFixedPitch = RoundedInt(s.PopBottom()) == 1; break;
    case 1202: e.fItalicAngle = s.PopBottom(); break;
    case 1203: e.fUnderlinePosition = RoundedInt(s.PopBottom()); break;
    case 1204: e.fUnderlineThickness = RoundedInt(s.PopBottom()); break;
    case 1206: e.fCharStringType = RoundedInt(s.PopBottom()); break;
    case 1207: {
      double v[6];
      for (double& x : v) x = s.PopBottom();
      // The operands a b c d e f become the rows a c e and b d f; WriteNamesAndMetrics reverses
      // the order with its index list. Scaling by the units per em turns the usual 0.001 at 1000
      // units into 1.
      TCM m = {v[0], v[2], v[4], v[1], v[3], v[5], 0, 0, 1};
      for (int i = 0; i < 6; ++i) m[static_cast<size_t>(i)] *= fParent->fUnitsPerEm;
      RoundCM(m);
      // A FontMatrix written with few digits (0.00035511 for 2816 units per
      // em) stands for the unit matrix; scaling every point by 0.99999 would
      // move integer coordinates off the grid.
      bool nearIdentity = true;
      for (size_t i = 0; i < 6; ++i) nearIdentity = nearIdentity && std::fabs(m[i] - kIdentityCM[i]) < 1e-4;
      e.Matrix2 = nearIdentity ? kIdentityCM : m;
      break;
    }
    case 15: fOffsetCharSet = RoundedInt(s.PopBottom()); break;
    case 17: fOffsetCharStrings = RoundedInt(s.PopBottom()); break;
    case 18: {
      const int32_t size = RoundedInt(s.PopBottom());
      const int32_t offset = RoundedInt(s.PopBottom());
      TMemoryStream dict;
      CFFSubStream(aStream, offset, size, "Private DICT", dict);
      TCFFPrivateDICT privateDict(fParent, fEntry);
      // The start has to be set before loading, because the Subrs offset inside counts from it.
      privateDict.fStartOfPrivateDict = offset;
      privateDict.LoadFromStream(aStream, dict);
      break;
    }
    case 1230: e.fIsCID = true; break;
    case 1236:
    case 1237:
      if (fFontDict) break;
      if (!e.fIsCID) RaiseError("CFF font not marked containing CID data, yet an FDSelect operator exists");
      (aOperator == 1236 ? fOffsetFDArray : fOffsetFDSelect) = RoundedInt(s.PopBottom());
      break;
    default: break;  // read and ignored
  }
}

void TCFFTopDICT::LoadReferencedStructures(TStream& aStream) {
  TCFFFontEntry& e = *fEntry;
  // The CharStrings come first because the charset and FDSelect loaders go by the glyph count. An
  // offset of 0 means the DICT named no such structure.
  if (fOffsetCharStrings > 0) {
    SeekStructure(aStream, fOffsetCharStrings, "CharStrings");
    e.fCharStrings->LoadFromStream(aStream);
  }
  if (fOffsetFDArray > 0) {
    SeekStructure(aStream, fOffsetFDArray, "FDArray");
    // LoadItem needs the whole CFF data to reach a Font DICT's Private DICT, so the stream is lent
    // for this call and taken back after it.
    e.fFDArray->fData = &aStream;
    e.fFDArray->LoadFromStream(aStream);
    e.fFDArray->fData = nullptr;
  }
  if (fOffsetFDSelect > 0) {
    SeekStructure(aStream, fOffsetFDSelect, "FDSelect");
    e.fFDSelect->LoadFromStream(aStream);
  }
  // In the CFF format 0, 1 and 2 select predefined charsets and are not positions, so nothing is
  // read for them.
  if (fOffsetCharSet > 2) {
    SeekStructure(aStream, fOffsetCharSet, "charset");
    e.fCharSet->LoadFromStream(aStream);
  }
}

// --- Private DICT

void TCFFPrivateDICT::LoadFromStream(TStream& aStream, TMemoryStream& aDictStream) {
  TCFFBytes bytes(aDictStream);
  TType2OperandStack stack;
  while (!bytes.AtEnd()) {
    stack.Clear();
    int op = -1;
    while (!bytes.AtEnd() && stack.Count() < kType2StackSize) {
      const uint8_t b = bytes.Next();
      if (IsCFFDictOperandByte(b)) {
        stack.Push(ReadCFFOperand(bytes, b, true));
      } else if (b == 12) {
        const uint8_t b1 = bytes.Next();
        if (b1 == 15) {
          fParent->Warning("Invalid DICT bytes %d %d", {12, b1});
          stack.Clear();
          continue;
        }
        if ((b1 >= 9 && b1 <= 14) || (b1 >= 17 && b1 <= 19)) {
          op = 1200 + b1;
          break;
        }
        RaiseError("Wrong DICT bytes %d %d", {12, b1});
      } else if ((b >= 6 && b <= 11) || (b >= 19 && b <= 21)) {
        op = b;
        break;
      } else {
        RaiseError("Wrong DICT byte %d", {b});
      }
    }
    // No operator came before the bytes ran out or the stack filled up; whatever remains of the
    // DICT is left unread.
    if (op < 0) break;
    ApplyOperator(op, stack, aStream);
  }
}

void TCFFPrivateDICT::ApplyOperator(int aOperator, TType2OperandStack& s, TStream& aStream) {
  TCFFFontEntry& e = *fEntry;
  switch (aOperator) {
    case 1209: e.fBlueScale = s.PopBottom(); break;
    case 1214: e.fForceBold = RoundedInt(s.PopBottom()) == 1; break;
    case 19: {
      // Subrs are addressed from the start of the Private DICT: with the DICT at 2000 and an
      // operand of 40, they lie at 2040.
      const int64_t offset = fStartOfPrivateDict + RoundedInt(s.PopBottom());
      SeekStructure(aStream, offset, "Subrs");
      e.fSubr->LoadFromStream(aStream);
      // The bias is worked out from the charstring type known at this point, so a Top DICT has to
      // give operator 1206 before operator 18 for its value to count here.
      e.fSubr->CalculateBias(e.fCharStringType);
      break;
    }
    case 20: e.fDefaultWidthX = RoundedInt(s.PopBottom()); break;
    case 21: e.fNominalWidthX = RoundedInt(s.PopBottom()); break;
    default: break;  // read and ignored
  }
}

}  // namespace vf
