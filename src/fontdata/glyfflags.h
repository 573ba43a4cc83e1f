// The flag bits of the glyf table: a simple glyph's point flags and a
// composite glyph's component flags.
#pragma once

#include <cstdint>

namespace vf::glyf {

constexpr uint8_t kOnCurvePoint = 0x01;
constexpr uint8_t kXShortVector = 0x02;
constexpr uint8_t kYShortVector = 0x04;
constexpr uint8_t kRepeatFlag = 0x08;
constexpr uint8_t kXIsSameOrPositive = 0x10;
constexpr uint8_t kYIsSameOrPositive = 0x20;
constexpr uint8_t kOverlapSimple = 0x40;

constexpr uint16_t kArg1And2AreWords = 0x0001;
constexpr uint16_t kArgsAreXYValues = 0x0002;
constexpr uint16_t kRoundXYToGrid = 0x0004;
constexpr uint16_t kWeHaveAScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kWeHaveAnXAndYScale = 0x0040;
constexpr uint16_t kWeHaveATwoByTwo = 0x0080;
constexpr uint16_t kWeHaveInstructions = 0x0100;
constexpr uint16_t kUseMyMetrics = 0x0200;
constexpr uint16_t kOverlapCompound = 0x0400;
constexpr uint16_t kScaledComponentOffset = 0x0800;
constexpr uint16_t kUnscaledComponentOffset = 0x1000;

}  // namespace vf::glyf
