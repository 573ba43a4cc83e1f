// The records of the fontTools fixture: one kind and its numbers per line.
#pragma once

#include <string>
#include <vector>

#include "geometry/bezier.h"

namespace vf::test {

struct TFixtureRecord {
  std::string Kind;
  std::vector<double> Values;
  // Counted from 1 by the reading function; 0 means not set.
  size_t Line = 0;
};

std::vector<TFixtureRecord> ReadFixtureRecords(const std::string& aName);

// Reads numbers off a record in order.
class TRecordReader {
public:
  // Only a reference is kept, so the record must outlive the reader.
  explicit TRecordReader(const TFixtureRecord& aRecord) : fRecord(aRecord) {}
  // Running past the last value throws std::out_of_range through at().
  double Next() { return fRecord.Values.at(fPos++); }
  TCoordinatePoint Point() {
    const double x = Next();
    return {x, Next()};
  }
  TBezierQuadratic Quadratic() {
    // Declarators and braced initialisers are evaluated left to right, so the points come off the
    // record in order.
    const TCoordinatePoint a = Point(), b = Point();
    return {a, b, Point()};
  }
  TBezierCubic Cubic() {
    const TCoordinatePoint a = Point(), b = Point(), c = Point();
    return {a, b, c, Point()};
  }
  TLineDouble Line() {
    const TCoordinatePoint a = Point();
    return {a, Point()};
  }
  // Counts are stored as doubles like every other value.
  size_t Count() { return static_cast<size_t>(Next()); }
  std::vector<double> Values(size_t aCount) {
    std::vector<double> v;
    for (size_t i = 0; i < aCount; ++i) v.push_back(Next());
    return v;
  }

private:
  const TFixtureRecord& fRecord;
  size_t fPos = 0;
};

}  // namespace vf::test
