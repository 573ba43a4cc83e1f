// TExceptionHandler catches the errors that reach the top of the program,
// writes a plain-text error report for each into the private per-user error
// folder and tells the user. It also keeps the "Info" breadcrumbs that the
// rest of the program records with StoreInfo; every report prints them with
// the thread registry and the call stack.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vf {

// What the "Source" line of a report tells.
enum class TReportSource : uint8_t {
  rsStoredException = 1,
  rsUnhandledException = 3,
  rsApplicationException = 4,
  rsSevereError = 5,
  rsFrozenException = 6
};

enum class TApplicationState : uint8_t { asNone, asRunning, asTerminated };

class TExceptionHandler {
public:
  // Installs the handler for exceptions that nothing caught (std::terminate).
  static void Install();
  static void ReInit() { Install(); }
  // Raises when the handler of uncaught exceptions is not ours.
  static void CheckCorrectExceptionHandlers();

  // Writes a report with the source 1 / 6.
  static void StoreException(const std::string& aMessage) noexcept;
  static void StoreFrozenException(const std::string& aMessage) noexcept;
  // An exception that reached the main event loop: report (source 4), then show it.
  static void HandleApplicationException(std::exception_ptr aError) noexcept;
  // An exception nothing caught: report (source 3) and end the process with exit code 1.
  [[noreturn]] static void HandleUnhandledException(std::exception_ptr aError) noexcept;

  // Breadcrumbs: the value of the first item named aName is replaced (and
  // counted); StoreInfoAlways always appends.
  static void StoreInfo(const std::string& aName, const std::string& aValue);
  static void StoreInfoAlways(const std::string& aName, const std::string& aValue);

  // Shows aMessage when the program is not shutting down and aThreadId is the main thread's.
  static void ShowError(const std::string& aMessage, uint32_t aThreadId);
  // Shows aMessage on the main thread later, unless another such message is on screen.
  static void ShowErrorAsync(const std::string& aMessage);

  // The application's state as the report shows it; the shell keeps it current.
  static void SetApplicationState(TApplicationState aState);
  // Marks the program as shutting down: no more messages are shown.
  static void SetShuttingDown();

  // Lines the user interface adds to the report: monitors to the computer
  // section, the active form and control to the application section.
  using TUserInterfaceFacts = std::function<void(std::vector<std::string>& aComputer,
                                                 std::vector<std::string>& aApplication)>;
  static void SetUserInterfaceFacts(TUserInterfaceFacts aProc);

  // The report text that a report with aSource and aMessage would hold.
  static std::vector<std::string> ReportLines(TReportSource aSource, const std::string& aMessage);
  // How many errors were reported in this run (written or not).
  static uint32_t ErrorCount();

  // Back to a fresh run: no errors, no breadcrumbs (tests only).
  static void ResetForTesting();
};

// 1 byte, 2 KB, 3 GB: the largest unit the count reaches, no decimals.
std::string FormatByteSize(int64_t aBytes);
// Kilobytes rounded up, with thousands separators: "1 KB", "1,024 KB".
std::string FormatSizeKB(int64_t aBytes);
// aValue in the largest unit of a family (0 decimal k..E, 1 binary Ki..Ei,
// 2 binary K..E) that is not above it, with aDigits decimals and the prefix.
std::string FormatPrefixedValue(int aFamily, int aDigits, int64_t aValue);

}  // namespace vf
