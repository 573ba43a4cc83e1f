// TClassReadBudget: the work the ClassDef and Coverage readers of
// fontdata/classdefs.h may still do on this thread.
#pragma once

#include <cstdint>

namespace vf {

// While one is in scope, the ClassDef and Coverage readers of this thread
// spend its units: one per record they read and one per glyph they take.
// Once the units are spent they raise FontException, so that a table whose
// subtables all point at the same large ClassDef or Coverage reads it only
// as often as its size allows. Scopes nest; the innermost one is spent.
class TClassReadBudget {
public:
  explicit TClassReadBudget(int64_t aUnits);
  ~TClassReadBudget();
  TClassReadBudget(const TClassReadBudget&) = delete;
  TClassReadBudget& operator=(const TClassReadBudget&) = delete;
  // Takes aUnits from the budget in scope, if any.
  static void Spend(int64_t aUnits, const char* aWhat);

private:
  int64_t fUnits;
  TClassReadBudget* fOuter;
};

}  // namespace vf
