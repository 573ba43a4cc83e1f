// A transform script with one step of every kind, for the script file's
// tests and the script reader's fuzz seeds.
#pragma once

#include <memory>

#include "tools/transformmetrics.h"
#include "tools/transformoutline.h"

namespace vf::test {

// One step of every kind, none with its defaults.
inline void AddEveryStep(TTransformProgram& aProgram) {
  // Each step with settings is built through a pointer of its own type, because the setters must
  // run before Add: the pointer is moved there and must not be used afterwards. Add receives the
  // steps in the order written here.
  auto position = std::make_unique<TTransformFeatureOutlinePosition>();
  position->SetCoverage(1);
  position->SetHorizontal(50);
  // A negative value beside a positive one makes a lost or misplaced sign show.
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
  // Four decimals with no exact binary form ask more of number writing and reading than 62.5 or
  // 87.25, which a double holds exactly.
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
  // The two directions get opposite values, so exchanging them would give a different step.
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
  // The next five steps get no setter call and carry whatever their constructors leave; what they
  // contribute is their kind.
  aProgram.Add(std::make_unique<TTransformFeatureOutlineOptimize>());
  aProgram.Add(std::make_unique<TTransformFeatureOutlineFixContourDirection>());
  aProgram.Add(std::make_unique<TTransformFeatureOutlineRound>());
  aProgram.Add(std::make_unique<TTransformFeatureOutlineJoinContours>());
  aProgram.Add(std::make_unique<TTransformFeatureGlyphDecomposeComposites>());
  auto byCodepoints = std::make_unique<TTransformFeatureGlyphOverrideRangeByCodepoints>();
  // A range of hexadecimal code points, then a single one after a comma: 0041-005A is A to Z and
  // 0061 is a.
  byCodepoints->SetCharacters("0041-005A, 0061");
  aProgram.Add(std::move(byCodepoints));
  auto byNames = std::make_unique<TTransformFeatureGlyphOverrideRangeByGlyphNames>();
  // The ampersand and the angle brackets have a meaning in XML-like text and need escaping there;
  // the comma, underscore and percent sign do not.
  byNames->SetGlyphNames("A-C, f_i & <x> 50%");
  aProgram.Add(std::move(byNames));
  auto insertGlyphs = std::make_unique<TTransformFeatureGlyphInsertGlyphs>();
  // A space separates the names here instead of a comma, and b.sc-d.sc looks like a range while
  // the range switch below is off.
  insertGlyphs->SetGlyphNames("a.alt b.sc-d.sc");
  insertGlyphs->SetRanges(false);
  aProgram.Add(std::move(insertGlyphs));
  auto insertCharacters = std::make_unique<TTransformFeatureGlyphInsertCharacters>();
  insertCharacters->SetCharacters("00C0-00C5");
  insertCharacters->SetOverrideRange(true);
  aProgram.Add(std::move(insertCharacters));
  auto complete = std::make_unique<TTransformFeatureGlyphCompleteComposites>();
  complete->SetMechanism(TCompleteCompositesAction::ccAnchorBasedReposition);
  aProgram.Add(std::move(complete));
  aProgram.Add(std::make_unique<TTransformFeatureMetricsLeftSideBearing>());
  auto width = std::make_unique<TTransformFeatureMetricsWidth>();
  width->SetWidthType(3);
  width->SetWidth(87.25);
  width->SetAdjust(2);
  aProgram.Add(std::move(width));
  auto bearings = std::make_unique<TTransformFeatureMetricsBearings>();
  bearings->SetLeftSideType(4);
  bearings->SetLeftSideValue(150);
  bearings->SetRightSideType(2);
  bearings->SetRightSideValue(-7);
  aProgram.Add(std::move(bearings));
  aProgram.Add(std::make_unique<TTransformFeatureMetricsCenterGlyph>());
  auto italic = std::make_unique<TTransformFeatureEffectsItalic>();
  italic->SetAngle(-9.8765);
  italic->SetUpdateMetrics(true);
  italic->SetPreserveBearings(true);
  aProgram.Add(std::move(italic));
  auto bold = std::make_unique<TTransformFeatureEffectsBold>();
  bold->SetHorizontal(31);
  bold->SetVertical(-3);
  bold->SetUpdateMetrics(true);
  aProgram.Add(std::move(bold));
  auto thin = std::make_unique<TTransformFeatureEffectsThin>();
  // Only the vertical amount is set, so the horizontal one stays as constructed; the hollow step
  // below does it the other way round.
  thin->SetPreserveBearings(true);
  thin->SetVertical(4);
  aProgram.Add(std::move(thin));
  auto hollow = std::make_unique<TTransformFeatureEffectsHollow>();
  hollow->SetHorizontal(12);
  aProgram.Add(std::move(hollow));
  aProgram.Add(std::make_unique<TTransformFeatureEffectsInverse>());
  auto random = std::make_unique<TTransformFeatureEffectsRandomMovePoints>();
  random->SetMoveType(2);
  random->SetMaxHorizontal(7);
  random->SetMaxVertical(0);
  aProgram.Add(std::move(random));
  aProgram.Add(std::make_unique<TTransformFeatureEffectsRandomOnOffCurve>());
  auto comments = std::make_unique<TTransformFeatureOtherComments>();
  // The text gathers what a text format can damage: both kinds of quote, an ampersand, angle
  // brackets, a CR LF line break and a degree sign outside ASCII. Plain words in its place would
  // drop those cases.
  comments->SetContent("Slants \"everything\" & keeps <bearings>\r\nat 12\u00b0 or 'so'.");
  aProgram.Add(std::move(comments));
}

}  // namespace vf::test
