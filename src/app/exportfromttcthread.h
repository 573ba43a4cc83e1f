// TExportFromTTCThread: the worker that writes the selected members of a font
// collection as single fonts while the modal progress dialog is shown. The
// collection reader belongs to the caller and must outlive the worker; its
// progress reports become the worker's, and a cancel stops it between
// members.
#pragma once

#include <string>

#include "foundation/progressthread.h"

namespace vf {

class TTrueTypeCollection;

class TExportFromTTCThread : public TProgressThreadEx {
public:
  TExportFromTTCThread(TTrueTypeCollection& aCollection, std::string aDestFilePrefix, std::string aDestFolder,
                       std::string aSourceFileName);
  ~TExportFromTTCThread() override;

  void Perform() override;

private:
  TTrueTypeCollection& fCollection;
  std::string fSourceFileName;
  std::string fDestFolder;
  std::string fDestFilePrefix;
};

}  // namespace vf
