// The program's UFO import and export workers run to their end, for the
// tests of both directions.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "interchange/interchangeformats.h"

namespace vf::test {

// The import worker of the program's maker reading aUFO into aFont;
// aBeforeStart may set the worker's events.
std::unique_ptr<TUFOImporterThread> RunUFOImportWorker(TFontContainer& aFont, const std::string& aUFO,
                                                       const std::function<void(TUFOImporterThread&)>& aBeforeStart = {});
// The export worker writing aFont's default master to aUFO.
std::unique_ptr<TUFOExportThread> RunUFOExportWorker(TFontContainer& aFont, const std::string& aUFO,
                                                     const std::function<void(TUFOExportThread&)>& aBeforeStart = {});

}  // namespace vf::test
