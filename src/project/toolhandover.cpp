// Dialog launchers and tool hand-over: the controller opens the designer's
// and the font tools' dialogs on copies of font data and turns what they
// hand back into undo steps.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/rawtablelists.h"
#include "font/univarsequences.h"
#include "fontdata/fonttable.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tag.h"
#include "fontdata/tagsettings.h"
#include "foundation/stream.h"
#include "layout/opentypefeatureset.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "tools/fonttools.h"
#include "ui/designer/designerforms.h"

namespace vf {

namespace {

// The project-stream version of a stored feature set.
constexpr int cHandoverFeatureSetVersion = 12;

void HandoverShowError(const std::string& aMessage) {
  const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
  if (hooks.fShowError) hooks.fShowError(aMessage);
}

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
  ~THandoverQuietBracket() { fFont.EndUpdate(false); }
  THandoverQuietBracket(const THandoverQuietBracket&) = delete;
  THandoverQuietBracket& operator=(const THandoverQuietBracket&) = delete;

private:
  TFontContainer& fFont;
};

}  // namespace

std::unique_ptr<TOpenTypeFeatureSet> TTrueTypeFontManager::CopyOfFeatureSet() const {
  const TOpenTypeFeatureSet& own = fFontContainer->GetFeatureSet();
  auto copy = std::make_unique<TOpenTypeFeatureSet>();
  copy->fFontContainer = own.fFontContainer;
  copy->fLayoutFont = own.fLayoutFont;
  copy->AssignVX14(own);
  return copy;
}

bool TTrueTypeFontManager::ShowOpenTypeDesigner(bool aStartAutoKern) {
  // The designer needs every glyph under a unique basic name; the user's
  // names come back afterwards, whatever way the dialog ends.
  TMemoryStream names;
  fFontContainer->SaveGlyphNamesToStream(names);
  bool applied = false;
  std::exception_ptr failure;
  try {
    {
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
    names.SetPosition(0);
    fFontContainer->LoadGlyphNamesFromStream(names);
    fFontContainer->FontSettingsChanged();
  }
  if (failure) std::rethrow_exception(failure);
  return applied;
}

bool TTrueTypeFontManager::ShowAutoKern() { return ShowOpenTypeDesigner(true); }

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

bool TTrueTypeFontManager::OpenTypeDesignerChanges(TOpenTypeFeatureSet& aFeatureSet) {
  return !fFontContainer->GetFeatureSet().EqualContent(aFeatureSet);
}

bool TTrueTypeFontManager::ApplyChangesOpenTypeDesigner(TOpenTypeFeatureSet& aFeatureSet) {
  if (!OpenTypeDesignerChanges(aFeatureSet)) return false;
  UndoBeginUpdate("OpenType Designer Changes");
  try {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreFeatureSet);
    fFontContainer->GetFeatureSet().SaveToProjectStreamRecent(record);
    fFontContainer->GetFeatureSet().AssignVX14(aFeatureSet);
    fFontContainer->ClearAnchorSelections();
    fFontContainer->OpenTypeFeaturesChanged();
  } catch (...) {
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
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreFeatureSet);
  own.SaveToProjectStreamRecent(inverse);
  own.AssignVX14(*stored);
  fFontContainer->ClearAnchorSelections();
  fFontContainer->OpenTypeFeaturesChanged();
}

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

void TTrueTypeFontManager::DeleteRawTables(const std::vector<TTag>& aTags) {
  UndoBeginUpdate("Delete Tables");
  try {
    TUnknownTables& tables = fFontContainer->UnknownTables();
    for (const TTag& tag : aTags) {
      TTableUnknown* table = tables.TableByTag(tag);
      if (!table) continue;
      TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreDeletedTable);
      HandoverWriteTag(record, tag);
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

void TTrueTypeFontManager::RestoreDeletedTable(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const TTag tag = HandoverReadTag(aStream);
  TTableUnknown scratch(tag);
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
  if (!table) return;
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreDeletedTable);
  HandoverWriteTag(inverse, tag);
  table->SaveToStreamEx(inverse);
  tables.RemoveTable(tag);
  fFontContainer->FontSettingsChanged();
}

bool TTrueTypeFontManager::ShowTagsForm() {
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
  stored.LoadFromStream(aStream);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreTagSettings);
  fFontContainer->Tags().SaveToStream(inverse);
  fFontContainer->Tags().Assign(stored);
  fFontContainer->FontOptionsChanged();
}

bool TTrueTypeFontManager::ShowUVS() {
  TUniVarSequences& own = fFontContainer->UniVarSequences();
  own.SortByBase();
  TUniVarSequences edited(fFontContainer.get());
  edited.Assign(own);
  std::unique_ptr<TUVSForm> form = DesignerForms().NewUVSForm(*fFontContainer);
  if (!form) {
    HandoverShowError("The Unicode variation sequences dialog is not available.");
    return false;
  }
  form->fUniVarSequences = &edited;
  form->Initialize();
  if (!form->ShowModal()) return false;
  form->Finalize();
  form.reset();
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
  TUniVarSequences stored(fFontContainer.get());
  stored.LoadFromStream(aStream, false);
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreUVS);
  own.SaveToStream(inverse);
  own.Assign(stored);
  fFontContainer->EncodingChanged();
}

}  // namespace vf
