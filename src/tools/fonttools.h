// What the font controller hands over to the font tools. The tools' dialogs
// and workers sit above the controller (they know it and the user
// interface), so the controller reaches them through the process-wide
// TFontTools: the application puts its own in place at start-up with
// SetFontTools, and tests put fakes there. Every hand-over of the built-in
// TFontTools raises EFontToolNotAvailable ("%s is not available."), which
// the controller turns into an error status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "tools/transformoutline.h"

namespace vf {

class TBaseLayer;
class TCanvas;
struct TTag;
class TTagSettings;
class TMemoryStream;
class TOpticalMetrics;
class TProgressThreadEx;
class TTrueTypeFontManager;
enum class TOpenContours : uint8_t;
class TFontContainer;
class TSelectedGlyphList;
class TVellumforgeProject;

// A tool that this build does not provide.
class EFontToolNotAvailable : public Exception { using Exception::Exception; };

// The optical side bearings of one character.
struct TCharMetrics {
  int32_t CodePoint = 0;
  int32_t lsb = 0;
  int32_t rsb = 0;
};

// At most one entry per code point, in the order of first setting.
class TCharMetricsObjectList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }
  void Add(const TCharMetrics& aMetrics) { fItems.push_back(aMetrics); }
  const TCharMetrics& operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  TCharMetrics& operator[](int aIndex) { return fItems.at(static_cast<size_t>(aIndex)); }
  // By linear search; nullptr when the code point has no entry.
  const TCharMetrics* CharMetricsByCodePoint(int32_t aCodePoint) const;
  TCharMetrics* CharMetricsByCodePoint(int32_t aCodePoint);
  // Sets one side of the code point's entry, made (with 0 on the other
  // side) when there is none.
  void SetLSB(int32_t aCodePoint, int32_t aValue);
  void SetRSB(int32_t aCodePoint, int32_t aValue);

private:
  std::vector<TCharMetrics> fItems;
};

// What the optical side-bearing engine is given.
struct TOpticalMetricsOptions {
  double UpemPerc = 0.1;  // the engine clamps it to 0.05..0.5
  int32_t FaultFactor1 = 0;
  int32_t Figures = 0;
};

// What the print glyph dialog collects.
struct TPrintGlyphOptions {
  bool PrintGrid = false;
  bool PrintBearings = false;
  bool PrintPoints = false;
  bool FillOutlines = false;
};

// What the print font dialog collects for the glyph overview.
struct TPrintOverviewOptions {
  bool PrintSelection = false;  // only the selected glyphs
};

// What the print font dialog's "Print what" box chose.
enum class TPrintFontWhat : uint8_t { pfwGlyphs, pfwProperties };

// One print job of one page on the active printer, in printer pixels. The
// page is printed when the document ends (EndDocument, or the destructor
// when drawing failed).
class TPrintDocument {
public:
  virtual ~TPrintDocument() = default;
  virtual int32_t PageWidth() const = 0;
  virtual int32_t PageHeight() const = 0;
  // The page's canvas, inside a scene for as long as the document lives.
  virtual TCanvas& Canvas() = 0;
  // One line of text aPixelSize printer pixels tall, left aligned and not
  // wrapped, at the top of the rectangle, or at its bottom with aAlignBottom.
  virtual void DrawText(const TIntRect& aRect, const std::string& aText, int32_t aPixelSize, bool aAlignBottom) = 0;
  virtual void EndDocument() = 0;
};

// A transformation as the transform wizard chose it and as the transformer
// worker runs it. The controller owns the lists and the stream.
struct TTransformationJob {
  // The wizard's transform program (its XML text).
  std::string TransformProgram;
  // The range box shows "Selected" rather than "All".
  bool UseRangeSelection = false;
  TSelectionTarget Target = TSelectionTarget::stFontGlyphs;
  const TBaseLayer* Layer = nullptr;
  // A copy of the selected glyphs; the worker leaves the selection after
  // the transformation in it.
  TSelectedGlyphList* SelectedGlyphList = nullptr;
  // The worker's undo record (laid out in project/transformrecord.h): a
  // complete record is here before the worker changes the font, and it is
  // completed whether the run ends, is cancelled or fails, so that it always
  // takes back everything the run changed.
  TMemoryStream* Stream = nullptr;
};

// The most glyphs a font can hold, and what the insert glyphs dialog and the
// controller say when an insertion would pass it ("%s": the font's count).
inline constexpr int32_t kMaxFontGlyphCount = 65535;
inline constexpr const char* kTooManyGlyphsMessage = "A font can hold at most 65,535 glyphs; the font has %s.";

// What the insert glyphs dialog hands back on OK.
struct TInsertGlyphsChoice {
  TInsertGlyphOperation Operation = TInsertGlyphOperation::igoByName;
  TInsertGlyphTarget Target = TInsertGlyphTarget::igtLast;
  std::vector<std::string> GlyphNames;  // for igoByName
  int32_t NumberOfGlyphs = 0;           // for igoByNumber
};

// What the composite member selection dialog is shown with.
struct TCompositeMemberRequest {
  const TBaseLayer* Layer = nullptr;
  TFontContainer* FontContainer = nullptr;
  TOpenContours OpenContours{};  // the project's open-contour mode
  TGlyphMemberFormStyle Style = TGlyphMemberFormStyle::gmfsCompositeMemberMultiple;
  // Glyphs the dialog does not offer.
  std::vector<int32_t> HiddenGlyphs;
};

class TFontTools {
public:
  virtual ~TFontTools() = default;

  // Installs the font file for the user under its family name while it is
  // tested, so that this and every other program can use it, and takes it
  // away again.
  virtual void AddFontResource(const std::string& aFileName);
  virtual void RemoveFontResource(const std::string& aFileName);
  // The font test window for a font added above: shown modally with the
  // caption, the font name and, for colour fonts, the colour warning.
  virtual void ShowFontTestForm(const std::string& aCaption, const std::string& aFontName, bool aShowColorWarning);
  // The font installation wizard for the project (not owned), shown modally.
  virtual void ShowFontInstallWizard(TVellumforgeProject* aProject);
  // The font information dialog for the font and its file name, modal;
  // false on Cancel. After OK aDeletedTableTags lists the raw tables the
  // user deleted (the dialog leaves the font itself unchanged) and
  // aSelectGlyphIndex the glyph it asks to select, or -1.
  virtual bool ShowFontPropertiesForm(TFontContainer& aFontContainer, const std::string& aFileName,
                                      std::vector<TTag>& aDeletedTableTags, int32_t& aSelectGlyphIndex);
  // The tags options dialog on aTags, a copy of the font's tag settings;
  // false on Cancel.
  virtual bool ShowTagsForm(TFontContainer& aFontContainer, TTagSettings& aTags);
  // The insert glyphs dialog for the font; false on Cancel.
  virtual bool ShowInsertGlyphsForm(TFontContainer& aFontContainer, TInsertGlyphsChoice& aChoice);
  // The composite member selection dialog; false on Cancel, else the chosen
  // glyphs in aChosen.
  virtual bool ShowSelectCompositeGlyphMemberForm(const TCompositeMemberRequest& aRequest,
                                                  std::vector<int32_t>& aChosen);
  // The add-characters dialog for the font, started at aStartCodepoint (0
  // or less: the first block); false on Cancel, else the chosen code points
  // in the dialog's order.
  virtual bool ShowAddCharactersForm(TFontContainer& aFontContainer, int32_t aStartCodepoint,
                                     std::vector<int32_t>& aCodepoints);
  // The composite formula dialog with aFormula in its field; false on
  // Cancel, else the edited text in aFormula.
  virtual bool ShowFormulaForm(std::string& aFormula);
  // The used-by dialog for the selected glyphs; the glyph it selected, or
  // -1.
  virtual int32_t ShowUsedByForm(TFontContainer& aFontContainer, const TSelectedGlyphList& aSelectedGlyphList);
  // The font validation wizard for the controller and its file name.
  virtual void ShowValidationWizard(TTrueTypeFontManager& aManager, const std::string& aFileName);
  // The transform wizard for the font and the number of selected glyphs;
  // false on Cancel. After OK the job holds the program, the range and the
  // target.
  virtual bool ShowTransformForm(TFontContainer& aFontContainer, int32_t aSelectedGlyphCount,
                                 TTransformationJob& aJob);
  // The transformer worker for the controller, made with TThreadEx::New and
  // paused; it changes the font through the controller's transformer steps
  // and records into the job's stream.
  virtual std::unique_ptr<TProgressThreadEx> NewTransformationThread(TTrueTypeFontManager& aManager,
                                                                     TTransformationJob& aJob);
  // The outline scale step, which the font conversion runs on every glyph.
  virtual std::unique_ptr<TTransformFeatureOutlineScale> NewOutlineScaleTransform();
  // The optical metrics engine on the font's layer (nullptr: the default
  // master), for the callers that measure glyph pairs optically, such as the
  // automatic kerning; each caller makes its own and frees it after its run.
  virtual std::unique_ptr<TOpticalMetrics> NewOpticalMetrics(TFontContainer& aFontContainer,
                                                             const TBaseLayer* aLayer);
  // Runs the optical side-bearing engine for the font at aLayer under the
  // modal progress dialog ("Generating kerning") and fills aList; false when
  // the user cancelled or the run failed.
  virtual bool RunOpticalMetrics(TFontContainer& aFontContainer, const TBaseLayer* aLayer,
                                 const TOpticalMetricsOptions& aOptions, TCharMetricsObjectList& aList);

  // --- printing
  // The print glyph dialog; false on Cancel. aAllowSelection: the layer has
  // selected elements.
  virtual bool ShowPrintGlyphDialog(bool aAllowSelection, TPrintGlyphOptions& aOptions);
  // The print font dialog; false on Cancel. aAllowSelection: glyphs are
  // selected.
  virtual bool ShowPrintFontDialog(bool aAllowSelection, TPrintFontWhat& aWhat, TPrintOverviewOptions& aOptions);
  // Starts a one-page job titled aTitle at aDotsPerInch in both directions.
  virtual std::unique_ptr<TPrintDocument> BeginPrintDocument(const std::string& aTitle, int32_t aDotsPerInch);
  // Prints plain text (one line per line of aText) in the font family and
  // size as a document titled aTitle.
  virtual void PrintTextDocument(const std::string& aTitle, const std::string& aText, const std::string& aFontFamily,
                                 int32_t aPointSize);
  // The glyph overview of the font (or only of the selected glyphs) through
  // the overview print worker under the print abort dialog.
  virtual void PrintFontOverview(TFontContainer& aFontContainer, const TSelectedGlyphList& aSelectedGlyphList,
                                 const std::string& aFileName, const TPrintOverviewOptions& aOptions);
};

// The tools in use (the built-in ones until others are set).
TFontTools& FontTools();
// Puts aTools in use (nullptr: the built-in ones again) and returns the
// ones it replaces. On the main thread.
std::unique_ptr<TFontTools> SetFontTools(std::unique_ptr<TFontTools> aTools);

}  // namespace vf
