// The thread manager: the registry through which threads and synchronisation
// objects announce themselves. Objects receive debug ids from one counter that
// is raised atomically, so ids are unique across threads. Each announcement is
// a record handed to the record sink; the program installs none, so records
// are dropped (a debugging tool may watch them).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "foundation/objectex.h"
#include "foundation/singleton.h"
#include "foundation/unitinitializer.h"

namespace vf {

class TThreadEx;

enum class TThreadManagerRecordKind : uint8_t { rkThread, rkSynchronisationObject, rkWaitState };

// The longest name a record carries (a counted single-byte string).
constexpr size_t kThreadManagerNameLength = 255;

struct TThreadManagerRecord {
  TThreadManagerRecordKind fKind = TThreadManagerRecordKind::rkThread;
  uint32_t fThreadId = 0;
  uint32_t fObjectId = 0;
  const void* fObject = nullptr;
  uint8_t fThreadState = 0;
  int32_t fReferenceCount = 0;
  bool fActive = false;
  std::string fStateText;
  std::string fName1;
  std::string fName2;
};

using TThreadManagerRecordSink = std::function<void(const TThreadManagerRecord&)>;

class TThreadExManagerInstance : public TObjectEx {
public:
  TThreadExManagerInstance() = default;

  bool Running() const { return fRunning.load(); }
  // counter + 1, atomically.
  uint32_t NextId() { return ++fIdCounter; }
  // Cuts the names to kThreadManagerNameLength bytes and passes the record on.
  void Send(TThreadManagerRecord aRecord);
  void SetRecordSink(TThreadManagerRecordSink aSink);

private:
  std::mutex fCriticalSection;
  std::atomic<bool> fRunning{true};
  std::atomic<uint32_t> fIdCounter{0};
  TThreadManagerRecordSink fSink;
};

class TThreadManager : public TSingleton<TThreadExManagerInstance> {
public:
  // A new debug id for aObject; announces it with aName and its class name.
  static uint32_t RegisterObject(const TObjectEx& aObject, const std::string& aName);
  // Names the calling thread (the system keeps 15 characters) and announces it.
  static void RegisterThread(const std::string& aName);
  static void RegisterThreadEx(const TThreadEx& aThread);
  // A wait state of the calling thread.
  static void SetWaitState(uint32_t aObjectId, uint8_t aThreadState, int32_t aReferenceCount,
                           const std::string& aStateText, bool aActive, const void* aObject);
  static void SetRecordSink(TThreadManagerRecordSink aSink) { Instance().SetRecordSink(std::move(aSink)); }
};

// The unit-initializer procedure of the thread manager (priority 1).
void ThreadManagerInitializer(TInitializerEvent aEvent);

}  // namespace vf
