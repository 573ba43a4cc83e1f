/*
 * Keeps one locked table of thread entries that other code fills in and that can be turned into
 * text lines. Initialize creates the table and enters the calling thread, AddThread appends
 * entries, the setters update the newest entry with a given thread id, and Finalize destroys the
 * table. Work on the entries goes through WithRegistry, which holds two mutexes for the whole
 * action.
 */
#include "foundation/threadlist.h"

#include <memory>
#include <mutex>

#include "foundation/format.h"
#include "platform/threadnames.h"

namespace vf {

namespace {

struct TRegistry {
  std::mutex fSection;
  std::vector<TThreadObject> fThreads;
};

std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<TRegistry>& Registry() {
  static std::unique_ptr<TRegistry> r;
  return r;
}

// Runs aAction with the registry's entries under its lock; nothing when there is no registry.
template <class F>
void WithRegistry(F&& aAction) {
  // The outer lock is held through the action, so Finalize cannot destroy the registry under it.
  // Neither mutex is recursive: an action that calls a TThreadList method would deadlock.
  std::lock_guard<std::mutex> outer(RegistryLock());
  if (auto& r = Registry()) {
    std::lock_guard<std::mutex> guard(r->fSection);
    aAction(r->fThreads);
  }
}

// Searches from the back because the operating system may reuse thread ids while old entries stay
// listed; the last match is the latest thread. The pointer is good only while the lock is held and
// nothing is appended.
TThreadObject* FindNewest(std::vector<TThreadObject>& aThreads, uint32_t aThreadId) {
  for (auto it = aThreads.rbegin(); it != aThreads.rend(); ++it)
    if (it->ThreadId == aThreadId) return &*it;
  return nullptr;
}

}  // namespace

// The names stand in the order of TThreadExWaitState and aState indexes them unchecked, so a new
// state needs a name at the same position.
std::string ThreadWaitStateName(TThreadExWaitState aState) {
  static const char* const kNames[] = {"Initializing", "Terminating", "Terminated", "Blocked",
                                       "Running",      "Sleeping",    "Finished"};
  return kNames[static_cast<size_t>(aState)];
}

void TThreadList::Initialize() {
  {
    std::lock_guard<std::mutex> outer(RegistryLock());
    if (Registry()) return;
    Registry() = std::make_unique<TRegistry>();
  }
  // Called after the scope above has released the lock, since AddThread takes the same mutex. A
  // repeated Initialize has returned by then, so there is no second main entry.
  AddThread(nullptr, CurrentThreadId(), "MainVCL");
}

void TThreadList::Finalize() {
  std::lock_guard<std::mutex> outer(RegistryLock());
  Registry().reset();
}

bool TThreadList::Exists() {
  std::lock_guard<std::mutex> outer(RegistryLock());
  return Registry() != nullptr;
}

void TThreadList::AddThread(const void* aThread, uint32_t aThreadId, const std::string& aName) {
  WithRegistry([&](std::vector<TThreadObject>& threads) {
    // A null aThread skips the duplicate test, and a terminated entry does not block a new one, so
    // a reused object address gets its own entry.
    if (aThread)
      for (const auto& t : threads)
        if (t.Thread == aThread && t.ThreadState != TThreadExWaitState::wsTerminated) return;
    TThreadObject entry;
    entry.Thread = aThread;
    entry.ThreadId = aThreadId;
    entry.ThreadName = aName;
    entry.LastStateChange = entry.LastBlockedChange = NowDateTime();
    threads.push_back(std::move(entry));
  });
}

void TThreadList::SetThreadState(uint32_t aThreadId, TThreadExWaitState aState, const std::string& aInfo) {
  WithRegistry([&](std::vector<TThreadObject>& threads) {
    if (TThreadObject* t = FindNewest(threads, aThreadId)) {
      t->ThreadState = aState;
      t->ThreadStateInfo = aInfo;
      t->LastStateChange = NowDateTime();
    }
  });
}

void TThreadList::SetThreadWaitState(bool aBlocked, const std::string& aInfo) {
  const uint32_t id = CurrentThreadId();
  WithRegistry([&](std::vector<TThreadObject>& threads) {
    if (TThreadObject* t = FindNewest(threads, id)) {
      t->ThreadBlocked = aBlocked;
      t->ThreadBlockedInfo = aInfo;
      t->LastBlockedChange = NowDateTime();
    }
  });
}

std::optional<TThreadObject> TThreadList::GetCurrentThreadObject() {
  std::optional<TThreadObject> result;
  const uint32_t id = CurrentThreadId();
  WithRegistry([&](std::vector<TThreadObject>& threads) {
    // Copied under the lock, because a later AddThread may move the entries.
    if (TThreadObject* t = FindNewest(threads, id)) result = *t;
  });
  return result;
}

void TThreadList::Output(std::vector<std::string>& aLines) {
  static constexpr std::string_view kStamp = "yyyy-mm-dd hh:nn:ss:zzz";
  WithRegistry([&](std::vector<TThreadObject>& threads) {
    for (const auto& t : threads) {
      std::string line = SafeFormat("%.8X", {t.ThreadId}) + " : " + t.ThreadName + " - " +
                         ThreadWaitStateName(t.ThreadState) + " (since " + FormatDateTime(kStamp, t.LastStateChange) +
                         ") : " + t.ThreadStateInfo;
      if (t.ThreadBlocked)
        line += " - Blocked (since " + FormatDateTime(kStamp, t.LastBlockedChange) + ") : " + t.ThreadBlockedInfo;
      aLines.push_back(std::move(line));
    }
  });
}

void ThreadListInitializer(TInitializerEvent aEvent) {
  switch (aEvent) {
    case TInitializerEvent::ieRegister:
      TUnitInitializer::Register(&ThreadListInitializer, initpriority::ThreadManager);
      break;
    case TInitializerEvent::ieInitialize:
      TThreadList::Initialize();
      break;
    case TInitializerEvent::ieFinalize:
      TThreadList::Finalize();
      break;
  }
}

}  // namespace vf
