/*
 * Passes font and glyph changes to registered listeners synchronously, on the caller's thread.
 * Each event method wraps one listener call in a lambda and hands it to a shared routine that
 * brackets and delivers it. A nesting counter lets callers put several events inside their own
 * begin/end pair, which listeners then see as one bracket.
 */
#include "font/fonteventmanager.h"

#include <algorithm>
#include <exception>

#include "font/glyphlists.h"

namespace vf {

TFontContainerEventManager::~TFontContainerEventManager() {
  LogAssert(fListeners.empty(), "Not all listeners of TFontContainerEventManager have unregistered!");
}

uint32_t TFontContainerEventManager::LogTag() const {
  static const uint32_t tag = RegLogTag("FontContainerEvents");
  return tag;
}

void TFontContainerEventManager::AddListener(IFontContainerEventListener* aListener) {
  // Null is ignored, but duplicates are kept: a listener added twice is called twice and needs two
  // removals.
  if (aListener) fListeners.push_back(aListener);
}

void TFontContainerEventManager::RemoveListener(IFontContainerEventListener* aListener) {
  auto it = std::find(fListeners.begin(), fListeners.end(), aListener);
  if (it != fListeners.end()) fListeners.erase(it);
}

void TFontContainerEventManager::CallListeners(const TCall& aCall) {
  for (size_t i = fListeners.size(); i-- > 0;) {
    // A callback may shrink the list: if the call at index 2 of 3 removes two listeners, index 1
    // is past the end and skipped, and index 0 still runs.
    if (i >= fListeners.size()) continue;
    aCall(*fListeners[i]);
  }
}

void TFontContainerEventManager::BeginDispatch() {
  // The count rises before listeners are told, so a dispatch started from their BeginDispatch
  // counts as nested.
  if (fUpdateCount++ == 0) CallListeners([this](IFontContainerEventListener& l) { l.BeginDispatch(*this); });
}

void TFontContainerEventManager::EndDispatch() {
  // Returning here keeps the count from reaching -1, where the next BeginDispatch would not notify
  // anyone.
  if (!LogAssert(fUpdateCount > 0, "Begin-End Dispatch out of order!")) return;
  if (--fUpdateCount == 0) CallListeners([this](IFontContainerEventListener& l) { l.EndDispatch(*this); });
}

void TFontContainerEventManager::Dispatch(const TCall& aCall) {
  LogTrace("Dispatch to " + std::to_string(fListeners.size()) + " listeners");
  BeginDispatch();
  try {
    CallListeners(aCall);
  } catch (...) {
    EndDispatch();
    throw;
  }
  EndDispatch();
}

void TFontContainerEventManager::DispatchFontChanged(TFontChangeStates aFontChangeStates) {
  // Capturing by reference works because Dispatch finishes before this method returns.
  Dispatch([&](IFontContainerEventListener& l) { l.FontChanged(*this, aFontChangeStates); });
}

void TFontContainerEventManager::DispatchGlyphsInserted(const TGlyphContainerList& aGlyphs) {
  Dispatch([&](IFontContainerEventListener& l) { l.GlyphsInserted(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphsChanged(const TGlyphContainerList& aGlyphs) {
  Dispatch([&](IFontContainerEventListener& l) { l.GlyphsChanged(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphsDeleted(const TGlyphContainerList& aGlyphs) {
  Dispatch([&](IFontContainerEventListener& l) { l.GlyphsDeleted(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphPropertiesChanged(const TGlyphContainerList& aGlyphs) {
  Dispatch([&](IFontContainerEventListener& l) { l.GlyphPropertiesChanged(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphOutlineSelectionChanged(const TGlyphContainerList& aGlyphs) {
  Dispatch([&](IFontContainerEventListener& l) { l.GlyphOutlineSelectionChanged(*this, aGlyphs); });
}

void TFontContainerEventManager::DispatchGlyphSyncSelection() {
  Dispatch([&](IFontContainerEventListener& l) { l.GlyphSyncSelection(*this); });
}

}  // namespace vf
