/*
 * Sends waiting ".error" files to a web service from a low-priority thread and marks a handled one
 * with a ".prd" file beside it. TExceptionUploader holds the process's single uploader and starts
 * it once consent and an endpoint are there. The thread's run() lists the pending files under a
 * folder lock, asks the service whether it wants reports, and posts them through THttpJsonClient.
 * The service's answer steers the loop: send, discard, end the thread or ask again. Stop() sets
 * fStopped under fMutex, so that a pause between two steps ends at once.
 */
#include "app/problemreports.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "foundation/appsettings.h"
#include "foundation/jsontext.h"
#include "foundation/logging.h"
#include "foundation/processlock.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

const char* const kReportUserAgent = "Quillstone Client/1.0";
const char* const kReportPath = "/error.php";
const char* const kReportLockName = "error_uploader.lock";
const char* const kReportOwner = "Vellumforge";
// Tested before a file is loaded into memory. The much lower kProblemReportMaxBytes applies later,
// to the converted text.
constexpr int64_t kLargestReportFile = 64 * 1024 * 1024;

// The lambda takes unsigned char because tolower is undefined for the negative values a signed
// char gives for bytes from 0x80 up.
std::string ReportLower(std::string aText) {
  std::transform(aText.begin(), aText.end(), aText.begin(), [](unsigned char c) { return std::tolower(c); });
  return aText;
}

std::string ReportTrim(const std::string& aText) {
  const size_t first = aText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return aText.substr(first, aText.find_last_not_of(" \t\r\n") - first + 1);
}

// The value becomes a JSON string, so "size" and "0" give "size":"0". A value of another type is
// joined by hand, as CheckAccept does for its true.
std::string ReportPair(const std::string& aKey, const std::string& aValue) {
  return JsonAsciiString(aKey) + ":" + JsonAsciiString(aValue);
}

// Derives the sequence length from the lead byte and then checks the continuation bytes.
// ReadProblemReport takes a false result as the sign of Latin-1 text.
bool ReportValidUtf8(const std::string& aBytes) {
  for (size_t i = 0; i < aBytes.size();) {
    const auto c = static_cast<unsigned char>(aBytes[i]);
    const int extra = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : -1;
    // A lead byte without enough bytes after it fails here, before the loop below reads past the
    // end. A final 0xE9 wants 2 more bytes and is refused; for ASCII the limit is raised by 1, so
    // the last character passes.
    if (extra < 0 || i + static_cast<size_t>(extra) >= aBytes.size() + (extra == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(aBytes[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::string ReportLatin1ToUtf8(const std::string& aBytes) {
  std::string out;
  for (unsigned char c : aBytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The top two bits go into the first byte and the low six into the second: 0xE9 gives 0xC3
      // 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string ReportUtf16ToUtf8(const std::string& aBytes, bool aBigEndian) {
  std::u16string units;
  // The bytes 41 00 give the unit 0x0041 in little-endian order. The bound i + 1 drops an odd last
  // byte instead of reading beyond the text.
  for (size_t i = 0; i + 1 < aBytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(aBytes[i]), b = static_cast<unsigned char>(aBytes[i + 1]);
    units += static_cast<char16_t>(aBigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return Utf16ToUtf8(units);
}

}  // namespace

// ---- helpers ----

int ParseRetryAfter(const std::string& aValue) {
  const std::string text = ReportTrim(aValue);
  // Nine digits at most keep stoi in range, since 999999999 fits an int. A header in date form
  // contains other characters and gives 0.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isdigit(c);
      }))
    return 0;
  return std::stoi(text);
}

// A result of saiUnknown settles nothing: CheckAccept asks again the next time it is called.
TServerAcceptInfo ParseAcceptAnswer(int aStatus, const std::string& aResponse) {
  if (aStatus != 200) return TServerAcceptInfo::saiUnknown;
  // With exceptions off, text that is not JSON gives a discarded value, which is no object and so
  // falls through to the plain-text search below.
  const nlohmann::json answer = nlohmann::json::parse(aResponse, nullptr, false);
  if (answer.is_object()) {
    const auto ok = answer.find("ok");
    const auto data = answer.find("data");
    // An object must carry "ok" as true and "data" as an object. One that fails this is not
    // searched as plain text afterwards.
    if (ok == answer.end() || !ok->is_boolean() || !ok->get<bool>() || data == answer.end() || !data->is_object())
      return TServerAcceptInfo::saiUnknown;
    const auto status = data->find("status");
    const std::string text = status != data->end() && status->is_string() ? ReportLower(status->get<std::string>()) : "";
    if (text == "accept") return TServerAcceptInfo::saiAccept;
    if (text == "discard") return TServerAcceptInfo::saiDiscard;
    if (text == "not_this_session" || text == "notthissession") return TServerAcceptInfo::saiNotThisSession;
    return TServerAcceptInfo::saiUnknown;
  }
  // Reached for bare text and for JSON that is not an object. A quoted "accept" parses as a JSON
  // string, so it is found here, by search rather than by comparison.
  const std::string raw = ReportLower(ReportTrim(aResponse));
  if (raw.find("accept") != std::string::npos) return TServerAcceptInfo::saiAccept;
  if (raw.find("notthissession") != std::string::npos || raw.find("not_this_session") != std::string::npos)
    return TServerAcceptInfo::saiNotThisSession;
  if (raw.find("discard") != std::string::npos) return TServerAcceptInfo::saiDiscard;
  return TServerAcceptInfo::saiUnknown;
}

std::string ReadProblemReport(const std::string& aFileName) {
  std::ifstream in(aFileName, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read the problem report " + aFileName);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure, so the sign is tested before the size is used to allocate the
  // buffer.
  if (size < 0 || size > kLargestReportFile)
    throw std::runtime_error("The problem report " + aFileName + " is not readable or larger than 64 MiB");
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(bytes.data(), size)) throw std::runtime_error("Cannot read the problem report " + aFileName);
  // The byte-order marks are tested before the UTF-8 check, because 0xFF and 0xFE can't occur in
  // UTF-8 and would send a UTF-16 file to the Latin-1 conversion.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  if (bytes.rfind("\xFF\xFE", 0) == 0) return ReportUtf16ToUtf8(bytes.substr(2), false);
  if (bytes.rfind("\xFE\xFF", 0) == 0) return ReportUtf16ToUtf8(bytes.substr(2), true);
  return ReportValidUtf8(bytes) ? bytes : ReportLatin1ToUtf8(bytes);
}

// Builds the object by joining finished pairs, so an entry of aExtra must already be escaped JSON;
// nothing checks it here.
std::string ProblemReportRequest(const std::string& aDeviceId, const std::vector<std::string>& aExtra) {
  const QString arch = QSysInfo::currentCpuArchitecture();
  const std::string architecture = arch == QLatin1String("x86_64")   ? "x64"
                                   : arch == QLatin1String("i386")   ? "x86"
                                   : arch == QLatin1String("arm64")  ? "arm64"
                                   : arch == QLatin1String("arm")    ? "arm32"
                                                                     : "unknown";
  // Keeps the first two parts of the kernel version and cuts a suffix after "-":
  // "6.8.0-45-generic" gives "6.8", and "6.8-rc1" gives "6.8" too. A missing part counts as 0.
  const QStringList version = QSysInfo::kernelVersion().split(QLatin1Char('.'));
  const std::string osVersion = (version.value(0, QStringLiteral("0")) + QLatin1Char('.') +
                                 version.value(1, QStringLiteral("0")).section(QLatin1Char('-'), 0, 0))
                                    .toStdString();
  std::vector<std::string> pairs{
      ReportPair("os", QSysInfo::kernelType().toStdString()),
      ReportPair("os_version", osVersion),
      ReportPair("os_architecture", architecture),
      ReportPair("product", TSystemUtils::AppName()),
      ReportPair("app_ver", TSystemUtils::AppVersion()),
      ReportPair("device_id", aDeviceId),
      ReportPair("build_target", sizeof(void*) == 8 ? "x64" : "x86"),
  };
  pairs.insert(pairs.end(), aExtra.begin(), aExtra.end());
  std::string body = "{";
  for (size_t i = 0; i < pairs.size(); ++i) body += (i ? "," : "") + pairs[i];
  return body + "}";
}

// ---- client ----

THttpJsonClient::THttpJsonClient(const std::string& aBaseUrl, const std::string& aCaFile)
    : fBaseUrl(aBaseUrl), fCaFile(aCaFile) {
  while (!fBaseUrl.empty() && fBaseUrl.back() == '/') fBaseUrl.pop_back();
}

// Runs an asynchronous Qt request to its end in a local event loop, so the calling thread blocks.
// An HTTP error status such as 404 is returned like any other; an exception means that no usable
// answer came.
int THttpJsonClient::PostJson(const std::string& aPath, const std::string& aJson, std::string& aResponse) {
  // Cleared first, so that after an exception the Last... values don't still describe an earlier
  // request.
  fLastStatusCode = 0;
  fLastStatusText.clear();
  fLastRetryAfter = 0;
  aResponse.clear();
  const std::string address = !aPath.empty() && aPath[0] == '/' ? fBaseUrl + aPath : fBaseUrl + "/" + aPath;
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    throw std::runtime_error("The problem-report service must be an https address: " + address);

  // Made anew for this call and in the calling thread, whose event loop below drives it. No
  // connection is reused, so the encrypted signal marks the start of the answer's time.
  QNetworkAccessManager manager;
  manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkRequest request(url);
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  ssl.setProtocol(QSsl::SecureProtocols);
  // The extra certificates are added to the system's list and don't replace it. A file that yields
  // none is an error, so a wrong path shows up at once.
  if (!fCaFile.empty()) {
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(QString::fromStdString(fCaFile));
    if (extra.isEmpty()) throw std::runtime_error("No certificate in " + fCaFile);
    QList<QSslCertificate> all = ssl.caCertificates();
    all += extra;
    ssl.setCaCertificates(all);
  }
  request.setSslConfiguration(ssl);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kReportUserAgent));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("Accept", "application/json");
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Pragma", "no-cache");
  // This limit catches a transfer that stalls; the deadline timer below also ends one that keeps
  // trickling in.
  request.setTransferTimeout(fResponseTimeout);

  std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray::fromStdString(aJson)));
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  bool connected = false, timedOut = false, tooLarge = false;
  QByteArray body;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply.get(), &QNetworkReply::encrypted, &loop, [&] {
    // Connected: from now on the answer has its own time.
    connected = true;
    // Restarting the timer replaces the connection limit by the answer's limit: with the defaults,
    // 10000 ms to connect and then 20000 ms for the whole answer.
    deadline.start(fResponseTimeout);
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    if (reply->isOpen()) body += reply->readAll();
    // The size is checked as the data arrives, so an overlong answer is cut off instead of being
    // collected to its end.
    if (body.size() > kLargestResponse) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  deadline.start(fConnectTimeout);
  // A reply that has already finished would not emit the signal again, and exec would then never
  // return. An abort also ends in finished and leaves the loop this way.
  if (!reply->isFinished()) loop.exec();
  if (reply->isOpen()) body += reply->readAll();
  // Both flags are tested before the status, because an aborted reply may already have a valid
  // status and its partial body would then pass as a full answer.
  if (timedOut)
    throw std::runtime_error(connected ? "The problem-report service did not answer in time"
                                       : "No connection to the problem-report service in time");
  if (tooLarge) throw std::runtime_error("The problem-report service's answer is too large");
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid())
    throw std::runtime_error("No answer from the problem-report service: " + reply->errorString().toStdString());
  fLastStatusCode = status.toInt();
  fLastStatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
  fLastRetryAfter = ParseRetryAfter(reply->rawHeader("Retry-After").toStdString());
  aResponse = QString::fromUtf8(body).toStdString();
  return fLastStatusCode;
}

// ---- thread ----

TExceptionUploaderInstance::TExceptionUploaderInstance(TProblemReportConfig aConfig) : fConfig(std::move(aConfig)) {
  // The configuration and the other fields are set before start(), since run() may read them from
  // the new thread at once.
  setObjectName(QStringLiteral("ProblemReportUploader"));
  start(QThread::LowPriority);
}

// The thread uses this object's fields, so it must have ended before they are destroyed.
TExceptionUploaderInstance::~TExceptionUploaderInstance() { Stop(); }

void TExceptionUploaderInstance::Stop() {
  {
    // The flag changes under the mutex so that the signal can't fall between Wait's test of the
    // flag and its going to sleep, which would cost the whole waiting time.
    std::lock_guard<std::mutex> lock(fMutex);
    fStopped = true;
  }
  fWaitSignal.notify_all();
  // A request under way is not interrupted, so this can last until the request ends by its own
  // time limits.
  wait();
}

// Returns true when the full time has passed and false when the thread should end. The condition
// also keeps a spurious wake-up from cutting the pause short.
bool TExceptionUploaderInstance::Wait(int aMilliseconds) {
  std::unique_lock<std::mutex> lock(fMutex);
  fWaitSignal.wait_for(lock, std::chrono::milliseconds(aMilliseconds), [this] { return fStopped.load(); });
  return !fStopped;
}

// Turns an exception from the request into status 0, so the callers deal with status codes alone.
// fRequests counts attempts, failed ones included.
int TExceptionUploaderInstance::SendToService(const std::string& aJson, std::string& aResponse) {
  ++fRequests;
  try {
    THttpJsonClient client(fConfig.Endpoint, fConfig.CaFile);
    client.fConnectTimeout = fConfig.ConnectTimeout;
    client.fResponseTimeout = fConfig.ResponseTimeout;
    return client.PostJson(kReportPath, aJson, aResponse);
  } catch (const std::exception& e) {
    TLogCollector::LogWarning(std::string("Problem report request failed: ") + e.what());
    aResponse = "No connection";
    return 0;
  }
}

// A settled answer is kept as long as this object lives, so the service is asked once and not for
// each report.
TServerAcceptInfo TExceptionUploaderInstance::CheckAccept() {
  if (fAcceptState != TServerAcceptInfo::saiUnknown) return fAcceptState;
  try {
    std::string response;
    const int status = SendToService(
        ProblemReportRequest(fConfig.DeviceId, {ReportPair("size", "0"), JsonAsciiString("accept_check") + ":true"}),
        response);
    fAcceptState = ParseAcceptAnswer(status, response);
  } catch (...) {
    fAcceptState = TServerAcceptInfo::saiNoConnection;
  }
  return fAcceptState;
}

// True means that the report is done with, ignored ones included, and run() writes aOutcome beside
// it. False leaves it pending for a later pass.
bool TExceptionUploaderInstance::UploadReport(const std::string& aFileName, std::string& aOutcome) {
  const std::string text = ReadProblemReport(aFileName);
  if (text.empty()) {
    aOutcome = "Ignored - Empty";
    return true;
  }
  // Measured after the conversion to UTF-8: a Latin-1 file of 300000 accented letters becomes
  // 600000 bytes and exceeds the 524288 allowed.
  if (text.size() > kProblemReportMaxBytes) {
    aOutcome = "Ignored - Too Large";
    return true;
  }
  std::string response;
  const int status = SendToService(ProblemReportRequest(fConfig.DeviceId, {ReportPair("content", text)}), response);
  if (status == 200) {
    const nlohmann::json answer = nlohmann::json::parse(response, nullptr, false);
    if (answer.is_object() && answer.contains("ok") && answer["ok"].is_boolean() && answer["ok"].get<bool>()) {
      aOutcome = "Uploaded OK";
      return true;
    }
  }
  // run() doesn't write this text to a file, because an outcome file would take the report out of
  // the pending list.
  aOutcome = "HTTP " + std::to_string(status);
  return false;
}

// The existence of this file is what marks a report as handled; its text is not read back here.
void TExceptionUploaderInstance::WriteOutcome(const std::string& aPrdPath, const std::string& aOutcome) {
  std::ofstream out(aPrdPath, std::ios::binary | std::ios::trunc);
  if (out) out << "\xEF\xBB\xBF" << aOutcome;
}

// One pass handles the pending reports in order and is followed by a long pause, until the thread
// is stopped or kProblemReportsPerRun reports are handled.
void TExceptionUploaderInstance::run() {
  namespace fs = std::filesystem;
  TFileProcessLock lock(fConfig.Folder, kReportOwner, kReportLockName);
  if (!Wait(fConfig.FirstWait)) return;
  try {
    while (!Terminated() && fHandled < kProblemReportsPerRun) {
      ++fPasses;
      // When the lock can't be had, this pass does nothing and the next try comes after PassWait.
      if (lock.TryLock()) {
        // Releases the lock on each way out of this block, by break, return or exception, and
        // before the long pause between passes.
        struct TUnlock {
          TFileProcessLock& Lock;
          ~TUnlock() { Lock.Unlock(); }
        } unlock{lock};
        bool endThread = false;
        std::vector<std::string> reports = TExceptionUploader::PendingReports(fConfig.Folder);
        for (const std::string& report : reports) {
          if (Terminated()) break;
          const std::string prd = fs::path(report).replace_extension(".prd").string();
          if (fs::exists(prd)) continue;
          const TServerAcceptInfo answer = CheckAccept();
          if (answer == TServerAcceptInfo::saiNoConnection) break;
          // Ends the thread for this run of the program. The reports get no outcome file and stay
          // pending for the next start.
          if (answer == TServerAcceptInfo::saiNotThisSession) {
            endThread = true;
            break;
          }
          // The list is read again so that reports added since the pass began are marked too. They
          // don't count towards fHandled.
          if (answer == TServerAcceptInfo::saiDiscard) {
            for (const std::string& other : TExceptionUploader::PendingReports(fConfig.Folder))
              WriteOutcome(fs::path(other).replace_extension(".prd").string(), "Ignored - Server Discard");
            break;
          }
          // Without a clear answer the report stays pending, and the next one in the list asks the
          // service again.
          if (answer != TServerAcceptInfo::saiAccept) continue;
          std::string outcome;
          if (UploadReport(report, outcome)) {
            ++fHandled;
            WriteOutcome(prd, outcome);
            if (!Wait(fConfig.HandledWait) || fHandled >= kProblemReportsPerRun) break;
          } else if (!Wait(fConfig.FailedWait)) {
            break;
          }
        }
        if (endThread) return;
      }
      // Also counted when the lock was not free, but not when the service ended the session.
      ++fPassesDone;
      if (!Wait(fConfig.PassWait)) return;
    }
  } catch (const std::exception& e) {
    // An unreadable report or any other fault ends the uploader for this run.
    fLastError = e.what();
    // Set after fLastError, which is a plain string: a reader that first sees this atomic flag
    // finds the text complete.
    fEndedByError = true;
    TLogCollector::LogWarning("The problem-report uploader stopped: " + fLastError);
  }
}

// ---- the process's uploader ----

namespace {

struct TUploaderState {
  std::unique_ptr<TExceptionUploaderInstance> Instance;
  TExceptionUploader::TConsentQuestion Question;
};

// A static inside the function is built on first use, so it doesn't depend on the order in which
// other global objects are set up.
TUploaderState& UploaderState() {
  static TUploaderState state;
  return state;
}

}  // namespace

void TExceptionUploader::SetConsentQuestion(TConsentQuestion aQuestion) {
  UploaderState().Question = std::move(aQuestion);
}

std::string TExceptionUploader::DeviceId() {
  // A reference, so the new id is written into the settings and later calls return the same one.
  std::string& id = AppSettings().ProblemReportDeviceId;
  if (id.empty()) id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  return id;
}

// Uses the overloads that report errors by code, so a missing or unreadable folder gives an empty
// or shorter list and no exception.
std::vector<std::string> TExceptionUploader::PendingReports(const std::string& aFolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> reports;
  std::error_code error;
  if (aFolder.empty() || !fs::is_directory(aFolder, error)) return reports;
  for (fs::directory_iterator it(aFolder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().extension() != ".error") continue;
    // "a.error" is left out as soon as "a.prd" stands beside it.
    if (fs::exists(fs::path(it->path()).replace_extension(".prd"), error)) continue;
    reports.push_back(it->path().string());
  }
  // Directory order is not defined. Sorting fixes the sending order and which report the consent
  // question shows.
  std::sort(reports.begin(), reports.end());
  return reports;
}

void TExceptionUploader::Start(QWidget*) {
  TUploaderState& state = UploaderState();
  // Instance stays set when the thread has ended on its own, so Stop() must come first if a new
  // uploader is to start.
  if (state.Instance) return;
  TAppSettings& settings = AppSettings();
  const std::string folder = TSystemUtils::ErrorFolder();
  if (settings.ProblemReportConsent == kProblemReportConsentUnasked) {
    const std::vector<std::string> pending = PendingReports(folder);
    // Asked once, and only when there is something to send.
    if (pending.empty() || !state.Question) return;
    const int answer = state.Question(pending.front());
    // An answer other than 1 is stored as declined, so a closed question that returns 0 is not put
    // again at the next start.
    settings.ProblemReportConsent =
        answer == kProblemReportConsentAgreed ? kProblemReportConsentAgreed : kProblemReportConsentDeclined;
  }
  if (settings.ProblemReportConsent != kProblemReportConsentAgreed || settings.ProblemReportEndpoint.empty()) return;
  TProblemReportConfig config;
  config.Folder = folder;
  config.Endpoint = settings.ProblemReportEndpoint;
  // The device id is made no earlier than here, after the consent check above.
  config.DeviceId = DeviceId();
  state.Instance = std::make_unique<TExceptionUploaderInstance>(config);
}

// Destroying the instance waits for its thread, so the caller blocks until the thread has ended.
void TExceptionUploader::Stop() { UploaderState().Instance.reset(); }

bool TExceptionUploader::Running() { return UploaderState().Instance != nullptr; }

void TExceptionUploader::SetConsent(bool aAgreed) {
  // Stored before Start(), which would otherwise still find the old state and could ask the
  // question or refuse to start.
  AppSettings().ProblemReportConsent = aAgreed ? kProblemReportConsentAgreed : kProblemReportConsentDeclined;
  if (aAgreed)
    Start();
  else
    Stop();
}

}  // namespace vf
