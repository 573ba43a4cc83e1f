// TOpenTypeCompiler: the compile driver's share that the language compilers
// rely on: which language it compiles, the options and base options it hands
// each compiler (240 and 7 after creation), its own output whose handler
// every compiler's output takes over, the status it keeps, and the abort
// path (Abort sets the aborted flag and the status csCancelled; the abort
// check asks the OnCheckAbort handler and raises ECompilerAborted once
// aborted). The compile operations and the worker thread come with the
// compiler front end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "featurecode/compileroptions.h"
#include "featurecode/compileroutput.h"

namespace vf {

// Raised by the driver's abort check; the script compilation absorbs it.
class ECompilerAborted : public Exception {
  using Exception::Exception;
};

enum class TCompileStatus : uint8_t { csInit, csSucceeded, csFailed, csCancelled };

enum class TOpenTypeCompilerType : uint8_t { octOTLFD, octFEA, octVOLT };

class TOpenTypeCompiler : public TObjectEx {
public:
  explicit TOpenTypeCompiler(TOpenTypeCompilerType aType) : fCompilerType(aType) {}

  TOpenTypeCompilerType fCompilerType;
  TOTLFCompilerOptions fOptions = kDefaultOTLFCompilerOptions;
  TBaseCompilerOptions fBaseOptions = kDefaultBaseCompilerOptions;
  TCompilerOutputDing fOutput{&fBaseOptions};
  // Answers true when the user asked to stop.
  std::function<bool()> fOnCheckAbort;

  TOTLFCompilerOptions Options() const { return fOptions; }
  TBaseCompilerOptions BaseOptions() const { return fBaseOptions; }
  TCompileStatus CompileStatus() const { return fStatus.load(); }
  void SetCompileStatus(TCompileStatus aStatus) { fStatus = aStatus; }
  bool Aborted() const { return fAborted.load(); }

  // May be called from another thread than the compilation's.
  void Abort() {
    fAborted = true;
    fStatus = TCompileStatus::csCancelled;
  }
  // The compilers' abort check.
  void CheckAbort() {
    if (fOnCheckAbort && fOnCheckAbort()) fAborted = true;
    if (!fAborted) return;
    fStatus = TCompileStatus::csCancelled;
    throw ECompilerAborted("Compilation aborted");
  }

private:
  std::atomic<TCompileStatus> fStatus{TCompileStatus::csInit};
  std::atomic<bool> fAborted{false};
};

}  // namespace vf
