/*
 * Exercises a local message server and its client function over a real Unix socket in a scratch
 * directory. The server works from the main thread's event loop while the client blocks on a
 * second thread, so the helpers pump events until that thread is done. What the server refuses or
 * drops is read back from fLog, which its log callback fills.
 */
#include "platform/qt/localsocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "instancetest.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// A server on the test's main thread; each request runs on a thread of its own
// while the main thread serves.
class LocalSocket : public ::testing::Test {
protected:
  void SetUp() override { test::EnsureApplication(); }

  std::unique_ptr<TLocalMessageServer> Serve(uid_t aAllowedUser, int aClientTimeoutMs = 2000) {
    auto server = std::make_unique<TLocalMessageServer>(
        [](const std::string& aMessage) -> std::optional<std::string> {
          // No value means no reply, which the client sees as lrFailed.
          if (aMessage == "quiet") return std::nullopt;
          return "re:" + aMessage;
        },
        [this](const std::string& aLine) { fLog.push_back(aLine); }, aAllowedUser, aClientTimeoutMs);
    EXPECT_TRUE(server->Listen(fPath));
    return server;
  }

  TLocalRequestResult Request(const std::string& aMessage, std::string& aReply, int aTimeoutMs = 2000) {
    // Atomic because the client thread sets it while this thread polls it. The plain result and
    // reply are read only after the join.
    std::atomic<bool> done{false};
    TLocalRequestResult result = TLocalRequestResult::lrFailed;
    std::thread client([&] {
      result = LocalSocketRequest(fPath, aMessage, aReply, aTimeoutMs);
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    // One more pass lets the server handle events still pending once the client has gone.
    QCoreApplication::processEvents();
    return result;
  }

  test::TScratch fScratch{"local-socket"};
  // Built from fScratch, so it must stay declared after it.
  const std::string fPath = fScratch.fPath + "/server.socket";
  std::vector<std::string> fLog;
};

TEST_F(LocalSocket, ARequestGetsItsReplyAndTheSocketIsTheUsersOnly) {
  auto server = Serve(geteuid());
  std::string reply;
  EXPECT_EQ(Request("hello", reply), TLocalRequestResult::lrOk);
  EXPECT_EQ(reply, "re:hello");
  // The handler puts the three bytes "re:" in front, so the reply has exactly the maximum size.
  const std::string big(kLocalMessageMaxSize - 3, 'b');
  EXPECT_EQ(Request(big, reply), TLocalRequestResult::lrOk);
  EXPECT_EQ(reply.size(), kLocalMessageMaxSize);
  const auto perms = std::filesystem::status(fPath).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  EXPECT_TRUE(fLog.empty());
  // No answer: the client learns that the connection ended.
  EXPECT_EQ(Request("quiet", reply), TLocalRequestResult::lrFailed);
  server->Close();
  EXPECT_FALSE(std::filesystem::exists(fPath));
  EXPECT_EQ(Request("hello", reply), TLocalRequestResult::lrNoServer);
}

TEST_F(LocalSocket, APeerOfAnotherUserIsRefused) {
  // The test cannot change its own user, so the server is told to accept another id instead.
  auto server = Serve(geteuid() + 1);
  std::string reply;
  EXPECT_EQ(Request("hello", reply), TLocalRequestResult::lrFailed);
  EXPECT_TRUE(reply.empty());
  ASSERT_EQ(fLog.size(), 1u);
  EXPECT_EQ(fLog[0], "Refused a connection of user " + std::to_string(geteuid()));
}

TEST_F(LocalSocket, ASocketFileLeftBehindAnswersNoServerAndIsReplacedOnListen) {
  // What a server killed without cleaning up leaves: a bound socket file.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", fPath.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor does not remove the file, so the path remains with nobody listening.
  close(fd);
  ASSERT_TRUE(std::filesystem::is_socket(fPath));
  std::string reply;
  EXPECT_EQ(Request("x", reply), TLocalRequestResult::lrNoServer);
  auto server = Serve(geteuid());
  EXPECT_EQ(Request("x", reply), TLocalRequestResult::lrOk);
  EXPECT_EQ(reply, "re:x");
}

TEST_F(LocalSocket, AClientThatSendsTooMuchOrTooLittleIsDropped) {
  // With 300 ms the server gives up on incomplete messages well before the client's own limit of
  // 2000 ms.
  auto server = Serve(geteuid(), 300);
  // Sends raw bytes, bypassing the framing of LocalSocketRequest. True only if the server ended
  // the connection without sending anything.
  auto rawExchange = [&](const std::string& aBytes) {
    std::atomic<bool> done{false};
    bool closed = false;
    std::thread client([&] {
      QLocalSocket socket;
      socket.connectToServer(QString::fromStdString(fPath));
      if (socket.waitForConnected(1000)) {
        socket.write(aBytes.data(), static_cast<qint64>(aBytes.size()));
        socket.waitForBytesWritten(1000);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
        while (socket.state() == QLocalSocket::ConnectedState && std::chrono::steady_clock::now() < end)
          socket.waitForReadyRead(20);
        closed = socket.state() != QLocalSocket::ConnectedState && socket.readAll().isEmpty();
      }
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    return closed;
  };
  // The length prefix has its lowest byte first: 01 00 10 00 is 0x00100001, or 1048577. The
  // explicit count of 4 keeps the zero bytes in the string.
  const std::string over = std::string("\x01\x00\x10\x00", 4);  // 1 MiB + 1
  const std::string zero = std::string(4, '\0');
  // Announces one byte but brings two.
  const std::string trailing = std::string("\x01\x00\x00\x00", 4) + "ab";
  // Announces nine bytes but brings three, so the server waits until its timeout, as it does for
  // the empty exchange below.
  const std::string shortFrame = std::string("\x09\x00\x00\x00", 4) + "abc";
  EXPECT_TRUE(rawExchange(over));
  EXPECT_TRUE(rawExchange(zero));
  EXPECT_TRUE(rawExchange(trailing));
  EXPECT_TRUE(rawExchange(shortFrame));
  EXPECT_TRUE(rawExchange(""));
  // One line for each exchange, in the order they ran.
  EXPECT_EQ(fLog, (std::vector<std::string>{"Dropped a message of 1048577 bytes", "Dropped a message of 0 bytes",
                                            "Dropped a message with bytes after its end",
                                            "Dropped a client that did not send its message in time",
                                            "Dropped a client that did not send its message in time"}));
}

}  // namespace
}  // namespace vf
