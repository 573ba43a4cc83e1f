// Messages between processes of one user through a local (Unix domain)
// socket. One connection carries one request and its reply, each framed as a
// 32-bit little-endian byte count followed by that many bytes (1 to
// kLocalMessageMaxSize). Both ends check the other's user id (SO_PEERCRED)
// and refuse a peer of another user; the server's socket file is accessible
// to its user only. Every wait has a time-out, and the server drops a client
// whose message is oversized, malformed or not complete within its time-out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vf {

constexpr uint32_t kLocalMessageMaxSize = 1u << 20;

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> LocalPeerUserId(int aSocket);

enum class TLocalRequestResult : uint8_t {
  lrOk,
  lrNoServer,     // nobody listens there (a socket file left behind, or none)
  lrForeignPeer,  // the server runs as another user
  lrTimeout,
  lrFailed        // the connection broke or the reply was malformed
};

// Sends aMessage to the server at aPath and reads its reply, within aTimeoutMs
// in all. Blocking; needs no event loop.
TLocalRequestResult LocalSocketRequest(const std::string& aPath, const std::string& aMessage, std::string& aReply,
                                       int aTimeoutMs);

// The server end, driven by the event loop of the thread that creates it.
class TLocalMessageServer {
public:
  // Answers a request; no answer closes the connection without a reply.
  using THandler = std::function<std::optional<std::string>(const std::string& aMessage)>;
  // Receives a line for each connection or message that was dropped.
  using TLogProc = std::function<void(const std::string& aLine)>;

  TLocalMessageServer(THandler aHandler, TLogProc aLog, uid_t aAllowedUser, int aClientTimeoutMs = 2000);
  ~TLocalMessageServer();
  TLocalMessageServer(const TLocalMessageServer&) = delete;
  TLocalMessageServer& operator=(const TLocalMessageServer&) = delete;

  // Listens at aPath, replacing a socket file left there; false on failure.
  bool Listen(const std::string& aPath);
  // Stops listening and removes the socket file.
  void Close();
  bool IsListening() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> f;
};

}  // namespace vf
