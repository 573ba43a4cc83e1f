// What the layout model uses of the GSUB/GPOS/GDEF table readers so far: the
// exception class they raise for table data they cannot take.
#pragma once

#include "foundation/exceptions.h"

namespace vf {

class EOTLFTableReaderException : public Exception {
  using Exception::Exception;
};

}  // namespace vf
