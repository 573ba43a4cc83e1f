/*
 * Builds, searches and streams locations as lists of values keyed by axis tag. Both lists own
 * their entries through unique_ptr, so a reference handed out stays valid while the list grows and
 * ends with Clear. Loading reads the fields in the order saving wrote them and checks the count
 * and each unit before relying on them.
 */
#include "variation/dslocation.h"

#include "fontdata/streamprimitives.h"

namespace vf {

TAxisValue& TDSLocation::AddAxisValue(const TTag& aTag, double aValue, TLocationUnit aUnitType,
                                      TPositionSpecifier aPositionSpecifier) {
  auto value = std::make_unique<TAxisValue>();
  value->Tag = aTag;
  value->Value = aValue;
  value->UnitType = aUnitType;
  value->PositionSpecifier = aPositionSpecifier;
  fItems.push_back(std::move(value));
  return *fItems.back();
}

TAxisValue* TDSLocation::FindAxis(const TTag& aTag) const {
  for (const auto& v : fItems)
    if (v->Tag == aTag) return v.get();
  return nullptr;
}

void TDSLocation::SaveToStream(TStream& aStream) const {
  WriteUnicodeString(aStream, fName);
  WriteInteger(aStream, Count());
  for (const auto& v : fItems) {
    WriteTag(aStream, v->Tag);
    WriteDouble(aStream, v->Value);
    WriteByte(aStream, static_cast<uint8_t>(v->UnitType));
  }
}

void TDSLocation::LoadFromStream(TStream& aStream) {
  fName = ReadUnicodeString(aStream);
  const int32_t count = ReadInteger(aStream);
  // The stored size of one value: tag, double and unit byte, 13 in all. With 130 bytes left a
  // count of 10 passes and 11 raises, before any value is read.
  constexpr int kValueSize = 4 + 8 + 1;
  if (count < 0 || count > aStream.Remaining() / kValueSize)
    throw EReadError(Format("Location %s: %d axis values do not fit the stream", {fName, count}));
  for (int32_t i = 0; i < count; ++i) {
    const TTag tag = ReadTag(aStream);
    const double value = ReadDouble(aStream);
    const uint8_t unit = ReadByte(aStream);
    // Checked before the cast, since the enum's byte type would take any value; 0 to 2 pass.
    if (unit > static_cast<uint8_t>(TLocationUnit::luNormalized))
      throw EReadError(Format("Location %s: unknown unit %d", {fName, unit}));
    AddAxisValue(tag, value, static_cast<TLocationUnit>(unit), TPositionSpecifier::psNone);
  }
}

TDSLocation& TDSLocations::Add() {
  fItems.push_back(std::make_unique<TDSLocation>());
  return *fItems.back();
}

TDSLocation* TDSLocations::FindByName(const std::string& aName) const {
  for (const auto& l : fItems)
    if (l->Name() == aName) return l.get();
  return nullptr;
}

}  // namespace vf
