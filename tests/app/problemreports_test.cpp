// The problem-report uploader against a loopback HTTPS service of the tests
// (Python's http.server behind a certificate of a test authority made with
// openssl at test time): consent before anything is sent, the acceptance
// answers, the limits, the outcome files, the folder lock of another
// process, bad replies and time-outs, and HTTPS with certificate and host
// checks only.
#include "app/problemreports.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "foundation/appsettings.h"
#include "foundation/systemutils.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Runs openssl with the given arguments and waits for it to end. A non-zero exit code is recorded
// as a test failure with openssl's error text, and the false result lets Make stop at the first
// step that fails.
bool ReportOpenssl(const std::vector<std::string>& aArgs) {
  std::vector<std::string> args{"/usr/bin/openssl"};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  const test::TProcessResult result = test::RunProcess(args);
  EXPECT_EQ(result.ExitCode, 0) << result.Errors;
  return result.ExitCode == 0;
}

// A test authority and two server certificates: one for 127.0.0.1 and
// localhost, one for another host only.
struct TReportCertificates {
  std::string Folder, Ca, Cert, Key, OtherCert, OtherKey;
  // The authority must come first, because each server certificate is signed with its certificate
  // and key. False means that at least one file is missing, so the members must not be used then.
  bool Make(const std::string& aFolder) {
    Folder = aFolder;
    Ca = Folder + "/ca.pem";
    const std::string caKey = Folder + "/ca.key";
    // An elliptic-curve key is quick to make, and -nodes leaves the key unencrypted, so openssl
    // never stops to ask for a pass phrase.
    const std::vector<std::string> ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> ca{"req", "-x509", "-days", "2", "-subj", "/CN=Vellumforge Test Authority",
                                "-keyout", caKey, "-out", Ca};
    // The key options go in after "req -x509", because the subcommand must stay the first
    // argument. The server requests below have only "req" in front, so there the position is 1
    // instead of 2.
    ca.insert(ca.begin() + 2, ec.begin(), ec.end());
    if (!ReportOpenssl(ca)) return false;
    // Makes one server certificate in two steps, a signing request and then its signature by the
    // authority. aCert and aKey are references to the members, so the paths are stored even when
    // openssl fails.
    auto server = [&](const std::string& aName, const std::string& aSan, std::string& aCert, std::string& aKey) {
      aKey = Folder + "/" + aName + ".key";
      aCert = Folder + "/" + aName + ".pem";
      const std::string csr = Folder + "/" + aName + ".csr", ext = Folder + "/" + aName + ".ext";
      // The names a client checks go in through this extension file, which is given to the signing
      // step. The common name in the request is only a label here.
      test::WriteFileText(ext, "subjectAltName=" + aSan + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
      std::vector<std::string> request{"req", "-subj", "/CN=" + aName, "-keyout", aKey, "-out", csr};
      request.insert(request.begin() + 1, ec.begin(), ec.end());
      return ReportOpenssl(request) &&
             ReportOpenssl({"x509", "-req", "-in", csr, "-CA", Ca, "-CAkey", caKey, "-CAcreateserial", "-days", "2",
                            "-out", aCert, "-extfile", ext});
    };
    return server("localhost", "IP:127.0.0.1,DNS:localhost", Cert, Key) &&
           server("other", "DNS:other.example", OtherCert, OtherKey);
  }
};

// The loopback service: its behaviour file, its request log and its port.
class TReportService {
public:
  // Old port and log files are removed and the behaviour file is written before the process
  // starts. A port file left from an earlier run would otherwise end the wait below at once with a
  // wrong port.
  TReportService(const std::string& aFolder, const std::string& aCert, const std::string& aKey)
      : fBehaviour(aFolder + "/behaviour.json"), fLog(aFolder + "/requests.log"), fPortFile(aFolder + "/port") {
    fs::remove(fPortFile);
    fs::remove(fLog);
    Behave({{"accept", {200, R"({"ok":true,"data":{"status":"accept"}})"}}, {"upload", {200, R"({"ok":true})"}}});
    fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fProcess.start(QString::fromStdString(test::DebianPython()),
                   {QString::fromStdString(std::string(VF_FIXTURES_DIR) + "/report_service.py"),
                    QString::fromStdString(aCert), QString::fromStdString(aKey), QString::fromStdString(fBehaviour),
                    QString::fromStdString(fLog), QString::fromStdString(fPortFile)});
    // The port file is the sign that the service is up. If it does not come within ten seconds,
    // the failure is recorded but the constructor goes on, so SetUp checks the port again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(fPortFile); }, 10000));
    fPort = std::atoi(test::ReadFileText(fPortFile).c_str());
  }
  // Waiting after the kill makes sure that the process is gone before its QProcess object and its
  // folder go away.
  ~TReportService() {
    fProcess.kill();
    fProcess.waitForFinished();
  }
  // Replaces the whole behaviour, so every key a test needs must be given again. Tests call this
  // while the service runs and expect the following requests to get the new answers. In the
  // braces, a list of pairs that start with a string becomes a JSON object, while {200, "text"}
  // becomes an array.
  void Behave(const nlohmann::json& aBehaviour) { test::WriteFileText(fBehaviour, aBehaviour.dump()); }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(fPort); }
  // Reads the log afresh on each call, one JSON object per line. A log that does not exist yet
  // gives an empty list, which tests take as "no request came".
  std::vector<nlohmann::json> Requests() const {
    std::vector<nlohmann::json> requests;
    std::ifstream in(fLog);
    for (std::string line; std::getline(in, line);) requests.push_back(nlohmann::json::parse(line));
    return requests;
  }
  int fPort = 0;

private:
  std::string fBehaviour, fLog, fPortFile;
  QProcess fProcess;
};

class ProblemReports : public ::testing::Test {
protected:
  // The certificates are made once for the whole suite, and their folder must last as long as the
  // tests do. A failure is kept in sReady, so that each test skips itself.
  static void SetUpTestSuite() {
    sCertificates = new TReportCertificates;
    sScratch = new test::TScratch("problemreports-ca");
    sReady = sCertificates->Make(sScratch->fPath);
  }
  static void TearDownTestSuite() {
    delete sCertificates;
    delete sScratch;
  }
  // The application object comes first because QProcess and the waiting functions of QTest work
  // with Qt's event handling. After a skip or a failed assertion here, gtest does not run the test
  // body, so fService is not used while it is null.
  void SetUp() override {
    test::EnsureShellApplication();
    if (!sReady) GTEST_SKIP() << "openssl could not make the test certificates";
    fService = std::make_unique<TReportService>(fServiceFolder.fPath, sCertificates->Cert, sCertificates->Key);
    ASSERT_GT(fService->fPort, 0);
    fs::create_directories(Folder());
  }
  std::string Folder() const { return fHome.fPath + "/errors/"; }
  // FirstWait of 0 lets the first pass begin without delay, and the large PassWait keeps a second
  // one from starting while a test looks at the results. The slash at the end of Endpoint is
  // deliberate input: the request path is still expected to be "/error.php".
  TProblemReportConfig Config() const {
    TProblemReportConfig config;
    config.Folder = Folder();
    config.Endpoint = fService->Url() + "/";
    config.CaFile = sCertificates->Ca;
    config.DeviceId = "4a1c7a52-9f1e-4a55-9e36-1d2d3c4b5a69";
    config.FirstWait = 0;
    config.PassWait = 600000;
    config.FailedWait = 1;
    config.HandledWait = 1;
    return config;
  }
  std::string AddReport(const std::string& aName, const std::string& aText) {
    const std::string path = Folder() + aName + ".error";
    test::WriteFileText(path, aText);
    return path;
  }
  // The outcome lies beside the report under the same name, so "r00.error" has "r00.prd". "none"
  // means that the report is still waiting to be handled.
  std::string Outcome(const std::string& aName) const {
    const std::string path = Folder() + aName + ".prd";
    return fs::exists(path) ? test::ReadFileText(path) : std::string("none");
  }
  // Runs one pass: until the thread waits for the next pass or ends.
  static void RunPass(TExceptionUploaderInstance& aUploader, int aPasses = 1) {
    // The end of the thread counts as well, because an uploader that gives up may never complete
    // the pass. Callers must therefore check for themselves which of the two happened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return aUploader.isFinished() || aUploader.CompletedPasses() >= aPasses; }, 60000));
  }

  static inline TReportCertificates* sCertificates = nullptr;
  static inline test::TScratch* sScratch = nullptr;
  static inline bool sReady = false;
  test::TScratch fHome{"problemreports-home"};
  test::TScratch fServiceFolder{"problemreports-service"};
  // Declared after the folders, so it is destroyed first and the service has stopped before the
  // folder it writes to is released.
  std::unique_ptr<TReportService> fService;
};

TEST_F(ProblemReports, TenReportsPerRunWithTheSizeLimitAndOutcomeFiles) {
  // Twelve pending reports: sorted names, so the last two wait for the next run.
  AddReport("r00", std::string(kProblemReportMaxBytes, 'x'));
  // One byte over the limit. Its neighbour r00 is exactly at the limit and must still be uploaded,
  // so the two together fix the limit as inclusive.
  AddReport("r01", std::string(kProblemReportMaxBytes + 1, 'x'));
  AddReport("r02", "");
  AddReport("r03", "\xEF\xBB\xBF" "caf\xC3\xA9 with a BOM");
  AddReport("r04", "caf\xE9 in Latin-1");
  // The leading zero keeps name order equal to number order, so r09 comes before r10.
  for (int i = 5; i < 12; ++i) AddReport("r" + std::string(i < 10 ? "0" : "") + std::to_string(i), "report " + std::to_string(i));
  // This outcome file takes r05 out of the run. The ten handled reports are then r00 to r04 and
  // r06 to r10, and r11 is left without an outcome.
  test::WriteFileText(Folder() + "r05.prd", "\xEF\xBB\xBFUploaded OK");  // handled in an earlier run
  TExceptionUploaderInstance uploader(Config());
  RunPass(uploader);
  uploader.Stop();
  EXPECT_EQ(uploader.HandledCount(), 10);
  EXPECT_EQ(Outcome("r00"), "\xEF\xBB\xBFUploaded OK");
  EXPECT_EQ(Outcome("r01"), "\xEF\xBB\xBFIgnored - Too Large");
  EXPECT_EQ(Outcome("r02"), "\xEF\xBB\xBFIgnored - Empty");
  EXPECT_EQ(Outcome("r10"), "\xEF\xBB\xBFUploaded OK");
  EXPECT_EQ(Outcome("r11"), "none");
  const std::vector<nlohmann::json> requests = fService->Requests();
  // One acceptance question, then eight uploads (two reports were ignored).
  ASSERT_EQ(requests.size(), 9u);
  // The bodies are logged as text, so they are parsed a second time here. Note that size is the
  // string "0" and not a number.
  const nlohmann::json question = nlohmann::json::parse(requests[0]["body"].get<std::string>());
  EXPECT_EQ(requests[0]["path"], "/error.php");
  EXPECT_EQ(requests[0]["user_agent"], "Quillstone Client/1.0");
  EXPECT_EQ(requests[0]["content_type"], "application/json");
  EXPECT_EQ(question["size"], "0");
  EXPECT_EQ(question["accept_check"], true);
  EXPECT_EQ(question["device_id"], "4a1c7a52-9f1e-4a55-9e36-1d2d3c4b5a69");
  EXPECT_EQ(question["product"], "Vellumforge");
  std::vector<std::string> keys;
  // The plain json type sorts its keys, so only ordered_json can show the order in which they were
  // sent.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(requests[0]["body"].get<std::string>());
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"os", "os_version", "os_architecture", "product", "app_ver", "device_id",
                                            "build_target", "size", "accept_check"}));
  // Since r01 and r02 send nothing, requests 1, 2 and 3 belong to r00, r03 and r04.
  const nlohmann::json first = nlohmann::json::parse(requests[1]["body"].get<std::string>());
  EXPECT_EQ(first["content"].get<std::string>().size(), kProblemReportMaxBytes);
  EXPECT_FALSE(first.contains("accept_check"));
  // Non-ASCII goes as escapes; the text came as UTF-8 whatever its encoding.
  EXPECT_NE(requests[2]["body"].get<std::string>().find("caf\\u00e9 with a BOM"), std::string::npos);
  // The single byte E9 is not valid UTF-8 at that place. It is read as Latin-1 and arrives as the
  // two bytes C3 A9.
  EXPECT_EQ(nlohmann::json::parse(requests[3]["body"].get<std::string>())["content"], "caf\xC3\xA9 in Latin-1");
}

TEST_F(ProblemReports, DiscardMarksEveryReportAndNotThisSessionEndsTheThread) {
  AddReport("a", "one");
  AddReport("b", "two");
  fService->Behave({{"accept", {200, R"({"ok":true,"data":{"status":"DISCARD"}})"}}, {"upload", {200, "{}"}}});
  {
    // The inner block destroys this uploader before report c is added and the service changes its
    // answers.
    TExceptionUploaderInstance uploader(Config());
    RunPass(uploader);
  }
  EXPECT_EQ(Outcome("a"), "\xEF\xBB\xBFIgnored - Server Discard");
  EXPECT_EQ(Outcome("b"), "\xEF\xBB\xBFIgnored - Server Discard");
  // One answer covers both reports: the question is sent once and no upload follows. The capitals
  // in the status make no difference.
  EXPECT_EQ(fService->Requests().size(), 1u);

  AddReport("c", "three");
  // This answer is not JSON and has leading spaces, mixed case and further words, yet it must be
  // understood.
  fService->Behave({{"accept", {200, "  Not_This_Session please\n"}}, {"upload", {200, R"({"ok":true})"}}});
  TExceptionUploaderInstance uploader(Config());
  // RunPass would also accept a completed pass, so the test waits for the end of the thread alone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return uploader.isFinished(); }, 30000)) << "the thread ends";
  EXPECT_EQ(uploader.AcceptState(), TServerAcceptInfo::saiNotThisSession);
  EXPECT_EQ(Outcome("c"), "none");
  EXPECT_EQ(fService->Requests().size(), 2u);
}

TEST_F(ProblemReports, BadRepliesLeaveReportsForLaterAndNeverStopTheProgram) {
  AddReport("a", "one");
  AddReport("b", "two");
  const nlohmann::json accept = {200, R"({"ok":true,"data":{"status":"accept"}})"};
  const struct {
    const char* What;
    nlohmann::json Behaviour;
  } cases[] = {
      {"not JSON", {{"accept", accept}, {"upload", {200, "<html>fine</html>"}}}},
      {"server error", {{"accept", accept}, {"upload", {503, "busy"}}, {"headers", {{"Retry-After", "soon"}}}}},
      {"truncated", {{"accept", accept}, {"upload", {200, R"({"ok":tr)"}}, {"truncate", true}}},
      {"ok false", {{"accept", accept}, {"upload", {200, R"({"ok":false})"}}}},
      {"acceptance refused", {{"accept", {500, "oops"}}, {"upload", {200, R"({"ok":true})"}}}},
      {"acceptance garbage", {{"accept", {200, "\x01{"}}, {"upload", {200, R"({"ok":true})"}}}},
  };
  // No case writes an outcome file, so the same two reports are pending again for the next case. A
  // fresh uploader each time starts without an earlier acceptance answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fService->Behave(c.Behaviour);
    TExceptionUploaderInstance uploader(Config());
    RunPass(uploader);
    uploader.Stop();
    EXPECT_FALSE(uploader.EndedByError()) << uploader.LastError();
    EXPECT_EQ(uploader.HandledCount(), 0);
    EXPECT_EQ(Outcome("a"), "none");
    EXPECT_EQ(Outcome("b"), "none");
  }
  // A service that is slower than the time-out, and one that is not there.
  fService->Behave({{"accept", accept}, {"upload", {200, R"({"ok":true})"}}, {"delay", 3}});
  TProblemReportConfig config = Config();
  // The service delays its answers by 3 seconds and the client gives up far sooner. Finishing
  // below 3 seconds, with the uploader's destruction included, shows that it did not wait for the
  // service.
  config.ResponseTimeout = 500;
  const auto start = std::chrono::steady_clock::now();
  {
    TExceptionUploaderInstance uploader(config);
    RunPass(uploader);
    EXPECT_EQ(uploader.AcceptState(), TServerAcceptInfo::saiUnknown);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // Nothing is expected to listen on port 1. RequestCount counts attempts, so a and b give 2
  // although no reply came.
  config.Endpoint = "https://127.0.0.1:1";
  TExceptionUploaderInstance unreachable(config);
  RunPass(unreachable);
  unreachable.Stop();
  EXPECT_EQ(unreachable.RequestCount(), 2) << "asked again for each report";
  EXPECT_EQ(Outcome("a"), "none");
}

TEST_F(ProblemReports, AnUnreadableReportEndsTheUploaderForTheRun) {
  AddReport("a", "one");
  const std::string big = AddReport("b", "");
  // Growing the file by its size avoids writing 65 MiB of data. Unlike a report just above the
  // upload limit, which is marked as ignored, this one is an error that ends the thread: a is
  // already uploaded and c is not reached.
  fs::resize_file(big, 65 * 1024 * 1024);  // more than a report can be
  AddReport("c", "three");
  TExceptionUploaderInstance uploader(Config());
  ASSERT_TRUE(QTest::qWaitFor([&] { return uploader.isFinished(); }, 30000));
  EXPECT_TRUE(uploader.EndedByError());
  EXPECT_NE(uploader.LastError().find("64 MiB"), std::string::npos) << uploader.LastError();
  EXPECT_EQ(Outcome("a"), "\xEF\xBB\xBFUploaded OK");
  EXPECT_EQ(Outcome("c"), "none");
  EXPECT_FALSE(fs::exists(Folder() + "error_uploader.lock")) << "the lock is released";
}

TEST_F(ProblemReports, AnotherProcessHoldingTheFolderLockStopsAPass) {
  AddReport("a", "one");
  const std::string lockFile = Folder() + "error_uploader.lock";
  QProcess holder;
  // The lock has to be held by another process to act as a second running program. It prints
  // "held" only after it has the lock, so the wait below guarantees the order, and the sleep keeps
  // the file open.
  holder.start(QString::fromStdString(test::DebianPython()),
               {QStringLiteral("-c"), QStringLiteral("import fcntl,sys,time\n"
                                                     "f=open(sys.argv[1],'w')\n"
                                                     "fcntl.flock(f,fcntl.LOCK_EX)\n"
                                                     "print('held',flush=True)\n"
                                                     "time.sleep(60)\n"),
                QString::fromStdString(lockFile)});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  TExceptionUploaderInstance uploader(Config());
  RunPass(uploader);
  uploader.Stop();
  // The pass did begin, so the missing requests come from the lock and not from an uploader that
  // never ran.
  EXPECT_GE(uploader.PassCount(), 1);
  EXPECT_EQ(uploader.RequestCount(), 0);
  EXPECT_EQ(Outcome("a"), "none");
  holder.kill();
  holder.waitForFinished();
}

TEST_F(ProblemReports, OnlyHttpsWithAKnownAuthorityAndTheRightHost) {
  std::string response;
  THttpJsonClient trusted(fService->Url() + "///", sCertificates->Ca);
  EXPECT_EQ(trusted.BaseUrl(), fService->Url());
  EXPECT_EQ(trusted.fConnectTimeout, 10000);
  EXPECT_EQ(trusted.fResponseTimeout, 20000);
  fService->Behave({{"accept", {200, "{}"}}, {"upload", {429, "later"}}, {"headers", {{"Retry-After", " 120 "}}}});
  // An HTTP error status is returned with its body and does not throw. Exceptions are for
  // connections that are refused. The path works with or without a leading slash.
  EXPECT_EQ(trusted.PostJson("error.php", "{}", response), 429);
  EXPECT_EQ(response, "later");
  EXPECT_EQ(trusted.LastRetryAfter(), 120);
  EXPECT_EQ(trusted.LastStatusText(), "Too Many Requests");
  // The system's authorities alone do not know the test authority.
  THttpJsonClient untrusted(fService->Url());
  EXPECT_THROW(untrusted.PostJson("/error.php", "{}", response), std::runtime_error);
  THttpJsonClient plain("http://127.0.0.1:" + std::to_string(fService->fPort), sCertificates->Ca);
  EXPECT_THROW(plain.PostJson("/error.php", "{}", response), std::runtime_error);
  const size_t before = fService->Requests().size();
  // A certificate for another host.
  test::TScratch otherFolder("problemreports-other");
  // The second service needs its own folder, because the port, log and behaviour files have fixed
  // names. Its certificate comes from the known authority but names only other.example, so only
  // the host check can refuse it.
  TReportService other(otherFolder.fPath, sCertificates->OtherCert, sCertificates->OtherKey);
  THttpJsonClient wrongHost(other.Url(), sCertificates->Ca);
  EXPECT_THROW(wrongHost.PostJson("/error.php", "{}", response), std::runtime_error);
  EXPECT_TRUE(other.Requests().empty());
  EXPECT_EQ(fService->Requests().size(), before) << "nothing reached the service over the refused connections";
  // Only a whole, non-negative number that fits is taken, with white space around it allowed.
  // Signs, fractions, overflow and the date form all give 0.
  for (const auto& [text, seconds] : std::vector<std::pair<std::string, int>>{
           {"30", 30}, {" 7\r\n", 7}, {"soon", 0}, {"-5", 0}, {"1.5", 0}, {"", 0}, {"99999999999999", 0},
           {"Wed, 21 Oct 2026 07:28:00 GMT", 0}})
    EXPECT_EQ(ParseRetryAfter(text), seconds) << text;
}

TEST_F(ProblemReports, NothingIsSentBeforeTheUserAgreedAndTheAnswerIsKept) {
  // Set before the error folder is asked for, so that the folder lies in the scratch home and not
  // in that of the user.
  setenv("XDG_STATE_HOME", (fHome.fPath + "/state").c_str(), 1);
  const std::string folder = TSystemUtils::ErrorFolder();
  fs::create_directories(folder);
  test::WriteFileText(folder + "x.error", "a report");
  TAppSettings& settings = AppSettings();
  settings.ProblemReportConsent = kProblemReportConsentUnasked;
  settings.ProblemReportDeviceId.clear();
  settings.ProblemReportEndpoint = fService->Url();
  int asked = 0;
  std::string shown;
  // The question receives the path of the waiting report, and its return value is stored as the
  // consent. It captures local variables by reference, so it has to be taken out again before the
  // test returns.
  TExceptionUploader::SetConsentQuestion([&](const std::string& aReport) {
    ++asked;
    shown = aReport;
    return kProblemReportConsentDeclined;
  });
  TExceptionUploader::Start();
  // The second call finds the declined answer in the settings and does not ask again.
  TExceptionUploader::Start();
  EXPECT_EQ(asked, 1) << "asked once";
  EXPECT_EQ(shown, folder + "x.error");
  EXPECT_FALSE(TExceptionUploader::Running());
  EXPECT_EQ(settings.ProblemReportConsent, kProblemReportConsentDeclined);
  // Agreeing later starts it; withdrawing stops it.
  TExceptionUploader::SetConsent(true);
  EXPECT_TRUE(TExceptionUploader::Running());
  const std::string id = TExceptionUploader::DeviceId();
  // 36 characters is the length of a UUID in text form, 32 digits and 4 hyphens. The setting was
  // cleared above, so the id was made during this run.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(settings.ProblemReportDeviceId, id);
  TExceptionUploader::SetConsent(false);
  EXPECT_FALSE(TExceptionUploader::Running());
  // Still empty although the uploader was running for a moment between the two SetConsent calls.
  EXPECT_TRUE(fService->Requests().empty());
  // The settings are shared by the whole process, so the consent goes back to unasked for the
  // tests that follow.
  settings.ProblemReportConsent = kProblemReportConsentUnasked;
  TExceptionUploader::SetConsentQuestion(nullptr);
}

}  // namespace
}  // namespace vf
