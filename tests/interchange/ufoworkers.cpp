/*
 * Creates the program's UFO import or export worker, lets the caller adjust it, starts it and
 * blocks until it has ended. Both functions go through one template and hand the finished worker
 * to the caller, who owns it and can look at its state.
 */
#include "ufoworkers.h"

#include "font/fontcontainer.h"
#include "interchange/programinterchangeformats.h"
#include "variation/fontmasters.h"

namespace vf::test {

namespace {

template <class TWorker>
std::unique_ptr<TWorker> RunToEnd(std::unique_ptr<TWorker> aWorker, const std::function<void(TWorker&)>& aBeforeStart) {
  // The hook has to run before Start, because from then on the worker may already be at work. An
  // empty function, the default in the header, is skipped, since calling it would throw.
  if (aBeforeStart) aBeforeStart(*aWorker);
  aWorker->Start();
  aWorker->WaitFor();
  return aWorker;
}

}  // namespace

std::unique_ptr<TUFOImporterThread> RunUFOImportWorker(TFontContainer& aFont, const std::string& aUFO,
                                                       const std::function<void(TUFOImporterThread&)>& aBeforeStart) {
  return RunToEnd(TProgramInterchangeFormats().NewUFOImporterThread(aFont, aUFO), aBeforeStart);
}

std::unique_ptr<TUFOExportThread> RunUFOExportWorker(TFontContainer& aFont, const std::string& aUFO,
                                                     const std::function<void(TUFOExportThread&)>& aBeforeStart) {
  return RunToEnd(
      TProgramInterchangeFormats().NewUFOExportThread(aFont, aUFO, nullptr, aFont.FontMasters().DefaultMaster()),
      aBeforeStart);
}

}  // namespace vf::test
