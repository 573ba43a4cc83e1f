// The vellumforge program.
#include <QApplication>

#include "app/startup.h"
#include "foundation/exceptionhandler.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  vf::TExceptionHandler::Install();
  vf::TStartupOptions options;
  options.fArgs = vf::ProgramArguments();
  return vf::RunVellumforge(options);
}
