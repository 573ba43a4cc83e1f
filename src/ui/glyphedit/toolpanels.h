// The tool panels' frames as the main window fills them: each is given the
// active-window record after a model change. The base frame gives the
// panels their fill counter and toolbar look.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

class QLabel;
class QLineEdit;
class QToolBar;

namespace vf {

class TActiveFormInfo;
class TBaseLayerInstance;
class TFontMaster;

class TToolPanelFrame : public QWidget {
  Q_OBJECT
public:
  TToolPanelFrame(QWidget* aParent, const char* aObjectName, const std::string& aDescription);
  virtual void StyleChanged() {}
  // How often the frame was filled.
  int SetDataCount() const { return fSetDataCount; }

protected:
  void CountSetData() { ++fSetDataCount; }
  // A panel's toolbar takes the style's button-face colour.
  void ApplyToolbarStyle(QToolBar* aToolBar);
  QLabel* fDescription;

private:
  int fSetDataCount = 0;
};

}  // namespace vf

// The panels with windows of their own.
#include "ui/glyphedit/anchormanagerframe.h"  // IWYU pragma: export
#include "ui/glyphedit/glyphmembersframe.h"  // IWYU pragma: export
#include "ui/glyphedit/glyphpropertiesframe.h"  // IWYU pragma: export
#include "ui/glyphedit/mastersframe.h"  // IWYU pragma: export
#include "ui/glyphedit/validationframe.h"  // IWYU pragma: export
