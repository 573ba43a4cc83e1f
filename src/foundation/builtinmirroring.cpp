/*
 * Compiles the text of an included data file into one constant.
 */
#include "foundation/unicodeshaping.h"

namespace vf {

const std::string_view BuiltInMirroringPairs =
#include "foundation/builtinmirroring.inc"
    ;

}  // namespace vf
