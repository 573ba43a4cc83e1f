// The tool panels' frames as the main window fills them: each is given the
// active-window record after a model change. The base frame gives the
// panels their fill counter and toolbar look.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

class QAction;
class QIcon;
class QLabel;
class QLineEdit;
class QToolBar;
class QVBoxLayout;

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
  // Every action of the panel that names an image ("imageName") gets it.
  void SetActionImages(const std::function<QIcon(const std::string& aImageName)>& aImage);
  // The actions' images by name, and the images the panel's rows show by
  // their index in the shared list.
  virtual void SetImages(const std::function<QIcon(const std::string& aImageName)>& aByName,
                         const std::function<QIcon(int aImageIndex)>& aByIndex);

protected:
  void CountSetData() { ++fSetDataCount; }
  // A panel's toolbar takes the style's button-face colour.
  void ApplyToolbarStyle(QToolBar* aToolBar);
  // For a panel of its own controls: the description goes, and the frame's
  // layout, without margins, spacing or the closing stretch, is returned.
  QVBoxLayout* UseWholeFrame();
  // An action of the panel with its hint (also the status tip; none when
  // empty) and the name of its image in the shared list.
  QAction* NewPanelAction(const char* aName, const char* aCaption, const char* aHint, const char* aImage,
                          bool aCheckable = false);
  // The shared list's image at aIndex; a null icon before SetImages.
  QIcon ImageByIndex(int aIndex) const;
  QLabel* fDescription;

private:
  int fSetDataCount = 0;
  std::function<QIcon(int aImageIndex)> fImageByIndex;
};

}  // namespace vf

// The panels with windows of their own.
#include "ui/glyphedit/anchormanagerframe.h"  // IWYU pragma: export
#include "ui/glyphedit/glyphmembersframe.h"  // IWYU pragma: export
#include "ui/glyphedit/glyphpropertiesframe.h"  // IWYU pragma: export
#include "ui/glyphedit/mastersframe.h"  // IWYU pragma: export
#include "ui/glyphedit/validationframe.h"  // IWYU pragma: export
