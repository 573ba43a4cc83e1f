// Malformed-input runs for the readers of outside data: every truncation over
// a sample of cut points, then seeded single-byte and 16-bit corruptions of
// real bytes. A read must either succeed or refuse with one of the program's
// own errors (vf::Exception and its classes); a crash or an out-of-bounds
// read is left to the sanitizers to catch, and absurd allocations to the
// allocation guard below.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "foundation/exceptions.h"

namespace vf::test {

// The largest single allocation a reader may make while guarded; larger ones
// are counted and refused with std::bad_alloc.
constexpr size_t kGuardedAllocationLimit = size_t{64} << 20;

struct TAllocationGuardState {
  bool fActive = false;
  int fRefused = 0;
};

inline TAllocationGuardState& AllocationGuard() {
  static TAllocationGuardState state;
  return state;
}

// One malformed input and what was done to make it.
struct TMutation {
  std::vector<uint8_t> fBytes;
  std::string fWhat;
};

// Truncations at aCuts cut points spread over the input (every length when
// the input is shorter), then aCorruptions seeded byte and 16-bit-field
// corruptions.
inline std::vector<TMutation> Mutations(const std::vector<uint8_t>& aBytes, uint32_t aSeed, int aCuts = 64,
                                        int aCorruptions = 300) {
  std::vector<TMutation> result;
  const size_t n = aBytes.size();
  const size_t step = n <= static_cast<size_t>(aCuts) ? 1 : n / static_cast<size_t>(aCuts);
  for (size_t length = 0; length < n; length += step)
    result.push_back({std::vector<uint8_t>(aBytes.begin(), aBytes.begin() + static_cast<std::ptrdiff_t>(length)),
                      "truncated to " + std::to_string(length)});
  // The last few lengths too: a reader that stops one field short of the end.
  for (size_t cut = 1; cut <= 8 && cut <= n; ++cut)
    result.push_back({std::vector<uint8_t>(aBytes.begin(), aBytes.end() - static_cast<std::ptrdiff_t>(cut)),
                      "truncated to " + std::to_string(n - cut)});
  if (n == 0) return result;
  std::mt19937 random(aSeed);
  const uint16_t interesting[] = {0x0000, 0xFFFF, 0x7FFF, 0x8000, 0x0001, 0x00FF, 0xFF00, 0x1000};
  for (int i = 0; i < aCorruptions; ++i) {
    TMutation m{aBytes, {}};
    const size_t at = random() % n;
    const uint32_t kind = random() % 3;
    if (kind == 0 || at + 1 >= n) {
      const uint8_t value = static_cast<uint8_t>(random());
      m.fBytes[at] = value;
      m.fWhat = "byte " + std::to_string(at) + " = " + std::to_string(value);
    } else {
      const uint16_t value = kind == 1 ? interesting[random() % std::size(interesting)] : static_cast<uint16_t>(random());
      m.fBytes[at] = static_cast<uint8_t>(value >> 8);
      m.fBytes[at + 1] = static_cast<uint8_t>(value);
      m.fWhat = "word " + std::to_string(at) + " = " + std::to_string(value);
    }
    result.push_back(std::move(m));
  }
  return result;
}

// Runs aRead on aBytes with the allocation guard on; true when it succeeded,
// false when it refused with the program's own error (or the guard refused an
// allocation, counted below). Anything else fails the test.
inline bool ReadGuarded(const std::vector<uint8_t>& aBytes, const std::string& aWhat,
                        const std::function<void(const std::vector<uint8_t>&)>& aRead) {
  TAllocationGuardState& guard = AllocationGuard();
  guard.fRefused = 0;
  guard.fActive = true;
  bool ok = true;
  try {
    aRead(aBytes);
  } catch (const Exception&) {
    ok = false;
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::exception& e) {
    ok = false;
    ADD_FAILURE() << aWhat << ": refused with \"" << e.what() << "\", which is no error of the program's own";
  } catch (...) {
    guard.fActive = false;
    ADD_FAILURE() << aWhat << ": raised something that is no std::exception";
    return false;
  }
  guard.fActive = false;
  EXPECT_EQ(guard.fRefused, 0) << aWhat << ": asked for more than " << (kGuardedAllocationLimit >> 20) << " MB at once";
  return ok;
}

// Every mutation of aBytes read by aRead; the unchanged bytes must read.
// Returns how many mutations still read.
inline int ReadMutations(const std::vector<uint8_t>& aBytes, uint32_t aSeed,
                         const std::function<void(const std::vector<uint8_t>&)>& aRead, int aCuts = 64,
                         int aCorruptions = 300) {
  EXPECT_TRUE(ReadGuarded(aBytes, "unchanged", aRead)) << "the real bytes do not read";
  int read = 0;
  for (const TMutation& m : Mutations(aBytes, aSeed, aCuts, aCorruptions)) read += ReadGuarded(m.fBytes, m.fWhat, aRead);
  return read;
}

}  // namespace vf::test
