// Command-line arguments reach the program from its own command line and from
// second starts that forward theirs. Both become a list of argument texts that
// goes, with its source, to the one process-wide handler the main window
// installs. The processor itself interprets nothing: switches such as
// "/newproject" are entries like any other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

enum class TCommandLineArgsSource : uint8_t { casUnknown, casShell, casOtherInstance, casInternal };

// "Unknown", "Shell", "Other instance", "Internal".
std::string CommandLineArgsSourceName(TCommandLineArgsSource aSource);

using TCommandLineHandler = std::function<void(TCommandLineArgsSource, const std::vector<std::string>&)>;

class TCommandLineArgsProcessor : public TObjectEx {
public:
  // The handler slot; an empty handler clears it. Main thread only.
  static void SetCommandLineHandler(TCommandLineHandler aHandler);
  static bool HasCommandLineHandler();

  // The program's own arguments (1 to n, as the system split them), as casShell.
  static void ProcessDefault();
  // Splits one text holding a whole command line and hands the entries over.
  static void ProcessManually(TCommandLineArgsSource aSource, const std::string& aText);
  // Hands a list to the handler; nothing happens while no handler is set.
  static void DispatchArgs(TCommandLineArgsSource aSource, const std::vector<std::string>& aArgs);

  // The splitter of ProcessManually: entries end at a tab or the control
  // character 20 outside a double-quoted run and at the quote that closes a
  // run; each entry is trimmed of control characters and blanks at both ends
  // and dropped when nothing is left.
  static std::vector<std::string> SplitCommandLine(const std::string& aText);

  uint32_t LogTag() const override;
};

}  // namespace vf
