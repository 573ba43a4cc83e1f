// One process-wide progress state for the whole application (one operation at
// a time, with a position, an action text and a state) whose every change is
// broadcast to the registered listeners: the progress dialog, the taskbar and
// other views show the same progress. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/singleton.h"
#include "foundation/unitinitializer.h"

namespace vf {

enum class TApplicationProgressState : uint8_t { apsNormal, apsPause, apsError };

class TApplicationProgress;

class IApplicationProcessListener {
public:
  virtual ~IApplicationProcessListener() = default;
  virtual void ProgressStarted(TApplicationProgress& aSender) = 0;
  virtual void ProgressEnded(TApplicationProgress& aSender) = 0;
  virtual void ProgressChanged(TApplicationProgress& aSender, const std::string& aAction, int32_t aPercentage) = 0;
  virtual void ProgressStateChanged(TApplicationProgress& aSender, TApplicationProgressState aState) = 0;
};

using TApplicationProcessListeners = std::vector<std::shared_ptr<IApplicationProcessListener>>;

class TApplicationProgress : public TObjectEx {
public:
  ~TApplicationProgress() override;

  void BeginProgress();
  void EndProgress();
  void SetProgress(const std::string& aAction, int32_t aPosition);
  void SetProgress(int32_t aPosition) { SetProgress(fLastAction, aPosition); }
  void SetProgressState(TApplicationProgressState aState);
  void AddListener(std::shared_ptr<IApplicationProcessListener> aListener);
  void RemoveListener(const std::shared_ptr<IApplicationProcessListener>& aListener);

  bool InProgress() const { return fInProgress; }
  int32_t Progress() const { return fProgress; }
  const std::string& LastAction() const { return fLastAction; }

private:
  void CheckMainThread() const;
  void CheckInProgress() const;

  TApplicationProcessListeners fListeners;
  int32_t fProgress = 0;
  bool fInProgress = false;
  std::string fLastAction;
};

class TApplicationProgressManager : public TSingleton<TApplicationProgress> {
public:
  static void AddListener(std::shared_ptr<IApplicationProcessListener> aListener) {
    Instance().AddListener(std::move(aListener));
  }
  static void RemoveListener(const std::shared_ptr<IApplicationProcessListener>& aListener) {
    Instance().RemoveListener(aListener);
  }
  static void BeginProgress() { Instance().BeginProgress(); }
  static void EndProgress() { Instance().EndProgress(); }
};

// The unit-initializer procedure of the application progress (priority 7).
void ApplicationProgressInitializer(TInitializerEvent aEvent);

}  // namespace vf
