/*
 * Runs the UFO import as a thread job, with hooks set at construction for progress and abort
 * checks, and copies the results out once Import returns.
 */
#include "interchange/ufo/ufoimporterthread.h"

#include "font/fontcontainer.h"
#include "interchange/ufo/ufoimporter.h"

namespace vf {

// aFolder has been moved into the base by the time the importer is made, so the importer takes
// fFolder.
TUFOReaderThread::TUFOReaderThread(TFontContainer& aFontContainer, std::string aFolder)
    : TUFOImporterThread(aFontContainer, std::move(aFolder)),
      fImporter(std::make_unique<TUFOReader>(aFontContainer, fFolder)) {
  fFontContainer.fOnProgress = [this](TObjectEx*, const std::string& aActivity, int aPercentage, bool aForced) {
    UpdateProgress(aActivity, aPercentage, aForced);
  };
  fImporter->OnCheckAbort = [this] {
    bool abort = false;
    return DoCheckAbort(this, abort);
  };
}

TUFOReaderThread::~TUFOReaderThread() {
  TerminateAndWait();  // the job uses the importer
  // The hook captures this and must not outlive the object.
  fFontContainer.fOnProgress = nullptr;
}

void TUFOReaderThread::Perform() {
  fImporter->Import(false, false);
  fFontWasCFF = fImporter->FontWasCFF();
  fWarnings = fImporter->Warnings();
}

}  // namespace vf
