#include "variation/variationmetrics.h"

// The layer classes are complete in their header; this unit gives the library
// its object file.
