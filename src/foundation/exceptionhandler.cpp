/*
 * Turns errors into report files and messages, with all methods working on one state object that
 * is created on first use. An exception is first described as text; WriteReport then counts it,
 * has BuildReport assemble the sections under the lock and writes them to a newly created file.
 * Breadcrumbs, error count and the user interface callback are shared under that lock, while the
 * shutdown and application flags are atomics read without it. Install has to run before uncaught
 * exceptions arrive here. The size formatters at the end are independent of this state.
 */
#include "foundation/exceptionhandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/datetime.h"
#include "foundation/format.h"
#include "foundation/objectex.h"
#include "foundation/systemutils.h"
#include "foundation/threadlist.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/mainthreadqueue.h"
#include "platform/process.h"
#include "platform/stacktrace.h"
#include "platform/systeminfo.h"
#include "platform/threadnames.h"

namespace vf {

namespace {

// fCounter starts at 1 because creating the item counts as its first store; fCreated keeps that
// first time when the value is replaced later.
struct TInfoObject {
  std::string fName;
  std::string fValue;
  TDateTime fCreated = 0;
  TDateTime fModified = 0;
  uint32_t fCounter = 1;
};

// fLock is recursive because StoreInfo calls StoreInfoAlways while holding it, and because the
// fFacts callback runs under it and may record breadcrumbs itself.
struct THandlerState {
  std::recursive_mutex fLock;
  std::vector<TInfoObject> fInfo;
  TDateTime fStartTime = NowDateTime();
  TDateTime fBuildDate = 0;
  uint32_t fErrorCount = 0;
  std::terminate_handler fPreviousTerminate = nullptr;
  std::atomic<bool> fShuttingDown{false};
  std::atomic<TApplicationState> fAppState{TApplicationState::asNone};
  std::atomic<int> fOpenMessages{0};
  TExceptionHandler::TUserInterfaceFacts fFacts;

  THandlerState() {
    // The module file's modification time stands for the build date. When it cannot be read, the
    // start time is used, which makes the build's age 0 and keeps reports enabled.
    const int64_t built = FileModifiedUnixSeconds(TSystemUtils::ModuleFileName());
    fBuildDate = built < 0 ? fStartTime : UnixTimeToLocalDateTime(built);
  }
};

THandlerState& State() {
  // Built by the first caller, under the language's guarantee for local statics, so fStartTime is
  // the moment of first use rather than of process start.
  static THandlerState state;
  return state;
}

constexpr std::string_view kDate = "yyyy-mm-dd hh:nn:ss";

// A report line "Key          : value", keys padded to one width.
std::string Line(const std::string& aKey, const std::string& aValue) {
  std::string key = aKey;
  // Only shorter keys are padded; a longer key is kept whole and just shifts its value to the
  // right.
  if (key.size() < 13) key.resize(13, ' ');
  return key + ": " + aValue;
}

void ComputerSection(std::vector<std::string>& aLines, const std::vector<std::string>& aUiLines) {
  // Collected separately and appended at the end, so an early return or an exception leaves no
  // half section in aLines. The user interface's computer lines are dropped with it.
  std::vector<std::string> section{"- Computer and Operating System -"};
  uint64_t total = 0, free = 0;
  if (!DiskSpace("/", total, free)) return;  // a failure ends this section silently
  section.push_back(Line("Total Disk /", FormatByteSize(static_cast<int64_t>(total))));
  section.push_back(Line("Free Disk /", FormatByteSize(static_cast<int64_t>(free))));
  section.push_back(Line("Up Time", std::to_string(SystemUpTimeSeconds()) + " seconds"));
  const std::string language = UserLanguage();
  section.push_back(Line("Language", language.empty() ? std::string("-") : language));
  section.insert(section.end(), aUiLines.begin(), aUiLines.end());
  section.emplace_back();
  aLines.insert(aLines.end(), section.begin(), section.end());
}

std::vector<std::string> CommandLineParameters() { return ProgramArguments(); }

void ApplicationSection(THandlerState& s, std::vector<std::string>& aLines, const std::vector<std::string>& aUiLines) {
  aLines.push_back("- Application -");
  const std::string name = TSystemUtils::AppName();
  aLines.push_back(Line("Name", (name.empty() ? std::string("-") : name) + " (" +
                                    std::to_string(sizeof(void*) * 8) + "-bit)"));
  const std::string version = TSystemUtils::AppVersion();
  aLines.push_back(Line("Version", version.empty() ? std::string("-") : version));
  aLines.push_back(Line("Path", TSystemUtils::AppFileName()));
  aLines.push_back(Line("Module Path", TSystemUtils::ModuleFileName()));
  aLines.push_back(Line("Hash", TSystemUtils::ModuleHash()));
  const auto params = CommandLineParameters();
  if (!params.empty()) {
    aLines.push_back(Line("ParamCount", std::to_string(params.size())));
    aLines.push_back(Line("Param 1", params.front()));
  }
  aLines.push_back(Line("Build date", FormatDateTime(kDate, s.fBuildDate)));
  // Indexed by the numeric value of TApplicationState, so a new state needs an entry here at the
  // same position, or the lookup reads past the array.
  static const char* const kStates[] = {"-", "Running", "Terminated"};
  aLines.push_back(Line("State", kStates[static_cast<int>(s.fAppState.load())]));
  aLines.push_back(Line("Start Date", FormatDateTime(kDate, s.fStartTime)));
  const double upSeconds = (NowDateTime() - s.fStartTime) * 86400.0;
  aLines.push_back(Line("Up Time", std::to_string(static_cast<int64_t>(std::floor(upSeconds))) + " seconds"));
  aLines.insert(aLines.end(), aUiLines.begin(), aUiLines.end());
  if (DebuggerAttached()) aLines.push_back(Line("Debugger", "True"));
  aLines.emplace_back();
}

// The caller must hold s.fLock, since the breadcrumbs, callback and error count are read here
// without locking.
std::vector<std::string> BuildReport(THandlerState& s, TReportSource aSource, const std::string& aMessage,
                                     const std::string& aCallStack) {
  std::vector<std::string> computerUi, applicationUi;
  if (s.fFacts) {
    // A failing callback must not cost the report; lines it added before throwing are still
    // printed.
    try {
      s.fFacts(computerUi, applicationUi);
    } catch (...) {
    }
  }
  std::vector<std::string> lines;
  try {
    ComputerSection(lines, computerUi);
  } catch (...) {
  }
  // Not wrapped like the computer section: an exception from here leaves BuildReport, and no
  // report results from that call.
  ApplicationSection(s, lines, applicationUi);

  lines.push_back("- Error -");
  lines.push_back(Line("Date", FormatDateTime(kDate, NowDateTime())));
  lines.push_back(Line("Address", std::string(16, '0')));
  lines.push_back(Line("Source", std::to_string(static_cast<int>(aSource))));
  if (auto thread = TThreadList::GetCurrentThreadObject())
    lines.push_back(Line("Thread", thread->ThreadName + " " + SafeFormat("%.8X", {thread->ThreadId})));
  lines.push_back(Line("Error Count", std::to_string(s.fErrorCount)));
  lines.emplace_back();

  lines.push_back("- Message -");
  lines.push_back(aMessage);
  lines.emplace_back();

  // The length test leaves out a stack that could not be obtained: "GetCallStack:", a line break
  // and "*Failed*" make only 22 characters.
  if (aCallStack.size() > 64) {
    lines.push_back("Additional Call Stack Information:");
    lines.push_back(aCallStack);
  }

  lines.emplace_back();
  lines.push_back("- Threads -");
  TThreadList::Output(lines);
  lines.emplace_back();

  lines.push_back("- Info -");
  for (const auto& item : s.fInfo) {
    std::string text = item.fName + ": " + item.fValue + " (" + FormatDateTime(kDate, item.fCreated);
    // An item stored three times reads "name: value (created - [3] - modified)"; one stored once
    // shows just its creation time.
    if (item.fCounter > 1)
      text += " - [" + std::to_string(item.fCounter) + "] - " + FormatDateTime(kDate, item.fModified);
    lines.push_back(text + ")");
  }
  return lines;
}

std::string CallStackBlock() {
  std::string stack = CallStackText(2);
  if (stack.empty()) stack = "*Failed*";
  while (!stack.empty() && stack.back() == '\n') stack.pop_back();
  return "GetCallStack:\n" + stack;
}

std::string JoinLines(const std::vector<std::string>& aLines) {
  std::string text = "\xEF\xBB\xBF";
  for (const auto& line : aLines) {
    // Lines that hold line breaks themselves (messages, call stacks) get CR LF too.
    for (char c : line) {
      // Dropping each CR and writing one before each LF gives CR LF for both "a\nb" and "a\r\nb",
      // without doubling the CR.
      if (c == '\n') text += '\r';
      if (c != '\r') text += c;
    }
    text += "\r\n";
  }
  return text;
}

// Writes one report; raises only when its text cannot be put together.
void WriteReport(TReportSource aSource, const std::string& aMessage) {
  auto& s = State();
  // When the state was created more than 100 days after the build date, nothing is written and the
  // error count does not change.
  if (s.fStartTime - s.fBuildDate > 100.0) return;
  const std::string stack = CallStackBlock();
  std::lock_guard<std::recursive_mutex> guard(s.fLock);
  // Counted before the limit is tested, so the count goes on rising after the tenth error while no
  // further files are written. The first report therefore shows a count of 1.
  ++s.fErrorCount;
  if (s.fErrorCount > 10) return;
  const std::string text = JoinLines(BuildReport(s, aSource, aMessage, stack));
  const std::string folder = TSystemUtils::ErrorFolder();
  if (folder.empty() || !ForcePrivateFolder(folder)) return;
  std::string base = TSystemUtils::GetValidFileName(TSystemUtils::AppName());
  if (base.empty()) base = "Report";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Folder and name are joined directly, so the folder must end with a separator.
    const std::string path = folder + base + " " + FormatDateTime("yyyymmdd hhnnss zzz", NowDateTime()) + ".error";
    const int fd = CreateExclusiveFile(path, 0600);
    if (fd < 0) {
      // An existing name means another report got the same millisecond; waiting 1 ms yields a new
      // time stamp. Any other error gives up at once. errno has to be read before another call can
      // change it.
      if (errno != EEXIST) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    WriteAllAndSync(fd, text);
    close(fd);
    return;
  }
}

// The callers are noexcept, so an exception escaping here would call std::terminate and turn a
// failed report into the end of the program.
void WriteReportQuietly(TReportSource aSource, const std::string& aMessage) noexcept {
  try {
    WriteReport(aSource, aMessage);
  } catch (...) {
  }
}

// "Exception EClass" and the message of an exception.
std::string DescribeException(std::exception_ptr aError, bool& aHasMessage) {
  // Rethrowing is the way to reach the object behind an exception_ptr; typeid on the reference
  // then names the actual class, not std::exception. A null pointer or a type not derived from
  // std::exception gives an empty text and aHasMessage false.
  aHasMessage = false;
  if (!aError) return {};
  try {
    std::rethrow_exception(aError);
  } catch (const std::exception& e) {
    aHasMessage = true;
    return "Exception " + DemangledClassName(typeid(e)) + "\n" + e.what();
  } catch (...) {
  }
  return {};
}

void OnTerminate() { TExceptionHandler::HandleUnhandledException(std::current_exception()); }

}  // namespace

void TExceptionHandler::Install() {
  auto& s = State();
  std::terminate_handler previous = std::set_terminate(&OnTerminate);
  // On a repeated Install the previous handler is our own. Storing it would make
  // HandleUnhandledException reinstate itself instead of handing over to the earlier handler.
  if (previous != &OnTerminate) s.fPreviousTerminate = previous;
}

void TExceptionHandler::CheckCorrectExceptionHandlers() {
  if (std::get_terminate() != &OnTerminate)
    throw Exception("Application.OnException is not set correclty for our ExceptionHandler!");
}

void TExceptionHandler::StoreException(const std::string& aMessage) noexcept {
  WriteReportQuietly(TReportSource::rsStoredException, aMessage);
}

void TExceptionHandler::StoreFrozenException(const std::string& aMessage) noexcept {
  WriteReportQuietly(TReportSource::rsFrozenException, aMessage);
}

void TExceptionHandler::HandleApplicationException(std::exception_ptr aError) noexcept {
  try {
    bool hasMessage = false;
    std::string text = DescribeException(aError, hasMessage);
    if (!hasMessage) text = "Exception\nError without message.";
    // The report comes first and cannot throw, so the user still gets the message when no file
    // could be written.
    WriteReportQuietly(TReportSource::rsApplicationException, text + " at address " + std::string(8, '0'));
    // Cuts off the "Exception EClass" line, so the user sees the bare message while the report
    // keeps both.
    const size_t lineBreak = text.find('\n');
    ShowError(lineBreak == std::string::npos ? text : text.substr(lineBreak + 1), CurrentThreadId());
  } catch (...) {
  }
}

void TExceptionHandler::HandleUnhandledException(std::exception_ptr aError) noexcept {
  auto& s = State();
  // Done before anything else: a second terminate while the report is being made then goes to the
  // earlier handler or abort instead of coming back here.
  std::set_terminate(s.fPreviousTerminate ? s.fPreviousTerminate : std::abort);
  std::string message;
  try {
    bool hasMessage = false;
    message = DescribeException(aError, hasMessage);
    if (!hasMessage || message.empty()) message = "Error without message.";
    if (message.size() > 1024) message.resize(1024);
    WriteReport(TReportSource::rsUnhandledException, message);
  } catch (...) {
    // Reached when describing the error or building its report threw. The second attempt is quiet,
    // and message lives outside the try block so that whatever was gathered can still be used.
    WriteReportQuietly(TReportSource::rsSevereError, "Severe error: " + message);
  }
  // _exit skips static destructors and atexit handlers, which would otherwise run in a program
  // whose state is unknown.
  _exit(1);
}

void TExceptionHandler::StoreInfo(const std::string& aName, const std::string& aValue) {
  auto& s = State();
  // Held over both search and append, so two threads storing the same new name cannot each add an
  // item.
  std::lock_guard<std::recursive_mutex> guard(s.fLock);
  for (auto& item : s.fInfo)
    if (item.fName == aName) {
      item.fValue = aValue;
      item.fModified = NowDateTime();
      ++item.fCounter;
      return;
    }
  StoreInfoAlways(aName, aValue);
}

void TExceptionHandler::StoreInfoAlways(const std::string& aName, const std::string& aValue) {
  auto& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.fLock);
  const TDateTime now = NowDateTime();
  s.fInfo.push_back({aName, aValue, now, now, 1});
}

void TExceptionHandler::ShowError(const std::string& aMessage, uint32_t aThreadId) {
  auto& s = State();
  // Both thread tests must hold: passing the main thread's id from another thread shows nothing.
  if (s.fShuttingDown || !TMainThreadQueue::IsMainThread() || aThreadId != CurrentThreadId()) return;
  TSystemUtils::ShowErrorMessage(aMessage);
}

void TExceptionHandler::ShowErrorAsync(const std::string& aMessage) {
  if (State().fShuttingDown || !TMainThreadQueue::HasMainThread()) return;
  // The message is captured by copy because the task runs after this call has returned. The flags
  // are tested again inside, as shutdown may have begun meanwhile. A task that finds a message
  // open drops its own text rather than queueing it again.
  TMainThreadQueue::Post([aMessage] {
    auto& s = State();
    if (s.fShuttingDown || s.fAppState == TApplicationState::asTerminated || s.fOpenMessages > 0) return;
    ++s.fOpenMessages;
    // Swallowing the exception guarantees the decrement below; a count stuck at 1 would suppress
    // all later asynchronous messages.
    try {
      TSystemUtils::ShowErrorMessage(aMessage);
    } catch (...) {
    }
    --s.fOpenMessages;
  });
}

void TExceptionHandler::SetApplicationState(TApplicationState aState) {
  State().fAppState = aState;
  // Leaving asTerminated again does not lift the shutdown mark; only ResetForTesting clears it.
  if (aState == TApplicationState::asTerminated) SetShuttingDown();
}

void TExceptionHandler::SetShuttingDown() { State().fShuttingDown = true; }

void TExceptionHandler::SetUserInterfaceFacts(TUserInterfaceFacts aProc) {
  auto& s = State();
  // Reports call this callback with the same lock held, on whichever thread reports, so it must
  // not wait for a thread that may be storing a breadcrumb.
  std::lock_guard<std::recursive_mutex> guard(s.fLock);
  s.fFacts = std::move(aProc);
}

std::vector<std::string> TExceptionHandler::ReportLines(TReportSource aSource, const std::string& aMessage) {
  auto& s = State();
  const std::string stack = CallStackBlock();
  std::lock_guard<std::recursive_mutex> guard(s.fLock);
  // Builds the text without raising the error count or creating a file.
  return BuildReport(s, aSource, aMessage, stack);
}

uint32_t TExceptionHandler::ErrorCount() {
  auto& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.fLock);
  return s.fErrorCount;
}

void TExceptionHandler::ResetForTesting() {
  auto& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.fLock);
  s.fErrorCount = 0;
  s.fInfo.clear();
  s.fShuttingDown = false;
  s.fAppState = TApplicationState::asNone;
}

// ---- Size texts ----

std::string FormatByteSize(int64_t aBytes) {
  struct TUnit {
    int64_t size;
    const char* text;
  };
  static const TUnit kUnits[] = {{int64_t{1} << 30, "%.*f GB"}, {int64_t{1} << 20, "%.*f MB"}, {1024, "%.*f KB"}};
  // Units run from largest to smallest, so the first match wins. 1048575 bytes miss the MB unit,
  // give 1023.999 KB, lie within 1 percent of a whole number and read "1024 KB". Negative counts
  // match no unit and are printed as bytes.
  for (const auto& unit : kUnits)
    if (aBytes >= unit.size) {
      const double quotient = static_cast<double>(aBytes) / static_cast<double>(unit.size);
      const double whole = std::nearbyint(quotient);
      const double shown = std::fabs(quotient - whole) <= 0.01 * quotient ? whole : quotient;
      return SafeFormat(unit.text, {0, shown});
    }
  return SafeFormat(aBytes == 1 ? "%d byte" : "%d bytes", {aBytes});
}

std::string FormatSizeKB(int64_t aBytes) {
  // Subtracting first rounds up without the overflow that adding 1023 could cause near the
  // maximum: 1024 gives 1, 1025 gives 2.
  const int64_t kb = aBytes <= 0 ? 0 : (aBytes - 1) / 1024 + 1;
  return SafeFormat("%.0n KB", {static_cast<double>(kb)});
}

std::string FormatPrefixedValue(int aFamily, int aDigits, int64_t aValue) {
  static const char* const kPrefixes[3][6] = {{"k", "M", "G", "T", "P", "E"},
                                              {"Ki", "Mi", "Gi", "Ti", "Pi", "Ei"},
                                              {"K", "M", "G", "T", "P", "E"}};
  if (aFamily < 0 || aFamily > 2) aFamily = 0;
  const double base = aFamily == 0 ? 1000.0 : 1024.0;
  int chosen = -1;
  double unit = 1, next = base;
  // The last unit not above the value wins: 1500 in family 0 passes 1000 but not 1000000, so one
  // decimal gives "1.5 k". The units are doubles because the final multiplication exceeds the
  // int64_t range.
  for (int i = 0; i < 6; ++i, next *= base)
    if (static_cast<double>(aValue) >= next) {
      chosen = i;
      unit = next;
    }
  // Values below the first unit, negative ones included, ignore aDigits and end in a blank: "999
  // ".
  if (chosen < 0) return std::to_string(aValue) + " ";
  return SafeFormat("%.*f", {aDigits, static_cast<double>(aValue) / unit}) + " " + kPrefixes[aFamily][chosen];
}

}  // namespace vf
