// The change events of a font: IFontContainerEventListener is what a window
// showing the font implements, TFontContainerEventManager its registry and
// dispatcher, TFontChangeStates the font-wide change kinds. Every event goes
// to the listeners from the last registered to the first; the manager wraps
// events in one BeginDispatch/EndDispatch pair per outermost dispatch, and
// EndDispatch reaches the listeners even when one of them raised.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/enumset.h"
#include "foundation/objectex.h"

namespace vf {

class TFontContainer;
class TGlyphContainerList;
class TFontContainerEventManager;

enum class TFontChangeState : uint8_t {
  fsSettings, fsIndexes, fsEncoding, fsOpenTypeFeatures, fsOptions, fsValidation, fsMasters, fsAxes
};
using TFontChangeStates = TSet<TFontChangeState>;

// The glyph lists are valid only during the call.
class IFontContainerEventListener {
public:
  virtual ~IFontContainerEventListener() = default;
  virtual void BeginDispatch(TFontContainerEventManager& aSender) = 0;
  virtual void EndDispatch(TFontContainerEventManager& aSender) = 0;
  virtual void FontChanged(TFontContainerEventManager& aSender, TFontChangeStates aFontChangeStates) = 0;
  virtual void GlyphsInserted(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) = 0;
  virtual void GlyphsChanged(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) = 0;
  virtual void GlyphsDeleted(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) = 0;
  virtual void GlyphPropertiesChanged(TFontContainerEventManager& aSender, const TGlyphContainerList& aGlyphs) = 0;
  virtual void GlyphOutlineSelectionChanged(TFontContainerEventManager& aSender,
                                            const TGlyphContainerList& aGlyphs) = 0;
  virtual void GlyphSyncSelection(TFontContainerEventManager& aSender) = 0;
};

class TFontContainerEventManager : public TObjectEx {
public:
  explicit TFontContainerEventManager(TFontContainer& aContainer) : fFontContainer(aContainer) {}
  ~TFontContainerEventManager() override;
  std::string ClassName() const override { return "TFontContainerEventManager"; }
  uint32_t LogTag() const override;

  TFontContainer& FontContainer() const { return fFontContainer; }
  int ListenerCount() const { return static_cast<int>(fListeners.size()); }
  bool IsDispatching() const { return fUpdateCount > 0; }

  // Not owned; a listener unregisters before it goes.
  void AddListener(IFontContainerEventListener* aListener);
  void RemoveListener(IFontContainerEventListener* aListener);

  void BeginDispatch();
  // An EndDispatch without its BeginDispatch does nothing.
  void EndDispatch();
  void DispatchFontChanged(TFontChangeStates aFontChangeStates);
  void DispatchGlyphsInserted(const TGlyphContainerList& aGlyphs);
  void DispatchGlyphsChanged(const TGlyphContainerList& aGlyphs);
  void DispatchGlyphsDeleted(const TGlyphContainerList& aGlyphs);
  void DispatchGlyphPropertiesChanged(const TGlyphContainerList& aGlyphs);
  void DispatchGlyphOutlineSelectionChanged(const TGlyphContainerList& aGlyphs);
  void DispatchGlyphSyncSelection();

private:
  using TCall = std::function<void(IFontContainerEventListener&)>;
  // Every listener, last registered first; one that unregisters meanwhile
  // is skipped.
  void CallListeners(const TCall& aCall);
  // CallListeners inside BeginDispatch/EndDispatch.
  void Dispatch(const TCall& aCall);

  int fUpdateCount = 0;
  TFontContainer& fFontContainer;
  std::vector<IFontContainerEventListener*> fListeners;
};

}  // namespace vf
