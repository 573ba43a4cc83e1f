/*
 * Runs registered callbacks through a start and a stop phase, guarded by a state that only moves
 * forward outside ResetForTesting. Register is accepted only in the first state, Initialize sorts
 * and calls the entries, and Finalize walks the sorted list backwards. There is no locking, so
 * calls must not overlap.
 */
#include "foundation/unitinitializer.h"

#include <algorithm>
#include <vector>

#include "foundation/exceptions.h"

namespace vf {

namespace {

struct TInitializerList {
  std::vector<TInitializerEntry> entries;
  TInitializerState state = TInitializerState::isRegistering;
};

// Built on first use, so a static object's constructor in another module can register before this
// module's own statics would be ready.
TInitializerList& List() {
  static TInitializerList list;
  return list;
}

}  // namespace

void TUnitInitializer::Register(TInitializerProc aProc, int32_t aPriority) {
  auto& l = List();
  if (l.state != TInitializerState::isRegistering)
    throw Exception("TUnitInitializer.RegisterFinalizer : You are too late, register process already completed!\"");
  l.entries.push_back({aPriority, aProc});
}

void TUnitInitializer::RegisterDone() {
  auto& l = List();
  if (l.state != TInitializerState::isRegistering)
    throw Exception("TUnitInitializer.RegisterDone : Invalid State Change!\"");
  l.state = TInitializerState::isRegistrationDone;
}

void TUnitInitializer::Initialize() {
  auto& l = List();
  // isRegistering passes too, so RegisterDone is optional; a finalized list cannot be started
  // again.
  if (l.state >= TInitializerState::isInitializing)
    throw Exception("TUnitInitializer.Initialize : Already initialized!\"");
  l.state = TInitializerState::isInitializing;
  // Stable, so entries of equal priority start in registration order.
  std::stable_sort(l.entries.begin(), l.entries.end(),
                   [](const TInitializerEntry& a, const TInitializerEntry& b) { return a.fPriority < b.fPriority; });
  for (auto& e : l.entries) {
    try {
      e.fProc(TInitializerEvent::ieInitialize);
    } catch (...) {
      // One failing service must not keep the others from starting.
    }
  }
  l.state = TInitializerState::isInitialized;
}

void TUnitInitializer::Finalize() {
  auto& l = List();
  if (l.state != TInitializerState::isInitialized)
    throw Exception("TUnitInitializer.Finalize : State != initialized!");
  l.state = TInitializerState::isFinalizing;
  // An entry whose start threw is called here as well, so its callback must cope with a partly
  // started service.
  for (auto it = l.entries.rbegin(); it != l.entries.rend(); ++it) {
    try {
      it->fProc(TInitializerEvent::ieFinalize);
    } catch (...) {
    }
  }
  l.state = TInitializerState::isFinalized;
}

TInitializerState TUnitInitializer::State() { return List().state; }

void TUnitInitializer::ResetForTesting() {
  auto& l = List();
  l.entries.clear();
  l.state = TInitializerState::isRegistering;
}

}  // namespace vf
