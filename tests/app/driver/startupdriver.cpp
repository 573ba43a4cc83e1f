// The program's start-up sequence with its steps told on standard output, for
// the tests that start it as separate processes: every run-state breadcrumb,
// the splash window's last text, bar position and time shown, the reset
// question, and every document handed to the main window. The main window
// closes when standard input closes. VF_RESET_ANSWER ("yes" or "no") answers
// the reset question; VF_CTRL_DOWN=1 holds Ctrl; the main window is grabbed
// into VF_SHELL_GRAB_DIR when that is set.
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/commandlineargs.h"
#include "app/startup.h"
#include "foundation/appsettings.h"
#include "platform/process.h"

namespace {

void Say(const std::string& aLine) {
  std::fputs((aLine + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  vf::TStartupOptions options;
  options.fArgs = vf::ProgramArguments();
  options.fOnBreadcrumb = [](const std::string& aState) { Say("state " + aState); };
  options.fCtrlDown = [] {
    const char* ctrl = std::getenv("VF_CTRL_DOWN");
    return ctrl && std::string(ctrl) == "1";
  };
  options.fAskReset = [] {
    const char* answer = std::getenv("VF_RESET_ANSWER");
    Say("ask reset");
    return answer && std::string(answer) == "yes";
  };
  options.fOnSplashClosed = [started](vf::TSplashForm& aSplash) {
    const auto sinceStart =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    Say("splash " + aSplash.ProgressText().toStdString() + " " + std::to_string(aSplash.ProgressPosition()) + " " +
        std::to_string(aSplash.ElapsedSinceShown()) + " " + std::to_string(sinceStart));
  };
  options.fOnMainWindow = [](QMainWindow& aWindow) {
    Say("window " + aWindow.windowTitle().toStdString());
    if (const char* dir = std::getenv("VF_SHELL_GRAB_DIR"); dir && *dir)
      aWindow.grab().save(QStringLiteral("%1/mainwindow.png").arg(QString::fromLocal8Bit(dir)));
    Say(std::string("factorydefaults ") + (vf::AppSettings().FactoryDefaults ? "1" : "0") + " theme " +
        std::to_string(vf::AppSettings().ThemeMode));
    Say(std::string("dark ") + (QApplication::palette().color(QPalette::Window).lightness() < 128 ? "1" : "0"));
    vf::TCommandLineArgsProcessor::SetCommandLineHandler(
        [](vf::TCommandLineArgsSource aSource, const std::vector<std::string>& aArgs) {
          for (const std::string& arg : aArgs) Say("document " + vf::CommandLineArgsSourceName(aSource) + " " + arg);
        });
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &aWindow);
    QObject::connect(input, &QSocketNotifier::activated, &aWindow, [input, &aWindow] {
      char buffer[256];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
        input->setEnabled(false);
        aWindow.close();
      }
    });
  };
  return vf::RunVellumforge(options);
}
