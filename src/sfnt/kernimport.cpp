/*
 * Answers false for every table and leaves the font unchanged.
 */
#include "sfnt/kernimport.h"

namespace vf {

bool ImportKernTable(const std::vector<uint8_t>&, TFontContainer&) { return false; }

}  // namespace vf
