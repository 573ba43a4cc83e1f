#include "tools/fonttools.h"

#include <utility>

#include "foundation/format.h"

namespace vf {

namespace {

[[noreturn]] void RaiseNotAvailable(const std::string& aWhat) {
  throw EFontToolNotAvailable(Format("%s is not available.", {aWhat}));
}

std::unique_ptr<TFontTools>& ToolsInUse() {
  static std::unique_ptr<TFontTools> tools = std::make_unique<TFontTools>();
  return tools;
}

}  // namespace

void TFontTools::AddFontResource(const std::string&) { RaiseNotAvailable("Adding a font for testing"); }

void TFontTools::RemoveFontResource(const std::string&) { RaiseNotAvailable("Removing a test font"); }

void TFontTools::ShowFontTestForm(const std::string&, const std::string&, bool) {
  RaiseNotAvailable("The font test window");
}

void TFontTools::ShowFontInstallWizard(TVellumforgeProject*) { RaiseNotAvailable("The font installation wizard"); }

std::unique_ptr<TTransformFeatureOutlineScale> TFontTools::NewOutlineScaleTransform() {
  RaiseNotAvailable("The outline-scale transform");
}

TFontTools& FontTools() { return *ToolsInUse(); }

std::unique_ptr<TFontTools> SetFontTools(std::unique_ptr<TFontTools> aTools) {
  std::unique_ptr<TFontTools> previous = std::move(ToolsInUse());
  ToolsInUse() = aTools ? std::move(aTools) : std::make_unique<TFontTools>();
  return previous;
}

}  // namespace vf
