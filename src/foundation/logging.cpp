/*
 * Runs a worker thread that empties a message queue, lays messages out as bytes and keeps the last
 * fatal text. Enqueue fills the queue and signals; Execute wakes and lets Flush take the whole
 * batch. fCriticalSection guards the queue and the two flags, fTagLock the tag names, and no
 * method holds both. Fatal messages bypass the queue and go straight to the exception handler.
 */
#include "foundation/logging.h"

#include <algorithm>
#include <cstring>

#include "foundation/exceptionhandler.h"
#include "foundation/textconv.h"
#include "platform/threadnames.h"

namespace vf {

std::vector<uint8_t> PackPipeMessage(const TNamedPipeObject& aMessage) {
  // The text is cut to 8096 units, which makes the largest message 30 + 2 * 8096 = 16222 bytes,
  // exactly kPipeBufferSize. It also ends at its first NUL.
  std::u16string text = aMessage.LogMessage.substr(0, kPipeMaxTextUnits);
  if (auto nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  const uint32_t length = static_cast<uint32_t>(text.size());
  const uint32_t size = 30 + 2 * length;
  std::vector<uint8_t> out(size);
  auto le32 = [&](size_t aOffset, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[aOffset + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  le32(0, size);
  le32(4, aMessage.ConnectID);
  le32(8, aMessage.ThreadID);
  uint64_t timeBits;
  // Copying the bits into an integer lets the shifts write the double in little-endian order on
  // any host.
  std::memcpy(&timeBits, &aMessage.Time, 8);
  for (int i = 0; i < 8; ++i) out[12 + i] = static_cast<uint8_t>(timeBits >> (8 * i));
  const uint16_t type = static_cast<uint16_t>(aMessage.MessageType);
  out[20] = static_cast<uint8_t>(type);
  out[21] = static_cast<uint8_t>(type >> 8);
  le32(22, static_cast<uint32_t>(aMessage.Tag));
  le32(26, length);
  for (uint32_t i = 0; i < length; ++i) {
    out[30 + 2 * i] = static_cast<uint8_t>(text[i]);
    out[31 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
  }
  return out;
}

// An empty server name means the local machine, written "." in a pipe path.
TPipeClient::TPipeClient(const std::string& aServerName, const std::string& aPipeName) {
  fPipeName = "\\\\" + (aServerName.empty() ? std::string(".") : aServerName) + "\\pipe\\" + aPipeName;
}

std::string TPipeClient::SendMessage(const TNamedPipeObject&) {
  // No log server exists on this platform; the message is dropped.
  return {};
}

TLogClient::TLogClient() {
  fActive = true;
  fThread = std::thread([this] { Execute(); });
}

// The flags are set under the lock so the worker cannot miss them between its test and its wait.
// The join must finish before the members the thread uses are destroyed.
TLogClient::~TLogClient() {
  {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    fTerminated = true;
    fSignalled = true;
  }
  fEventObject.notify_all();
  if (fThread.joinable()) fThread.join();
  fActive = false;
}

// Names match without regard to ASCII case. The first gets 1000, the next 1001; names are never
// removed, so a number stays valid for the client's life.
uint32_t TLogClient::LogRegTag(const std::string& aName) {
  std::lock_guard<std::mutex> guard(fTagLock);
  auto it = std::find_if(fRegLogTags.begin(), fRegLogTags.end(),
                         [&](const std::string& s) { return SameTextAscii(s, aName); });
  if (it != fRegLogTags.end()) return logtag::FirstRegistered + static_cast<uint32_t>(it - fRegLogTags.begin());
  fRegLogTags.push_back(aName);
  return logtag::FirstRegistered + static_cast<uint32_t>(fRegLogTags.size() - 1);
}

std::vector<std::string> TLogClient::RegisteredTags() const {
  std::lock_guard<std::mutex> guard(fTagLock);
  return fRegLogTags;
}

// Switching off also discards what is queued; the worker thread keeps running.
void TLogClient::SetActive(bool aValue) {
  fActive = aValue;
  if (!aValue) {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    fLogMessages.clear();
  }
}

void TLogClient::Enqueue(std::unique_ptr<TNamedPipeObject> aMessage) {
  {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    fLogMessages.push_back(std::move(aMessage));
    fSignalled = true;
  }
  fEventObject.notify_one();
}

void TLogClient::Flush() {
  std::vector<std::unique_ptr<TNamedPipeObject>> taken;
  {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    // Swapping the queue out keeps the lock short, so Enqueue need not wait while messages are
    // sent.
    taken.swap(fLogMessages);
  }
  for (auto& message : taken) {
    if (fLogSignature == 0) continue;  // never connected in this configuration
    message->ConnectID = fLogSignature;
    fPipeClient.SendMessage(*message);
  }
}

void TLogClient::Execute() {
  SetCurrentThreadName("TLogClient");
  try {
    Flush();
    for (;;) {
      std::unique_lock<std::mutex> lock(fCriticalSection);
      // The flag catches a signal sent before the wait began and filters out spurious wakeups.
      fEventObject.wait(lock, [this] { return fSignalled; });
      fSignalled = false;
      bool terminated = fTerminated;
      lock.unlock();
      // Runs before the termination test, so messages queued ahead of the shutdown still get their
      // turn.
      Flush();
      if (terminated) break;
    }
  } catch (...) {
  }
}

namespace {
// Function-local statics exist from first use on, so a fatal message logged during static
// initialization finds them ready.
std::mutex& FatalLock() {
  static std::mutex m;
  return m;
}
std::string& FatalMessage() {
  static std::string s;
  return s;
}
}  // namespace

void TLogCollector::LogFatal(const std::string& aText) {
  {
    // The lock is released before the report is written, so LastFatalMessage can be called
    // meanwhile without blocking.
    std::lock_guard<std::mutex> guard(FatalLock());
    FatalMessage() = aText;
  }
  // The fatal message goes into an error report at once.
  TExceptionHandler::StoreException(aText);
}

void TLogCollector::LogFatal(std::string_view aFormat, const TFormatArgs& aArgs) { LogFatal(SafeFormat(aFormat, aArgs)); }

std::string TLogCollector::LastFatalMessage() {
  std::lock_guard<std::mutex> guard(FatalLock());
  return FatalMessage();
}

void LogCollectorInitializer(TInitializerEvent aEvent) {
  switch (aEvent) {
    case TInitializerEvent::ieRegister:
      TUnitInitializer::Register(&LogCollectorInitializer, initpriority::LogCollector);
      break;
    case TInitializerEvent::ieInitialize:
      break;  // created on first use
    case TInitializerEvent::ieFinalize:
      // Destroying the client stops and joins its thread.
      TLogCollector::FreeInstance();
      break;
  }
}

}  // namespace vf
