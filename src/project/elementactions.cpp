// Adding, duplicating, importing and deleting outline elements, and the
// registration of the whole element-action family.
#include "project/elementactions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/snippets.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "geometry/outlinecontours.h"
#include "interchange/interchangeformats.h"
#include "interchange/ufodatatypes.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"

namespace vf {

// Adds elements to a layer's outline and takes them out again, writing stream records that undo
// and redo read back. New elements gather in a separate list first, whether prepared, copied or
// imported, and join the end of the layer through AddElementsToLayer. Removal always goes through
// SaveAndDelete and putting back through InsertStored, so undoing an addition and performing a
// deletion leave the same kind of data: a selection followed by its elements. Vector files other
// than UFO pass through FitVectorImageContours, whose calibration is kept in the application
// settings and so carries over from one import to the next.
const char* const kSupportForumAddress = "https://forum.vellumforge.org/c/importing-images";

namespace {

// The function-local static is built on first use, so a setter may be called at any point of
// start-up. It stays empty until set, which is why ImportFile tests it before calling.
TImportFailureQuestion& ImportFailureQuestion() {
  static TImportFailureQuestion question;
  return question;
}

std::function<void(const std::string&)>& SupportForumOpener() {
  static std::function<void(const std::string&)> opener;
  return opener;
}

// The lambda captures nothing; the class is fixed by T and the action type is passed on to the
// constructor, so one class can serve several types.
template <class T>
void Register(TActionType aType) {
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

// The selection as read from a record, every entry checked against the list
// it will address (aLimit: the highest index allowed).
void LoadCheckedSelection(TElementSelection& aSelection, TStream& aIn, int32_t aLimit) {
  // The whole selection is checked before the caller touches an element, so a bad record throws
  // with the outline unchanged. For an empty outline the callers pass -1 as the limit, which
  // rejects every entry.
  aSelection.LoadFromStream(aIn);
  for (const auto& item : aSelection.Items())
    if (item.ElementIndex < 0 || item.ElementIndex > aLimit)
      throw FontException(Format("The undo record names element %d of %d", {item.ElementIndex, aLimit + 1}));
}

// Replaces the layer's selection rather than adding to it, so after an undo or redo exactly the
// restored elements are selected.
void SelectElements(TBaseGlyphLayer& aLayer, const TElementSelection& aSelection) {
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  selection.Clear();
  for (const auto& item : aSelection.Items()) selection.AddElementSelection(item.ElementIndex);
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
}

// Writes the listed elements, then deletes them.
void SaveAndDelete(TBaseGlyphLayer& aLayer, TElementSelection& aSelection, TStream& aOut) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  // All elements are written while the indexes still fit; deleting inside this loop would shift
  // the ones that follow. The selection itself is not written here: each caller saves it first,
  // because the reading side needs the indexes before the elements.
  for (const auto& item : aSelection.Items()) elements.SaveElementToStream(aOut, item.ElementIndex);
  elements.DeleteElements(aSelection);
  // The old selection would name elements that are gone or have moved to another index.
  aLayer.GetSelection().Clear();
  aLayer.Outline().Changed();
}

// Inserts one stored element at each listed index, in ascending order, and
// selects exactly them.
void InsertStored(TBaseGlyphLayer& aLayer, const TElementSelection& aSelection, TStream& aIn) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  for (const auto& item : aSelection.Items()) {
    // The count is read anew for each item because the list grows. An index equal to the count is
    // allowed and appends. Take A B C D E with 1 and 3 deleted, leaving A C E: B goes in at 1,
    // giving A B C E, then D at 3 restores the original order. In descending order the early
    // indexes could lie beyond the end.
    if (item.ElementIndex > elements.Count())
      throw FontException(Format("The undo record names element %d of %d", {item.ElementIndex, elements.Count()}));
    elements.LoadElementFromStream(aIn, item.ElementIndex);
  }
  aLayer.Outline().Changed();
  SelectElements(aLayer, aSelection);
}

// An absolute limit, used for divisors and scales: 0.00005 counts as zero, 0.001 does not.
bool NearZero(double aValue) { return std::fabs(aValue) < 1e-4; }

}  // namespace

void SetImportFailureQuestion(TImportFailureQuestion aQuestion) { ImportFailureQuestion() = std::move(aQuestion); }

void SetSupportForumOpener(std::function<void(const std::string& aAddress)> aOpener) {
  SupportForumOpener() = std::move(aOpener);
}

// --- fitting

void FitVectorImageContours(TOutlineContours& aContours, int32_t aUnitsPerEm, int32_t aCapHeight) {
  // Taken by reference because a reset below writes the new calibration back for later imports.
  TAppSettings& settings = AppSettings();
  // The reset calibration maps 512 picture units to one em, so an em of 1000 gives a scale of
  // about 1.95.
  const double resetScale = aUnitsPerEm / 512.0;
  // A stored calibration of 0 units would divide by zero: the reset scale
  // stands in for it.
  double scale = NearZero(settings.VectorImageEPSPixelsPerEm) ? resetScale
                                                              : aUnitsPerEm / settings.VectorImageEPSPixelsPerEm;
  const bool reposition = settings.VectorImageEPSForceRepositioning;
  // The reset works once: the flag is cleared at the start, the first import after it calibrates,
  // and the following ones reuse the result. Several files imported together therefore keep their
  // sizes relative to each other.
  if (settings.VectorImageEPSReset) {
    settings.VectorImageEPSReset = false;
    settings.VectorImageEPSPixelsPerEm = 512;
    settings.VectorImageEPSOriginX = 100;
    settings.VectorImageEPSOriginY = 600;
    scale = resetScale;
    TDoubleRect box{};
    // Without a box, or with one less than 1 unit high, the cap height cannot be fitted and the
    // values 512, 100 and 600 just set remain.
    if (aContours.VisualBoundingBoxRange(box, 0, 0) && box.Bottom - box.Top >= 1) {
      // The picture's height is made equal to the cap height: 700 over a box 350 high gives a
      // scale of 2.
      const double fitted = aCapHeight / (box.Bottom - box.Top);
      // A cap height of 0 would collapse the import: the reset scale stays.
      if (!NearZero(fitted)) {
        scale = fitted;
        // Stored in the inverse form that the start of the function reads: an em of 1000 at scale
        // 2 is kept as 500, and the next import gets 1000 / 500 = 2 again.
        settings.VectorImageEPSPixelsPerEm = aUnitsPerEm / scale;
        settings.VectorImageEPSOriginX = box.Left;
        settings.VectorImageEPSOriginY = box.Top;
      }
    }
  }
  // Catches a stored calibration so large that the scale vanishes: 1000 units over 20000000 is
  // 0.00005, which would shrink the outline to a dot.
  if (NearZero(scale)) scale = resetScale;
  TCM matrix{};
  // The origin is in picture units, since box.Left and box.Top are read before any scaling, so the
  // shift has to act before the scale. With an origin of 100 and a scale of 2, x = 150 then lands
  // on 100; scaling first would give 200.
  SetTranslationCM(matrix, -settings.VectorImageEPSOriginX, -settings.VectorImageEPSOriginY);
  TCM scaling{};
  SetIdentityCM(scaling);
  ScaleCM(scaling, scale, scale);
  TCM combined{};
  MultiplyCM(scaling, matrix, combined);
  aContours.TransMatrix(combined);
  // The box is measured again because the contours have just been moved and scaled. This shift
  // brings its Left and Top to 0 and leaves the size as fitted.
  if (reposition) {
    TDoubleRect box{};
    if (aContours.VisualBoundingBoxRange(box, 0, 0)) {
      TCM shift{};
      SetTranslationCM(shift, -box.Left, -box.Top);
      aContours.TransMatrix(shift);
    }
  }
}

// --- the adding base

void TActionOutlineAddElementsBase::FitContours(TOutlineContours& aContours) const {
  // Without a default master the cap height is passed as 0, which makes a reset keep its fixed
  // scale. The cap height matters only while a reset is pending.
  TFontMaster* master = fFontContainer->FontMasters().DefaultMaster();
  FitVectorImageContours(aContours, fFontContainer->GlobalMetrics().fUnitsPerEm,
                         master ? master->Metrics().CapHeight() : 0);
}

void TActionOutlineAddElementsBase::AddElementsToLayer(TBaseGlyphLayer& aLayer, const TOutlineElements& aElements,
                                                       TStream& aStream) {
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  // For an empty list the single false is the whole record; undo and redo stop after reading it.
  if (aElements.Count() == 0) {
    selection.Clear();
    WriteBoolean(aStream, false);
    return;
  }
  TOutlineElements& elements = aLayer.Outline().Elements();
  // Taken before the elements are added, so it is the index of the first new one: with 5 elements
  // present and 2 added, the new ones are 5 and 6.
  const int32_t start = elements.Count();
  elements.AddElements(aElements);
  if (fFixContourDirection) elements.CorrectContourDirections(start);
  selection.Clear();
  for (int32_t i = start; i < elements.Count(); ++i) selection.AddElementSelection(i);
  aLayer.Outline().Changed();
  WriteBoolean(aStream, true);
  // The new selection doubles as the undo record, so it must be complete by now. Only indexes are
  // stored, as the elements are in the layer; undo writes them out when it removes them. The loop
  // above fills it in ascending order, which InsertStored relies on at redo.
  selection.ElementSelection().SaveToStream(aStream);
  aLayer.SelectionBoundingBoxes().ResetControlPointContour();
}

void TActionOutlineAddElementsBase::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  const bool added = ReadBoolean(aIn);
  // The flag is passed on so that redo knows whether a selection and elements follow.
  WriteBoolean(aOut, added);
  if (!added) return;
  TElementSelection listed;
  LoadCheckedSelection(listed, aIn, aLayer.Outline().Elements().Count() - 1);
  // Must precede SaveAndDelete, because redo reads the indexes first and then one element for
  // each.
  listed.SaveToStream(aOut);
  SaveAndDelete(aLayer, listed, aOut);
}

void TActionOutlineAddElementsBase::RedoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  const bool added = ReadBoolean(aIn);
  WriteBoolean(aOut, added);
  if (!added) return;
  TElementSelection listed;
  // Loaded without LoadCheckedSelection, since the listed elements are not in the layer yet: with
  // 5 elements left, the valid new indexes 5 and 6 would be refused. InsertStored checks each one
  // against the growing list instead.
  listed.LoadFromStream(aIn);
  // The flag and selection written here have the form PerformLayerEx left, so the next undo can
  // read them in the same way.
  listed.SaveToStream(aOut);
  InsertStored(aLayer, listed, aIn);
}

// --- adding a prepared list

void TActionOutlineAddElements::Prepare() {
  TActionOutlineAddElementsBase::Prepare();
  if (!fOutlineElements) return;
  // Converted here on the shared list, because PerformLayerEx adds that same list to every layer
  // it accepts. Values other than 2 and 3 leave the curves as they are.
  if (fPreferredOutlineFormat == 2)
    fOutlineElements->SetAllBezierCurves(TBezierCurve::bcQuadraticTTF, 0.5);
  else if (fPreferredOutlineFormat == 3)
    fOutlineElements->SetAllBezierCurves(TBezierCurve::bcCubicCFF, 0.5);
  if (fPerformExchangeTransform) {
    TOutlineContours contours;
    for (int32_t i = 0; i < fOutlineElements->Count(); ++i)
      if (const TOutlinePath* path = (*fOutlineElements)[i]->AsPath()) contours.AddDuplicateFrom(path->Contour());
    // Leaving before the fit also keeps a pending calibration reset for an import that has
    // contours to measure.
    if (contours.Count() == 0) return;
    // The fit is one transform of all paths together; the components keep
    // their places.
    FitContours(contours);
    // Counts paths only, while i counts all elements. For path, component, path the fitted
    // contours 0 and 1 go back to elements 0 and 2. This holds because both loops visit the paths
    // in the same order.
    int32_t c = 0;
    for (int32_t i = 0; i < fOutlineElements->Count(); ++i)
      if (TOutlinePath* path = (*fOutlineElements)[i]->AsPath()) path->Contour().Assign(*contours[c++]);
  }
}

void TActionOutlineAddElements::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  // A layer that takes no part still gets its flag, because undo reads one for it.
  if (!fOutlineElements || !IncludeLayer(aLayer)) {
    WriteBoolean(aStream, false);
    return;
  }
  AddElementsToLayer(aLayer, *fOutlineElements, aStream);
}

// --- duplicating

bool TActionOutlineDuplicateElements::IncludeLayer(TBaseGlyphLayer& aLayer) { return aLayer.Outline().HasContours(); }

void TActionOutlineDuplicateElements::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  // The copies are collected apart from the layer, so the list being read does not grow meanwhile
  // and the shift moves only the copies.
  TOutlineElements copies(&aLayer.Outline());
  // Indexes the layer does not have are skipped. If none remains, AddElementsToLayer records that
  // nothing was added.
  for (const auto& item : ElementSelection().Items())
    if (elements.ValidIndex(item.ElementIndex)) copies.AddElement(*elements[item.ElementIndex]);
  TCM shift{};
  SetTranslationCM(shift, fOffset.X, fOffset.Y);
  copies.TransMatrix(shift);
  AddElementsToLayer(aLayer, copies, aStream);
}

// --- importing

void TActionOutlineImportFromFiles::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  const bool included = IncludeLayer(aLayer);
  // The imported elements collect in a scratch list at the layer, so that a
  // failing file leaves the layer as it was.
  TOutlineElements scratch(&aLayer.Outline());
  if (fOnePerLayer) {
    // The counter advances on every call, even for a layer that is left out. Starting at 0 with
    // files a, b and c, leaving out the second layer still gives c to the third one.
    const int32_t index = fIndex++;
    if (!fAborted && index >= 0 && index < static_cast<int32_t>(fFiles.size()))
      if (!ImportFile(fFiles[static_cast<size_t>(index)], aLayer, scratch)) fAborted = true;
  } else {
    for (const std::string& file : fFiles) {
      // fAborted is a member, so a failure also stops the import for the layers that come later,
      // not just for this one.
      if (fAborted) break;
      if (!ImportFile(file, aLayer, scratch)) fAborted = true;
    }
  }
  // After a failure the scratch list is dropped whole, including the files that were read
  // successfully before it.
  if (!included || fAborted) {
    WriteBoolean(aStream, false);
    return;
  }
  AddElementsToLayer(aLayer, scratch, aStream);
}

bool TActionOutlineImportFromFiles::ImportFile(const std::string& aFileName, TBaseGlyphLayer& aLayer,
                                               TOutlineElements& aElements) {
  // A file's elements join the scratch list only once it was read whole.
  TOutlineElements own(aElements.fParent);
  try {
    const int kind = GetOutlineFileType(aFileName);
    // Kinds 1 to 4 have a vector reader in ImportByKind; anything else is tried as an image to
    // trace.
    if (kind < 1 || kind > 4) {
      if (!ImportRaster(aFileName, own)) return false;
    } else {
      ImportByKind(aFileName, aLayer, own);
    }
  } catch (const FontException& e) {
    // The program's own verdict on the file says best what is wrong.
    TSystemUtils::ShowErrorMessage(e.what());
    return false;
  } catch (const EUFOException& e) {
    TSystemUtils::ShowErrorMessage(e.what());
    return false;
  } catch (const std::exception&) {
    // Reached for the remaining standard exceptions, whose text is not shown. The user is asked a
    // question instead; if no question function is set, the import fails without a message.
    std::string message =
        "Sorry for any inconvenience, but for some reason this version of Vellumforge is not able to import image "
        "%s. Please make sure you are using the latest release of Vellumforge as available on our website. Would "
        "you like to visit our forum for more tips about importing images?";
    message.replace(message.find("%s"), 2, aFileName);
    if (ImportFailureQuestion() && ImportFailureQuestion()(message)) {
      if (SupportForumOpener())
        SupportForumOpener()(kSupportForumAddress);
      else
        TSystemUtils::LaunchFile(kSupportForumAddress);
    }
    return false;
  }
  // Reached only when no reader failed, so a half-read file leaves nothing in the caller's list.
  aElements.TakeFrom(own);
  return true;
}

void TActionOutlineImportFromFiles::ImportByKind(const std::string& aFileName, TBaseGlyphLayer& aLayer,
                                                 TOutlineElements& aElements) {
  TInterchangeFormats& formats = InterchangeFormats();
  switch (GetOutlineFileType(aFileName)) {
    case 1:
      // The UFO importer fills the element list directly. This is the one kind here that skips
      // FitContours and leaves the import calibration alone.
      formats.NewUFOImporter(*fFontContainer)->ProcessSingleGlyph(aElements, aLayer.GlyphIndex(), aFileName);
      return;
    case 2: {
      std::unique_ptr<TSVGConverter> svg = formats.NewSVGConverter();
      svg->LoadFromFile(aFileName);
      FitContours(svg->fContours);
      aElements.AddContours(svg->fContours);
      return;
    }
    case 3: {
      std::unique_ptr<TPSDocument> pdf = formats.NewPSDocument();
      pdf->LoadFromFile(aFileName);
      // Without a valid box the file is read again from the start as EPS.
      if (!pdf->TheBoundingBoxValid) {
        ImportEPS(aFileName, aElements);
        return;
      }
      // A stream of about 30 bytes or less is taken as having no drawing. Contents of 5000 bytes
      // with an Illustrator stream of 0 use the contents; with an Illustrator stream of 4000
      // bytes, that one is read as EPS below.
      if (pdf->ContentsStream().Size() > 30 && pdf->IllustratorStream().Size() < 30) {
        ImportPostScriptContents(aElements, pdf->ContentsStream(), {pdf->Left, pdf->Top, pdf->Right, pdf->Bottom},
                                 false);
        return;
      }
      std::unique_ptr<TEPSDocument> eps = formats.NewEPSDocument();
      pdf->IllustratorStream().SetPosition(0);
      eps->LoadFromStream(pdf->IllustratorStream());
      if (!eps->TheBoundingBoxValid) {
        TSystemUtils::ShowErrorMessage("Vector data format not supported.");
        // This leaves the list empty but is not a failure: ImportFile returns true and the
        // remaining files are still imported.
        return;
      }
      ImportPostScriptContents(aElements, eps->ContentsStream(), {eps->Left, eps->Top, eps->Right, eps->Bottom},
                               eps->ProcessRelativeCurve);
      return;
    }
    case 4:
      ImportEPS(aFileName, aElements);
      return;
    // ImportFile passes on only kinds 1 to 4, so this guards against a new kind without a case
    // here.
    default:
      RaiseError("Unsupported outline file %s", {aFileName});
  }
}

void TActionOutlineImportFromFiles::ImportEPS(const std::string& aFileName, TOutlineElements& aElements) {
  std::unique_ptr<TEPSDocument> eps = InterchangeFormats().NewEPSDocument();
  eps->LoadFromFile(aFileName);
  if (!eps->TheBoundingBoxValid) RaiseError("Vector data format is either not valid or contains unsupported features.");
  ImportPostScriptContents(aElements, eps->ContentsStream(), {eps->Left, eps->Top, eps->Right, eps->Bottom},
                           eps->ProcessRelativeCurve);
}

void TActionOutlineImportFromFiles::ImportPostScriptContents(TOutlineElements& aElements, TMemoryStream& aContents,
                                                             const TDoubleRect& aBox, bool aRelativeCurves) {
  TOutlineContours contours;
  // Both PDF and EPS contents arrive here, and reading must begin at the start wherever filling
  // the stream left its position.
  aContents.SetPosition(0);
  InterchangeFormats().ContentStreamToContours(aContents, contours, aBox, aRelativeCurves);
  FitContours(contours);
  aElements.AddContours(contours);
}

bool TActionOutlineImportFromFiles::ImportRaster(const std::string& aFileName, TOutlineElements& aElements) {
  TInterchangeFormats& formats = InterchangeFormats();
  TBitmapTraceOptions options;
  TBitmap bitmap;
  if (fShowUI) {
    TImageTracingChoices choices;
    // Closing the dialog without accepting counts as a failed file, so it ends the whole import.
    if (!formats.ExecuteImageTracingDialog(aFileName, choices)) return false;
    options.fResize = choices.fUsedZoomFactor;
    const int32_t amount = static_cast<int32_t>(std::lround(choices.fErodeAmount));
    // The sign carries the direction: an amount of 2.6 rounds to 3 and becomes -3 for kind 1, 3
    // for kind 2 and 0 for any other kind.
    options.fErode = choices.fErodeKind == 1 ? -amount : choices.fErodeKind == 2 ? amount : 0;
    options.fThreshold = choices.fThreshold;
    options.fSmoothFilter = choices.fSmoothFilterIndex;
    options.fPixelTrace = choices.fImportModeIndex == 1;
    options.fInvertBitmap = choices.fNegative;
    options.fMultiplier = choices.fMultiplier;
    options.fGlyphPosition = {static_cast<int32_t>(std::lround(choices.fPositionX)),
                              static_cast<int32_t>(std::lround(choices.fPositionY))};
    options.fBitmapPositionOrigin = choices.fOriginIndex;
    options.fBitmapPositionType = choices.fBoundingIndex != 0 ? 1 : 0;
    // The image comes from the dialog here, so the file is not loaded again as it is in the other
    // branch.
    bitmap = choices.fBitmap;
  } else {
    const TAppSettings& settings = AppSettings();
    options.fResize = settings.ImportImageResize;
    options.fErode = settings.ImportImageErode;
    options.fThreshold = settings.ImportImageThreshold;
    // A stored value outside the range is pulled to its nearest end: 5 becomes 2 and -1 becomes 0.
    options.fSmoothFilter = std::clamp(settings.ImportImageSmoothFilter, 0, 2);
    options.fPixelTrace = settings.ImportImageImportMode == 1;
    options.fInvertBitmap = settings.ImportImageInvertBitmap;
    options.fMultiplier = settings.ImportImageMultiplier;
    options.fGlyphPosition = {settings.ImportImageGlyphPositionX, settings.ImportImageGlyphPositionY};
    options.fBitmapPositionOrigin = static_cast<int32_t>(settings.ImportImageBitmapPositionOrigin);
    options.fBitmapPositionType = static_cast<int32_t>(settings.ImportImageBitmapPositionType);
    formats.LoadImageFileToBitmap(bitmap, aFileName);
  }
  std::unique_ptr<TBitmapToContours> tracer = formats.NewBitmapToContours(bitmap, options);
  // Under the progress dialog, which prepares the image, shows the progress
  // and a failure, and offers Cancel.
  TActionStatus status;
  TTrueTypeFontManager::RunProgressWorker(*tracer, GetSnippetText(sImportFromImage), status);
  // A cancelled trace is treated like a failed one: no contours are taken over and the import
  // stops.
  if (!status.IsSuccessful()) return false;
  // Traced contours are not passed through FitContours; the multiplier and position went to the
  // tracer with the options.
  aElements.AddContours(tracer->fContours);
  return true;
}

// --- deleting

bool TActionOutlineDeleteElements::IncludeLayer(TBaseGlyphLayer& aLayer) {
  return aLayer.Outline().Elements().Count() > 0;
}

void TActionOutlineDeleteElements::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TOutlineElements& elements = aLayer.Outline().Elements();
  TElementSelection selected;
  // Works on a filtered copy, so that the record and the deletion use the same list: in a layer of
  // 3 elements, a selected index 3 is dropped from both.
  for (const auto& item : ElementSelection().Items())
    if (elements.ValidIndex(item.ElementIndex)) selected.AddSelection(item.ElementIndex);
  // Undo inserts in the stored order, and that works only from the lowest index up.
  selected.SortByIndex();
  // Written even when empty, so this record needs no flag: undo then reads an empty list and
  // inserts nothing.
  selected.SaveToStream(aStream);
  SaveAndDelete(aLayer, selected, aStream);
}

void TActionOutlineDeleteElements::UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TElementSelection stored;
  // The stored indexes refer to the outline before the deletion and may exceed the present count,
  // so the check is left to InsertStored.
  stored.LoadFromStream(aIn);
  stored.SaveToStream(aOut);
  InsertStored(aLayer, stored, aIn);
}

void TActionOutlineDeleteElements::RedoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TElementSelection stored;
  // At redo the elements are back in the layer, so each index can be checked before anything is
  // written or deleted.
  LoadCheckedSelection(stored, aIn, aLayer.Outline().Elements().Count() - 1);
  stored.SaveToStream(aOut);
  SaveAndDelete(aLayer, stored, aOut);
}

// --- registration

void RegisterElementActionClasses() {
  // One call covers the whole family, including the classes whose methods are not defined here. An
  // action type without a line in this list gets no class from this function.
  Register<TActionOutlineAddElements>(TActionType::atOutlineAddElements);
  Register<TActionOutlineDuplicateElements>(TActionType::atOutlineDuplicateElements);
  Register<TActionOutlineImportFromFiles>(TActionType::atOutlineImportFromFiles);
  Register<TActionOutlineDeleteElements>(TActionType::atOutlineDeleteElements);
  Register<TActionOutlineTransformElements>(TActionType::atOutlineTransformElements);
  Register<TActionOutlineElementsOrder>(TActionType::atOutlineElementsOrder);
  Register<TActionOutlineElementsAlign>(TActionType::atOutlineElementsAlign);
  Register<TActionOutlineElementsDistribute>(TActionType::atOutlineElementsDistribute);
  Register<TActionOutlineReplaceGlyphMember>(TActionType::atOutlineReplaceGlyphMember);
  // One class serves three action types and can tell them apart by the type handed to its
  // constructor.
  Register<TActionOutlineMaskGeneric>(TActionType::atOutlineClearMask);
  Register<TActionOutlineMaskGeneric>(TActionType::atOutlineAddToMask);
  Register<TActionOutlineMaskGeneric>(TActionType::atOutlineSetAsMask);
  Register<TActionOutlineSwapWithMask>(TActionType::atOutlineSwapWithMask);
  Register<TActionOutlineMakeEmpty>(TActionType::atOutlineMakeEmpty);
  Register<TActionOutlineDecompose>(TActionType::atOutlineDecompose);
}

}  // namespace vf
