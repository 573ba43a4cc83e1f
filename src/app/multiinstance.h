// Single-instance handling: a start with arguments while the program runs
// hands them to the running (primary) instance and ends.
//
// Every instance that has its main window answers other starts on a socket of
// its own, "<id>-<pid>.socket", in the instance folder; the primary instance
// also holds the lock file "<id>.lock" there. A start is primary when no other
// instance answers and it gets the lock. A start that is not primary asks the
// instances in the order they started; when none is primary (the primary
// ended), it orders them, in that order, to become primary, and the first that
// gets the lock does. Socket files of instances that died are removed.
//
// The instance folder is $XDG_RUNTIME_DIR/Quillstone/Vellumforge when the
// runtime folder is a real folder of the user that only the user can use;
// otherwise a private folder of the user in the temporary folder, created with
// mode 0700 and checked (a real folder, owned by the user) before use. When
// neither can be had, every start runs on its own.
//
// Messages (see EncodeInstanceMessage) are versioned and carry a list of UTF-8
// strings: arguments are never joined into one text, so blanks inside paths
// survive and no argument is lost; empty arguments are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"

class QObject;

namespace vf {

class TFileProcessLock;
class TLocalMessageServer;

class EMultiInstanceHandlerException : public Exception { using Exception::Exception; };

enum class TInstanceMessageKind : uint8_t { imkIsPrimary = 1, imkBecomePrimary = 2, imkArguments = 3 };

// The answers: to both questions 2 for primary, 1 for not; to arguments 1 for
// accepted, 0 for not.
constexpr uint32_t kInstanceAnswerPrimary = 2;
constexpr uint32_t kInstanceAnswerNotPrimary = 1;
constexpr uint32_t kInstanceAnswerAccepted = 1;
constexpr uint32_t kInstanceAnswerRefused = 0;

constexpr uint16_t kInstanceMessageVersion = 1;

struct TInstanceMessage {
  TInstanceMessageKind fKind = TInstanceMessageKind::imkIsPrimary;
  std::vector<std::string> fArgs;
  std::string fActivationToken;
};

// "VFMI", the 16-bit version and the kind byte; arguments add a 32-bit count,
// each argument as a 32-bit byte count and its UTF-8 bytes, and the activation
// token in the same form. All numbers little-endian.
std::string EncodeInstanceMessage(const TInstanceMessage& aMessage);
// Nothing for anything malformed: another tag or version, an unknown kind,
// counts past the end, bytes after the end, text that is not UTF-8 or holds
// a zero byte, more than the local socket's size limit.
std::optional<TInstanceMessage> DecodeInstanceMessage(const std::string& aBytes);
// A reply: "VFMI", version, 0x80 + the request's kind, a 32-bit answer.
std::string EncodeInstanceReply(TInstanceMessageKind aKind, uint32_t aAnswer);
std::optional<uint32_t> DecodeInstanceReply(const std::string& aBytes, TInstanceMessageKind aKind);

// Brings the main window to the front; the token is the second start's
// XDG_ACTIVATION_TOKEN, empty when it had none.
using TActivationCallback = std::function<void(const std::string& aActivationToken)>;
using TInstanceLogProc = std::function<void(const std::string& aLine)>;

class TMultiInstanceHandler : public TObjectEx {
public:
  // aUniqueId: letters, digits, '.', '_' and '-' only (it names files).
  explicit TMultiInstanceHandler(const std::string& aUniqueId);
  TMultiInstanceHandler(const std::string& aUniqueId, const std::string& aFolder);
  ~TMultiInstanceHandler() override;
  TMultiInstanceHandler(const TMultiInstanceHandler&) = delete;
  TMultiInstanceHandler& operator=(const TMultiInstanceHandler&) = delete;

  bool PrimaryInstance() const { return fPrimaryInstance; }
  const std::string& Folder() const { return fFolder; }

  // Forwards this process's arguments (or aArgs); true only when a running
  // instance accepted them. Every request waits at most 2 s.
  bool SendArgsToPrimaryInstance();
  bool SendArgsToPrimaryInstance(const std::vector<std::string>& aArgs);

  // Starts answering other starts on this thread's event loop. Forwarded lists
  // reach TCommandLineArgsProcessor::DispatchArgs as casOtherInstance on this
  // thread, then aActivate runs.
  void SetMainWindow(TActivationCallback aActivate);

  // Where the log lines go (the logging service when unset).
  void SetLogProc(TInstanceLogProc aProc) { fLogProc = std::move(aProc); }

  // The checked instance folder, created when missing; empty when none can be had.
  static std::string InstanceFolder();

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EMultiInstanceHandlerException>(); }

private:
  struct TOtherInstance {
    std::string fPath;
    bool fIsPrimary = false;
  };

  void Log(const std::string& aLine) const;
  std::string SocketPath(long aPid) const;
  std::vector<TOtherInstance> FindOtherInstances() const;
  std::optional<uint32_t> Ask(const std::string& aPath, const TInstanceMessage& aMessage) const;
  std::optional<std::string> HandleMessage(const std::string& aBytes);

  std::string fUniqueId;
  std::string fFolder;
  std::unique_ptr<TFileProcessLock> fLock;
  bool fPrimaryInstance = true;
  std::unique_ptr<TLocalMessageServer> fServer;
  std::unique_ptr<QObject> fContext;
  TActivationCallback fActivate;
  TInstanceLogProc fLogProc;
};

}  // namespace vf
