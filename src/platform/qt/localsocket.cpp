/*
 * Exchanges one length-prefixed request and reply per connection, with blocking waits in the
 * client and Qt signals in the server. Both ends build and parse frames with the same helpers and
 * check the peer's user id before handling any message bytes. In the server, Accept empties the
 * queue of connections and Serve collects bytes until a frame is whole, calls the handler and
 * answers. Each served socket owns its timer and, through its readyRead connection, its buffer, so
 * both go when the socket is deleted.
 */
#include "platform/qt/localsocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace vf {

namespace {

constexpr int kFrameHeaderSize = 4;

// The count goes lowest byte first: a body of 300 bytes (0x12C) starts with 2C 01 00 00. Callers
// check the size beforehand, so the cast to 32 bits loses nothing.
QByteArray Frame(const std::string& aBody) {
  QByteArray frame;
  const uint32_t size = static_cast<uint32_t>(aBody.size());
  for (int i = 0; i < kFrameHeaderSize; ++i) frame.append(static_cast<char>((size >> (8 * i)) & 0xFF));
  frame.append(aBody.data(), static_cast<qsizetype>(aBody.size()));
  return frame;
}

// Needs at least kFrameHeaderSize bytes in aData, which callers check. The cast to uint8_t keeps a
// byte such as 0xC8 from being sign-extended over the higher bits.
uint32_t FrameSize(const QByteArray& aData) {
  uint32_t size = 0;
  for (int i = 0; i < kFrameHeaderSize; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>(aData[i])) << (8 * i);
  return size;
}

// A timer without an end reports -1, which Qt's wait functions would take as no limit; it becomes
// 0 here.
int Remaining(const QDeadlineTimer& aDeadline) {
  const qint64 ms = aDeadline.remainingTime();
  return ms <= 0 ? 0 : static_cast<int>(ms);
}

}  // namespace

std::optional<uid_t> LocalPeerUserId(int aSocket) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (aSocket < 0 || getsockopt(aSocket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof credentials)
    return std::nullopt;
  return credentials.uid;
}

TLocalRequestResult LocalSocketRequest(const std::string& aPath, const std::string& aMessage, std::string& aReply,
                                       int aTimeoutMs) {
  aReply.clear();
  // An empty message is refused because the receiver treats a count of 0 as malformed.
  if (aMessage.empty() || aMessage.size() > kLocalMessageMaxSize) return TLocalRequestResult::lrFailed;
  // One deadline covers connecting, writing and reading, so the steps share aTimeoutMs.
  const QDeadlineTimer deadline(aTimeoutMs);
  QLocalSocket socket;
  // One byte more than the largest frame (4 + 1048576 + 1), so that surplus bytes after a
  // full-sized message can still be noticed.
  socket.setReadBufferSize(kFrameHeaderSize + kLocalMessageMaxSize + 1);
  socket.connectToServer(QString::fromStdString(aPath));
  if (!socket.waitForConnected(Remaining(deadline))) {
    switch (socket.error()) {
      case QLocalSocket::ServerNotFoundError:
      case QLocalSocket::ConnectionRefusedError:
        return TLocalRequestResult::lrNoServer;
      case QLocalSocket::SocketTimeoutError:
        return TLocalRequestResult::lrTimeout;
      default:
        return TLocalRequestResult::lrFailed;
    }
  }
  const auto peer = LocalPeerUserId(static_cast<int>(socket.socketDescriptor()));
  // Checked before the write, so that a server of another user does not get to see the message.
  if (!peer || *peer != geteuid()) {
    socket.abort();
    return TLocalRequestResult::lrForeignPeer;
  }
  socket.write(Frame(aMessage));
  // One wait may send only part of the frame.
  while (socket.bytesToWrite() > 0) {
    if (deadline.hasExpired() || !socket.waitForBytesWritten(Remaining(deadline)))
      return deadline.hasExpired() ? TLocalRequestResult::lrTimeout : TLocalRequestResult::lrFailed;
  }
  QByteArray reply;
  for (;;) {
    // Reads before waiting, since bytes that have already arrived would not be announced again.
    reply += socket.readAll();
    if (reply.size() >= kFrameHeaderSize) {
      const uint32_t size = FrameSize(reply);
      if (size == 0 || size > kLocalMessageMaxSize) return TLocalRequestResult::lrFailed;
      const qsizetype total = kFrameHeaderSize + static_cast<qsizetype>(size);
      if (reply.size() > total) return TLocalRequestResult::lrFailed;
      // The count tells when the reply is whole, so there is no need to wait for the server to
      // disconnect.
      if (reply.size() == total) {
        aReply.assign(reply.constData() + kFrameHeaderSize, size);
        return TLocalRequestResult::lrOk;
      }
    }
    if (deadline.hasExpired()) return TLocalRequestResult::lrTimeout;
    if (!socket.waitForReadyRead(Remaining(deadline)))
      return deadline.hasExpired() ? TLocalRequestResult::lrTimeout : TLocalRequestResult::lrFailed;
  }
}

struct TLocalMessageServer::TImpl {
  THandler fHandler;
  TLogProc fLog;
  uid_t fAllowedUser;
  int fClientTimeoutMs;
  // Accepted sockets are children of the server, so resetting it also deletes them and their
  // callbacks, which hold a pointer to this object.
  std::unique_ptr<QLocalServer> fServer;
  std::string fPath;

  void Log(const std::string& aLine) const {
    if (fLog) fLog(aLine);
  }

  void Accept() {
    // Several connections may be waiting. fServer is tested on each turn because Serve can run the
    // handler at once, and a handler may close the server.
    while (fServer && fServer->hasPendingConnections()) {
      QLocalSocket* socket = fServer->nextPendingConnection();
      if (!socket) break;
      const auto peer = LocalPeerUserId(static_cast<int>(socket->socketDescriptor()));
      if (!peer || *peer != fAllowedUser) {
        Log(peer ? "Refused a connection of user " + std::to_string(*peer) : "Refused a connection of an unknown user");
        socket->abort();
        socket->deleteLater();
        continue;
      }
      Serve(socket);
    }
  }

  void Drop(QLocalSocket* aSocket, const std::string& aReason) const {
    Log(aReason);
    aSocket->abort();
    // Deletion is put off to the event loop because Drop runs inside signals of the socket or of
    // its timer.
    aSocket->deleteLater();
  }

  void Serve(QLocalSocket* aSocket) {
    // A client that floods us is cut off at the largest message.
    aSocket->setReadBufferSize(kFrameHeaderSize + kLocalMessageMaxSize + 1);
    auto buffer = std::make_shared<QByteArray>();
    auto* timer = new QTimer(aSocket);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, aSocket, [this, aSocket] {
      Drop(aSocket, "Dropped a client that did not send its message in time");
    });
    // Not restarted when bytes arrive, so a client that sends slowly still has to finish within
    // the one time-out.
    timer->start(fClientTimeoutMs);
    QObject::connect(aSocket, &QLocalSocket::disconnected, aSocket, &QObject::deleteLater);
    QObject::connect(aSocket, &QLocalSocket::readyRead, aSocket, [this, aSocket, buffer, timer] {
      if (!timer->isActive()) return;  // answered or dropped already
      *buffer += aSocket->readAll();
      if (buffer->size() < kFrameHeaderSize) return;
      const uint32_t size = FrameSize(*buffer);
      if (size == 0 || size > kLocalMessageMaxSize) {
        timer->stop();
        return Drop(aSocket, "Dropped a message of " + std::to_string(size) + " bytes");
      }
      const qsizetype total = kFrameHeaderSize + static_cast<qsizetype>(size);
      if (buffer->size() > total) {
        timer->stop();
        return Drop(aSocket, "Dropped a message with bytes after its end");
      }
      if (buffer->size() < total) return;
      // Stopped before the handler runs: its time does not count against the client, and an
      // inactive timer makes later readyRead signals return at once.
      timer->stop();
      const std::string message(buffer->constData() + kFrameHeaderSize, size);
      buffer->clear();
      // The handler may run an event loop or close the server, either of which can delete the
      // socket; it is not touched then.
      QPointer<QLocalSocket> alive(aSocket);
      std::optional<std::string> reply;
      if (fHandler) reply = fHandler(message);
      if (!alive) return;
      // A reply the client would reject as a frame is treated like no reply.
      if (!reply || reply->empty() || reply->size() > kLocalMessageMaxSize) {
        aSocket->abort();
        aSocket->deleteLater();
        return;
      }
      aSocket->write(Frame(*reply));
      // Unlike abort, this sends what is still queued before it closes; the disconnected signal
      // then deletes the socket.
      aSocket->disconnectFromServer();
    });
    // Bytes that came with the connection.
    if (aSocket->bytesAvailable() > 0) emit aSocket->readyRead();
  }
};

TLocalMessageServer::TLocalMessageServer(THandler aHandler, TLogProc aLog, uid_t aAllowedUser, int aClientTimeoutMs)
    : f(std::make_unique<TImpl>()) {
  f->fHandler = std::move(aHandler);
  f->fLog = std::move(aLog);
  f->fAllowedUser = aAllowedUser;
  f->fClientTimeoutMs = aClientTimeoutMs;
}

TLocalMessageServer::~TLocalMessageServer() { Close(); }

bool TLocalMessageServer::Listen(const std::string& aPath) {
  Close();
  // Becomes fServer only once it listens. The former server is closed by then, so after a failure
  // nothing is listening.
  auto server = std::make_unique<QLocalServer>();
  // Set before listen, which creates the socket file with these access rights.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  const QString path = QString::fromStdString(aPath);
  QLocalServer::removeServer(path);
  if (!server->listen(path)) return false;
  QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { f->Accept(); });
  f->fServer = std::move(server);
  f->fPath = aPath;
  return true;
}

void TLocalMessageServer::Close() {
  // Makes repeated calls harmless, so Listen and the destructor can call it without asking.
  if (!f->fServer) return;
  // Removes the socket file too.
  f->fServer->close();
  f->fServer.reset();
  f->fPath.clear();
}

bool TLocalMessageServer::IsListening() const { return f->fServer && f->fServer->isListening(); }

}  // namespace vf
