// The vellumforge program.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/startup.h"
#include "foundation/exceptionhandler.h"
#include "platform/process.h"

namespace {

bool EnvironmentSet(const char* aName) {
  const char* value = std::getenv(aName);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display and without a chosen platform plugin Qt would abort;
  // say why and stop before any window.
  if (!EnvironmentSet("QT_QPA_PLATFORM") && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
    std::fputs(
        "vellumforge: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop "
        "session, or set QT_QPA_PLATFORM (for example QT_QPA_PLATFORM=offscreen) to run without one.\n",
        stderr);
    return 1;
  }
  QApplication application(argc, argv);
  vf::TExceptionHandler::Install();
  vf::TStartupOptions options;
  options.fArgs = vf::ProgramArguments();
  return vf::RunVellumforge(options);
}
