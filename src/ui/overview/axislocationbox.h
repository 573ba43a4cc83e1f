// The axis-location box: one row per used axis with the axis name and an
// edit, showing the axis values of the selected instances or masters
// ("Multiple" where they differ). The owner commits a row's value when the
// focus leaves it or Enter is pressed.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "fontdata/combinedproperties.h"
#include "fontdata/fontdatatypes.h"

class QLabel;
class QLineEdit;

namespace vf {

class TAxisLocationBox;
class TVariationAxes;
class TVariationAxis;

class TAxisPanel : public QWidget {
  Q_OBJECT
public:
  TAxisPanel(TAxisLocationBox* aBox, QWidget* aParent);
  void SetAxisValue(const TCombinedDouble& aValue);
  QLabel* Label() const { return fLabel; }
  QLineEdit* Edit() const { return fEdit; }
  std::function<void(TAxisPanel& aSender)> fForceValueChanged;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  TAxisLocationBox* fVariationBox;
  QLabel* fLabel;
  QLineEdit* fEdit;
};

class TAxisLocationBox : public QWidget {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 26;

  explicit TAxisLocationBox(QWidget* aParent = nullptr);
  void SetAxes(const TVariationAxes& aAxes);
  void SetAxesLocation(const std::vector<TCombinedDouble>& aAxesLocation);
  // For the first visible row whose edit is aControl and holds a number:
  // the number, fptFloat and the row index; false otherwise.
  bool DetermineChangedFontData(const QWidget* aControl, TChangedFontData& aChangedFontData) const;
  void ReinitDPIAwareness();

  int PanelCount() const { return static_cast<int>(fAxisPanels.size()); }
  TAxisPanel& Panel(int aIndex) const { return *fAxisPanels.at(static_cast<size_t>(aIndex)); }
  TUpdateStatus UpdateStatus() const { return fUpdateStatus; }

  // Set before the rows are made; a row fires it when Enter is pressed.
  std::function<void(TAxisPanel& aSender)> fForceValueChanged;

private:
  QWidget* fMainPanel;
  std::vector<TAxisPanel*> fAxisPanels;
  TUpdateStatus fUpdateStatus = TUpdateStatus::usIdle;
};

}  // namespace vf
