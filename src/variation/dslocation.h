// Design-space locations: a point of the design space named by axis tags, so
// that it survives the trip to a font whose axes are ordered differently or
// not all present. Each coordinate carries its unit and an optional nudge of
// one F2Dot14 step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/tag.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

enum class TLocationUnit : uint8_t { luUser, luDesign, luNormalized };
// Plus and minus move the normalized position by one F2Dot14 step.
enum class TPositionSpecifier : uint8_t { psNone, psPlus, psMinus };

class TAxisValue : public TObjectEx {
public:
  TTag Tag;
  double Value = 0;
  TLocationUnit UnitType = TLocationUnit::luUser;
  TPositionSpecifier PositionSpecifier = TPositionSpecifier::psNone;
};

class TDSLocation : public TObjectEx {
public:
  const std::string& Name() const { return fName; }
  void SetName(const std::string& aName) { fName = aName; }

  int Count() const { return static_cast<int>(fItems.size()); }
  TAxisValue& Get(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  void Clear() { fItems.clear(); }

  // Appends, even when the tag is there already.
  TAxisValue& AddAxisValue(const TTag& aTag, double aValue, TLocationUnit aUnitType,
                           TPositionSpecifier aPositionSpecifier);
  // The first value of that tag, or none.
  TAxisValue* FindAxis(const TTag& aTag) const;

  // The nudge is not stored; reading appends to the values already held.
  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);

private:
  std::string fName;
  std::vector<std::unique_ptr<TAxisValue>> fItems;
};

class TDSLocations : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TDSLocation& Get(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TDSLocation& Add();
  void Clear() { fItems.clear(); }
  // Exact, case-sensitive; none when absent.
  TDSLocation* FindByName(const std::string& aName) const;

private:
  std::vector<std::unique_ptr<TDSLocation>> fItems;
};

}  // namespace vf
