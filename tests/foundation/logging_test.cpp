/*
 * Checks the registry that gives log tags their numbers, and the packing and sending of messages
 * for a named pipe.
 */
#include "foundation/logging.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(Logging, TagsAreNumberedFrom1000AndFoundIgnoringCase) {
  TLogClient client;  // a private registry
  EXPECT_EQ(client.LogRegTag("TFirstThing"), 1000u);
  EXPECT_EQ(client.LogRegTag("TSecondThing"), 1001u);
  EXPECT_EQ(client.LogRegTag("tfirstTHING"), 1000u);
}

TEST(Logging, ConcurrentFirstRegistrationsDoNotCorruptTheRegistry) {
  TLogClient client;
  std::vector<std::thread> threads;
  std::vector<uint32_t> tags(8);
  // Eight threads register two names, four threads each. Every thread writes its own slot of the
  // vector, so the results need no lock.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { tags[i] = client.LogRegTag("Shared" + std::to_string(i % 2)); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(client.RegisteredTags().size(), 2u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tags[i], tags[i % 2]);
}

TEST(Logging, PipeMessagesAreCutTo8096Units) {
  TNamedPipeObject m;
  m.Tag = 9999;
  m.MessageType = TMessageType::mtAlert;
  m.LogMessage = std::u16string(9000, u'x');
  auto bytes = PackPipeMessage(m);
  ASSERT_EQ(bytes.size(), kPipeBufferSize);
  // 8096 units of 2 bytes make 16192, and 30 further bytes bring the size to 16222. The buffer
  // itself keeps its full fixed length.
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 16222);
  EXPECT_EQ(bytes[26] | (bytes[27] << 8), 8096);
  EXPECT_EQ(bytes[20], 6);
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 9999);
}

TEST(Logging, SendingWithoutAServerAnswersEmpty) {
  TPipeClient client("", "QS_LogServer_1");
  // An empty server name becomes ".", the local machine.
  EXPECT_EQ(client.PipeName(), "\\\\.\\pipe\\QS_LogServer_1");
  EXPECT_EQ(client.SendMessage(TNamedPipeObject{}), "");
}

}  // namespace
}  // namespace vf
