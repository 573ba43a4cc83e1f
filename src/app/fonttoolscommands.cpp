/*
 * Builds the Font and Tools menus and their toolbar buttons, and runs the commands behind them on
 * the active font's manager, the overview selection or the open glyph. AddCommand records each
 * command under its name in two maps, the action and its enable condition; ApplyEnabling sets the
 * actions from them, and a click tests the condition again. The toolbar copies its captions,
 * visibility and conditions from the menu items, so CreateMenus has to run before
 * FillToolsToolbar. Programs, folders and message boxes go through the shared Launchers(), which
 * can be replaced as a set. The master popups pass on raw pointers, which DoAddMaster and
 * DoAddMasters look up among the open fonts before using them.
 */
#include "app/fonttoolscommands.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <tuple>
#include <QProcess>

#include "app/advancededitform.h"
#include "app/externalsform.h"
#include "app/extractcollection.h"
#include "app/imagelists.h"
#include "app/mainwindow.h"
#include "app/optionsform.h"
#include "app/settingsforms.h"
#include "app/startup.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/referencedata.h"
#include "foundation/appsettings.h"
#include "foundation/exceptionhandler.h"
#include "foundation/format.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "foundation/ui/baseform.h"
#include "outline/outlinebase.h"
#include "outline/outlineissues.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/fontpanels.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

constexpr const char* kConvertToSymbolQuestion =
    "The symbol font format is legacy, and only the first 224 characters will be accessible, so better avoid it. "
    "Besides you can add icons, symbols, and emoji to Unicode fonts. Do you want to continue anyway?";

constexpr TSnippetRec sMastersAddNewEmpty{"Masters.AddNewEmpty", "New Empty Master"};
constexpr TSnippetRec sMastersCopyFromCurrentLocation{"Masters.CopyFromCurrentLocation", "Copy from Current Location"};
// The %s takes the font's default name; the entry appears for fonts with more than one master.
constexpr TSnippetRec sMastersAddAllFrom{"Masters.AddAllFrom", "All from %s"};

std::string FontDefaultNameOf(const TFontContainer& aFont) { return aFont.GlobalMetrics().fFontName.GetDefaultName(); }

// A font test that ended with an error says why (an export that failed, a
// test window this build does not have); cancelled or done, nothing.
void ReportTestStatus(const TActionStatus& aStatus) {
  // An error without a text is passed over too, as the box would have nothing to say.
  if (aStatus.fResult == TActionResult::arError && !aStatus.fInfo.empty())
    TFontToolsCommands::Launchers().fMessage(aStatus.fInfo, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

}  // namespace

// The launchers that act on the real desktop. fStartDetached and fOpenUrl report whether the start
// succeeded, which LaunchExternal turns into an error box; fMessage returns the button pressed,
// which ConvertToSymbol reads.
TExternalLaunchers TExternalLaunchers::Desktop() {
  TExternalLaunchers launchers;
  launchers.fStartDetached = [](const QString& aProgram, const QStringList& aArguments) {
    return QProcess::startDetached(aProgram, aArguments);
  };
  launchers.fOpenUrl = [](const QUrl& aUrl) { return QDesktopServices::openUrl(aUrl); };
  launchers.fFindProgram = [](const std::string& aName) { return FindProgram(aName); };
  launchers.fMessage = [](const std::string& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return MessageDlgLocalized(aMessage, aType, aButtons);
  };
  return launchers;
}

// Returns the options after a click on aOption. An option that is on is just removed, and the
// others stay. One that is off is added together with copVisible, so that choosing a detail also
// turns the display on. copAllMasters and copIncompatible displace each other: {copVisible,
// copIncompatible} with a click on copAllMasters becomes {copVisible, copAllMasters}.
TCompatibilityOptions ToggledCompatibility(TCompatibilityOptions aOptions, TCompatibilityOption aOption) {
  if (aOptions.Contains(aOption)) return aOptions.Exclude(aOption);
  aOptions.Include(aOption).Include(TCompatibilityOption::copVisible);
  if (aOption == TCompatibilityOption::copAllMasters) aOptions.Exclude(TCompatibilityOption::copIncompatible);
  if (aOption == TCompatibilityOption::copIncompatible) aOptions.Exclude(TCompatibilityOption::copAllMasters);
  return aOptions;
}

// Hands the limits from the settings to the outline classes, which take them through class-wide
// setters, not per font. It passes the values as they are at the time of the call, so it runs at
// construction and has to run again after the options change.
void ApplyValidationLimits() {
  const TAppSettings& s = AppSettings();
  TOutlineBase::SetValidationLimits(s.ValidationMaxNumberOfPoints, s.ValidationMaxNumberOfContours,
                                    s.ValidationMaxNumberOfCompositeGlyphMembers);
  TValidationParameters parameters;
  parameters.LocalExtremeCoordinatesDetection = s.LocalExtremeCoordinatesDetection;
  parameters.DiagonalRedundantOnCurvePointsDetection = s.DiagonalRedundantOnCurvePointsDetection;
  parameters.DiagonalRedundantOffCurvePointsDetection = s.DiagonalRedundantOffCurvePointsDetection;
  parameters.MaximumRedundantOnCurvePointsDistance = s.MaximumRedundantOnCurvePointsDistance;
  parameters.MaximumRedundantOffCurvePointsDistance = s.MaximumRedundantOffCurvePointsDistance;
  TOutlineIssues::SetValidationParameters(parameters);
}

// One set for the whole program, made on first use with the desktop launchers. The reference lets
// a caller exchange a single member; the change then holds for every later command.
TExternalLaunchers& TFontToolsCommands::Launchers() {
  static TExternalLaunchers launchers = TExternalLaunchers::Desktop();
  return launchers;
}

// Replaces the whole set at once. Fill each member: the commands call them without testing for an
// empty function.
void TFontToolsCommands::SetLaunchers(TExternalLaunchers aLaunchers) { Launchers() = std::move(aLaunchers); }

// The window becomes the QObject parent and so deletes this object; fWindow is a plain reference
// and relies on that lifetime.
TFontToolsCommands::TFontToolsCommands(TMainFormVellumforge& aWindow) : QObject(&aWindow), fWindow(aWindow) {
  // A function rather than a stored list, so the reference data is looked up at each call and may
  // be loaded later than this object. Without the data the callers still get a valid reference, to
  // a static list that starts empty and that ShowOptions can write to.
  fPreviewTexts = []() -> std::vector<std::string>& {
    static std::vector<std::string> none;
    TdmGlobalNon* data = TStartupModules::ReferenceData();
    return data ? data->fPreviewText : none;
  };
  ApplyValidationLimits();
}

TFontToolsCommands::~TFontToolsCommands() = default;

// ---- enable conditions

TTrueTypeFontManager* TFontToolsCommands::Manager() const { return fWindow.ActiveFontManager(); }
bool TFontToolsCommands::HasActiveFont() const { return Manager() != nullptr; }
// The frame is tested as well as the kind of window, because commands for the overview go straight
// through fFrameFont to the selection.
bool TFontToolsCommands::OverviewActive() const {
  return HasActiveFont() && fWindow.ActiveFormInfo().IsFont() && fWindow.ActiveFormInfo().fFrameFont != nullptr;
}
bool TFontToolsCommands::GlyphWindowActive() const {
  return HasActiveFont() && fWindow.ActiveFormInfo().IsGlyph() && fWindow.ActiveFormInfo().fFrameGlyph != nullptr;
}

// Null for a name that was not registered; FillToolsToolbar relies on this to leave out a button
// without a menu item.
QAction* TFontToolsCommands::Action(const QString& aName) const {
  const auto found = fActions.find(aName);
  return found == fActions.end() ? nullptr : found->second;
}

// A name without an entry, or with an empty condition, counts as enabled; only a condition that
// returns false disables a command.
bool TFontToolsCommands::CommandEnabled(const QString& aName) const {
  const auto found = fConditions.find(aName);
  return found == fConditions.end() || !found->second || found->second();
}

// Captures the name and not the condition, so the lookup happens at each call and a command
// registered later is still found. The returned function holds this object's address and must not
// be called after its destruction.
std::function<bool()> TFontToolsCommands::EnableCondition(const QString& aName) const {
  return [this, aName] { return CommandEnabled(aName); };
}

// Covers the toolbar buttons too, since FillToolsToolbar enters them in the same maps under their
// own names.
void TFontToolsCommands::ApplyEnabling() {
  for (const auto& [name, action] : fActions) action->setEnabled(CommandEnabled(name));
}

// aName is the object name and the key in both maps, so it must be unique: a second command with
// the same name would take over the entries of the first, and ApplyEnabling would no longer reach
// the first action. An ampersand in aCaption marks the shortcut letter.
QAction* TFontToolsCommands::AddCommand(QMenu* aMenu, const char* aName, const char* aCaption,
                                        std::function<bool()> aEnabled, std::function<void()> aRun) {
  auto* action = aMenu->addAction(QString::fromUtf8(aCaption));
  const QString name = QString::fromLatin1(aName);
  action->setObjectName(name);
  fActions[name] = action;
  fConditions[name] = aEnabled;
  // The condition is tested again on the click, because the enabled state is only as fresh as the
  // last ApplyEnabling and the active font may have changed since then.
  connect(action, &QAction::triggered, this, [this, name, run = std::move(aRun)] {
    if (CommandEnabled(name)) run();
  });
  return action;
}

// Runs aRun on the active font's manager with the window marked busy, or does nothing without a
// font. EndBusy has to match BeginBusy on both ways out, so an exception is caught, the busy state
// ended and the exception thrown on to the caller.
void TFontToolsCommands::Bracketed(const std::function<void(TTrueTypeFontManager&)>& aRun) {
  TTrueTypeFontManager* manager = Manager();
  if (!manager) return;
  fWindow.BeginBusy();
  try {
    aRun(*manager);
  } catch (...) {
    fWindow.EndBusy();
    throw;
  }
  fWindow.EndBusy();
}

// Like Bracketed but without the busy state, for commands that need none around them; also does
// nothing without a font.
void TFontToolsCommands::RunOnFont(const std::function<void(TTrueTypeFontManager&)>& aRun) {
  if (TTrueTypeFontManager* manager = Manager()) aRun(*manager);
}

// ---- menus

void TFontToolsCommands::CreateMenus(QMenuBar* aBar) {
  // The conditions are evaluated when a command is checked, not here. AddCommand stores copies of
  // them, so they may outlive this method.
  const auto font = [this] { return HasActiveFont(); };
  const auto overview = [this] { return OverviewActive(); };
  const auto either = [this] { return OverviewOrGlyphActive(); };
  const auto always = [] { return true; };

  fFontMenu = aBar->addMenu(QStringLiteral("Fon&t"));
  fFontMenu->setObjectName("miFont");
  AddCommand(fFontMenu, "miFormatSettings", "&Properties...", font, [this] {
    if (QDockWidget* panel = fWindow.Panel("dpFontProperties")) fWindow.TogglePanel(panel, true);
  });
  AddCommand(fFontMenu, "miFontProperties", "&Information", font, [this] {
    // -1 stands for no glyph and stays when there is no font. Glyph 0 is a real index, hence the
    // test for >= 0.
    int32_t glyph = -1;
    RunOnFont([&](TTrueTypeFontManager& m) { glyph = m.ShowProperties(); });
    if (glyph >= 0) fWindow.SelectGlyph(glyph);
  });
  AddCommand(fFontMenu, "miOpenTypeDesigner", "&OpenType Designer...", font,
             [this] { Bracketed([](TTrueTypeFontManager& m) { m.ShowOpenTypeDesigner(false); }); });
  AddCommand(fFontMenu, "miFontAnchorManager", "&Anchor Manager...", font, [this] {
    RunOnFont([](TTrueTypeFontManager& m) { m.ShowAnchorManager(); });
    fWindow.UpdateActiveGlyphForms();
  });
  AddCommand(fFontMenu, "miUVS", "&Unicode Variation Sequences...", font,
             [this] { RunOnFont([](TTrueTypeFontManager& m) { m.ShowUVS(); }); });
  fFontMenu->addSeparator();
  AddCommand(fFontMenu, "miFontProblemReport", "&Validate...", font,
             [this] { Bracketed([](TTrueTypeFontManager& m) { m.ShowProblemReport(); }); });
  AddCommand(fFontMenu, "miFontTestTTFOTF", "Test &Desktop Font (ttf/otf)", font,
             [this] { Bracketed([](TTrueTypeFontManager& m) { ReportTestStatus(m.TestFontDesktop()); }); });
  AddCommand(fFontMenu, "miFontTestWOFF", "Test &Web Font (woff/woff2)", font,
             [this] { Bracketed([](TTrueTypeFontManager& m) { ReportTestStatus(m.TestFontWOFF()); }); });
  AddCommand(fFontMenu, "miFontInstall", "I&nstall...", font,
             [this] { Bracketed([](TTrueTypeFontManager& m) { m.InstallFont(); }); });

  fToolsMenu = aBar->addMenu(QStringLiteral("Too&ls"));
  fToolsMenu->setObjectName("miTools");
  // The same command has two targets: in the overview it works on the selection, otherwise on the
  // glyph of the active glyph window. Either can be absent, and then nothing happens.
  AddCommand(fToolsMenu, "miToolsTransform", "Glyph &Transformer...", either, [this] {
    TActiveFormInfo& info = fWindow.ActiveFormInfo();
    if (info.IsFont()) {
      if (TFontOverViewFrmSelectionHelper* selection = info.fFrameFont->SelectionHelper()) selection->Transform();
    } else if (TControllerGlyph* glyph = info.ControllerGlyph()) {
      glyph->Transform();
    }
  });
  AddCommand(fToolsMenu, "miToolsAutoMetrics", "&AutoMetrics...", font,
             [this] { Bracketed([](TTrueTypeFontManager& m) { m.ShowAutoMetrics(); }); });
  AddCommand(fToolsMenu, "miToolsAutoKern", "Auto&Kern...", font,
             [this] { Bracketed([](TTrueTypeFontManager& m) { m.ShowAutoKern(); }); });
  // In the overview the font manager does the import, in a glyph window the glyph's controller
  // does; the busy state covers both.
  AddCommand(fToolsMenu, "miToolsImportImage", "&Import Image...", either, [this] {
    Bracketed([this](TTrueTypeFontManager& m) {
      TActiveFormInfo& info = fWindow.ActiveFormInfo();
      if (info.IsFont()) m.ImportImage();
      else if (TControllerGlyph* glyph = info.ControllerGlyph()) glyph->ImportImage();
    });
  });
  fToolsMenu->addSeparator();
  AddCommand(fToolsMenu, "miToolsConvertFontToUnicode", "Convert to &Unicode Font", font, [this] {
    RunOnFont([](TTrueTypeFontManager& m) { m.ConvertToUnicode(); });
    fWindow.UpdateMenuAndToolWindows({TModelChange::mcMenu});
  });
  AddCommand(fToolsMenu, "miToolsConvertFontToSymbol", "Convert to &Symbol Font", font, [this] { ConvertToSymbol(); });
  QMenu* sort = fToolsMenu->addMenu(QStringLiteral("Sort Glyphs"));
  sort->setObjectName("miFontSort");
  // Runs parallel to sortings below: the entries are paired by index, so index 1 joins
  // miFontSortUnicode with gsbCodepoint. A new order needs a line at the same place in both arrays
  // and a higher loop bound.
  const std::pair<const char*, const char*> sortNames[] = {{"miFontSortRecommended", "&Design Mode"},
                                                           {"miFontSortUnicode", "&Unicode Code-points"},
                                                           {"miFontSortName", "&Name"},
                                                           {"miFontSortGlyphType", "&Glyph Type"},
                                                           {"miFontSortAlpha", "&Alphanumeric"}};
  const TGlyphSortBy sortings[] = {TGlyphSortBy::gsbRecommended, TGlyphSortBy::gsbCodepoint, TGlyphSortBy::gsbName,
                                   TGlyphSortBy::gsbGlyphType, TGlyphSortBy::gsbAlphanumeric};
  for (int i = 0; i < 5; ++i) {
    const TGlyphSortBy sorting = sortings[i];
    AddCommand(sort, sortNames[i].first, sortNames[i].second, font,
               [this, sorting] { RunOnFont([sorting](TTrueTypeFontManager& m) { m.SortGlyphs(sorting); }); });
  }
  sort->addSeparator();
  AddCommand(sort, "miFontSortFromFile", "&From File...", font, [this] {
    const QString file = QFileDialog::getOpenFileName(
        &fWindow, QString(), QString(),
        QtFileDialogFilter("Glyph Order Files (*.txt;*.plist)|*.txt;*.plist|All Files (*)|*"));
    // The file dialog returns an empty name on Cancel.
    if (file.isEmpty()) return;
    RunOnFont([&](TTrueTypeFontManager& m) {
      // A glyph order file that cannot be used ends in an error box with the exception's text,
      // instead of an exception leaving the click handler.
      try {
        m.PerformSortGlyphsFromFile(file.toStdString());
      } catch (const std::exception& e) {
        Launchers().fMessage(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
      }
    });
  });
  QMenu* names = fToolsMenu->addMenu(QStringLiteral("Glyph Names"));
  names->setObjectName("miToolsGlyphNames");
  AddCommand(names, "miToolsGlyphNamesClear", "&Clear", font,
             [this] { RunOnFont([](TTrueTypeFontManager& m) { m.ClearGlyphNames(); }); });
  AddCommand(names, "miToolsGlyphNamesGenerate", "&Generate", font,
             [this] { RunOnFont([](TTrueTypeFontManager& m) { m.GenerateGlyphNames(); }); });
  // This command and the next call the same method; the flag tells editing (true) from find and
  // replace (false).
  AddCommand(names, "miToolsGlyphNamesEdit", "&Edit...", overview,
             [this] { RunOnFont([](TTrueTypeFontManager& m) { m.ChangeGlyphNames(true); }); });
  AddCommand(names, "miToolsGlyphNamesSearchReplace", "&Find and Replace...", overview,
             [this] { RunOnFont([](TTrueTypeFontManager& m) { m.ChangeGlyphNames(false); }); });
  AddCommand(fToolsMenu, "miToolsExportGlyphProperties", "Export Glyph Properties...", overview,
             [this] { RunOnFont([](TTrueTypeFontManager& m) { m.ExportGlyphProperties(); }); });
  fToolsMenu->addSeparator();
  // Enabled without an open font, since the collection is chosen in the command itself.
  AddCommand(fToolsMenu, "miToolsExtractFromTTC", "&Extract from Collection...", always,
             [this] { ExtractFromCollection(); });
  fToolsMenu->addSeparator();
  // The program's path is looked up anew on each click, so one that has gone since the menu was
  // built is not started.
  QAction* faceyard = AddCommand(fToolsMenu, "miToolsLaunchFaceyard", "&Faceyard", always, [this] {
    const std::string program = TSystemUtils::GetFaceyardExeFileName();
    if (!program.empty()) Launchers().fStartDetached(QString::fromStdString(program), {});
  });
  // Decided once, while the menu is built; the toolbar button later copies this visibility.
  faceyard->setVisible(!TSystemUtils::GetFaceyardExeFileName().empty());
  AddCommand(fToolsMenu, "miToolsLaunchFontsFolder", "&Fonts Folder", always, [this] { LaunchFontsFolder(); });
  QAction* charMap = AddCommand(fToolsMenu, "miToolsLaunchCharacterMap", "&Character Map", always,
                                [this] { LaunchCharMap(); });
  charMap->setVisible(!CharMapProgram().empty());
  // The object names count from 1 and the settings from 0: i = 0 gives miToolsLaunchCustom1 and
  // reads setting 0. The captions stay empty until RefreshCustomItems below fills them; the
  // location and title are read at the click, so changed settings need no new action.
  for (int i = 0; i < 3; ++i) {
    const std::string name = "miToolsLaunchCustom" + std::to_string(i + 1);
    fCustom[i] = AddCommand(fToolsMenu, name.c_str(), "", always, [this, i] {
      LaunchExternal(*ExternalLocationSetting(i), *ExternalTitleSetting(i));
    });
  }
  AddCommand(fToolsMenu, "miToolsCustom", "Configure &Externals...", always, [this] { ConfigureExternals(); });
  RefreshCustomItems();
  fToolsMenu->addSeparator();
  QMenu* mask = fToolsMenu->addMenu(QStringLiteral("Mask"));
  mask->setObjectName("miToolsMask");
  // Builds the click handler for a mask command from two member functions, one for the overview
  // selection and one for the open glyph. aOverview may be null for a command the overview does
  // not offer; aGlyph is called untested and must be given. Both pointers are captured by value,
  // because the handler outlives this method.
  const auto maskCommand = [this](void (TFontOverViewFrmSelectionHelper::*aOverview)(),
                                  void (TControllerGlyph::*aGlyph)()) {
    return [this, aOverview, aGlyph] {
      TActiveFormInfo& info = fWindow.ActiveFormInfo();
      if (info.IsFont()) {
        if (TFontOverViewFrmSelectionHelper* selection = info.fFrameFont->SelectionHelper(); selection && aOverview)
          (selection->*aOverview)();
      } else if (TControllerGlyph* glyph = info.ControllerGlyph()) {
        (glyph->*aGlyph)();
      }
    };
  };
  AddCommand(mask, "acMaskSetAsMask", "Set as Mask", either,
             maskCommand(&TFontOverViewFrmSelectionHelper::SetAsMask, &TControllerGlyph::SetAsMask));
  // Works on the open glyph alone, so its condition asks for a glyph window and the overview half
  // is null.
  AddCommand(mask, "acMaskAddToMask", "Add to Mask", [this] { return GlyphWindowActive(); },
             maskCommand(nullptr, &TControllerGlyph::AddToMask));
  AddCommand(mask, "acMaskClearMask", "Clear Mask", either,
             maskCommand(&TFontOverViewFrmSelectionHelper::ClearMask, &TControllerGlyph::ClearMask));
  AddCommand(mask, "acMaskSwapMask", "Swap Mask", either,
             maskCommand(&TFontOverViewFrmSelectionHelper::SwapWithMask, &TControllerGlyph::SwapWithMask));
  QAction* autoUpdate = AddCommand(fToolsMenu, "acToolsAutoUpdateMetrics", "Auto Update Metrics", font, [this] {
    RunOnFont([](TTrueTypeFontManager& m) { m.ToggleAutoUpdateLinkedMetrics(); });
  });
  autoUpdate->setCheckable(true);
  fToolsMenu->addSeparator();
  AddCommand(fToolsMenu, "miToolsGridOptions", "&Grid Options...", font, [this] { ShowGridOptions(); });
  AddCommand(fToolsMenu, "miToolsGuideLinesOptions", "Guide&lines Options...", font,
             [this] { ShowGuideLinesOptions(); });
  AddCommand(fToolsMenu, "miToolsMetricsOptions", "&Metrics Options...", font, [this] { ShowMetricsOptions(); });
  AddCommand(fToolsMenu, "acToolsTags", "Tags Options...", font,
             [this] { RunOnFont([](TTrueTypeFontManager& m) { m.ShowTagsForm(); }); });
  fToolsMenu->addSeparator();
  // -1 asks for no particular page; ShowOptions then leaves the form on the page it opens with.
  AddCommand(fToolsMenu, "miToolsOptions", "&Options...", always, [this] { ShowOptions(-1); });
}

// Adds a button for each listed command whose menu item exists. A button has no code of its own:
// it triggers the menu item, so both go through the same check and the same action.
void TFontToolsCommands::FillToolsToolbar(QToolBar* aToolbar) {
  // Each row holds the button's object name, the menu command it stands for and the name of its
  // icon.
  const std::tuple<const char*, const char*, const char*> buttons[] = {
      {"btnOpenTypeDesigner", "miOpenTypeDesigner", "OpenType-Lookup"},
      {"btnValidate", "miFontProblemReport", "Font-Validation-2"},
      {"btnFontTestTTFOTF", "miFontTestTTFOTF", "Font-Test-Windows-5"},
      {"btnFontTestWoff", "miFontTestWOFF", "Font-Test-WOFF-5"},
      {"btnFontInstall", "miFontInstall", "Font-Open-Installed"},
      {"btnGlyphTransformer", "miToolsTransform", "Font-Transform-3"},
      {"btnImportImage", "miToolsImportImage", "Image-Add"},
      {"btnLaunchFaceyard", "miToolsLaunchFaceyard", "Logo-Faceyard"}};
  const TImageList& icons = dm().ilIcons24;
  // Searches the image list by name and returns an empty icon when the name is missing, so the
  // button is still added.
  const auto iconNamed = [&icons](const char* aName) {
    for (int i = 0; i < icons.Count(); ++i)
      if (icons.Name(i) == aName) return icons.Icon(i);
    return QIcon();
  };
  for (const auto& [button, command, icon] : buttons) {
    QAction* menuItem = Action(QString::fromLatin1(command));
    if (!menuItem) continue;
    // Turns the menu caption into a button caption by dropping the shortcut mark and the three
    // dots: "&OpenType Designer..." becomes "OpenType Designer".
    QString caption = menuItem->text();
    caption.remove('&');
    if (caption.endsWith("...")) caption.chop(3);
    QAction* action = aToolbar->addAction(iconNamed(icon), caption);
    const QString name = QString::fromLatin1(button);
    action->setObjectName(name);
    action->setToolTip(caption);
    // Taken over once, so a program that was not found when the menu was built has no visible
    // button either.
    action->setVisible(menuItem->isVisible());
    fActions[name] = action;
    // With the condition copied under the button's name, ApplyEnabling greys the button together
    // with its menu item.
    fConditions[name] = fConditions[QString::fromLatin1(command)];
    connect(action, &QAction::triggered, menuItem, &QAction::trigger);
  }
}

// ---- the external programs

void TFontToolsCommands::LaunchExternal(const std::string& aLocation, const std::string& aTitle) {
  // The whole text is taken as one path, not as a command line: a program name followed by
  // arguments would be looked up as a file of that name. A blank location does nothing, without a
  // message.
  const std::string location = Trim(aLocation);
  if (location.empty()) return;
  const QFileInfo info(QString::fromStdString(location));
  if (!info.exists()) {
    Launchers().fMessage(SafeFormat("Can not open %s. File not found. %s", {aTitle, location}), TMsgDlgType::mtError,
                         {TMsgDlgBtn::mbOK});
    return;
  }
  // An executable file is started without arguments; anything else, such as a document or a
  // folder, is handed to the desktop to open. The isFile test is needed because folders can carry
  // the execute permission too.
  const bool started = info.isFile() && info.isExecutable()
                           ? Launchers().fStartDetached(info.absoluteFilePath(), {})
                           : Launchers().fOpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
  if (!started)
    Launchers().fMessage(SafeFormat("Can not open %s.", {aTitle}), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

// Opens nothing when the folder is unknown or ForceFolders fails for it.
void TFontToolsCommands::LaunchFontsFolder() {
  const std::string fonts = TSystemUtils::FontsFolderEx();
  if (fonts.empty() || !ForceFolders(fonts)) return;
  Launchers().fOpenUrl(QUrl::fromLocalFile(QString::fromStdString(fonts)));
}

// Tries the names in the order of kCharMapPrograms and returns the first path found, so earlier
// names take precedence; empty when none is there. It serves both the menu item's visibility and
// the launch.
std::string TFontToolsCommands::CharMapProgram() const {
  for (const char* name : kCharMapPrograms)
    if (std::string path = Launchers().fFindProgram(name); !path.empty()) return path;
  return {};
}

void TFontToolsCommands::LaunchCharMap() {
  const std::string program = CharMapProgram();
  if (!program.empty()) Launchers().fStartDetached(QString::fromStdString(program), {});
}

// Brings the three custom items in line with the settings. An item shows when its location is more
// than blanks; the title plays no part in that. The null test allows a call before CreateMenus has
// made the actions.
void TFontToolsCommands::RefreshCustomItems() {
  for (int i = 0; i < 3; ++i) {
    if (!fCustom[i]) continue;
    fCustom[i]->setVisible(!Trim(*ExternalLocationSetting(i)).empty());
    fCustom[i]->setText(QString::fromStdString(*ExternalTitleSetting(i)));
  }
}

void TFontToolsCommands::ConfigureExternals() {
  TExternalsForm form(&fWindow);
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  // Has to come before RefreshCustomItems, which reads the settings again.
  form.Finalize();
  RefreshCustomItems();
}

// ---- the masters panels

TTrueTypeFontManager* TFontToolsCommands::ManagerOfContainer(const TFontContainer* aFont) const {
  // Finds the open font by comparing addresses and never reads through aFont, so a pointer to a
  // font that has been closed simply gives null. Panels without a manager are skipped.
  TFontPanels& panels = fWindow.FontPanels();
  for (int i = 0; i < panels.Count(); ++i)
    if (TTrueTypeFontManager* manager = panels.Items(i)->FontManager(); manager && &manager->FontContainer() == aFont)
      return manager;
  return nullptr;
}

// Rebuilds the popup from the fonts open now. The two fixed entries come first; then a font with
// one master gets a single entry, and a font with several gets a submenu. A font with three
// masters thus shows "All from", a separator and three entries. The entries hold plain pointers to
// masters and fonts, so refill the popup before showing it.
void TFontToolsCommands::FillAddMasterPopup(QMenu& aMenu) {
  aMenu.setUpdatesEnabled(false);
  aMenu.clear();
  connect(aMenu.addAction(QString::fromStdString(LanguageManager().GetSnippet(sMastersAddNewEmpty))),
          &QAction::triggered, this, [this] { DoAddNewMaster(); });
  connect(aMenu.addAction(QString::fromStdString(LanguageManager().GetSnippet(sMastersCopyFromCurrentLocation))),
          &QAction::triggered, this, [this] { DoAddNewMasterFromLayer(); });
  aMenu.addSeparator();
  TFontPanels& panels = fWindow.FontPanels();
  for (int i = 0; i < panels.Count(); ++i) {
    TTrueTypeFontManager* manager = panels.Items(i)->FontManager();
    if (!manager) continue;
    TFontContainer& font = manager->FontContainer();
    TFontMasters& masters = font.FontMasters();
    const QString fontName = QString::fromStdString(FontDefaultNameOf(font));
    if (masters.Count() == 1) {
      TFontMaster* master = &masters.Get(0);
      QAction* entry = aMenu.addAction(fontName + " " + QString::fromStdString(Trim(master->GetName())));
      entry->setData(QVariant::fromValue(static_cast<void*>(master)));
      connect(entry, &QAction::triggered, this, [this, master] { DoAddMaster(master); });
    } else if (masters.Count() > 1) {
      QMenu* sub = aMenu.addMenu(fontName);
      QAction* all = sub->addAction(QString::fromStdString(SafeFormat(LanguageManager().GetSnippet(sMastersAddAllFrom), {FontDefaultNameOf(font)})));
      // The data here is the font container, whereas the other entries carry a master; code that
      // reads it back has to know which kind of entry it has.
      all->setData(QVariant::fromValue(static_cast<void*>(&font)));
      connect(all, &QAction::triggered, this, [this, f = &font] { DoAddMasters(f); });
      sub->addSeparator();
      for (int m = 0; m < masters.Count(); ++m) {
        TFontMaster* master = &masters.Get(m);
        QAction* entry = sub->addAction(QString::fromStdString(Trim(master->GetName())));
        entry->setData(QVariant::fromValue(static_cast<void*>(master)));
        connect(entry, &QAction::triggered, this, [this, master] { DoAddMaster(master); });
      }
    }
  }
  aMenu.setUpdatesEnabled(true);
}

// Offers the masters of the active font only, unlike FillAddMasterPopup, which goes through all
// open fonts. The menu is cleared before the font is looked up, so without one it ends up empty
// rather than stale.
void TFontToolsCommands::FillAddOutlineLayerPopup(QMenu& aMenu) {
  aMenu.clear();
  TTrueTypeFontManager* manager = Manager();
  if (!manager) return;
  TFontMasters& masters = manager->FontContainer().FontMasters();
  for (int m = 0; m < masters.Count(); ++m) {
    TFontMaster* master = &masters.Get(m);
    QAction* entry = aMenu.addAction(QString::fromStdString(Trim(master->GetName())));
    entry->setData(QVariant::fromValue(static_cast<void*>(master)));
    connect(entry, &QAction::triggered, this, [this, master] { DoAddLayer(master); });
  }
}

// The arguments of ActionFontMastersAdd choose the kind of addition: three nulls give an empty
// master, a font with a location copies from that location, a font with a master takes that
// master, and a font alone takes all of its masters.
void TFontToolsCommands::DoAddNewMaster() {
  RunOnFont([](TTrueTypeFontManager& m) { m.ActionFontMastersAdd(nullptr, nullptr, nullptr); });
}

void TFontToolsCommands::DoAddNewMasterFromLayer() {
  TTrueTypeFontManager* manager = Manager();
  const TBaseLayer* layer = fWindow.ActiveFormInfo().BaseLayer();
  if (!manager || !layer) return;
  // A local copy whose address is passed on, so the pointer is good only for the length of the
  // call.
  const TVarTuple tuple = layer->GetTuple();
  manager->ActionFontMastersAdd(&manager->FontContainer(), nullptr, &tuple);
}

// Searches the open fonts for the master by address. That finds the font it belongs to, which the
// call needs, and also shows that the master still exists: if its font was closed after the popup
// was filled, nothing matches and nothing is added. aMaster is not read before it is found.
void TFontToolsCommands::DoAddMaster(TFontMaster* aMaster) {
  TTrueTypeFontManager* manager = Manager();
  if (!manager || !aMaster) return;
  TFontPanels& panels = fWindow.FontPanels();
  for (int i = 0; i < panels.Count(); ++i) {
    TTrueTypeFontManager* source = panels.Items(i)->FontManager();
    if (!source) continue;
    TFontMasters& masters = source->FontContainer().FontMasters();
    for (int m = 0; m < masters.Count(); ++m)
      if (&masters.Get(m) == aMaster) {
        manager->ActionFontMastersAdd(&source->FontContainer(), aMaster, nullptr);
        return;
      }
  }
}

void TFontToolsCommands::DoAddMasters(TFontContainer* aFont) {
  TTrueTypeFontManager* manager = Manager();
  // The lookup by address skips a font that has been closed since the popup was filled.
  if (manager && aFont && ManagerOfContainer(aFont)) manager->ActionFontMastersAdd(aFont, nullptr, nullptr);
}

void TFontToolsCommands::DoAddLayer(TFontMaster* aMaster) {
  if (aMaster) RunOnFont([aMaster](TTrueTypeFontManager& m) { m.ActionFontMastersAddLayer(aMaster); });
}

// The options belong to the active font's project. They are stored before the refresh, so the
// glyph windows and the menu are updated with the new state.
void TFontToolsCommands::ToggleCompatibility(TCompatibilityOption aOption) {
  TTrueTypeFontManager* manager = Manager();
  if (!manager) return;
  TVellumforgeProject& project = manager->Project();
  project.SetShowCompatibility(ToggledCompatibility(project.ShowCompatibility(), aOption));
  fWindow.UpdateActiveGlyphForms();
  fWindow.UpdateMenuAndToolWindows({TModelChange::mcMenu});
}

// ---- commands with dialogs

void TFontToolsCommands::ConvertToSymbol() {
  // Tested before the question, so that nobody is asked about a font that is not there.
  if (!HasActiveFont()) return;
  if (Launchers().fMessage(kConvertToSymbolQuestion, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) ==
      TMsgDlgBtn::mbNo)
    return;
  RunOnFont([](TTrueTypeFontManager& m) { m.ConvertToSymbol(); });
  fWindow.UpdateMenuAndToolWindows({TModelChange::mcMenu});
}

// The common ending of the three option dialogs below, run when they return true, so that the
// glyph windows and the menu take up the changed project settings.
void TFontToolsCommands::AfterSettingsDialog() {
  fWindow.UpdateActiveGlyphForms();
  fWindow.UpdateMenuAndToolWindows({TModelChange::mcMenu});
}

void TFontToolsCommands::ShowGridOptions() {
  // The vf:: is required: inside the class the method of the same name hides the free function
  // that shows the dialog.
  if (TTrueTypeFontManager* m = Manager(); m && vf::ShowGridOptions(&fWindow, m->Project().Grid())) AfterSettingsDialog();
}

void TFontToolsCommands::ShowGuideLinesOptions() {
  if (TTrueTypeFontManager* m = Manager(); m && vf::ShowGuideLinesOptions(&fWindow, m->Project().GuideLines()))
    AfterSettingsDialog();
}

void TFontToolsCommands::ShowMetricsOptions() {
  if (TTrueTypeFontManager* m = Manager(); m && vf::ShowMetricsOptions(&fWindow, m->Project().Metrics()))
    AfterSettingsDialog();
}

// Writes the preview texts one per line, each ended by a line feed: "Ab" and "Cd" give two lines.
// Without a data path nothing is saved. A failure is recorded and not thrown on, so that
// ShowOptions can still finish its updates.
void TFontToolsCommands::SavePreviewTexts() {
  try {
    std::string path;
    if (!TSystemUtils::GetDataPath("", "preview.txt", false, path)) return;
    std::string text;
    for (const std::string& line : fPreviewTexts()) text += line + "\n";
    WriteFileReplacing(path, text);
  } catch (const std::exception& e) {
    TExceptionHandler::StoreException(std::string("SavePreviewText raised an exception: ") + e.what());
  }
}

// Shows the options, opened at aPage unless that is negative. Cancel restores the settings and
// skips everything after it, so the preview texts, the limits and the windows stay as they were.
void TFontToolsCommands::ShowOptions(int aPage) {
  TOptionsForm form(&fWindow);
  form.Initialize();
  if (aPage >= 0) form.SetActivePage(aPage);
  form.SetPreviewTexts(fPreviewTexts());
  if (form.exec() != QDialog::Accepted) {
    form.RestoreSettings();
    return;
  }
  // The order matters from here on: Finalize comes first because ApplyValidationLimits reads the
  // settings, and the limits are in place before the old validation issues are dropped and the
  // windows updated, so that new checks use the new values.
  form.Finalize();
  // Assigns through the returned reference, so the shared list itself changes; SavePreviewTexts
  // then reads it from there.
  fPreviewTexts() = form.PreviewTexts();
  SavePreviewTexts();
  // Optional: it is called only if someone has set it, and after the list holds the new texts.
  if (fPreviewTextsChanged) fPreviewTextsChanged();
  ApplyValidationLimits();
  fWindow.FontPanels().InvalidateValidationIssues();
  fWindow.UpdateAllFontWindows();
  fWindow.UpdateAllGlyphForms();
}

void TFontToolsCommands::ExtractFromCollection() { vf::ExtractFromCollection(&fWindow); }

}  // namespace vf
