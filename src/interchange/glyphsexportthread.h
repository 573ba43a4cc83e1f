// TGlyphsWriterThread: the Glyphs file export on a worker under the modal
// progress dialog. Cancel stops the writer before the masters, the
// instances or the glyphs and ends the job as aborted by the user; the
// target then keeps what it held. A file that cannot be written ends the job
// in the error state with the message. The export settings are accepted and
// not used.
#pragma once

#include <memory>
#include <string>

#include "interchange/interchangeformats.h"

namespace vf {

class TGlyphsDecompiler;

class TGlyphsWriterThread : public TGlyphsExportThread {
public:
  TGlyphsWriterThread(TFontContainer& aFontContainer, std::string aFileName, const TMemIniFile* aExportSettings);
  ~TGlyphsWriterThread() override;
  void Perform() override;
  // The writer's abort, then the worker's own.
  void Abort() override;
  TGlyphsDecompiler& Writer() const { return *fWriter; }

private:
  std::unique_ptr<TGlyphsDecompiler> fWriter;
};

}  // namespace vf
