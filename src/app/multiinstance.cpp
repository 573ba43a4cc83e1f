/*
 * Lets the running instances of one user find each other through sockets in a private folder, so
 * that a new launch can hand its arguments to one primary instance. Construction probes the other
 * sockets and tries a file lock; its holder is the primary. A later launch sends its arguments
 * with SendArgsToPrimaryInstance, which first appoints a primary if nobody claims the role. An
 * instance answers others only after SetMainWindow has opened its socket, and HandleMessage then
 * serves each request. An empty fFolder switches all of this off, and the instance runs alone.
 */
#include "app/multiinstance.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "app/commandlineargs.h"
#include "foundation/exceptionhandler.h"
#include "foundation/processlock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qt/localsocket.h"

namespace vf {

namespace {

// Four bytes without a closing zero, so sizeof gives exactly the length written and compared.
constexpr char kTag[4] = {'V', 'F', 'M', 'I'};
// Tag (4), version (2) and kind (1); HeaderKind reads the last two fields at offsets 4 to 6.
constexpr size_t kHeaderSize = 7;
// Combined with the kind of the question, so DecodeInstanceReply can tell that a reply belongs to
// what was asked.
constexpr uint8_t kReplyFlag = 0x80;
constexpr int kRequestTimeoutMs = 2000;
const char* const kSocketSuffix = ".socket";

// Low byte first, whatever the machine's byte order: 0x0102 is written as 02 01.
void PutUInt16(std::string& aOut, uint16_t aValue) {
  aOut += static_cast<char>(aValue & 0xFF);
  aOut += static_cast<char>(aValue >> 8);
}

// Low byte first, as TReader::UInt32 expects: 300 becomes 2C 01 00 00.
void PutUInt32(std::string& aOut, uint32_t aValue) {
  for (int i = 0; i < 4; ++i) aOut += static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

// The length counts bytes, not characters, and no terminator follows: "abc" takes 4 + 3 = 7 bytes.
void PutString(std::string& aOut, const std::string& aText) {
  PutUInt32(aOut, static_cast<uint32_t>(aText.size()));
  aOut += aText;
}

void PutHeader(std::string& aOut, uint8_t aKind) {
  aOut.append(kTag, sizeof kTag);
  PutUInt16(aOut, kInstanceMessageVersion);
  aOut += static_cast<char>(aKind);
}

// Reads little-endian values from a message, refusing to pass its end.
class TReader {
public:
  // Keeps only a reference, so the message must outlive the reader.
  explicit TReader(const std::string& aBytes) : fBytes(aBytes) {}
  size_t Remaining() const { return fBytes.size() - fPos; }
  // On failure neither the value nor the position changes. Each byte goes through uint8_t first,
  // because a signed char of 0x80 or more would spread its sign over the higher bytes.
  bool UInt32(uint32_t& aValue) {
    if (Remaining() < 4) return false;
    aValue = 0;
    for (int i = 0; i < 4; ++i) aValue |= static_cast<uint32_t>(static_cast<uint8_t>(fBytes[fPos + i])) << (8 * i);
    fPos += 4;
    return true;
  }
  // Checks the announced size against what is left before copying. A failure may come after aText
  // and the position have changed, so callers must give up the whole message.
  bool String(std::string& aText) {
    uint32_t size = 0;
    if (!UInt32(size) || size > Remaining()) return false;
    aText = fBytes.substr(fPos, size);
    fPos += size;
    // A zero byte is valid UTF-8 and would pass the decoder below, so it needs its own test.
    if (aText.find('\0') != std::string::npos) return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoded only for the error state; the converted text itself is not used.
    [[maybe_unused]] const QString text = decoder(QByteArrayView(aText.data(), static_cast<qsizetype>(aText.size())));
    return !decoder.hasError();
  }
  // Does no bounds check: callers skip the header only after HeaderKind has confirmed that it is
  // there.
  void Skip(size_t aCount) { fPos += aCount; }

private:
  const std::string& fBytes;
  size_t fPos = 0;
};

// The kind byte of a message with our tag and version, or nothing.
std::optional<uint8_t> HeaderKind(const std::string& aBytes) {
  // The size test must come first, since the code below indexes bytes 4 to 6 directly.
  if (aBytes.size() < kHeaderSize || aBytes.size() > kLocalMessageMaxSize ||
      aBytes.compare(0, sizeof kTag, kTag, sizeof kTag) != 0)
    return std::nullopt;
  const uint16_t version = static_cast<uint16_t>(static_cast<uint8_t>(aBytes[4]) |
                                                 (static_cast<uint8_t>(aBytes[5]) << 8));
  if (version != kInstanceMessageVersion) return std::nullopt;
  return static_cast<uint8_t>(aBytes[6]);
}

// A real folder (not a link) of this user that nobody else may use.
bool IsOwnPrivateFolder(const std::string& aPath) {
  // lstat describes a link itself instead of its target, so a link fails S_ISDIR. The mask 077
  // covers group and others: mode 0700 passes, 0750 does not.
  struct stat st;
  return !aPath.empty() && lstat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

// Called only when no usable answer came, so lrOk here means that the exchange worked but the
// reply did not decode.
std::string ResultText(TLocalRequestResult aResult) {
  switch (aResult) {
    case TLocalRequestResult::lrOk:
      return "the reply was malformed";
    case TLocalRequestResult::lrNoServer:
      return "nobody listens";
    case TLocalRequestResult::lrForeignPeer:
      return "the instance runs as another user";
    case TLocalRequestResult::lrTimeout:
      return "timed out";
    case TLocalRequestResult::lrFailed:
      break;
  }
  return "the connection failed";
}

// The identifier becomes part of the lock and socket file names, so a slash must not get through:
// "../x" is refused.
bool ValidUniqueId(const std::string& aId) {
  return !aId.empty() && aId.size() <= 64 && std::all_of(aId.begin(), aId.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
         });
}

}  // namespace

// Only imkArguments has a body: the count, the arguments, then the token. One argument "a.ttf"
// with an empty token gives 7 + 4 + 9 + 4 = 24 bytes; the other kinds are the bare header.
std::string EncodeInstanceMessage(const TInstanceMessage& aMessage) {
  std::string out;
  PutHeader(out, static_cast<uint8_t>(aMessage.fKind));
  if (aMessage.fKind != TInstanceMessageKind::imkArguments) return out;
  PutUInt32(out, static_cast<uint32_t>(aMessage.fArgs.size()));
  for (const std::string& arg : aMessage.fArgs) PutString(out, arg);
  PutString(out, aMessage.fActivationToken);
  return out;
}

// Accepts a message only if it is consumed exactly; the layout must stay in step with
// EncodeInstanceMessage.
std::optional<TInstanceMessage> DecodeInstanceMessage(const std::string& aBytes) {
  const auto kind = HeaderKind(aBytes);
  if (!kind) return std::nullopt;
  TInstanceMessage message;
  TReader reader(aBytes);
  reader.Skip(kHeaderSize);
  switch (*kind) {
    case static_cast<uint8_t>(TInstanceMessageKind::imkIsPrimary):
    case static_cast<uint8_t>(TInstanceMessageKind::imkBecomePrimary):
      message.fKind = static_cast<TInstanceMessageKind>(*kind);
      break;
    case static_cast<uint8_t>(TInstanceMessageKind::imkArguments): {
      message.fKind = TInstanceMessageKind::imkArguments;
      uint32_t count = 0;
      // Every entry takes at least its 4-byte count.
      if (!reader.UInt32(count) || count > reader.Remaining() / 4) return std::nullopt;
      // The bound above keeps a false count from reserving huge memory: with 12 bytes left, at
      // most 3 entries are believed.
      message.fArgs.reserve(count);
      for (uint32_t i = 0; i < count; ++i) {
        std::string arg;
        if (!reader.String(arg)) return std::nullopt;
        message.fArgs.push_back(std::move(arg));
      }
      // Present even when empty, as a zero length, so a message that ends after its arguments is
      // refused.
      if (!reader.String(message.fActivationToken)) return std::nullopt;
      break;
    }
    default:
      return std::nullopt;
  }
  if (reader.Remaining() != 0) return std::nullopt;
  return message;
}

std::string EncodeInstanceReply(TInstanceMessageKind aKind, uint32_t aAnswer) {
  std::string out;
  PutHeader(out, static_cast<uint8_t>(kReplyFlag | static_cast<uint8_t>(aKind)));
  PutUInt32(out, aAnswer);
  return out;
}

// The exact size of 11 bytes is checked up front, so the read below cannot fail and its result
// needs no test.
std::optional<uint32_t> DecodeInstanceReply(const std::string& aBytes, TInstanceMessageKind aKind) {
  const auto kind = HeaderKind(aBytes);
  if (!kind || *kind != (kReplyFlag | static_cast<uint8_t>(aKind)) || aBytes.size() != kHeaderSize + 4)
    return std::nullopt;
  TReader reader(aBytes);
  reader.Skip(kHeaderSize);
  uint32_t answer = 0;
  reader.UInt32(answer);
  return answer;
}

// ---- TMultiInstanceHandler ----

std::string TMultiInstanceHandler::InstanceFolder() {
  // The runtime folder is preferred; otherwise a folder in the temporary folder serves, with the
  // user id in its name to keep users apart. An empty result makes the constructor run without
  // other instances.
  std::string base = RuntimeFolder();
  if (!IsOwnPrivateFolder(base)) {
    base = JoinPath(TempFolder(), "vellumforge-" + std::to_string(geteuid()));
    if (!ForcePrivateFolder(base)) return {};
  }
  const std::string folder = JoinPath(JoinPath(base, "Quillstone"), "Vellumforge");
  if (!ForcePrivateFolder(folder) || !IsOwnPrivateFolder(folder)) return {};
  return folder;
}

TMultiInstanceHandler::TMultiInstanceHandler(const std::string& aUniqueId)
    : TMultiInstanceHandler(aUniqueId, InstanceFolder()) {}

TMultiInstanceHandler::TMultiInstanceHandler(const std::string& aUniqueId, const std::string& aFolder)
    : fUniqueId(aUniqueId), fFolder(aFolder), fContext(std::make_unique<QObject>()) {
  // Must precede the lock, whose file name is built from the identifier.
  if (!ValidUniqueId(aUniqueId)) RaiseError("Create: Invalid instance identifier \"%s\"", {aUniqueId});
  if (fFolder.empty() || !IsOwnPrivateFolder(fFolder)) {
    Log("No private instance folder: this instance runs on its own");
    fFolder.clear();
    return;
  }
  fLock = std::make_unique<TFileProcessLock>(fFolder, fUniqueId, fUniqueId + ".lock");
  // The lock is tried only when no other instance was found. Two launches at the same moment may
  // both find nobody, and then the lock lets just one become primary.
  fPrimaryInstance = FindOtherInstances().empty() && fLock->TryLock();
}

// With the order reversed, another instance could take the lock while this one still answered that
// it is primary.
TMultiInstanceHandler::~TMultiInstanceHandler() {
  // Stop answering first, then give up the primary's lock.
  fServer.reset();
  fLock.reset();
}

void TMultiInstanceHandler::Log(const std::string& aLine) const {
  if (fLogProc)
    fLogProc(aLine);
  else
    LogTrace(aLine);
}

// Identifier "vf" and process 1234 give "vf-1234.socket". FindOtherInstances recognises this
// pattern, so the two must change together.
std::string TMultiInstanceHandler::SocketPath(long aPid) const {
  return JoinPath(fFolder, fUniqueId + "-" + std::to_string(aPid) + kSocketSuffix);
}

// Besides listing, this deletes dead sockets. Every question may wait for the timeout, so silent
// instances slow the search one after another.
std::vector<TMultiInstanceHandler::TOtherInstance> TMultiInstanceHandler::FindOtherInstances() const {
  struct TCandidate {
    std::string fPath;
    struct timespec fTime;
  };
  std::vector<TCandidate> candidates;
  const std::string prefix = fUniqueId + "-";
  const std::string own = SocketPath(static_cast<long>(getpid()));
  if (DIR* dir = opendir(fFolder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      const std::string suffix = kSocketSuffix;
      if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      const std::string path = JoinPath(fFolder, name);
      struct stat st;
      // Skips this process's own socket, and anything that is not a socket of this user, so
      // nothing else is contacted or removed below.
      if (path == own || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) continue;
      candidates.push_back({path, st.st_mtim});
    }
    closedir(dir);
  }
  // The instances in the order they started.
  std::stable_sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
    if (a.fTime.tv_sec != b.fTime.tv_sec) return a.fTime.tv_sec < b.fTime.tv_sec;
    if (a.fTime.tv_nsec != b.fTime.tv_nsec) return a.fTime.tv_nsec < b.fTime.tv_nsec;
    return a.fPath < b.fPath;
  });
  std::vector<TOtherInstance> found;
  TInstanceMessage question;
  question.fKind = TInstanceMessageKind::imkIsPrimary;
  for (const TCandidate& candidate : candidates) {
    Log("Sending message to other instance: " + candidate.fPath);
    std::string reply;
    const TLocalRequestResult result =
        LocalSocketRequest(candidate.fPath, EncodeInstanceMessage(question), reply, kRequestTimeoutMs);
    if (result == TLocalRequestResult::lrNoServer) {
      // Left by an instance that died.
      Log("Removing the socket of an instance that ended: " + candidate.fPath);
      // Only lrNoServer leads here; after a timeout the instance may just be busy, and its socket
      // must stay.
      RemoveFile(candidate.fPath);
      continue;
    }
    const auto answer =
        result == TLocalRequestResult::lrOk ? DecodeInstanceReply(reply, question.fKind) : std::nullopt;
    if (!answer) Log("Failed to send message: " + ResultText(result));
    // An empty answer compares unequal, so an instance that failed to reply is still listed, as
    // not primary. That also keeps the constructor from claiming the role.
    found.push_back({candidate.fPath, answer == kInstanceAnswerPrimary});
  }
  return found;
}

// Gives nothing for a failed exchange and for a malformed reply alike; callers compare the result
// with the one answer they need.
std::optional<uint32_t> TMultiInstanceHandler::Ask(const std::string& aPath, const TInstanceMessage& aMessage) const {
  std::string reply;
  const TLocalRequestResult result = LocalSocketRequest(aPath, EncodeInstanceMessage(aMessage), reply, kRequestTimeoutMs);
  const auto answer = result == TLocalRequestResult::lrOk ? DecodeInstanceReply(reply, aMessage.fKind) : std::nullopt;
  if (!answer) Log("Failed to send message: " + ResultText(result));
  return answer;
}

bool TMultiInstanceHandler::SendArgsToPrimaryInstance() { return SendArgsToPrimaryInstance(ProgramArguments()); }

// True only if a primary confirmed that it took the arguments; on false they remain the caller's
// to handle.
bool TMultiInstanceHandler::SendArgsToPrimaryInstance(const std::vector<std::string>& aArgs) {
  Log("SendArgsToPrimaryInstance");
  if (fFolder.empty()) return false;
  const std::vector<TOtherInstance> others = FindOtherInstances();
  if (others.empty()) return false;
  Log("SendArgsToOtherInstance: " + std::to_string(others.size()) + " other instances found!");
  std::string target;
  for (const TOtherInstance& other : others)
    if (other.fIsPrimary) {
      target = other.fPath;
      break;
    }
  // Nobody claims the role, for example because the primary has ended. The others are ordered in
  // starting order until one reports that it is primary.
  if (target.empty()) {
    TInstanceMessage order;
    order.fKind = TInstanceMessageKind::imkBecomePrimary;
    for (const TOtherInstance& other : others) {
      Log("Sending message to other instance: " + other.fPath);
      if (Ask(other.fPath, order) == kInstanceAnswerPrimary) {
        target = other.fPath;
        break;
      }
    }
  }
  if (target.empty()) return false;
  Log("Sending arguments to other instance!!");
  TInstanceMessage message;
  message.fKind = TInstanceMessageKind::imkArguments;
  for (const std::string& arg : aArgs)
    if (!arg.empty()) message.fArgs.push_back(arg);
  // The desktop's activation token for this launch, passed on so that the other instance can use
  // it to bring its window forward.
  if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN")) message.fActivationToken = token;
  // HeaderKind drops anything above this limit, so sending it would be pointless.
  if (EncodeInstanceMessage(message).size() > kLocalMessageMaxSize) {
    Log("The arguments are too long to forward");
    return false;
  }
  return Ask(target, message) == kInstanceAnswerAccepted;
}

// A second call replaces the callback but keeps the running server. If listening fails, the
// instance goes on without being reachable.
void TMultiInstanceHandler::SetMainWindow(TActivationCallback aActivate) {
  fActivate = std::move(aActivate);
  if (fFolder.empty() || fServer) return;
  auto server = std::make_unique<TLocalMessageServer>(
      [this](const std::string& aBytes) { return HandleMessage(aBytes); },
      [this](const std::string& aLine) { Log(aLine); }, geteuid(), kRequestTimeoutMs);
  const std::string path = SocketPath(static_cast<long>(getpid()));
  if (!server->Listen(path)) {
    Log("Failed to listen at " + path);
    return;
  }
  // Stored only after Listen succeeded, so a set fServer means listening and a later call can try
  // again after a failure.
  fServer = std::move(server);
}

std::optional<std::string> TMultiInstanceHandler::HandleMessage(const std::string& aBytes) {
  const auto message = DecodeInstanceMessage(aBytes);
  if (!message) {
    Log("Dropped a malformed message of " + std::to_string(aBytes.size()) + " bytes");
    return std::nullopt;
  }
  switch (message->fKind) {
    case TInstanceMessageKind::imkIsPrimary:
      Log("Received other instance message!");
      Log(std::string("Being asked if I am primary: ") + (fPrimaryInstance ? "True" : "False"));
      return EncodeInstanceReply(message->fKind,
                                 fPrimaryInstance ? kInstanceAnswerPrimary : kInstanceAnswerNotPrimary);
    case TInstanceMessageKind::imkBecomePrimary:
      Log("Received other instance message!");
      // The lock decides between instances ordered at the same time.
      if (!fPrimaryInstance && fLock && fLock->TryLock()) {
        fPrimaryInstance = true;
        Log("I'm being told to become primary!, so now I am!");
      }
      // Answers with the state after the attempt, so an instance that was already primary also
      // says yes and repeating the order does no harm.
      return EncodeInstanceReply(message->fKind,
                                 fPrimaryInstance ? kInstanceAnswerPrimary : kInstanceAnswerNotPrimary);
    case TInstanceMessageKind::imkArguments: {
      if (!fPrimaryInstance) return EncodeInstanceReply(message->fKind, kInstanceAnswerRefused);
      Log("Processing forwarded arguments");
      // Copied because the decoded message is gone when the timer fires. The timer is tied to
      // fContext, so destroying the handler cancels the pending call that uses this.
      std::vector<std::string> args;
      for (const std::string& arg : message->fArgs)
        if (!arg.empty()) args.push_back(arg);
      // After the reply: opening the documents may take longer than the
      // sender waits.
      QTimer::singleShot(0, fContext.get(), [this, args = std::move(args), token = message->fActivationToken] {
        // The window is activated after the arguments are dispatched; an exception from
        // dispatching skips the activation.
        try {
          TCommandLineArgsProcessor::DispatchArgs(TCommandLineArgsSource::casOtherInstance, args);
          if (fActivate) fActivate(token);
        } catch (...) {
          // Nothing may leave through the event loop.
          TExceptionHandler::HandleApplicationException(std::current_exception());
        }
      });
      // Confirms only that the work is queued, not that any document has opened.
      return EncodeInstanceReply(message->fKind, kInstanceAnswerAccepted);
    }
  }
  return std::nullopt;
}

}  // namespace vf
