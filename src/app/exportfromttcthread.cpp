/*
 * Extracts members of a font collection on a worker thread, which hooks itself into the caller's
 * collection for its whole lifetime.
 */
#include "app/exportfromttcthread.h"

#include "sfnt/truetypecollection.h"

namespace vf {

TExportFromTTCThread::TExportFromTTCThread(TTrueTypeCollection& aCollection, std::string aDestFilePrefix,
                                           std::string aDestFolder, std::string aSourceFileName)
    : TProgressThreadEx("TExportFromTTCThread"),
      fCollection(aCollection),
      fSourceFileName(std::move(aSourceFileName)),
      fDestFolder(std::move(aDestFolder)),
      fDestFilePrefix(std::move(aDestFilePrefix)) {
  fCollection.CallingThread = this;
  fCollection.OnProgress = [this](TObjectEx*, const std::string& aText, int aPercentage) {
    UpdateProgress(aText, aPercentage);
  };
}

TExportFromTTCThread::~TExportFromTTCThread() {
  // The thread has to end first, because a running export still calls the lambda that captures
  // this.
  TerminateAndWait();
  fCollection.CallingThread = nullptr;
  fCollection.OnProgress = nullptr;
}

void TExportFromTTCThread::Perform() {
  fCollection.SaveExtractedTrueTypeFontsToFileFromFile(fSourceFileName, fDestFolder, fDestFilePrefix);
  // Without this raise, a save that returns after a cancel would pass as finished.
  if (Terminated()) RaiseAborted();
}

}  // namespace vf
