// TThreadList: the process-wide registry of the program's threads with a state,
// a blocked flag, texts and time stamps per thread; every error report prints
// it. Entries stay for the whole run. All operations are class operations that
// do nothing while the registry does not exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/unitinitializer.h"

namespace vf {

enum class TThreadExWaitState : uint8_t {
  wsInitializing,
  wsTerminating,
  wsTerminated,
  wsBlocked,
  wsRunning,
  wsSleeping,
  wsFinished
};

std::string ThreadWaitStateName(TThreadExWaitState aState);

// One registry entry (a copy when handed out).
struct TThreadObject {
  const void* Thread = nullptr;  // the worker object; none for the main thread
  uint32_t ThreadId = 0;
  std::string ThreadName;
  TDateTime LastStateChange = 0;
  TDateTime LastBlockedChange = 0;
  TThreadExWaitState ThreadState = TThreadExWaitState::wsInitializing;
  std::string ThreadStateInfo;
  bool ThreadBlocked = false;
  std::string ThreadBlockedInfo;
};

class TThreadList {
public:
  // Creates the registry and enters the calling thread as "MainVCL".
  static void Initialize();
  static void Finalize();
  static bool Exists();

  // A new entry, unless aThread already has one that is not terminated.
  static void AddThread(const void* aThread, uint32_t aThreadId, const std::string& aName);
  static void SetThreadState(uint32_t aThreadId, TThreadExWaitState aState, const std::string& aInfo);
  // For the calling thread.
  static void SetThreadWaitState(bool aBlocked, const std::string& aInfo);
  static std::optional<TThreadObject> GetCurrentThreadObject();
  // One line per entry in registration order.
  static void Output(std::vector<std::string>& aLines);
};

// The unit-initializer procedure of the thread registry.
void ThreadListInitializer(TInitializerEvent aEvent);

}  // namespace vf
