/*
 * Runs one progress operation at a time and passes its events to the listeners. BeginProgress must
 * come first, then position and state changes, then EndProgress; a change outside that pair
 * raises. Each broadcast walks a copy of the listener list, so the list may change during a call.
 * The initializer procedure ties the shared instance to program start and end.
 */
#include "foundation/applicationprogress.h"

#include <algorithm>

#include "platform/mainthreadqueue.h"

namespace vf {

TApplicationProgress::~TApplicationProgress() {
  LogAssert(fListeners.empty(), "Not all application progress listeners have unregistered themselves!");
}

void TApplicationProgress::CheckMainThread() const {
  if (!TMainThreadQueue::IsMainThread())
    throw Exception("ApplicationProgress not updated from main thread context! Make sure you synchronize!!");
}

void TApplicationProgress::CheckInProgress() const {
  if (!fInProgress) throw Exception("Not in Begin/EndProgress!");
}

void TApplicationProgress::BeginProgress() {
  CheckMainThread();
  fProgress = 0;
  fLastAction.clear();
  if (fInProgress) throw Exception("Cannot nest Begin/EndProgress calls!");
  fInProgress = true;
  const auto listeners = fListeners;  // a listener may unregister itself while notified
  for (const auto& l : listeners) l->ProgressStarted(*this);
}

// The flag is cleared last: listeners still see InProgress() as true, and one that calls
// BeginProgress from ProgressEnded gets the nesting exception.
void TApplicationProgress::EndProgress() {
  CheckMainThread();
  CheckInProgress();
  const auto listeners = fListeners;
  for (const auto& l : listeners) l->ProgressEnded(*this);
  fInProgress = false;
}

void TApplicationProgress::SetProgress(const std::string& aAction, int32_t aPosition) {
  // A repeated value returns before the checks, so it neither notifies nor raises, even outside an
  // operation.
  if (aAction == fLastAction && aPosition == fProgress) return;
  CheckMainThread();
  CheckInProgress();
  fLastAction = aAction;
  fProgress = aPosition;
  const auto listeners = fListeners;
  for (const auto& l : listeners) l->ProgressChanged(*this, fLastAction, fProgress);
}

// The state is only passed on, not stored; a listener added later does not learn it.
void TApplicationProgress::SetProgressState(TApplicationProgressState aState) {
  CheckMainThread();
  CheckInProgress();
  const auto listeners = fListeners;
  for (const auto& l : listeners) l->ProgressStateChanged(*this, aState);
}

// Null is ignored, but a listener added twice is called twice and needs two removals.
void TApplicationProgress::AddListener(std::shared_ptr<IApplicationProcessListener> aListener) {
  CheckMainThread();
  if (aListener) fListeners.push_back(std::move(aListener));
}

void TApplicationProgress::RemoveListener(const std::shared_ptr<IApplicationProcessListener>& aListener) {
  CheckMainThread();
  auto it = std::find(fListeners.begin(), fListeners.end(), aListener);
  if (it != fListeners.end()) fListeners.erase(it);
}

void ApplicationProgressInitializer(TInitializerEvent aEvent) {
  switch (aEvent) {
    case TInitializerEvent::ieRegister:
      TUnitInitializer::Register(&ApplicationProgressInitializer, initpriority::ApplicationProgress);
      break;
    case TInitializerEvent::ieInitialize:
      TApplicationProgressManager::Instance();
      break;
    case TInitializerEvent::ieFinalize:
      TApplicationProgressManager::FreeInstance();
      break;
  }
}

}  // namespace vf
