// TUnitInitializer starts the process-wide services in ascending priority and
// stops them in the reverse order, whatever order their modules registered in.
#pragma once

#include <cstdint>

namespace vf {

enum class TInitializerEvent : uint8_t { ieRegister, ieInitialize, ieFinalize };

using TInitializerProc = void (*)(TInitializerEvent);

struct TInitializerEntry {
  int32_t fPriority;
  TInitializerProc fProc;
};

enum class TInitializerState : uint8_t {
  isRegistering,
  isRegistrationDone,
  isInitializing,
  isInitialized,
  isFinalizing,
  isFinalized
};

class TUnitInitializer {
public:
  static void Register(TInitializerProc aProc, int32_t aPriority);
  static void RegisterDone();
  static void Initialize();
  static void Finalize();
  static TInitializerState State();

  // Back to a fresh process state (tests only).
  static void ResetForTesting();
};

// Service priorities of the runtime.
namespace initpriority {
constexpr int32_t LogCollector = 0;
constexpr int32_t ThreadManager = 1;
constexpr int32_t PerformanceManager = 2;
constexpr int32_t GarbageCollector = 4;
constexpr int32_t TimerManager = 6;
constexpr int32_t ApplicationProgress = 7;
constexpr int32_t ProblemReportUploader = 9;
}  // namespace initpriority

}  // namespace vf
