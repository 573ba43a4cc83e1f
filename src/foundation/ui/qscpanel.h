// TQscPanel: a panel that draws its bevels and border but, unless
// PaintThePanel is set, neither its background nor its caption, so a canvas
// inside it shows no flicker between the frames it blits.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace vf {

enum class TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

class TQscPanel : public QWidget {
  Q_OBJECT
public:
  explicit TQscPanel(QWidget* aParent = nullptr);

  bool PaintThePanel() const { return FPaintThePanel; }
  void SetPaintThePanel(bool aValue);
  TBevelCut BevelOuter() const { return fBevelOuter; }
  void SetBevelOuter(TBevelCut aValue);
  TBevelCut BevelInner() const { return fBevelInner; }
  void SetBevelInner(TBevelCut aValue);
  int BevelWidth() const { return fBevelWidth; }
  void SetBevelWidth(int aValue);
  int BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(int aValue);
  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& aValue);
  Qt::Alignment Alignment() const { return fAlignment; }
  void SetAlignment(Qt::Alignment aValue);
  QColor Color() const { return fColor; }
  void SetColor(const QColor& aValue);
  // The width of the bevels and border on each side.
  int FrameWidth() const;

protected:
  void paintEvent(QPaintEvent* aEvent) override;

private:
  bool FPaintThePanel = false;
  TBevelCut fBevelOuter = TBevelCut::bvRaised;
  TBevelCut fBevelInner = TBevelCut::bvNone;
  int fBevelWidth = 1;
  int fBorderWidth = 0;
  QString fCaption;
  Qt::Alignment fAlignment = Qt::AlignHCenter;
  QColor fColor;
};

}  // namespace vf
