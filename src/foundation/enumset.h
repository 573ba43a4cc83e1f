// TSet<E>: a bit set over a scoped enumeration, member n at bit n. TBits is
// the word the bits are kept in; a set stored in great numbers may take a
// smaller one that still holds every member.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vf {

template <class E, class TBits = uint64_t>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> aMembers) {
    for (E m : aMembers) Include(m);
  }
  static constexpr TSet FromBits(uint64_t aBits) {
    TSet s;
    s.fBits = static_cast<TBits>(aBits);
    return s;
  }

  constexpr bool Contains(E m) const { return (fBits >> Ord(m)) & 1u; }
  constexpr TSet& Include(E m) {
    fBits |= TBits{1} << Ord(m);
    return *this;
  }
  constexpr TSet& Exclude(E m) {
    fBits &= static_cast<TBits>(~(TBits{1} << Ord(m)));
    return *this;
  }
  constexpr void Clear() { fBits = 0; }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr uint64_t Bits() const { return fBits; }

  constexpr TSet operator|(TSet o) const { return FromBits(fBits | o.fBits); }
  constexpr TSet operator&(TSet o) const { return FromBits(fBits & o.fBits); }
  constexpr TSet operator-(TSet o) const { return FromBits(fBits & ~o.fBits); }
  constexpr TSet& operator|=(TSet o) {
    fBits |= o.fBits;
    return *this;
  }
  constexpr bool operator==(const TSet&) const = default;

private:
  static constexpr unsigned Ord(E m) { return static_cast<unsigned>(static_cast<std::underlying_type_t<E>>(m)); }
  TBits fBits = 0;
};

}  // namespace vf
