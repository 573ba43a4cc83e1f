// The joining type of a character for Arabic-style cursive shaping.
#pragma once

#include <cstdint>

namespace vf {

enum class TOpenTypeJoiningTypes : uint8_t { OTJTUndefined, OTJTRightJoining, OTJTLeftJoining, OTJTDualJoining, OTJTJoinCausing, OTJTNonJoining, OTJTTransparent };

}  // namespace vf
