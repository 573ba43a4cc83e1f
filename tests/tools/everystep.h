// A transform script with one step of every kind, for the script file's
// tests and the script reader's fuzz seeds.
#pragma once

#include <memory>

#include "tools/transformoutline.h"

namespace vf::test {

// One step of every kind this build runs, none with its defaults.
inline void AddEveryStep(TTransformProgram& aProgram) {
  auto position = std::make_unique<TTransformFeatureOutlinePosition>();
  position->SetCoverage(1);
  position->SetHorizontal(50);
  position->SetVertical(-7);
  position->SetAroundCorner(TCornerKind::ckLeftBottom);
  aProgram.Add(std::move(position));
  auto move = std::make_unique<TTransformFeatureOutlineMove>();
  move->SetHorizontal(-12);
  move->SetVertical(30);
  aProgram.Add(std::move(move));
  auto rotate = std::make_unique<TTransformFeatureOutlineRotate>();
  rotate->SetAroundType(2);
  rotate->SetAroundXPos(100);
  rotate->SetAroundYPos(-20);
  rotate->SetAngle(-12.3456);
  aProgram.Add(std::move(rotate));
  auto scale = std::make_unique<TTransformFeatureOutlineScale>();
  scale->SetAroundType(3);
  scale->SetAroundCorner(TCornerKind::ckRightBottom);
  scale->SetHorizontal(62.5);
  scale->SetVertical(150);
  scale->SetPreserveBearings(true);
  aProgram.Add(std::move(scale));
  auto mirror = std::make_unique<TTransformFeatureOutlineMirror>();
  mirror->SetVertical(true);
  mirror->SetHorizontal(false);
  mirror->SetPreserveBearings(true);
  aProgram.Add(std::move(mirror));
  auto skew = std::make_unique<TTransformFeatureOutlineSkew>();
  skew->SetAroundType(1);
  skew->SetAroundCorner(TCornerKind::ckMiddle);
  skew->SetHorizontal(-11.25);
  skew->SetVertical(4.5);
  aProgram.Add(std::move(skew));
  auto onOff = std::make_unique<TTransformFeatureOutlineOnOffCurve>();
  onOff->SetOnCurve(true);
  aProgram.Add(std::move(onOff));
  aProgram.Add(std::make_unique<TTransformFeatureOutlineOptimize>());
  aProgram.Add(std::make_unique<TTransformFeatureOutlineFixContourDirection>());
  aProgram.Add(std::make_unique<TTransformFeatureOutlineRound>());
  aProgram.Add(std::make_unique<TTransformFeatureOutlineJoinContours>());
  aProgram.Add(std::make_unique<TTransformFeatureGlyphDecomposeComposites>());
}

}  // namespace vf::test
