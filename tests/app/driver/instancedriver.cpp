// A stand-in for the program's start-up as far as single-instance handling
// goes, for the tests that run several processes of it. It tells on standard
// output what happens: its state, every forwarded list (with whether it
// arrived on the main thread), every activation and the handler's log lines.
// It ends when its standard input closes.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <string>

#include "app/commandlineargs.h"
#include "app/multiinstance.h"
#include "platform/mainthreadqueue.h"
#include "platform/process.h"

namespace {

void Say(const std::string& aLine) {
  std::fputs((aLine + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vf::TMainThreadQueue::SetMainThread();
  vf::TMultiInstanceHandler handler("TMainFormVellumforge");
  handler.SetLogProc([](const std::string& aLine) { Say("log " + aLine); });
  Say(std::string("state ") + (handler.PrimaryInstance() ? "primary" : "secondary"));
  const auto args = vf::ProgramArguments();
  if (!args.empty() && !handler.PrimaryInstance()) {
    if (handler.SendArgsToPrimaryInstance()) {
      Say("forwarded");
      return 0;
    }
    Say("forwarding failed");
  }
  vf::TCommandLineArgsProcessor::SetCommandLineHandler(
      [&app](vf::TCommandLineArgsSource aSource, const std::vector<std::string>& aArgs) {
        Say("dispatch " + vf::CommandLineArgsSourceName(aSource) +
            (QThread::currentThread() == app.thread() ? " main" : " worker") + " " + std::to_string(aArgs.size()));
        for (const std::string& arg : aArgs) Say("arg " + arg);
      });
  handler.SetMainWindow([](const std::string& aToken) { Say("activate " + aToken); });
  if (!args.empty()) vf::TCommandLineArgsProcessor::ProcessDefault();
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input] {
    char buffer[256];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      input.setEnabled(false);
      app.quit();
    }
  });
  Say("running");
  return app.exec();
}
