// TUFOReaderThread: the UFO folder import on a worker under the modal
// progress dialog. The font's progress reaches the dialog through the
// worker's report; Cancel stops the import after the step it is in, which
// then ends as aborted by the user. Every error of the import ends the job in
// the error state with its message; what the import left out is in
// fWarnings, and the outline flavour in fFontWasCFF.
#pragma once

#include <memory>
#include <string>

#include "interchange/interchangeformats.h"

namespace vf {

class TUFOReader;

class TUFOReaderThread : public TUFOImporterThread {
public:
  TUFOReaderThread(TFontContainer& aFontContainer, std::string aFolder);
  ~TUFOReaderThread() override;
  void Perform() override;

private:
  std::unique_ptr<TUFOReader> fImporter;
};

}  // namespace vf
