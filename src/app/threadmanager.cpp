/*
 * Turns announcements about threads, synchronisation objects and waits into records. The static
 * calls fill a record on the calling thread and pass it to the shared instance's Send, which cuts
 * the texts and runs the sink under a lock. An object gets its id whether or not a sink is set.
 */
#include "app/threadmanager.h"

#include <utility>

#include "foundation/threadex.h"
#include "platform/threadnames.h"

namespace vf {

namespace {

// A cut that never ends inside a UTF-8 sequence.
std::string CutName(const std::string& aName) {
  // The cut backs up to the first byte of the split character. If a three-byte character fills
  // bytes 254 to 256, byte 255 is a continuation byte and byte 254 is not, so 254 bytes are kept.
  if (aName.size() <= kThreadManagerNameLength) return aName;
  size_t cut = kThreadManagerNameLength;
  while (cut > 0 && (static_cast<unsigned char>(aName[cut]) & 0xC0) == 0x80) --cut;
  return aName.substr(0, cut);
}

}  // namespace

void TThreadExManagerInstance::Send(TThreadManagerRecord aRecord) {
  aRecord.fName1 = CutName(aRecord.fName1);
  aRecord.fName2 = CutName(aRecord.fName2);
  aRecord.fStateText = CutName(aRecord.fStateText);
  // The sink runs under this lock, so it gets one record at a time and must not call Send or
  // SetRecordSink itself: the mutex is not recursive.
  std::lock_guard<std::mutex> guard(fCriticalSection);
  if (fSink) fSink(aRecord);
}

void TThreadExManagerInstance::SetRecordSink(TThreadManagerRecordSink aSink) {
  std::lock_guard<std::mutex> guard(fCriticalSection);
  fSink = std::move(aSink);
}

uint32_t TThreadManager::RegisterObject(const TObjectEx& aObject, const std::string& aName) {
  TThreadExManagerInstance& instance = Instance();
  TThreadManagerRecord record;
  record.fKind = TThreadManagerRecordKind::rkSynchronisationObject;
  record.fThreadId = CurrentThreadId();
  // Ids start at 1; records of threads leave this field 0.
  record.fObjectId = instance.NextId();
  record.fObject = &aObject;
  record.fName1 = aName;
  record.fName2 = aObject.ClassName();
  const uint32_t id = record.fObjectId;
  instance.Send(std::move(record));
  return id;
}

void TThreadManager::RegisterThread(const std::string& aName) {
  SetCurrentThreadName(aName);
  TThreadManagerRecord record;
  record.fKind = TThreadManagerRecordKind::rkThread;
  record.fThreadId = CurrentThreadId();
  record.fName1 = aName;
  Instance().Send(std::move(record));
}

// Takes id and name from aThread, so another thread may make the call; the system's thread name is
// not set here.
void TThreadManager::RegisterThreadEx(const TThreadEx& aThread) {
  TThreadManagerRecord record;
  record.fKind = TThreadManagerRecordKind::rkThread;
  record.fThreadId = aThread.ThreadId();
  record.fObject = &aThread;
  record.fName1 = aThread.Name();
  Instance().Send(std::move(record));
}

void TThreadManager::SetWaitState(uint32_t aObjectId, uint8_t aThreadState, int32_t aReferenceCount,
                                  const std::string& aStateText, bool aActive, const void* aObject) {
  TThreadManagerRecord record;
  record.fKind = TThreadManagerRecordKind::rkWaitState;
  record.fThreadId = CurrentThreadId();
  record.fObjectId = aObjectId;
  record.fObject = aObject;
  record.fThreadState = aThreadState;
  record.fReferenceCount = aReferenceCount;
  record.fActive = aActive;
  record.fStateText = aStateText;
  Instance().Send(std::move(record));
}

void ThreadManagerInitializer(TInitializerEvent aEvent) {
  switch (aEvent) {
    case TInitializerEvent::ieRegister:
      TUnitInitializer::Register(&ThreadManagerInitializer, initpriority::ThreadManager);
      break;
    case TInitializerEvent::ieInitialize:
      break;  // created on first use
    case TInitializerEvent::ieFinalize:
      TThreadManager::FreeInstance();
      break;
  }
}

}  // namespace vf
