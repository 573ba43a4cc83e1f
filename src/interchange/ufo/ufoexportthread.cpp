#include "interchange/ufo/ufoexportthread.h"

#include "interchange/ufo/ufoexporter.h"
#include "variation/fontmasters.h"

namespace vf {

TUFOWriterThread::TUFOWriterThread(TFontContainer& aFontContainer, std::string aFolder,
                                   const TMemIniFile* aExportSettings, TFontMaster* aDefaultMaster)
    : TUFOExportThread(aFontContainer, std::move(aFolder), aExportSettings, aDefaultMaster),
      fUFOExporter(std::make_unique<TUFOExporter>()) {
  fUFOExporter->OnProgress = [this](const std::string& aActivity, int aPosition) {
    UpdateProgress(aActivity, aPosition);
    bool abort = false;
    if (DoCheckAbort(this, abort)) fUFOExporter->Abort();
  };
}

TUFOWriterThread::~TUFOWriterThread() { TerminateAndWait(); }  // the job uses the exporter

void TUFOWriterThread::Perform() {
  if (!fDefaultMaster) fUFOExporter->RaiseError(std::string("The font has no default master to export"));
  fUFOExporter->ExportToFolder(fFontContainer, fDefaultMaster, fFolder);
}

void TUFOWriterThread::Abort() {
  fUFOExporter->Abort();
  TUFOExportThread::Abort();
}

}  // namespace vf
