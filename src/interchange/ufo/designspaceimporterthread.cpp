#include "interchange/ufo/designspaceimporterthread.h"

#include "font/fontcontainer.h"
#include "interchange/ufo/designspaceimporter.h"

namespace vf {

TDesignSpaceReaderThread::TDesignSpaceReaderThread(TFontContainer& aFontContainer, std::string aFileName)
    : TDesignSpaceImporterThread(aFontContainer, std::move(aFileName)),
      fImporter(std::make_unique<TDesignSpaceImporter>(aFontContainer, fFileName)) {
  fFontContainer.fOnProgress = [this](TObjectEx*, const std::string& aActivity, int aPercentage, bool aForced) {
    UpdateProgress(aActivity, aPercentage, aForced);
  };
  fImporter->OnCheckAbort = [this] {
    bool abort = false;
    return DoCheckAbort(this, abort);
  };
}

TDesignSpaceReaderThread::~TDesignSpaceReaderThread() {
  TerminateAndWait();  // the job uses the importer
  fFontContainer.fOnProgress = nullptr;
}

void TDesignSpaceReaderThread::Perform() {
  try {
    fImporter->Import();
  } catch (...) {
    fWarnings = fImporter->Warnings();
    throw;
  }
  fWarnings = fImporter->Warnings();
}

}  // namespace vf
