// Dialog launchers and tool hand-over: the controller opens the designer's
// and the font tools' dialogs on copies of font data and turns what they
// hand back into undo steps.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/snippets.h"
#include "interchange/interchangeformats.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/drawing.h"
#include "project/selectedglyphlist.h"
#include "variation/layerinstance.h"
#include "font/rawtablelists.h"
#include "font/stagedlayoutdata.h"
#include "font/univarsequences.h"
#include "fontdata/fonttable.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tag.h"
#include "fontdata/tagsettings.h"
#include "foundation/stream.h"
#include "layout/layoutservices.h"
#include "layout/opentypefeatureset.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/featuresetactions.h"
#include "project/truetypefontmanager.h"
#include "tools/fonttools.h"
#include "ui/designer/designerforms.h"

namespace vf {

namespace {

inline constexpr TSnippetRec sOpenFileImage{"Dialogs.OpenFileImage", "Open image file"};
// Labels and their pattern lists alternate, separated by bars; the patterns within one list are
// separated by semicolons.
inline constexpr char cImportImageFilter[] =
    "All Files (*.*)|*.*|All Image Files|*.gif;*.tif;*.tiff;*.jpeg;*.jpe;*.jpg;*.jfif;*.bmp;*.png;*.emf;*.wmf;*.glif;"
    "*.eps;*.ai;*.ps;*.pdf;*.svg|Windows Bitmap (*.bmp)|*.bmp|Graphics Interchange Format (*.gif)|*.gif|"
    "JPEG File Format (*.jpg,*.jpeg,*.jfif,*.jpe)|*.jpg;*.jpeg;*.jfif;*.jpe|Portable Network Graphics (*.png)|*.png|"
    "Tagged Image File Format (*.tif,*.tiff)|*.tif;*.tiff|Enhanced Metafile (*.emf)|*.emf|"
    "Windows Metafile (*.wmf)|*.wmf|Glyph Interchange Format (*.glif)|*.glif|"
    "Encapsulated PostScript (*.eps,*.ai,*.ps)|*.eps;*.ai;*.ps|Portable Document File (*.pdf)|*.pdf|"
    "Scalable Vector Graphic (*.svg)|*.svg";
inline constexpr TSnippetRec sGenerateContours{"Dialogs.GenerateContours", "Generating contours"};

// The project-stream version of a stored feature set.
constexpr int cHandoverFeatureSetVersion = 12;

// Without a hook the message is dropped, and the caller's result is then the only sign of the
// failure.
void HandoverShowError(const std::string& aMessage) {
  const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
  if (hooks.fShowError) hooks.fShowError(aMessage);
}

// Four raw bytes without a length. The table records begin with them, and HandoverReadTag reads
// exactly as many.
void HandoverWriteTag(TStream& aStream, const TTag& aTag) { aStream.WriteBuffer(aTag.c.data(), 4); }

TTag HandoverReadTag(TStream& aStream) {
  TTag tag;
  aStream.ReadBuffer(tag.c.data(), 4);
  return tag;
}

// Changes glyph names without telling anyone: the names the designer sees
// are a passing state of the font.
class THandoverQuietBracket {
public:
  explicit THandoverQuietBracket(TFontContainer& aFont) : fFont(aFont) { fFont.BeginUpdate(); }
  // Passing false ends the update without notifying. As a destructor it also runs when an
  // exception leaves the scope, so that the update is not left open.
  ~THandoverQuietBracket() { fFont.EndUpdate(false); }
  THandoverQuietBracket(const THandoverQuietBracket&) = delete;
  THandoverQuietBracket& operator=(const THandoverQuietBracket&) = delete;

private:
  TFontContainer& fFont;
};

}  // namespace

// The caller owns the copy. The dialogs edit it and pass it to ApplyChangesOpenTypeDesigner, and
// RestoreFeatureSet uses one as the scratch set it loads a record into.
std::unique_ptr<TOpenTypeFeatureSet> TTrueTypeFontManager::CopyOfFeatureSet() const {
  // A set over the font, as the font's own set is: its GPOS values see the
  // font's masters, and its anchors are a store of its own, so that the copy
  // carries the anchors and what a dialog does to them stays in the copy
  // until it is applied.
  RegisterLayoutServices();  // the copy makes lookups by kind
  std::unique_ptr<TOpenTypeFeatureSet> copy = NewStagedFeatureSet(*fFontContainer);
  copy->AssignVX14(fFontContainer->GetFeatureSet());
  return copy;
}

// Saves the glyph names, gives the glyphs basic unique ones, runs the form on a copy of the
// feature set and applies the copy if the user accepts. The result is true only when the changes
// were applied, not merely because the dialog was accepted.
bool TTrueTypeFontManager::ShowOpenTypeDesigner(bool aStartAutoKern) {
  // The designer needs every glyph under a unique basic name; the user's
  // names come back afterwards, whatever way the dialog ends.
  TMemoryStream names;
  fFontContainer->SaveGlyphNamesToStream(names);
  bool applied = false;
  // An error is kept here instead of being passed on at once, so that the names are put back
  // first. It is thrown again at the end of the method.
  std::exception_ptr failure;
  try {
    {
      // The inner scope ends the silent update before the form opens, so that it does not last for
      // as long as the dialog is shown.
      THandoverQuietBracket bracket(*fFontContainer);
      fFontContainer->ForceBasicUniqueGlyphNames();
    }
    std::unique_ptr<TOpenTypeFeatureSet> copy = CopyOfFeatureSet();
    std::unique_ptr<TOpenTypeDesignerForm> form = DesignerForms().NewOpenTypeDesignerForm(*copy, *this);
    if (!form) {
      HandoverShowError("The OpenType designer is not available.");
    } else {
      form->fStartAutoKern = aStartAutoKern;
      form->Initialize();
      if (form->ShowModal()) {
        form->Finalize();
        // The form was built on the copy and goes before the copy is applied.
        form.reset();
        // The names stored with the feature set are the unique ones the
        // designer worked with; the comparison and the record see the same.
        applied = ApplyChangesOpenTypeDesigner(*copy);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  {
    THandoverQuietBracket bracket(*fFontContainer);
    // Saving left the stream at its end, so it has to be rewound before the names can be read.
    names.SetPosition(0);
    fFontContainer->LoadGlyphNamesFromStream(names);
  }
  // The listeners learn of the names once they are the user's again.
  fFontContainer->BeginUpdate();
  fFontContainer->FontSettingsChanged();
  fFontContainer->EndUpdate();
  if (failure) std::rethrow_exception(failure);
  return applied;
}

bool TTrueTypeFontManager::ShowAutoKern() { return ShowOpenTypeDesigner(true); }

// Follows the same path as the designer, a copy that is edited and then applied, but leaves the
// glyph names alone. A cancelled dialog simply drops the copy.
bool TTrueTypeFontManager::ShowAnchorManager() {
  std::unique_ptr<TOpenTypeFeatureSet> copy = CopyOfFeatureSet();
  std::unique_ptr<TAnchorManagerForm> form = DesignerForms().NewAnchorManagerForm();
  if (!form) {
    HandoverShowError("The anchor manager is not available.");
    return false;
  }
  form->Initialize(*copy);
  if (!form->ShowModal()) return false;
  form->Finalize();
  form.reset();
  return ApplyChangesOpenTypeDesigner(*copy);
}

// Staged font data counts as a change by itself; the contents of the two sets are compared only
// when there is none.
bool TTrueTypeFontManager::OpenTypeDesignerChanges(TOpenTypeFeatureSet& aFeatureSet) {
  const TStagedLayoutData* staged = StagedLayoutDataOf(aFeatureSet);
  return (staged && staged->HasFontData()) || !fFontContainer->GetFeatureSet().EqualContent(aFeatureSet);
}

// Takes one of two ways. With staged font data, a new staged set receives the data and the
// features and is handed over as a single step; without it, the old set is recorded and the new
// one assigned here. Either way the anchor selections are cleared and the listeners told only
// after the set has been replaced.
bool TTrueTypeFontManager::ApplyChangesOpenTypeDesigner(TOpenTypeFeatureSet& aFeatureSet) {
  TStagedLayoutData* staged = StagedLayoutDataOf(aFeatureSet);
  if (staged && staged->HasFontData()) {
    // Compilations in the designer staged font-wide values, masters or glyph
    // data: they come with the set in one step, which also undoes them.
    std::unique_ptr<TOpenTypeFeatureSet> compiled = NewStagedFeatureSet(*fFontContainer);
    // The anchors are left out of the merge because the assignment on the next line brings them
    // along with the set.
    staged->MergeAllButAnchorsInto(*StagedLayoutDataOf(*compiled));
    compiled->AssignVX14(aFeatureSet);
    if (!AssignCompiledFeatureSet(*this, std::move(compiled), "OpenType Designer Changes", true)) return false;
    fFontContainer->ClearAnchorSelections();
    fFontContainer->OpenTypeFeaturesChanged();
    return true;
  }
  // Accepting the dialog without having changed anything leaves no undo step.
  if (!OpenTypeDesignerChanges(aFeatureSet)) return false;
  UndoBeginUpdate("OpenType Designer Changes");
  try {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreFeatureSet);
    // The whole old set goes into the record before the assignment overwrites it.
    fFontContainer->GetFeatureSet().SaveToProjectStreamRecent(record);
    fFontContainer->GetFeatureSet().AssignVX14(aFeatureSet);
    fFontContainer->ClearAnchorSelections();
    fFontContainer->OpenTypeFeaturesChanged();
  } catch (...) {
    // Closes the group before the error travels on, so that later actions do not end up inside it.
    // The other methods that open a group in this way do the same.
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
  return true;
}

void TTrueTypeFontManager::RestoreFeatureSet(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TOpenTypeFeatureSet& own = fFontContainer->GetFeatureSet();
  // Read the stored set into a scratch set first, so that a damaged record
  // leaves the font's own set as it is.
  std::unique_ptr<TOpenTypeFeatureSet> stored = CopyOfFeatureSet();
  stored->LoadFromProjectStreamRecent(aStream, cHandoverFeatureSetVersion);
  // Added only once the stored set has been read. The present set is then saved before it is
  // replaced, and since the inverse names this same method, undo and redo take turns through it.
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreFeatureSet);
  own.SaveToProjectStreamRecent(inverse);
  own.AssignVX14(*stored);
  fFontContainer->ClearAnchorSelections();
  fFontContainer->OpenTypeFeaturesChanged();
}

// Returns the glyph index the form asks to have selected, or -1 when it was cancelled, is not
// available or chose none. Tables marked for deletion are removed afterwards as an undo step of
// their own.
int32_t TTrueTypeFontManager::ShowProperties() {
  std::vector<TTag> deleted;
  int32_t selectGlyph = -1;
  try {
    if (!FontTools().ShowFontPropertiesForm(*fFontContainer, fFileName, deleted, selectGlyph)) return -1;
  } catch (const EFontToolNotAvailable& e) {
    HandoverShowError(e.what());
    return -1;
  }
  if (!deleted.empty()) DeleteRawTables(deleted);
  return selectGlyph;
}

// Puts all deletions into one group with one record for each table found. Three tags of which one
// has no table give two records, and a single undo brings both tables back.
void TTrueTypeFontManager::DeleteRawTables(const std::vector<TTag>& aTags) {
  UndoBeginUpdate("Delete Tables");
  try {
    TUnknownTables& tables = fFontContainer->UnknownTables();
    for (const TTag& tag : aTags) {
      TTableUnknown* table = tables.TableByTag(tag);
      if (!table) continue;
      TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreDeletedTable);
      HandoverWriteTag(record, tag);
      // The table is written out before it is removed, because the pointer refers to an entry of
      // the list that is about to go.
      table->SaveToStreamEx(record);
      tables.RemoveTable(tag);
    }
    fFontContainer->FontSettingsChanged();
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
}

// Forms a pair with DeleteTableAgain, each adding the other as its inverse. The record written
// here needs the tag alone, as DeleteTableAgain saves the table's content itself when it runs.
void TTrueTypeFontManager::RestoreDeletedTable(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const TTag tag = HandoverReadTag(aStream);
  TTableUnknown scratch(tag);
  // Loaded into a scratch table first, so that a record that cannot be read raises before the font
  // gains a table or an inverse is added.
  scratch.LoadFromStreamEx(aStream);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::DeleteTableAgain);
  HandoverWriteTag(inverse, tag);
  fFontContainer->UnknownTables().Add(tag).Assign(scratch);
  fFontContainer->FontSettingsChanged();
}

void TTrueTypeFontManager::DeleteTableAgain(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const TTag tag = HandoverReadTag(aStream);
  TUnknownTables& tables = fFontContainer->UnknownTables();
  TTableUnknown* table = tables.TableByTag(tag);
  // With no such table there is nothing to remove and nothing to record.
  if (!table) return;
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreDeletedTable);
  HandoverWriteTag(inverse, tag);
  table->SaveToStreamEx(inverse);
  tables.RemoveTable(tag);
  fFontContainer->FontSettingsChanged();
}

bool TTrueTypeFontManager::ShowTagsForm() {
  // The form works on this copy. The font's own settings stay as they are until the dialog has
  // been accepted and the old settings are in the undo record.
  TTagSettings tags;
  tags.Assign(fFontContainer->Tags());
  try {
    if (!FontTools().ShowTagsForm(*fFontContainer, tags)) return false;
  } catch (const EFontToolNotAvailable& e) {
    HandoverShowError(e.what());
    return false;
  }
  UndoBeginUpdate("Change Tags");
  try {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreTagSettings);
    fFontContainer->Tags().SaveToStream(record);
    fFontContainer->Tags().Assign(tags);
    fFontContainer->FontOptionsChanged();
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
  return true;
}

void TTrueTypeFontManager::RestoreTagSettings(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TTagSettings stored;
  // Reading comes before any change, as in the other restore methods here: load the stored state,
  // save the present one as the inverse, then assign.
  stored.LoadFromStream(aStream);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreTagSettings);
  fFontContainer->Tags().SaveToStream(inverse);
  fFontContainer->Tags().Assign(stored);
  fFontContainer->FontOptionsChanged();
}

bool TTrueTypeFontManager::ShowUVS() {
  TUniVarSequences& own = fFontContainer->UniVarSequences();
  // Sorting before the copy is made gives both lists the same order, so that the sort itself does
  // not show up as a difference in the comparison after the dialog.
  own.SortByBase();
  TUniVarSequences edited(fFontContainer.get());
  edited.Assign(own);
  std::unique_ptr<TUVSForm> form = DesignerForms().NewUVSForm(*fFontContainer);
  if (!form) {
    HandoverShowError("The Unicode variation sequences dialog is not available.");
    return false;
  }
  // The form gets a bare pointer to a local list and does not own it. The list is declared before
  // the form and therefore outlives it on every way out.
  form->fUniVarSequences = &edited;
  form->Initialize();
  if (!form->ShowModal()) return false;
  form->Finalize();
  form.reset();
  // Sequences that come back unchanged leave no undo step and do not notify about the encoding.
  if (own.EqualsBinary(edited)) return false;
  UndoBeginUpdate("Unicode Variation Sequences");
  try {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreUVS);
    own.SaveToStream(record);
    own.Assign(edited);
    fFontContainer->EncodingChanged();
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
  return true;
}

void TTrueTypeFontManager::RestoreUVS(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TUniVarSequences& own = fFontContainer->UniVarSequences();
  // The scratch list is made over the same font as the original. The font's own list is replaced
  // only after the record has been read completely.
  TUniVarSequences stored(fFontContainer.get());
  stored.LoadFromStream(aStream, false);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreUVS);
  own.SaveToStream(inverse);
  own.Assign(stored);
  fFontContainer->EncodingChanged();
}

// --- font tools without undo data of their own

int32_t TTrueTypeFontManager::ShowUsedBy(TSelectedGlyphList& aSelectedGlyphList) {
  // Only a missing tool is turned into a message and -1; other exceptions pass through to the
  // caller. The tool calls below follow the same rule.
  try {
    return FontTools().ShowUsedByForm(*fFontContainer, aSelectedGlyphList);
  } catch (const EFontToolNotAvailable& e) {
    HandoverShowError(e.what());
    return -1;
  }
}

void TTrueTypeFontManager::ShowProblemReport() {
  try {
    FontTools().ShowValidationWizard(*this, fFileName);
  } catch (const EFontToolNotAvailable& e) {
    HandoverShowError(e.what());
  }
}

void TTrueTypeFontManager::ShowFontTestWindow(const std::string& aCaption, const std::string& aFontName,
                                              bool aShowColorWarning) {
  try {
    FontTools().ShowFontTestForm(aCaption, aFontName, aShowColorWarning);
  } catch (const EFontToolNotAvailable& e) {
    HandoverShowError(e.what());
  }
}

void TTrueTypeFontManager::ProjectFileNameChanged(TVellumforgeProject*, const std::string& aFileName) {
  SetFilename(aFileName);
}

// Asks what to insert, works out how many glyphs that makes and refuses before anything is
// created, so that a font that would grow too large stays as it is.
bool TTrueTypeFontManager::ShowInsertGlyphs() {
  TInsertGlyphsChoice choice;
  try {
    if (!FontTools().ShowInsertGlyphsForm(*fFontContainer, choice)) return false;
  } catch (const EFontToolNotAvailable& e) {
    HandoverShowError(e.what());
    return false;
  }
  // A font holds at most 65,535 glyphs; new glyphs before or after each
  // selected glyph come once per selected glyph.
  int64_t added = 0;
  if (choice.Operation == TInsertGlyphOperation::igoByName) {
    added = static_cast<int64_t>(choice.GlyphNames.size());
  } else {
    const bool perSelected =
        choice.Target == TInsertGlyphTarget::igtBefore || choice.Target == TInsertGlyphTarget::igtAfter;
    // Three glyphs before each of 20 selected ones make 60, while at another target they stay
    // three. A negative number counts as zero, and the product is formed in 64 bits so that a
    // large entry cannot overflow before it is compared.
    added = int64_t{std::max(0, choice.NumberOfGlyphs)} * (perSelected ? fSelectedGlyphList->Count() : 1);
  }
  // The sum is tested, not the present count alone: a font of 65,500 glyphs takes 35 more, so the
  // 60 of the example would be refused.
  if (fFontContainer->Count() + added > kMaxFontGlyphCount) {
    HandoverShowError(Format(kTooManyGlyphsMessage, {std::to_string(fFontContainer->Count())}));
    return false;
  }
  switch (choice.Operation) {
    case TInsertGlyphOperation::igoByName: return InsertGlyphsByDefinition(choice.Target, choice.GlyphNames);
    case TInsertGlyphOperation::igoByNumber: return ActionFontGlyphNew(choice.Target, choice.NumberOfGlyphs);
    default: return false;
  }
}

// Fills aGlyphs with the members chosen in the form. It is emptied first, so a cancelled or
// missing form leaves it empty. A glyph index of zero or more decides which glyphs are hidden and
// aExisting is then ignored; with -1 the glyphs in aExisting are hidden, or none when it is null.
bool TTrueTypeFontManager::SelectCompositeGlyphMembers(const TBaseLayerInstance& aLayerInstance,
                                                       TSelectedGlyphList& aGlyphs, TGlyphMemberFormStyle aStyle,
                                                       int32_t aGlyphIndex, TSelectedGlyphList* aExisting) {
  aGlyphs.Clear();
  TCompositeMemberRequest request;
  request.Layer = aLayerInstance.Layer();
  request.FontContainer = fFontContainer.get();
  request.OpenContours = OpenContours();
  request.Style = aStyle;
  // If A contains B and B is being edited, A is hidden: choosing it would make B contain itself
  // through A.
  if (aGlyphIndex >= 0) {
    // No glyph may become a member of a glyph it contains.
    for (int32_t i = 0; i < fFontContainer->Count(); ++i)
      if (fFontContainer->Items(i)->UsesGlyph(aGlyphIndex)) request.HiddenGlyphs.push_back(i);
  } else if (aExisting) {
    request.HiddenGlyphs = aExisting->Indexes();
  }
  std::vector<int32_t> chosen;
  try {
    if (!FontTools().ShowSelectCompositeGlyphMemberForm(request, chosen)) return false;
  } catch (const EFontToolNotAvailable& e) {
    HandoverShowError(e.what());
    return false;
  }
  // The list keeps its entries ascending and without repetitions, so the order of the choice is
  // not preserved and a glyph chosen twice is entered once.
  for (const int32_t glyph : chosen) aGlyphs.SetSelected(glyph, true);
  return true;
}

bool TTrueTypeFontManager::ShowAddCompositeGlyphMember() {
  TSelectedGlyphList glyphs;
  // Here -1 and null mean that no glyph is hidden. An accepted form without a choice is treated
  // like a cancelled one.
  if (!SelectCompositeGlyphMembers(*fSelectedLayerInstance, glyphs, TGlyphMemberFormStyle::gmfsCompositeMemberMultiple,
                                   -1, nullptr) ||
      glyphs.Count() == 0)
    return false;
  return AddGlyphMembers(glyphs, "Add Composite Glyph Members");
}

// Needs a single selected glyph with a layer to work on; otherwise it ends before any dialog
// opens.
bool TTrueTypeFontManager::ShowReplaceCompositeGlyphMember() {
  TGlyphContainer* glyph = SingleSelectedGlyph();
  TGlyphLayerMaster* layer = SingleSelectedGlyphLayer();
  if (!glyph || !layer) return false;
  int32_t member = -1, selected = 0;
  const TOutlineElements& elements = layer->Outline().Elements();
  for (int32_t i = 0; i < elements.Count(); ++i)
    if (elements[i]->IsSelected()) {
      ++selected;
      member = i;
    }
  // The loop remembers the last selected element. With elements 1 and 4 selected it ends with
  // member 4 and a count of 2, which names no single member, so the index goes back to -1.
  if (selected != 1) member = -1;
  TSelectedGlyphList glyphs;
  // The index of the edited glyph is passed so that glyphs containing it are hidden from the
  // choice. Exactly one glyph must come back to serve as the replacement.
  if (!SelectCompositeGlyphMembers(*fSelectedLayerInstance, glyphs, TGlyphMemberFormStyle::gmfsCompositeMemberSingle,
                                   glyph->GlyphIndex(), nullptr) ||
      glyphs.Count() != 1)
    return false;
  return ReplaceGlyphMember(member, glyphs.Items(0));
}

// --- tracing

bool TTrueTypeFontManager::RunBitmapTracer(const TBitmap& aBitmap, const TBitmapTraceOptions& aOptions,
                                           const std::string& aCaption) {
  // Shared by both bitmap imports. Every failure returns false before the outline is touched, but
  // only a missing tracer is reported with a message.
  std::unique_ptr<TBitmapToContours> tracer;
  try {
    tracer = InterchangeFormats().NewBitmapToContours(aBitmap, aOptions);
  } catch (const EInterchangeNotAvailable& e) {
    HandoverShowError(e.what());
    return false;
  }
  if (!tracer) return false;
  TActionStatus status;
  RunProgressWorker(*tracer, GetSnippetText(sGenerateContours), status);
  // The contours are used only after a successful run, so a failed one adds nothing to the glyph.
  if (!status.IsSuccessful()) return false;
  ActionOutlineAddContours(aCaption, tracer->fContours, false, false, TSelectionTarget::stActiveLayer);
  return true;
}

// Uses fixed tracing options and takes just the multiplier and the position from the caller. The
// import settings read by TraceImportedBitmap have no influence on a drawing.
bool TTrueTypeFontManager::ImportFromFreeDraw(const TBitmap& aBitmap, double aMultiplier, TIntPoint aPosition,
                                              const std::string& aTitle) {
  TBitmapTraceOptions options;
  options.fResize = 1.0;
  options.fErode = 0;
  options.fThreshold = 192;
  options.fSmoothFilter = 0;
  options.fPixelTrace = false;
  options.fInvertBitmap = false;
  options.fMultiplier = aMultiplier;
  options.fGlyphPosition = aPosition;
  options.fBitmapPositionOrigin = static_cast<int32_t>(TBitmapPositionOrigin::bpoLeftBottom);
  options.fBitmapPositionType = static_cast<int32_t>(TBitmapPositionType::bptImage);
  return RunBitmapTracer(aBitmap, options, aTitle);
}

// Takes its options from the application settings at the moment of the call, so a later change of
// the settings affects the next import only.
bool TTrueTypeFontManager::TraceImportedBitmap(const TBitmap& aBitmap) {
  const TAppSettings& settings = AppSettings();
  TBitmapTraceOptions options;
  options.fResize = settings.ImportImageResize;
  options.fErode = settings.ImportImageErode;
  options.fThreshold = settings.ImportImageThreshold;
  // A stored value outside 0 to 2 is moved to the nearer end: 7 becomes 2 and -1 becomes 0.
  options.fSmoothFilter = std::clamp(settings.ImportImageSmoothFilter, 0, 2);
  // Import mode 1 alone asks for a pixel trace; any other value leaves it off.
  options.fPixelTrace = settings.ImportImageImportMode == 1;
  options.fInvertBitmap = settings.ImportImageInvertBitmap;
  options.fMultiplier = settings.ImportImageMultiplier;
  options.fGlyphPosition = TIntPoint{settings.ImportImageGlyphPositionX, settings.ImportImageGlyphPositionY};
  options.fBitmapPositionOrigin = static_cast<int32_t>(settings.ImportImageBitmapPositionOrigin);
  options.fBitmapPositionType = static_cast<int32_t>(settings.ImportImageBitmapPositionType);
  return RunBitmapTracer(aBitmap, options, "Import Image");
}

bool TTrueTypeFontManager::ImportImage() {
  const TFontDocumentHooks& hooks = FontDocumentHooks();
  // Without a file chooser there is no way to ask for a file, and the import ends without a
  // message.
  if (!hooks.fChooseOpenFile) return false;
  TAppSettings& settings = AppSettings();
  std::string fileName;
  if (!hooks.fChooseOpenFile(GetSnippetText(sOpenFileImage), cImportImageFilter, 2,
                             settings.OpenDialogInitialDirImportImage, fileName))
    return false;
  // The folder is remembered as soon as a file has been chosen, whether or not the import then
  // succeeds, and the next dialog opens there.
  settings.OpenDialogInitialDirImportImage = std::filesystem::path(fileName).parent_path().string();
  return ActionOutlineImportFromFiles({fileName}, false, true);
}

}  // namespace vf
