/*
 * Runs a designspace export as a worker job. The constructor ties the exporter's progress to the
 * worker's report, Perform hands over the font and the target path, and Abort stops the exporter
 * before the worker itself.
 */
#include "interchange/ufo/designspaceexportthread.h"

#include "interchange/ufo/designspaceexporter.h"

namespace vf {

TDesignspaceWriterThread::TDesignspaceWriterThread(TFontContainer& aFontContainer, std::string aFile,
                                                   const TMemIniFile* aExportSettings)
    : TDesignspaceExportThread(aFontContainer, std::move(aFile), aExportSettings),
      fExporter(std::make_unique<TDesignSpaceExporter>()) {
  fExporter->OnProgress = [this](const std::string& aActivity, int aPosition) {
    UpdateProgress(aActivity, aPosition);
    // Cancellation is polled here too, so a progress report can stop the export.
    bool abort = false;
    if (DoCheckAbort(this, abort)) fExporter->Abort();
  };
}

TDesignspaceWriterThread::~TDesignspaceWriterThread() { TerminateAndWait(); }  // the job uses the exporter

void TDesignspaceWriterThread::Perform() { fExporter->ExportToFile(fFontContainer, fFolder); }

void TDesignspaceWriterThread::Abort() {
  fExporter->Abort();
  TDesignspaceExportThread::Abort();
}

}  // namespace vf
