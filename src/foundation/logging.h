// The logging front end. All code logs through TLogCollector; its single
// instance, TLogClient, keeps the tag registry and a message queue on its own
// thread. In the shipped configuration the queueing entry points are empty and
// the client never connects, so no line leaves the process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/format.h"
#include "foundation/singleton.h"
#include "foundation/unitinitializer.h"

namespace vf {

// Built-in log tags.
namespace logtag {
constexpr uint32_t Info = 0;
constexpr uint32_t FontIssue = 100;
constexpr uint32_t Performance = 200;
constexpr uint32_t Garbage = 210;
constexpr uint32_t Thread = 300;
constexpr uint32_t SQLite = 400;
constexpr uint32_t Progress = 500;
constexpr uint32_t Console = 600;
constexpr uint32_t Object = 700;
constexpr uint32_t Order = 800;
constexpr uint32_t RuntimeObjects = 1234;
constexpr uint32_t Communication = 2500;
constexpr uint32_t Important = 2900;
constexpr uint32_t Warning = 6666;
constexpr uint32_t Fatal = 8877;
constexpr uint32_t Error = 9999;
constexpr uint32_t FirstRegistered = 1000;
}  // namespace logtag

enum class TMessageType : uint16_t { mtCommand, mtInfo, mtWatch, mtCounterTouch, mtCounterRelease, mtSystem, mtAlert };

// One queued log message.
struct TNamedPipeObject {
  uint32_t ConnectID = 0;
  uint32_t ThreadID = 0;
  double Time = 0;
  TMessageType MessageType = TMessageType::mtInfo;
  int32_t Tag = 0;
  std::u16string LogMessage;
};

// The wire form of one message: little-endian, 30 header bytes and the text.
constexpr size_t kPipeBufferSize = 16222;
constexpr size_t kPipeMaxTextUnits = 8096;
std::vector<uint8_t> PackPipeMessage(const TNamedPipeObject& aMessage);

// The client end of the log server's pipe. There is no log server on this
// platform: sending answers with an empty reply at once.
class TPipeClient : public TObjectEx {
public:
  TPipeClient(const std::string& aServerName, const std::string& aPipeName);
  const std::string& PipeName() const { return fPipeName; }
  std::string SendMessage(const TNamedPipeObject& aMessage);

private:
  std::string fPipeName;
};

class TLogClient : public TObjectEx {
public:
  TLogClient();
  ~TLogClient() override;

  uint32_t LogRegTag(const std::string& aName);
  void SetActive(bool aValue);
  void SetInstant(bool aValue) { fInstant = aValue; }
  bool Active() const { return fActive; }
  // The registered names in order (tag 1000 + index).
  std::vector<std::string> RegisteredTags() const;

  void LogString(const std::string&, uint32_t) {}
  void LogAlert(const std::string&, uint32_t) {}
  void LogCommand(const std::string&, uint32_t) {}

private:
  void Execute();
  void Flush();
  void Enqueue(std::unique_ptr<TNamedPipeObject> aMessage);

  TPipeClient fPipeClient{"", "QS_LogServer_1"};
  std::mutex fCriticalSection;
  std::condition_variable fEventObject;
  bool fSignalled = false;
  bool fTerminated = false;
  std::vector<std::unique_ptr<TNamedPipeObject>> fLogMessages;
  uint32_t fLogSignature = 0;
  bool fActive = false;
  bool fInstant = false;
  mutable std::mutex fTagLock;
  std::vector<std::string> fRegLogTags;
  std::thread fThread;
};

// The facade through which all code logs.
class TLogCollector : public TSingleton<TLogClient> {
public:
  static uint32_t RegLogTag(const std::string& aName) { return Instance().LogRegTag(aName); }
  static void LogCommand(const std::string&, uint32_t) {}
  static void LogAlert(const std::string&, uint32_t) {}
  static void LogString(const std::string&, uint32_t) {}
  static void LogWarning(const std::string&) {}
  static void LogWarning(std::string_view, const TFormatArgs&) {}
  static void LogError(const std::string&) {}
  static void LogError(std::string_view, const TFormatArgs&) {}
  static void TouchCounter(const std::string&) {}
  static void ReleaseCounter(const std::string&) {}
  static void WatchValue(const std::string&, int64_t) {}
  static void WatchValue(const std::string&, const std::string&) {}
  static void CleanUp() {}

  // A fatal message is kept and written into an error report; neither
  // overload lets an exception escape.
  static void LogFatal(const std::string& aText);
  static void LogFatal(std::string_view aFormat, const TFormatArgs& aArgs);
  static std::string LastFatalMessage();
};

// The unit-initializer procedure of the log collector (priority 0).
void LogCollectorInitializer(TInitializerEvent aEvent);

}  // namespace vf
