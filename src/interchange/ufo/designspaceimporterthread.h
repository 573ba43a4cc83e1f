// TDesignSpaceReaderThread: the designspace import on a worker under the
// modal progress dialog. The font's progress (one run from 0 to 100 over all
// sources) reaches the dialog through the worker's report; Cancel stops the
// import after the step or source it is in, which then ends as aborted by
// the user. Every error ends the job in the error state with its message;
// what the import left out is in fWarnings.
#pragma once

#include <memory>
#include <string>

#include "interchange/interchangeformats.h"

namespace vf {

class TDesignSpaceImporter;

class TDesignSpaceReaderThread : public TDesignSpaceImporterThread {
public:
  TDesignSpaceReaderThread(TFontContainer& aFontContainer, std::string aFileName);
  ~TDesignSpaceReaderThread() override;
  void Perform() override;

private:
  std::unique_ptr<TDesignSpaceImporter> fImporter;
};

}  // namespace vf
