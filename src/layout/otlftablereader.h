// What the layout model and the GSUB/GPOS/GDEF table readers share: the
// exception class for table data they cannot take, and their work budget.
#pragma once

#include <cstdint>

#include "foundation/exceptions.h"

namespace vf {

class EOTLFTableReaderException : public Exception {
  using Exception::Exception;
};

// The work units a GDEF, GSUB or GPOS table of aTableBytes bytes may cost
// its reader (one unit per item it creates or refers to): eight per byte
// and a fixed allowance for small tables.
inline int64_t LayoutTableReadBudget(int64_t aTableBytes) { return 8 * (aTableBytes > 0 ? aTableBytes : 0) + 65536; }

}  // namespace vf
