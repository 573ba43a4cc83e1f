/*
 * Turns command lines into a list of strings and passes it to one process-wide handler.
 * ProcessDefault takes the arguments the system has split, ProcessManually splits a single text,
 * and both end in DispatchArgs. The handler lives in Slot, whose mutex is held for each read or
 * write of it. Arguments dispatched before a handler is set are logged and then dropped, not
 * queued, so the handler has to be installed first.
 */
#include "app/commandlineargs.h"

#include <mutex>
#include <utility>

#include "platform/process.h"

namespace vf {

namespace {

struct THandlerSlot {
  std::mutex fLock;
  TCommandLineHandler fHandler;
};

// Built on first use, so it is ready even for a call made during static initialization.
THandlerSlot& Slot() {
  static THandlerSlot slot;
  return slot;
}

const TCommandLineArgsProcessor& Log() {
  static const TCommandLineArgsProcessor logger;
  return logger;
}

std::string JoinedForLog(const std::vector<std::string>& aArgs) {
  std::string text;
  for (const std::string& arg : aArgs) {
    text += arg;
    text += '\n';
  }
  return text;
}

bool IsTrimmed(char aChar) { return static_cast<unsigned char>(aChar) <= ' '; }

// Trims by moving two indexes inwards, so "  /open  " is added as "/open" and an entry of blanks
// adds nothing. The text is cleared in either case, ready for the next entry.
void EndEntry(std::string& aEntry, std::vector<std::string>& aList) {
  size_t first = 0;
  size_t last = aEntry.size();
  while (first < last && IsTrimmed(aEntry[first])) ++first;
  while (last > first && IsTrimmed(aEntry[last - 1])) --last;
  if (last > first) aList.push_back(aEntry.substr(first, last - first));
  aEntry.clear();
}

}  // namespace

std::string CommandLineArgsSourceName(TCommandLineArgsSource aSource) {
  switch (aSource) {
    case TCommandLineArgsSource::casUnknown:
      return "Unknown";
    case TCommandLineArgsSource::casShell:
      return "Shell";
    case TCommandLineArgsSource::casOtherInstance:
      return "Other instance";
    case TCommandLineArgsSource::casInternal:
      return "Internal";
  }
  return "Unknown";
}

uint32_t TCommandLineArgsProcessor::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "CommandLineArgs");
}

void TCommandLineArgsProcessor::SetCommandLineHandler(TCommandLineHandler aHandler) {
  std::lock_guard<std::mutex> guard(Slot().fLock);
  Slot().fHandler = std::move(aHandler);
}

bool TCommandLineArgsProcessor::HasCommandLineHandler() {
  std::lock_guard<std::mutex> guard(Slot().fLock);
  return static_cast<bool>(Slot().fHandler);
}

void TCommandLineArgsProcessor::ProcessDefault() {
  Log().LogTrace("ProcessDefault");
  DispatchArgs(TCommandLineArgsSource::casShell, ProgramArguments());
}

std::vector<std::string> TCommandLineArgsProcessor::SplitCommandLine(const std::string& aText) {
  std::vector<std::string> list;
  std::string entry;
  bool quoted = false;
  for (const char c : aText) {
    // A blank is no separator: "a b" stays one entry even without quotes.
    if (c == '\t' || c == '\x14') {
      if (quoted)
        entry += c;
      else
        EndEntry(entry, list);
    } else if (c == '"') {
      // Only the closing quote ends an entry. Text directly before an opening quote joins the run,
      // so ab"c d" gives the single entry abc d.
      if (quoted) EndEntry(entry, list);
      quoted = !quoted;
    } else {
      entry += c;
    }
  }
  // The last entry has no separator after it; this also keeps the text of a quote that was never
  // closed.
  EndEntry(entry, list);
  return list;
}

void TCommandLineArgsProcessor::ProcessManually(TCommandLineArgsSource aSource, const std::string& aText) {
  Log().LogTraceFmt("ProcessManually From: %s", {CommandLineArgsSourceName(aSource)});
  DispatchArgs(aSource, SplitCommandLine(aText));
}

void TCommandLineArgsProcessor::DispatchArgs(TCommandLineArgsSource aSource, const std::vector<std::string>& aArgs) {
  Log().LogTraceFmt("Processing args: \"%s\"", {JoinedForLog(aArgs)});
  TCommandLineHandler handler;
  {
    std::lock_guard<std::mutex> guard(Slot().fLock);
    handler = Slot().fHandler;
  }
  // Called outside the lock: the handler may replace itself.
  if (handler) handler(aSource, aArgs);
}

}  // namespace vf
