// The DICTs of a CFF table: the number forms shared with the Type 2
// charstrings, the Top DICT (also the Font DICTs of an FDArray) and the
// Private DICT with its local subroutines.
//
// A DICT is read from its own bytes; the structures it points at (CharStrings,
// charset, FDArray, FDSelect, Private DICT, Subrs) are read from the whole CFF
// data after their offset and size are checked against it. The Font DICTs of
// an FDArray read only their Private DICT, so no DICT leads back into another
// FDArray. Operands are held on the 48-entry operand stack of the charstrings.
#pragma once

#include <vector>

#include <cstdint>
#include <string>

#include "sfnt/cffindex.h"

namespace vf {

struct TType2OperandStack;

// A read cursor over bytes that someone else keeps alive.
struct TCFFBytes {
  const uint8_t* fPos = nullptr;
  const uint8_t* fEnd = nullptr;

  TCFFBytes() = default;
  TCFFBytes(const uint8_t* aData, size_t aSize) : fPos(aData), fEnd(aData + aSize) {}
  explicit TCFFBytes(const TMemoryStream& aStream)
      : TCFFBytes(aStream.Memory(), static_cast<size_t>(const_cast<TMemoryStream&>(aStream).Size())) {}
  bool AtEnd() const { return fPos >= fEnd; }
  size_t Left() const { return static_cast<size_t>(fEnd - fPos); }
  // Raises FontException at the end of the bytes.
  uint8_t Next();
  void Skip(size_t aCount);
};

// Reads the operand whose first byte b0 was just taken: bytes 28 and 32 to
// 254 in both forms, 29 (32-bit) and 30 (real) in DICTs, 255 (16.16) in
// charstrings. Any other byte raises FontException "Wrong DICT byte %d".
double ReadCFFOperand(TCFFBytes& aBytes, uint8_t aB0, bool aDict);
bool IsCFFDictOperandByte(uint8_t aByte);
// The real of a DICT from nibble text ('.' as the decimal separator); 0 when it does not convert.
double ParseCFFReal(TCFFBytes& aBytes);

void WriteCFFDictInteger(TStream& aStream, int64_t aValue);
void WriteCFFDictReal(TStream& aStream, double aValue);
void WriteCFFDictOperator(TStream& aStream, int aOperator);  // 1200 + n for the escape 12 n
// The same forms appended to bytes (charstrings share them up to 32767).
void AppendCFFDictInteger(std::vector<uint8_t>& aBytes, int64_t aValue);
void AppendCFFDictOperator(std::vector<uint8_t>& aBytes, int aOperator);

class TAbstractCFFDict : public TCFFObject {
public:
  using TCFFObject::TCFFObject;
  std::string ClassName() const override { return "TAbstractCFFDict"; }

  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
  // Reads the DICT bytes aDictStream; aStream is the whole CFF data.
  virtual void LoadFromStream(TStream& aStream, TMemoryStream& aDictStream) = 0;
};

class TCFFTopDICT : public TAbstractCFFDict {
public:
  // aFontDict: a Font DICT of an FDArray, which reads its Private DICT only.
  TCFFTopDICT(TCFFFont* aParent, TCFFFontEntry* aEntry, bool aFontDict = false)
      : TAbstractCFFDict(aParent, aEntry), fFontDict(aFontDict) {}
  std::string ClassName() const override { return "TCFFTopDICT"; }
  using TAbstractCFFDict::LoadFromStream;
  void LoadFromStream(TStream& aStream, TMemoryStream& aDictStream) override;

  int64_t fOffsetCharSet = 0;
  int64_t fOffsetCharStrings = 0;
  int64_t fOffsetFDArray = 0;
  int64_t fOffsetFDSelect = 0;
  int64_t vOffsetCharset = 0;
  int64_t vOffsetCharStrings = 0;
  int64_t vOffsetPrivate = 0;

private:
  void ApplyOperator(int aOperator, TType2OperandStack& aStack, TStream& aStream);
  void LoadReferencedStructures(TStream& aStream);
  bool fFontDict;
};

class TCFFPrivateDICT : public TAbstractCFFDict {
public:
  using TAbstractCFFDict::TAbstractCFFDict;
  std::string ClassName() const override { return "TCFFPrivateDICT"; }
  using TAbstractCFFDict::LoadFromStream;
  // aDictStream's bytes start at fStartOfPrivateDict of aStream.
  void LoadFromStream(TStream& aStream, TMemoryStream& aDictStream) override;

  int64_t fStartOfPrivateDict = 0;

private:
  void ApplyOperator(int aOperator, TType2OperandStack& aStack, TStream& aStream);
};

// Reads aSize bytes at aOffset of the whole CFF data into aTarget;
// bytes outside the data raise FontException naming aWhat.
void CFFSubStream(TStream& aStream, int64_t aOffset, int64_t aSize, const char* aWhat, TMemoryStream& aTarget);

}  // namespace vf
