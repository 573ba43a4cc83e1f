// The glyph window's canvas menus: the element menu, the colour menu of
// colour editing, the text tool's menu and the tag submenu, filled for a
// TControllerGlyph with the entries its state allows. The window calls
// FillGlyphContextMenu from its context-menu event and pops the menu up
// when it answers true.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fontdatatypes.h"

class QMenu;

namespace vf {

class TControllerGlyph;

// What the menus ask of the window and the shell around the controller.
// Every default does nothing or answers Cancel.
class IGlyphWindowMenuHost {
public:
  virtual ~IGlyphWindowMenuHost() = default;
  // "Open in New Window" and opening a colour layer.
  virtual void EditGlyph(int32_t /*aGlyphIndex*/) {}
  virtual bool GlyphPropertiesVisible() { return false; }
  virtual void ToggleGlyphProperties() {}
  // The main window's paste into the active window.
  virtual void PasteIntoActiveWindow() {}
  virtual void TextToolAddGlyphs() {}
  // A one-line input box; true on OK with aValue changed.
  virtual bool AskText(const std::string& /*aCaption*/, const std::string& /*aPrompt*/, std::string& /*aValue*/) {
    return false;
  }
  // The colour dialog started at aColor; true on OK.
  virtual bool ChooseColor(TAlphaColor& /*aColor*/) { return false; }
  // A modal text editor titled aTitle with open and save filters aFilter;
  // true on OK with aText changed.
  virtual bool EditText(const std::string& /*aTitle*/, const std::string& /*aFilter*/, std::string& /*aText*/) {
    return false;
  }
  virtual void RefreshWindow() {}
};

enum class TGlyphContextMenu : uint8_t { gcmNone, gcmElements, gcmColor, gcmTextTool };

// Which canvas menu opens now: none while the left button is down, without
// a valid glyph and layer, or while a contour or a free drawing is under
// way; the text tool's menu in the text tool; else the colour menu in
// colour editing and the element menu otherwise.
TGlyphContextMenu GlyphContextMenuKind(const TControllerGlyph& aController);

// The context menu by the rules above, cleared and filled; aPopupUnits is
// the popup point in font units. Leaves a construction tool that is not in
// its normal state first. False (the menu empty) when no menu opens.
bool FillGlyphContextMenu(QMenu& aMenu, TControllerGlyph& aController, IGlyphWindowMenuHost& aHost,
                          const TCoordinatePoint& aPopupUnits);

void FillGlyphElementsMenu(QMenu& aMenu, TControllerGlyph& aController, IGlyphWindowMenuHost& aHost);
void FillGlyphColorMenu(QMenu& aMenu, TControllerGlyph& aController, IGlyphWindowMenuHost& aHost);
void FillGlyphTextToolMenu(QMenu& aMenu, TControllerGlyph& aController, IGlyphWindowMenuHost& aHost);
// The tag entries: "(None)", five tags of the font (Ctrl+1 ... Ctrl+5),
// "Custom..."; the window's tag set is checked. The main window's tag
// buttons run GlyphTagCommand with the entry's tag value.
void FillGlyphTagMenu(QMenu& aMenu, TControllerGlyph& aController, IGlyphWindowMenuHost& aHost);
void GlyphTagCommand(TControllerGlyph& aController, int32_t aTag);

}  // namespace vf
