#include "interchange/glyphsexportthread.h"

#include "interchange/glyphswriter.h"

namespace vf {

TGlyphsWriterThread::TGlyphsWriterThread(TFontContainer& aFontContainer, std::string aFileName,
                                         const TMemIniFile* aExportSettings)
    : TGlyphsExportThread(aFontContainer, std::move(aFileName), aExportSettings),
      fWriter(std::make_unique<TGlyphsDecompiler>()) {
  fWriter->OnProgress = [this](const std::string& aActivity, int aPosition) {
    UpdateProgress(aActivity, aPosition);
    bool abort = false;
    if (DoCheckAbort(this, abort)) fWriter->Abort();
  };
}

TGlyphsWriterThread::~TGlyphsWriterThread() { TerminateAndWait(); }  // the job uses the writer

void TGlyphsWriterThread::Perform() { fWriter->ExportToFile(fFontContainer, fFileName); }

void TGlyphsWriterThread::Abort() {
  fWriter->Abort();
  TGlyphsExportThread::Abort();
}

}  // namespace vf
