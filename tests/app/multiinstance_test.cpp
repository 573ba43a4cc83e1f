/*
 * Checks how a second start of the program finds a running one and hands its files over, from the
 * bytes of a message up to real processes. The message tests encode and decode in memory, and the
 * folder tests steer the choice of the socket's folder through environment variables. The process
 * tests start drivers that share one runtime folder and follow them by the lines they print. There
 * a start must have reported that it is running before the next one is launched, or the two would
 * race for the primary role.
 */
#include "app/multiinstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QLocalSocket>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "instancetest.h"
#include "platform/qt/localsocket.h"
#include "support/fixtures.h"
#include "support/mutation.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::TDriverProcess;

// Appended both to the runtime folder and to the per-user fallback folder, so the two cases differ
// only in what stands before it.
const std::string kFolderTail = "/Quillstone/Vellumforge";

TInstanceMessage Arguments(std::vector<std::string> aArgs, std::string aToken) {
  TInstanceMessage message;
  message.fKind = TInstanceMessageKind::imkArguments;
  message.fArgs = std::move(aArgs);
  message.fActivationToken = std::move(aToken);
  return message;
}

// Writes the least significant byte first, whatever the machine's own order: 1000 (0x3E8) becomes
// E8 03 00 00. The malformed messages and the raw socket frames are built with it.
std::string UInt32Bytes(uint32_t aValue) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((aValue >> (8 * i)) & 0xFF);
  return out;
}

TEST(InstanceMessage, ArgumentsSurviveTheRoundTrip) {
  // The names hold a space, a two-byte UTF-8 letter, a tab and quotes, so a format that split or
  // quoted its arguments would fail here.
  const TInstanceMessage sent = Arguments({"a b.ttf", "c.otf", "/tmp/\xC3\xA4\t\"q\".ttf"}, "token-1");
  const auto received = DecodeInstanceMessage(EncodeInstanceMessage(sent));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->fKind, TInstanceMessageKind::imkArguments);
  EXPECT_EQ(received->fArgs, sent.fArgs);
  EXPECT_EQ(received->fActivationToken, "token-1");
  for (auto kind : {TInstanceMessageKind::imkIsPrimary, TInstanceMessageKind::imkBecomePrimary}) {
    TInstanceMessage question;
    question.fKind = kind;
    const auto decoded = DecodeInstanceMessage(EncodeInstanceMessage(question));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->fKind, kind);
    EXPECT_EQ(DecodeInstanceReply(EncodeInstanceReply(kind, 2), kind), 2u);
    // A reply counts only for the kind of question that was asked, so an answer to another
    // question is not taken for this one.
    EXPECT_FALSE(DecodeInstanceReply(EncodeInstanceReply(kind, 2), TInstanceMessageKind::imkArguments));
  }
}

TEST(InstanceMessage, EveryTruncationAndEveryMalformedFieldIsRefused) {
  const std::string good = EncodeInstanceMessage(Arguments({"a b.ttf", "c.otf"}, "t"));
  // The cuts run from the empty string to one byte short of the whole message.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_FALSE(DecodeInstanceMessage(good.substr(0, size))) << "cut at " << size;
  // A corrupted message is refused, or it is one that encodes to exactly its bytes.
  for (const test::TMutation& mutation : test::Mutations(std::vector<uint8_t>(good.begin(), good.end()), 38)) {
    const std::string bytes(mutation.fBytes.begin(), mutation.fBytes.end());
    // A changed byte may still give a valid message, for example another letter in a name.
    // Encoding it again must then give the same bytes, so no message has two spellings.
    if (const auto decoded = DecodeInstanceMessage(bytes)) {
      EXPECT_EQ(EncodeInstanceMessage(*decoded), bytes) << mutation.fWhat;
    }
  }

  // The length is passed because the literal contains a zero byte, at which the plain constructor
  // would stop. The tag and these two bytes make six, which is why a good message is cut at 6
  // below.
  const std::string header = "VFMI" + std::string("\x01\x00", 2);
  struct TCase {
    const char* fName;
    std::string fBytes;
  };
  // After the header come the kind, the argument count, each argument as length and bytes, and
  // last the token as length and bytes. Each row breaks one rule of this layout. C3 28 is not
  // UTF-8 because C3 needs a continuation byte after it. The oversized row has a well-formed
  // layout, but the fields around its argument add 19 bytes to the maximum size.
  const TCase cases[] = {
      {"another tag", "VFMX" + good.substr(4)},
      {"another version", "VFMI" + std::string("\x02\x00", 2) + good.substr(6)},
      {"unknown kind", header + "\x07"},
      {"question with bytes after it", header + "\x01" + "x"},
      {"arguments with bytes after them", good + "x"},
      {"count past the end", header + "\x03" + UInt32Bytes(0x7FFFFFFF) + UInt32Bytes(0)},
      {"length past the end", header + "\x03" + UInt32Bytes(1) + UInt32Bytes(1000) + "abc" + UInt32Bytes(0)},
      {"not UTF-8", header + "\x03" + UInt32Bytes(1) + UInt32Bytes(2) + "\xC3\x28" + UInt32Bytes(0)},
      {"zero byte inside", header + "\x03" + UInt32Bytes(1) + UInt32Bytes(3) + std::string("a\0b", 3) + UInt32Bytes(0)},
      {"token not UTF-8", header + "\x03" + UInt32Bytes(0) + UInt32Bytes(1) + "\xFF"},
      {"oversized", header + "\x03" + UInt32Bytes(1) + UInt32Bytes(kLocalMessageMaxSize) +
                        std::string(kLocalMessageMaxSize, 'a') + UInt32Bytes(0)},
  };
  for (const TCase& c : cases) EXPECT_FALSE(DecodeInstanceMessage(c.fBytes)) << c.fName;
}

// The instance folder: the runtime folder when it is the user's private one,
// else a private folder in the temporary folder, checked before use.
class InstanceFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // Only variables that are set are remembered, so one that was absent before the test is absent
    // again after it.
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
      if (const char* value = std::getenv(name)) fSaved.emplace_back(name, value);
    // Moves the fallback folder into the scratch folder, away from the machine's real temporary
    // folder. The folder itself is not created here; each test does that.
    setenv("TMPDIR", fTemp.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
    for (const auto& [name, value] : fSaved) setenv(name.c_str(), value.c_str(), 1);
  }
  // Uses lstat, so a symbolic link is judged itself and not its target. A path that cannot be read
  // gives 0, which matches none of the expected modes.
  static mode_t Mode(const std::string& aPath) {
    struct stat st;
    return lstat(aPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  // The members below are built from one another in the order of declaration, so fScratch has to
  // stay before fTemp, and fTemp before fFallback.
  test::TScratch fScratch{"instance-folder"};
  const std::string fTemp = fScratch.fPath + "/tmp";
  const std::string fFallback = fTemp + "/vellumforge-" + std::to_string(geteuid()) + kFolderTail;
  std::vector<std::pair<std::string, std::string>> fSaved;
};

TEST_F(InstanceFolder, ThePrivateRuntimeFolderIsUsedAndAnyOtherIsNot) {
  fs::create_directories(fTemp);
  const std::string runtime = fScratch.fPath + "/runtime";
  fs::create_directory(runtime);
  // Set explicitly, because the mode of a newly created folder depends on the umask.
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(TMultiInstanceHandler::InstanceFolder(), runtime + kFolderTail);
  // The test created only the runtime folder, so the folders below it were made by
  // InstanceFolder(), with access for the owner alone.
  EXPECT_EQ(Mode(runtime + kFolderTail), 0700u);

  const std::string shared = fScratch.fPath + "/shared";
  fs::create_directory(shared);
  chmod(shared.c_str(), 0777);
  const std::string foreign = fScratch.fPath + "/foreign";
  fs::create_directory(foreign);
  chmod(foreign.c_str(), 0700);
  // Giving a folder to another user normally needs root rights; without them the test stops here.
  // The group value -1 leaves the group as it is.
  ASSERT_EQ(chown(foreign.c_str(), geteuid() + 1, static_cast<gid_t>(-1)), 0);
  const std::string link = fScratch.fPath + "/link";
  // The link leads to the very folder that was accepted above, so it can only be refused for being
  // a link.
  fs::create_directory_symlink(runtime, link);
  for (const std::string& bad : {fScratch.fPath + "/missing", shared, foreign, link}) {
    setenv("XDG_RUNTIME_DIR", bad.c_str(), 1);
    EXPECT_EQ(TMultiInstanceHandler::InstanceFolder(), fFallback) << bad;
    EXPECT_EQ(Mode(fFallback), 0700u);
  }
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(TMultiInstanceHandler::InstanceFolder(), fFallback);
}

TEST_F(InstanceFolder, AFallbackFolderThatIsNotTheUsersOwnIsNotUsed) {
  unsetenv("XDG_RUNTIME_DIR");
  fs::create_directories(fTemp);
  const std::string top = fTemp + "/vellumforge-" + std::to_string(geteuid());
  fs::create_directory(top);
  ASSERT_EQ(chown(top.c_str(), geteuid() + 1, static_cast<gid_t>(-1)), 0);
  // An empty string means that there is no usable folder. The foreign folder has to be left alone
  // and not replaced by another one.
  EXPECT_EQ(TMultiInstanceHandler::InstanceFolder(), "");
  // Clears the name, so that the link can take the folder's place.
  fs::remove(top);
  fs::create_directory_symlink(fScratch.fPath, top);
  EXPECT_EQ(TMultiInstanceHandler::InstanceFolder(), "");

  // Without a folder a start runs on its own and forwards nothing.
  TMultiInstanceHandler handler("TMainFormVellumforge");
  EXPECT_TRUE(handler.PrimaryInstance());
  EXPECT_FALSE(handler.SendArgsToPrimaryInstance({"a.ttf"}));
}

TEST(MultiInstanceHandler, AnIdentifierThatIsNoPlainNameIsRefused) {
  // The identifier becomes part of the socket's file name, so one with path parts could lead out
  // of the folder, and an empty one would name nothing.
  EXPECT_THROW(TMultiInstanceHandler("../x", "/tmp"), EMultiInstanceHandlerException);
  EXPECT_THROW(TMultiInstanceHandler("", "/tmp"), EMultiInstanceHandlerException);
}

// Processes of the driver sharing one private runtime folder.
class SingleInstance : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder has to be private, or the drivers would turn to the fallback folder and
    // SocketOf() would look in the wrong place.
    chmod(fRuntime.fPath.c_str(), 0700);
    fEnvironment = QProcessEnvironment::systemEnvironment();
    fEnvironment.insert("XDG_RUNTIME_DIR", QString::fromStdString(fRuntime.fPath));
    // A token inherited from the desktop session would show up in the "activate" lines that the
    // tests compare.
    fEnvironment.remove("XDG_ACTIVATION_TOKEN");
  }
  std::unique_ptr<TDriverProcess> Start(const std::vector<std::string>& aArgs, const std::string& aToken = {}) {
    // Changes a copy, so a token given to one start does not reach the next.
    QProcessEnvironment environment = fEnvironment;
    if (!aToken.empty()) environment.insert("XDG_ACTIVATION_TOKEN", QString::fromStdString(aToken));
    return std::make_unique<TDriverProcess>(aArgs, environment);
  }
  std::string Folder() const { return fRuntime.fPath + kFolderTail; }
  // The process id in the name gives each instance a socket of its own, which lets a test tell
  // whose socket is left in the folder.
  std::string SocketOf(const TDriverProcess& aDriver) const {
    return Folder() + "/TMainFormVellumforge-" + std::to_string(aDriver.Pid()) + ".socket";
  }

  test::TScratch fRuntime{"instances"};
  QProcessEnvironment fEnvironment;
};

TEST_F(SingleInstance, ASecondStartHandsItsFilesToTheFirstAndTheNextTakesOver) {
  auto first = Start({});
  ASSERT_TRUE(first->WaitForLine("state primary"));
  ASSERT_TRUE(first->WaitForLine("running"));

  auto second = Start({"a b.ttf", "", "c.otf"}, "token-42");
  EXPECT_TRUE(second->WaitForLine("forwarded"));
  EXPECT_EQ(second->Finish(), 0);
  ASSERT_TRUE(first->WaitForLine("activate token-42"));
  // Three arguments were given, but the empty one is dropped, so two files arrive.
  EXPECT_EQ(first->Lines("dispatch"), std::vector<std::string>{"dispatch Other instance main 2"});
  EXPECT_EQ(first->Lines("arg "), (std::vector<std::string>{"arg a b.ttf", "arg c.otf"}));

  // Without arguments a second start runs as a full instance.
  auto full = Start({});
  ASSERT_TRUE(full->WaitForLine("state secondary"));
  ASSERT_TRUE(full->WaitForLine("running"));
  // With two running, a start with a file goes to the primary only.
  auto more = Start({"x.ttf"});
  EXPECT_TRUE(more->WaitForLine("forwarded"));
  EXPECT_EQ(more->Finish(), 0);
  ASSERT_TRUE(first->WaitForLine("arg x.ttf"));

  // The primary ends: the next start with a file makes the other one primary.
  EXPECT_EQ(first->Close(), 0);
  EXPECT_FALSE(fs::exists(SocketOf(*first)));
  auto third = Start({"d.ttf"});
  EXPECT_TRUE(third->WaitForLine("forwarded"));
  EXPECT_EQ(third->Finish(), 0);
  // The third start had no token, so nothing follows the word.
  ASSERT_TRUE(full->WaitForLine("activate "));
  EXPECT_FALSE(full->Lines("log I'm being told to become primary!, so now I am!").empty());
  // Only d.ttf: the earlier x.ttf never came to this instance while the first one was primary.
  EXPECT_EQ(full->Lines("arg "), std::vector<std::string>{"arg d.ttf"});

  // And it stays the primary for later starts.
  auto fourth = Start({"e.ttf"});
  EXPECT_TRUE(fourth->WaitForLine("forwarded"));
  EXPECT_EQ(fourth->Finish(), 0);
  ASSERT_TRUE(full->WaitForLine("arg e.ttf"));
  EXPECT_EQ(full->Close(), 0);
}

TEST_F(SingleInstance, AfterTheFirstIsKilledItsSocketIsRemovedAndTheNextStartIsPrimary) {
  auto first = Start({});
  ASSERT_TRUE(first->WaitForLine("running"));
  const std::string stale = SocketOf(*first);
  ASSERT_TRUE(fs::is_socket(stale));
  first->KillHard();
  // A killed process cannot tidy up, so its socket file stays behind with nobody listening. The
  // rest of the test depends on that.
  ASSERT_TRUE(fs::is_socket(stale));

  auto next = Start({"f.ttf"});
  ASSERT_TRUE(next->WaitForLine("state primary"));
  ASSERT_TRUE(next->WaitForLine("arg f.ttf"));
  // The file is opened by the start itself, so its source is "Shell" and not "Other instance".
  EXPECT_EQ(next->Lines("dispatch"), std::vector<std::string>{"dispatch Shell main 1"});
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(next->Close(), 0);
}

// Raw bytes to a socket, then whether the server closed it without a reply.
bool ClosedWithoutReply(const std::string& aPath, const std::string& aBytes, int aTimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(aPath));
  // Failing to connect counts as false, so an instance that has died cannot pass for one that
  // closed the connection.
  if (!socket.waitForConnected(2000)) return false;
  socket.write(aBytes.data(), static_cast<qint64>(aBytes.size()));
  socket.waitForBytesWritten(2000);
  QByteArray reply;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
  while (socket.state() == QLocalSocket::ConnectedState && std::chrono::steady_clock::now() < end) {
    // Waits in slices of 50 ms, so that a close or the deadline is noticed soon.
    socket.waitForReadyRead(50);
    reply += socket.readAll();
  }
  // Picks up bytes that arrived together with the close, so a reply sent at the last moment still
  // counts as one.
  reply += socket.readAll();
  return socket.state() != QLocalSocket::ConnectedState && reply.isEmpty();
}

TEST_F(SingleInstance, BadMessagesAndSilentClientsAreDroppedAndTheInstanceGoesOn) {
  auto first = Start({});
  ASSERT_TRUE(first->WaitForLine("running"));
  const std::string path = SocketOf(*first);
  // Garbage in a good frame, an oversized frame, a frame cut short, nothing.
  const std::string garbage = "not a message at all";
  // The frame's length is correct, so it is the message inside that gets refused.
  EXPECT_TRUE(ClosedWithoutReply(path, UInt32Bytes(static_cast<uint32_t>(garbage.size())) + garbage, 1000));
  // The announced length is one above the limit, yet just four bytes follow, so the server has to
  // refuse by the length alone without waiting for the rest.
  EXPECT_TRUE(ClosedWithoutReply(path, UInt32Bytes(kLocalMessageMaxSize + 1) + "VFMI", 1000));
  bool truncated = false, silent = false;
  const auto start = std::chrono::steady_clock::now();
  // Announces 100 bytes but sends five. It runs in a thread of its own so that its wait overlaps
  // with that of the silent client below.
  std::thread cut([&] {
    truncated = ClosedWithoutReply(path, UInt32Bytes(100) + "VFMI\x01", 4000);
  });
  silent = ClosedWithoutReply(path, "", 4000);
  // The thread writes to truncated, so it must have ended before the value is read.
  cut.join();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(truncated);
  EXPECT_TRUE(silent);
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  // The lower bound shows that a slow client is given about two seconds. The upper one shows that
  // the clients are timed side by side: one after the other, they would need at least 3.8 seconds.
  EXPECT_LT(waited, std::chrono::milliseconds(3500));

  auto second = Start({"g.ttf"});
  EXPECT_TRUE(second->WaitForLine("forwarded"));
  EXPECT_EQ(second->Finish(), 0);
  ASSERT_TRUE(first->WaitForLine("arg g.ttf"));
  EXPECT_EQ(first->Lines("log Dropped a malformed message").size(), 1u);
  EXPECT_EQ(first->Lines("log Dropped a message of 1048577 bytes").size(), 1u);
  // One line each for the client that stopped halfway and the one that sent nothing. The two
  // earlier frames were refused at once and must not be counted here.
  EXPECT_EQ(first->Lines("log Dropped a client that did not send its message in time").size(), 2u);
  EXPECT_EQ(first->Close(), 0);
}

}  // namespace
}  // namespace vf
