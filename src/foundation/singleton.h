// TSingleton<T>: the process-wide holder of one object of T, created on first
// use and freed once at shutdown. Using it while or after it is freed raises
// instead of quietly creating a new object.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"

namespace vf {

// An object normally passes through these in order; only a failed construction steps back, from
// ssCreating to ssNone.
enum class TSingletonState : uint8_t { ssNone, ssCreating, ssCreated, ssReleasing, ssReleased };

template <class T>
class TSingleton {
public:
  static T& Instance() {
    TState& s = S();
    TSingletonState st = s.state.load(std::memory_order_acquire);
    if (st == TSingletonState::ssReleasing)
      throw Exception("It is not wise to talk to me while I'm moving out of here!");
    if (st == TSingletonState::ssReleased) throw Exception("You are too late, as I'm already gone...");
    // The mutex is recursive so that a constructor of T that calls Instance() on the same thread
    // gets through to the ssCreating check below and raises, instead of deadlocking.
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.instance) {
      if (s.state.load() == TSingletonState::ssCreating) throw Exception("It's me again, so big problem here...");
      s.state.store(TSingletonState::ssCreating);
      try {
        T* created = new T();
        s.instance = created;
      } catch (...) {
        // Back to ssNone, so a later call may try the construction again.
        s.state.store(TSingletonState::ssNone);
        throw;
      }
      s.state.store(TSingletonState::ssCreated, std::memory_order_release);
    }
    return *s.instance;
  }

  static void FreeInstance() {
    TState& s = S();
    // The exchange lets one caller through; a second call raises, and the destructor of the state
    // then does nothing.
    if (!s.alive.exchange(false)) throw Exception("This singleton has already been freed!");
    Release(s);
  }

  static TSingletonState State() { return S().state.load(); }
  static bool Assigned() { return S().instance != nullptr; }

private:
  struct TState {
    std::recursive_mutex lock;
    std::atomic<TSingletonState> state{TSingletonState::ssNone};
    std::atomic<bool> alive{true};
    T* instance = nullptr;
    // Frees the object at program exit if FreeInstance was not called. Exceptions are swallowed
    // because one leaving a destructor would end the program.
    ~TState() {
      if (alive.exchange(false)) {
        try {
          Release(*this);
        } catch (...) {
        }
      }
    }
  };

  static TState& S() {
    // One state per T, built on first use; the language makes that initialization thread-safe.
    static TState state;
    return state;
  }

  static void Release(TState& s) {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.state.load() == TSingletonState::ssReleased) return;
    if (s.instance) {
      s.state.store(TSingletonState::ssReleasing);
      T* doomed = s.instance;
      // Runs even when the destructor of T throws. Until then the state stays ssReleasing, so a
      // call to Instance() from that destructor raises.
      struct TFinally {
        TState& s;
        ~TFinally() {
          s.instance = nullptr;
          s.state.store(TSingletonState::ssReleased);
        }
      } finally{s};
      delete doomed;
    }
  }
};

}  // namespace vf
