/*
 * Checks that errors end up as report files, whichever way they arrive: stored directly, logged as
 * fatal, thrown in a worker thread or caught by nothing. Each fixture test points the state folder
 * at a scratch folder and resets the handler, triggers an error, then reads the reports back from
 * disk. The handler's counters and the terminate handler belong to the whole process, so the reset
 * and the restoring of handlers keep tests apart. The size texts at the end need none of this.
 */
#include "foundation/exceptionhandler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/logging.h"
#include "foundation/systemutils.h"
#include "foundation/threadex.h"
#include "support/fixtures.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Every test writes into its own error folder.
class ExceptionHandler : public ::testing::Test {
protected:
  // The scratch folder is named after the running test and must be in the environment before
  // anything asks for the error folder. The reset clears what earlier tests left in the handler,
  // so counts such as Error Count : 1 hold in any test order.
  void SetUp() override {
    const std::string state = test::MakeScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    TExceptionHandler::ResetForTesting();
  }

  // Returns the full paths, sorted because a directory is listed in no fixed order. A missing
  // folder means no report was written and gives an empty list.
  static std::vector<std::string> Reports() {
    std::vector<std::string> files;
    const std::string folder = TSystemUtils::ErrorFolder();
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }

  // Binary mode keeps the byte order mark and the CR LF pairs as stored, since the checks compare
  // them.
  static std::string ReadText(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ExceptionHandler, AReportHoldsEverySectionInAPrivateFile) {
  TExceptionHandler::StoreInfo("Program", "Initialize");
  // Stored under the same name as the line before; the report is expected to show this later text
  // under Info.
  TExceptionHandler::StoreInfo("Program", "Running");
  TExceptionHandler::StoreException("Disk is full");
  const auto files = Reports();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(TSystemUtils::ErrorFolder(), std::string(getenv("XDG_STATE_HOME")) + "/Quillstone/Vellumforge/errors/");
  const std::string name = fs::path(files[0]).filename().string();
  EXPECT_EQ(name.rfind("Vellumforge ", 0), 0u) << name;
  EXPECT_EQ(fs::path(name).extension(), ".error");
  // Only the length is compared, because the date, time and milliseconds differ on each run.
  EXPECT_EQ(name.size(), std::string("Vellumforge yyyymmdd hhnnss zzz.error").size());

  struct stat st;
  ASSERT_EQ(stat(files[0].c_str(), &st), 0);
  // The mask keeps the nine permission bits: the file is readable and writable by its owner alone,
  // and its folder is open to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(TSystemUtils::ErrorFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string text = ReadText(files[0]);
  // rfind with position 0 can match only at the start, so the report has to begin with the UTF-8
  // byte order mark and this heading.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF- Computer and Operating System -\r\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The first line feed must directly follow a carriage return.
  EXPECT_EQ(text.find("\n", 0) - 1, text.find("\r\n", 0));
  // Most entries begin with a line break, which ties them to the start of a line; values that
  // vary, such as the up time, are left out.
  for (const char* expected :
       {"\r\nUp Time      : ", "\r\n- Application -\r\n", "\r\nName         : Vellumforge (", "\r\nVersion      : 15.0\r\n",
        "\r\nHash         : ", "\r\nState        : -\r\n", "\r\n- Error -\r\n",
        "\r\nAddress      : 0000000000000000\r\n", "\r\nSource       : 1\r\n", "\r\nThread       : MainVCL ",
        "\r\nError Count  : 1\r\n", "\r\n- Message -\r\nDisk is full\r\n\r\n",
        "\r\nAdditional Call Stack Information:\r\nGetCallStack:\r\n", "\r\n\r\n- Threads -\r\n",
        " : MainVCL - Initializing (since ", "\r\n- Info -\r\nProgram: Running (", " - [2] - "})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(ExceptionHandler, ElevenErrorsGiveTenFilesWithDistinctNames) {
  // The eleventh error is counted but gets no file. The errors come in quick succession, so names
  // that clashed would leave fewer than ten files.
  for (int i = 0; i < 11; ++i) TExceptionHandler::StoreException("error " + std::to_string(i));
  EXPECT_EQ(Reports().size(), 10u);
  EXPECT_EQ(TExceptionHandler::ErrorCount(), 11u);
}

TEST_F(ExceptionHandler, FatalLogMessagesAreReported) {
  TLogCollector::LogFatal("Disk %s is full", {"C"});
  EXPECT_EQ(TLogCollector::LastFatalMessage(), "Disk C is full");
  const auto files = Reports();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(ReadText(files[0]).find("- Message -\r\nDisk C is full\r\n"), std::string::npos);
}

// A worker whose body raises.
class TFailingWorker : public TThreadEx {
public:
  TFailingWorker() : TThreadEx("Loader", false) {}

protected:
  // The exception leaves Execute uncaught, so reporting it is up to the code that runs the thread.
  void Execute() override { throw Exception("cannot read the font"); }
};

TEST_F(ExceptionHandler, AWorkersExceptionIsReportedFromItsThread) {
  auto worker = TThreadEx::New<TFailingWorker>();
  // The report is written from the worker, so the folder may be read only once the thread has
  // finished.
  ASSERT_TRUE(worker->WaitFor(10000));
  const auto files = Reports();
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadText(files[0]);
  EXPECT_NE(text.find("\r\nThread       : Loader.@"), std::string::npos) << text;
  EXPECT_NE(text.find("cannot read the font"), std::string::npos);
  EXPECT_NE(text.find("TSubThread.Execute Exception "), std::string::npos);
  EXPECT_NE(text.find(": Exception: cannot read the font"), std::string::npos);
}

TEST_F(ExceptionHandler, AnExceptionNothingCaughtIsReportedAndEndsTheProgram) {
  // The block runs in a child process, so the installed handler and the exit do not touch the test
  // program; only the report on disk remains to be checked. An exception that leaves a std::thread
  // calls std::terminate, which aborts by default, so exit code 1 shows that the installed handler
  // ran.
  EXPECT_EXIT(
      {
        TExceptionHandler::Install();
        std::thread([] { throw Exception("lost in a thread"); }).join();
      },
      ::testing::ExitedWithCode(1), "");
  const auto files = Reports();
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadText(files[0]);
  // Source tells the routes apart: 3 for this one, 1 for a direct StoreException.
  EXPECT_NE(text.find("Source       : 3\r\n"), std::string::npos);
  EXPECT_NE(text.find("- Message -\r\nException Exception\r\nlost in a thread\r\n"), std::string::npos) << text;
}

TEST_F(ExceptionHandler, OurHandlerIsCheckedForItsPlace) {
  TExceptionHandler::Install();
  EXPECT_NO_THROW(TExceptionHandler::CheckCorrectExceptionHandlers());
  // set_terminate returns the handler it replaces. It is kept and put back below, as the setting
  // holds for the whole process.
  std::terminate_handler ours = std::set_terminate(std::abort);
  EXPECT_THROW(TExceptionHandler::CheckCorrectExceptionHandlers(), Exception);
  std::set_terminate(ours);
}

TEST(SizeTexts, BytesKilobytesAndPrefixes) {
  const std::pair<int64_t, const char*> bytes[] = {
      {0, "0 bytes"}, {1, "1 byte"}, {2, "2 bytes"}, {2048, "2 KB"}, {3LL << 30, "3 GB"}, {5LL << 20, "5 MB"}};
  for (auto [value, text] : bytes) EXPECT_EQ(FormatByteSize(value), text) << value;
  EXPECT_EQ(FormatSizeKB(0), "0 KB");
  // Kilobytes are rounded up, so 1 byte is 1 KB and 1025 bytes are 2 KB.
  EXPECT_EQ(FormatSizeKB(1), "1 KB");
  EXPECT_EQ(FormatSizeKB(1025), "2 KB");
  EXPECT_EQ(FormatSizeKB(2000LL * 1024), "2,000 KB");
  // The second argument is the number of decimals. The first picks the prefixes: 0 divides by
  // 1000, and 1 divides by 1024 and writes Mi, so 3 << 20 is 3.00 Mi.
  EXPECT_EQ(FormatPrefixedValue(0, 1, 1500), "1.5 k");
  EXPECT_EQ(FormatPrefixedValue(1, 2, 3LL << 20), "3.00 Mi");
  EXPECT_EQ(FormatPrefixedValue(2, 0, 1LL << 60), "1 E");
  // Below the first step no decimals are written, though one was asked for, and the space before
  // the missing prefix stays.
  EXPECT_EQ(FormatPrefixedValue(0, 1, 999), "999 ");
}

}  // namespace
}  // namespace vf
