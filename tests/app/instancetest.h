// What the single-instance tests share: the application object whose event
// loop serves sockets in the test process, and the processes of the driver.
#pragma once

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <string>
#include <vector>

namespace vf::test {

inline QCoreApplication& EnsureApplication() {
  if (QCoreApplication* app = QCoreApplication::instance()) return *app;
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// One process of the single-instance driver, with its output read line by line.
class TDriverProcess {
public:
  TDriverProcess(const std::vector<std::string>& aArgs, const QProcessEnvironment& aEnvironment,
                 const QString& aProgram = QStringLiteral(VF_INSTANCE_DRIVER)) {
    QStringList args;
    for (const std::string& arg : aArgs) args << QString::fromStdString(arg);
    fProcess.setProcessEnvironment(aEnvironment);
    fProcess.setProcessChannelMode(QProcess::MergedChannels);
    fProcess.start(aProgram, args);
    fProcess.waitForStarted(5000);
  }
  ~TDriverProcess() {
    if (fProcess.state() != QProcess::NotRunning) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
    }
  }

  // Reads until a line equal to aLine (or starting with it, aPrefix) arrived;
  // false after aTimeout or when the process ended first.
  bool WaitForLine(const std::string& aLine, bool aPrefix = false,
                   std::chrono::milliseconds aTimeout = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + aTimeout;
    for (;;) {
      while (fProcess.canReadLine()) {
        std::string line = fProcess.readLine().toStdString();
        if (!line.empty() && line.back() == '\n') line.pop_back();
        fLines.push_back(line);
        if (line == aLine || (aPrefix && line.rfind(aLine, 0) == 0)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (!fProcess.waitForReadyRead(static_cast<int>(left.count())) && fProcess.state() == QProcess::NotRunning &&
          !fProcess.canReadLine())
        return false;
    }
  }
  // The lines read so far that start with aPrefix.
  std::vector<std::string> Lines(const std::string& aPrefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : fLines)
      if (line.rfind(aPrefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  // Ends the driver the way it ends normally; its exit code, -1 when it hung.
  int Close() {
    fProcess.closeWriteChannel();
    return Finish();
  }
  int Finish() {
    if (!fProcess.waitForFinished(5000)) return -1;
    WaitForLine("\x01", false, std::chrono::milliseconds(0));  // keep what is left
    return fProcess.exitStatus() == QProcess::NormalExit ? fProcess.exitCode() : -1;
  }
  void KillHard() {
    fProcess.kill();
    fProcess.waitForFinished(5000);
  }
  qint64 Pid() const { return fProcess.processId(); }

private:
  QProcess fProcess;
  std::vector<std::string> fLines;
};

}  // namespace vf::test
