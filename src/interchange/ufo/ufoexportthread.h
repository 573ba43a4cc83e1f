// TUFOWriterThread: the UFO export of a font's default master on a worker
// under the modal progress dialog. The exporter's progress reaches the dialog
// through the worker's throttled report; Cancel stops the export after the
// file or glyph being written and ends the job as aborted by the user. A
// missing master or a file that cannot be written ends the job in the error
// state with the message. The export settings are accepted and not used.
#pragma once

#include <memory>
#include <string>

#include "interchange/interchangeformats.h"

namespace vf {

class TUFOExporter;

class TUFOWriterThread : public TUFOExportThread {
public:
  TUFOWriterThread(TFontContainer& aFontContainer, std::string aFolder, const TMemIniFile* aExportSettings,
                   TFontMaster* aDefaultMaster);
  ~TUFOWriterThread() override;
  void Perform() override;
  // The exporter's abort, then the worker's own.
  void Abort() override;
  TUFOExporter& Exporter() const { return *fUFOExporter; }

private:
  std::unique_ptr<TUFOExporter> fUFOExporter;
};

}  // namespace vf
