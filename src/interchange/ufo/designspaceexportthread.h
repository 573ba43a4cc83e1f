// TDesignspaceWriterThread: the designspace export of a font (the document
// and one UFO per master beside it) on a worker under the modal progress
// dialog. The masters' progress reaches the dialog through the worker's
// throttled report. Cancel while the document is built writes nothing;
// during the masters it stops after the UFO being written; either way the
// job ends as aborted by the user. A file or folder that cannot be written
// ends the job in the error state with the message. The export settings are
// accepted and not used.
#pragma once

#include <memory>
#include <string>

#include "interchange/interchangeformats.h"

namespace vf {

class TDesignSpaceExporter;

class TDesignspaceWriterThread : public TDesignspaceExportThread {
public:
  // aFile: the designspace document to write.
  TDesignspaceWriterThread(TFontContainer& aFontContainer, std::string aFile, const TMemIniFile* aExportSettings);
  ~TDesignspaceWriterThread() override;
  void Perform() override;
  // The exporter's abort, then the worker's own, so the job ends as aborted.
  void Abort() override;
  TDesignSpaceExporter& Exporter() const { return *fExporter; }

private:
  std::unique_ptr<TDesignSpaceExporter> fExporter;
};

}  // namespace vf
