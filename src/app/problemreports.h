// Sending the program's problem reports ("*.error" in the error folder) to
// the maker's problem-report service, once per report, in a background
// thread. Nothing is sent unless the user agreed (the setting
// ProblemReportConsent: 0 not asked yet, 1 agreed, 2 declined); the user is
// asked once, can look at a report first, and can withdraw later. Requests go
// over HTTPS only, with the certificate and the host name checked; the
// service's address is the setting ProblemReportEndpoint. The "device_id" is
// a random identifier made once per installation (ProblemReportDeviceId),
// never a machine identifier.
//
// Each handled report gets an outcome file of the same name with the
// extension ".prd"; the folder is shared with other running instances under
// the lock file "error_uploader.lock".
#pragma once

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QWidget;

namespace vf {

enum class TServerAcceptInfo : uint8_t { saiUnknown, saiNoConnection, saiAccept, saiNotThisSession, saiDiscard };

inline constexpr int kProblemReportConsentUnasked = 0;
inline constexpr int kProblemReportConsentAgreed = 1;
inline constexpr int kProblemReportConsentDeclined = 2;
// The largest report sent, in UTF-8 bytes.
inline constexpr size_t kProblemReportMaxBytes = 524288;
inline constexpr int kProblemReportsPerRun = 10;

// A small JSON-over-HTTPS client.
class THttpJsonClient {
public:
  // aBaseUrl without its trailing "/"; aCaFile (PEM) adds trusted
  // certificate authorities to the system's.
  explicit THttpJsonClient(const std::string& aBaseUrl, const std::string& aCaFile = {});
  // Posts aJson to the base address plus aPath; the status code (0 when no
  // answer came), the body as UTF-8 in aResponse. Raises std::runtime_error
  // for a transport error (no connection, a refused certificate, a time-out,
  // an address that is not https).
  int PostJson(const std::string& aPath, const std::string& aJson, std::string& aResponse);

  int LastStatusCode() const { return fLastStatusCode; }
  const std::string& LastStatusText() const { return fLastStatusText; }
  // From "Retry-After" read as whole seconds; 0 without a usable header.
  int LastRetryAfter() const { return fLastRetryAfter; }
  const std::string& BaseUrl() const { return fBaseUrl; }

  // The time-outs in milliseconds (connecting including the TLS handshake,
  // and waiting for the answer).
  int fConnectTimeout = 10000;
  int fResponseTimeout = 20000;
  // The largest answer read; a longer one counts as a transport error.
  static constexpr int64_t kLargestResponse = 1 << 20;

private:
  std::string fBaseUrl;
  std::string fCaFile;
  int fLastStatusCode = 0;
  std::string fLastStatusText;
  int fLastRetryAfter = 0;
};

// "Retry-After" as whole seconds: trimmed digits only, else 0.
int ParseRetryAfter(const std::string& aValue);
// The answer to the acceptance question.
TServerAcceptInfo ParseAcceptAnswer(int aStatus, const std::string& aResponse);
// A report file's text: a byte-order mark honoured, UTF-8 by default, the
// bytes as Latin-1 when they are not valid UTF-8. Raises std::runtime_error
// when the file cannot be read or is larger than 64 MiB.
std::string ReadProblemReport(const std::string& aFileName);
// The request body's common pairs plus aExtra (already JSON "key":value
// pairs), every character outside 32..126 escaped.
std::string ProblemReportRequest(const std::string& aDeviceId, const std::vector<std::string>& aExtra);

struct TProblemReportConfig {
  std::string Folder;    // the error folder
  std::string Endpoint;  // the service's base address
  std::string CaFile;    // extra trusted authorities (tests)
  std::string DeviceId;
  // The waits in milliseconds: before the first pass, between passes, after
  // an upload that failed and after one that succeeded.
  int FirstWait = 20000;
  int PassWait = 600000;
  int FailedWait = 60000;
  int HandledWait = 100;
  int ConnectTimeout = 10000;
  int ResponseTimeout = 20000;
};

// The uploader thread of one run of the program.
class TExceptionUploaderInstance : public QThread {
  Q_OBJECT
public:
  explicit TExceptionUploaderInstance(TProblemReportConfig aConfig);
  ~TExceptionUploaderInstance() override;
  // Asks the thread to end and waits for it.
  void Stop();

  // What happened, for the tests and the log.
  int HandledCount() const { return fHandled; }
  int PassCount() const { return fPasses; }
  // Passes that ran to their end (the thread then waits for the next).
  int CompletedPasses() const { return fPassesDone; }
  int RequestCount() const { return fRequests; }
  TServerAcceptInfo AcceptState() const { return fAcceptState; }
  bool EndedByError() const { return fEndedByError; }
  const std::string& LastError() const { return fLastError; }

protected:
  void run() override;

private:
  bool Wait(int aMilliseconds);
  bool Terminated() const { return fStopped; }
  int SendToService(const std::string& aJson, std::string& aResponse);
  TServerAcceptInfo CheckAccept();
  bool UploadReport(const std::string& aFileName, std::string& aOutcome);
  static void WriteOutcome(const std::string& aPrdPath, const std::string& aOutcome);

  TProblemReportConfig fConfig;
  std::mutex fMutex;
  std::condition_variable fWaitSignal;
  std::atomic<bool> fStopped{false};
  std::atomic<TServerAcceptInfo> fAcceptState{TServerAcceptInfo::saiUnknown};
  std::atomic<int> fHandled{0};
  std::atomic<int> fPasses{0};
  std::atomic<int> fPassesDone{0};
  std::atomic<int> fRequests{0};
  std::atomic<bool> fEndedByError{false};
  std::string fLastError;
};

// The process's uploader: started at start-up when the user agreed, asked
// once (on the main thread) when reports wait and nobody asked yet.
class TExceptionUploader {
public:
  // The consent question: 1 agreed, 2 declined; aReportFile is a waiting
  // report the user may look at before deciding.
  using TConsentQuestion = std::function<int(const std::string& aReportFile)>;
  static void SetConsentQuestion(TConsentQuestion aQuestion);
  // Asks when needed, then starts the thread when the user agreed. The
  // thread uses the settings and the error folder.
  static void Start(QWidget* aOwner = nullptr);
  static void Stop();
  static bool Running();
  // The user withdraws (false) or gives (true) consent; stops or starts.
  static void SetConsent(bool aAgreed);
  // The per-install random id, made on first use.
  static std::string DeviceId();
  // The reports waiting for upload (without outcome files).
  static std::vector<std::string> PendingReports(const std::string& aFolder);
};

}  // namespace vf
