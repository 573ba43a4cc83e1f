// The application settings: every per-user preference of the program, held
// by one object for the whole run and stored as "settings.json" (UTF-8 with a
// byte-order mark) in the per-user settings folder. Every public member is
// the JSON member of the same name: Booleans, numbers, strings, colours as
// their 32 bits read as a signed integer (0xFFC0C0C0 is -4144960), the one
// character as a string and enumerations as their ordinal. The recent files
// are kept in Recents64B as Base64 of their binary form.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "foundation/appsettingtypes.h"
#include "foundation/objectex.h"
#include "foundation/recentfiles.h"

namespace vf {

// Carries the part of the settings that does not depend on the single preferences: the file and
// text methods, the update check and two fields of its own. What a derived class adds is reached
// through the protected virtual hooks Assign, Store, AfterLoad, BeforeSave and
// LastUpdateCheckValue. While this base is being constructed, a hook still resolves to the version
// declared here, so a load or save belongs after the whole object exists. AppSettings() keeps to
// this: the object is created with its defaults and loading is a later step.
class TBaseAppSettings : public TObjectEx {
public:
  // Declared here and not in VF_APP_SETTINGS_MEMBERS, so code that expands the list does not meet
  // this field or FactoryDefaults; both have to be loaded and stored by name. The type is signed,
  // so a negative interval can be held and counts like 0.
  int32_t UpdateCheckInterval = 7;  // days; 0 or less: never
  bool FactoryDefaults = false;     // always written as false

  // settings folder + "settings.json"
  static std::string SettingsFileName();
  // Both never raise; a missing, unreadable or malformed file keeps what is set.
  void LoadFromFile();
  // Returns nothing and does not raise, so a caller cannot learn from the call that the write
  // failed. It is not const either: code that holds the settings by const reference can read them
  // but not save them.
  void SaveToFile();
  void UpgradeToCurrentRelease() {}
  // Whether an update check is due; records and saves the time of a due check.
  bool NeedsUpdateCheck();

  // The JSON text of the settings and loading from such a text (no file).
  std::string SaveToJsonText();
  // The promise never to raise is given for the two file methods only; a caller that passes a text
  // from elsewhere must not count on it here.
  void LoadFromJsonText(const std::string& aText);

protected:
  // Empty here because the two fields of this class need no work after a load. An override can
  // rebuild state that is derived from the loaded members.
  virtual void AfterLoad() {}
  // The counterpart for saving. It is not const while Store is, so members whose stored form is
  // derived from other state have to be brought up to date here; inside Store it is too late to
  // change them.
  virtual void BeforeSave() {}
  // The parameter is the plain json type, which finds members by name, so the order of the members
  // in the text does not matter. An override replaces this version, so it must call it or see to
  // the base fields itself. Only the forward declarations of the library are included above; a
  // source file that defines or calls this method needs the full header.
  virtual void Assign(const nlohmann::json& aObject);
  // The ordered_json type keeps members in the order in which they are added, where plain json
  // would sort them by name, so the order of the additions decides the order in the text. As with
  // Assign, an override has to take care of the base fields too.
  virtual void Store(nlohmann::ordered_json& aObject) const;
  // The last update check; only TAppSettings keeps one.
  virtual double& LastUpdateCheckValue();

private:
  // A double for the LastUpdateCheckValue of this class to refer to: the method returns a
  // reference and so needs a live object even where no last check is kept. TAppSettings refers to
  // its own LastUpdateCheck instead.
  double fNoLastUpdateCheck = 0;
};

// The members, in declaration order: X_B Boolean, X_I 32-bit integer, X_D
// double, X_S string, X_C colour (ARGB), X_E enumeration (type, count,
// default ordinal; stored as an ordinal), X_H one character.
#define VF_APP_SETTINGS_MEMBERS(X_B, X_I, X_D, X_S, X_C, X_E, X_H) \
  X_S(Language, "") \
  X_E(ActiveTheme, TSupportedThemes, 3, 0) \
  X_B(OnStartupShowWelcome, true) \
  X_I(ProblemReportConsent, 0) \
  X_S(ProblemReportDeviceId, "") \
  X_S(ProblemReportEndpoint, "https://reports.quillstone.example") \
  X_B(OnStartupOpenFonts, true) \
  X_S(FilesFromLastTime2, "") \
  X_B(FontOpenFriendlyGlyphNames, true) \
  X_B(FontEnableOpenContours, false) \
  X_B(FontExportExcludeLegacy, true) \
  X_B(FontExportExcludeUnusedGlyphs, true) \
  X_B(FontExportCompressOTLF, false) \
  X_B(FontExportForceNotdef, true) \
  X_B(FontExportFlattenComponents, false) \
  X_B(FontExportCalcOverlap, false) \
  X_D(LastUpdateCheck, 0.0) \
  X_B(InstallFontsInFontsFolder, true) \
  X_B(PreviewWritingDirectionVertical, false) \
  X_I(PreviewFontSize, 24) \
  X_I(PreviewFeatures, 1) \
  X_S(PreviewFeatureTags, "") \
  X_I(FontTestID, 0) \
  X_B(FontTestUnderline, false) \
  X_B(FontTestStrikeThrough, false) \
  X_B(FontTestRightToLeftReadingOrder, false) \
  X_I(CodePointNotation, 1) \
  X_D(VectorImageEPSPixelsPerEm, 512.0) \
  X_D(VectorImageEPSOriginX, 100.0) \
  X_D(VectorImageEPSOriginY, 600.0) \
  X_B(VectorImageEPSForceRepositioning, true) \
  X_B(VectorImageEPSReset, false) \
  X_I(FreeDrawBrushWidth, 64) \
  X_B(CustomNamingShowOutputContent, false) \
  X_B(ShowRulers, true) \
  X_B(ShowScrollbars, true) \
  X_B(OverviewShowSample, true) \
  X_S(OverviewSampleFont, "Arial") \
  X_B(OverviewSmoothGlyphs, false) \
  X_S(OverviewColCat, "") \
  X_E(TransformWorkingPoint, TWorkingPoint, 11, 8) \
  X_B(TransformLockAspectRatio, true) \
  X_S(CustomColors, "") \
  X_I(OptionsPage, 0) \
  X_I(SettingsPage, 0) \
  X_I(ExportSettingsPage, 0) \
  X_I(InsertGlyphsPage, 0) \
  X_I(InsertGlyphsCB1, 1) \
  X_I(InsertGlyphsCB2, 1) \
  X_B(InsertGlyphsRanges, false) \
  X_B(NewFontIncludeOutlines, false) \
  X_E(GlyphCaptionType, TGlyphCaptionType, 5, 0) \
  X_B(GlyphCaptionAuto, false) \
  X_S(SampleFileName, "") \
  X_I(PreviewSampleFontSize, 32) \
  X_B(PreviewSampleUseKerning, true) \
  X_B(PreviewSampleTextFlowRTL, false) \
  X_S(PreviewSampleText, "The quick brown fox.") \
  X_B(ShowConnectionsBetweenPoints, false) \
  X_B(ShowFirstAndLastPointIndicators, false) \
  X_B(FilledOutline, true) \
  X_B(GlyphFillApplyAll, false) \
  X_B(ForceLightGlyphBackground, false) \
  X_S(OpenDialogInitialDir, "") \
  X_S(OpenDialogInitialDirTransform, "") \
  X_S(OpenDialogInitialDirImportImage, "") \
  X_S(OpenDialogInitialDirNamingField, "") \
  X_S(OpenDialogInitialDirAutoKerning, "") \
  X_S(OpenDialogInitialDirExtractFromTTC, "") \
  X_S(OpenDialogInitialDirOpenTypeScripts, "") \
  X_S(OpenDialogInitialDirUVS, "") \
  X_S(OpenDialogInitialDirNew, "") \
  X_S(SaveDialogInitialDirNew, "") \
  X_B(PanoseValueHexadecimal, false) \
  X_B(UnicodeRangesSort, false) \
  X_B(CodePageRangesSort, false) \
  X_S(AutoKerningImportFilename, "") \
  X_I(AutoKerningWhiteSpace, 0) \
  X_I(AutoKerningMinAbsKernValue, 0) \
  X_B(AutoKerningExcludeLowerUpper, false) \
  X_B(AutoKerningExcludeLowerLower, false) \
  X_B(AutoKerningUseBaseMetrics, false) \
  X_B(AutoKerningAllowForPositiveKerningValues, false) \
  X_I(AutoKerningReplaceKerning, 0) \
  X_I(AutoKerningReplacePercentage, 0) \
  X_B(AutoKerningBreakGroups, false) \
  X_B(AutoKerningHarmonizeValues, false) \
  X_I(AutoKerningHarmonizeValue, 0) \
  X_I(AutoMetricsOpticalFactor, 0) \
  X_I(AutoMetricsOpticalFigures, 0) \
  X_S(AutoMetricsOpticalPreview, "") \
  X_I(AutoMetricsOptionIndex, 0) \
  X_I(AutoMetricsWhiteSpaceBefore, 0) \
  X_I(AutoMetricsWhiteSpaceAfter, 0) \
  X_I(AutoMetricsFixedAW, 0) \
  X_I(AutoMetricsFixedAH, 0) \
  X_B(AutoMetricsExcludeEmptyGlyphs, false) \
  X_B(AutoMetricsSetLSBAtX0, false) \
  X_I(PasteSpecialDestination, 0) \
  X_B(PasteSpecialGlyphName, false) \
  X_B(PasteSpecialNoteTagExport, false) \
  X_B(PasteSpecialGlyphOTType, false) \
  X_B(PasteSpecialExpressions, false) \
  X_B(PasteSpecialColorOutlines, false) \
  X_B(PasteSpecialCodepoints, false) \
  X_I(PasteSpecialCodepointsOption, 0) \
  X_B(PasteSpecialAllLayers, false) \
  X_B(PasteSpecialOutlineData, false) \
  X_B(PasteSpecialOutlineDecompose, false) \
  X_B(PasteSpecialMetrics, false) \
  X_I(PasteSpecialMetricsOption, 0) \
  X_B(PasteSpecialAnchors, false) \
  X_B(PasteSpecialMask, false) \
  X_I(ThemeIndex, 3) \
  X_I(ThemeMode, 0) \
  X_B(EditAcrossLayers, false) \
  X_B(AlwaysCreateBackupCopy, false) \
  X_I(ImportImageErode, 0) \
  X_D(ImportImageResize, 1.0) \
  X_I(ImportImageThreshold, 192) \
  X_B(ImportImageInvertBitmap, false) \
  X_D(ImportImageMultiplier, 4.0) \
  X_I(ImportImageGlyphPositionX, 0) \
  X_I(ImportImageGlyphPositionY, 0) \
  X_E(ImportImageBitmapPositionOrigin, TBitmapPositionOrigin, 9, 6) \
  X_E(ImportImageBitmapPositionType, TBitmapPositionType, 2, 1) \
  X_I(ImportImageImportMode, 0) \
  X_I(ImportImageSmoothFilter, 0) \
  X_I(ExchangeOutlineFormat, 1) \
  X_B(DefaultNamingCopyrightIncluded, false) \
  X_B(DefaultNamingTrademarkIncluded, false) \
  X_B(DefaultVendorIDIncluded, false) \
  X_B(DefaultVendorIncluded, false) \
  X_B(DefaultVendorURLIncluded, false) \
  X_B(DefaultNamingLicenseAgreementIncluded, false) \
  X_B(DefaultNamingLicenseAgreementLinkIncluded, false) \
  X_B(DefaultNamingFontDesignerIncluded, false) \
  X_B(DefaultNamingFontDesignerLinkIncluded, false) \
  X_S(DefaultNamingCopyrightText, "Typeface \u00A9 (your company). <year>. All Rights Reserved") \
  X_S(DefaultNamingTrademarkText, "<font family>\u00AE Trademark of (your company).") \
  X_I(DefaultPersFontEmbeddingItemIndex, 1) \
  X_S(DefaultPersVendorIDText, "QS  ") \
  X_S(DefaultPersVendorText, "") \
  X_S(DefaultPersVendorURLText, "") \
  X_S(DefaultNamingLicenseAgreementText, "") \
  X_S(DefaultNamingLicenseAgreementLinkText, "") \
  X_S(DefaultNamingFontDesignerText, "") \
  X_S(DefaultNamingFontDesignerLinkText, "") \
  X_B(ShowIntersections, false) \
  X_B(ShowWarningPoints, false) \
  X_B(EnableGlyphProblemDetection, true) \
  X_S(GlyphNamesHistorySearch, "") \
  X_S(GlyphNamesHistoryReplace, "") \
  X_B(GlyphNamesOptionsCS, true) \
  X_B(GlyphNamesOptionsRE, false) \
  X_I(ValidationMaxNumberOfPoints, 1000) \
  X_I(ValidationMaxNumberOfContours, 100) \
  X_I(ValidationMaxNumberOfCompositeGlyphMembers, 25) \
  X_B(LocalExtremeCoordinatesDetection, true) \
  X_B(DiagonalRedundantOnCurvePointsDetection, false) \
  X_B(DiagonalRedundantOffCurvePointsDetection, false) \
  X_D(MaximumRedundantOnCurvePointsDistance, 0.8) \
  X_D(MaximumRedundantOffCurvePointsDistance, 0.2) \
  X_B(TestDuplicateComponents, true) \
  X_B(TestEmptyComponents, true) \
  X_B(TestScaledComponents, true) \
  X_B(TestIntersectingComponents, false) \
  X_B(TestDuplicateContours, true) \
  X_B(TestContoursWithOneOrTwoPoints, true) \
  X_B(TestOffCurveExtremeCoordinates, false) \
  X_B(TestRedundantPoints, false) \
  X_B(TestDuplicateKnots, false) \
  X_B(TestIntersectingCoordinates, false) \
  X_B(TestContoursWithIncorrectDirection, true) \
  X_B(TestSuspiciousPoints, true) \
  X_B(TestIncompatibleLayers, true) \
  X_B(TestUnbalancedComponents, false) \
  X_B(TestFixDetectedProblems, false) \
  X_B(TestSelectValidationIssues, true) \
  X_B(WarnWhenOpening10OrMoreFonts, false) \
  X_B(WarnBeforeAnchorDelete, true) \
  X_B(WarnBeforeCloseOpenTypeDesigner, true) \
  X_B(WarnImportSmallImage, true) \
  X_I(ExportGlyphPropertiesScope, 1) \
  X_I(ExportGlyphPropertiesExportFormat, 0) \
  X_I(ExportGlyphPropertiesOrdering, 0) \
  X_I(ExportGlyphPropertiesFileFormat, 0) \
  X_I(ExportGlyphPropertiesColumns, 11) \
  X_B(ExportGlyphPropertiesIncludeColumnNames, true) \
  X_B(ExportGlyphPropertiesExcludeUnencoded, true) \
  X_B(ExportGlyphPropertiesExcludePUA, false) \
  X_H(ExportGlyphPropertiesDelimiter, U'\t') \
  X_I(ExportGlyphPropertiesEnclosure, 0) \
  X_I(CompleteCompositesAction, 1) \
  X_S(AddCharactersSelectedFont, "") \
  X_I(AddCharactersSelectedCharacter, 0) \
  X_C(KerningColorGridLines, 0xFFC0C0C0) \
  X_C(KerningColorBackground, 0xFFFFFFFF) \
  X_C(KerningColorBaseLine, 0xFFFF0000) \
  X_C(KerningColorAnchorCloud, 0xFF80B0F0) \
  X_B(KerningShowGridLines, false) \
  X_B(KerningShowBearingLines, true) \
  X_B(KerningShowBaseLine, true) \
  X_B(KerningShowAnchorCloud, false) \
  X_C(OTDGlyphFillColor, 0xFF000000) \
  X_B(OTDFillGlyphOutlines, true) \
  X_S(KerningFolderImport, "") \
  X_S(KerningFolderExport, "") \
  X_C(BackgroundInitColor, 0xFF000000) \
  X_D(BackgroundInitScale, 1.0) \
  X_B(LockToolbars, false) \
  X_S(OTLFEditorSettings, "") \
  X_D(OverviewGridZoom, 1.0) \
  X_I(OverviewFontZoom, 48) \
  X_I(OverviewCategoryWidth, -250) \
  X_I(OpenTypeDesignerTreeWidth, 320) \
  X_D(OpenTypeDesignerZoomFactor, 0.0) \
  X_S(OpenTypeDesignerPreviewScript, "") \
  X_S(OpenTypeDesignerPreviewLanguage, "") \
  X_S(OpenTypeDesignerPreviewSampleText, "") \
  X_I(OpenTypeDesignerPreviewHeight, 150) \
  X_I(OpenTypeDesignerPreviewSampleFontSize, 32) \
  X_I(OpenTypeDesignerPairWidth, 145) \
  X_I(OpenTypeDesignerSingleWidth, 145) \
  X_I(OpenTypeDesignerMarkWidth, 240) \
  X_I(OpenTypeDesignerSimpleWidth, 145) \
  X_B(OpenTypeDesignerLayoutMode, true) \
  X_I(OpenTypeCompilerType, 1) \
  X_B(OpenTypeCompilerIgnoreUnknownGlyphs, true) \
  X_I(OpenTypeProofingPreviewHeight, 120) \
  X_I(OpenTypeProofingFontSize, 32) \
  X_B(OpenTypeProofingSpecialFill, true) \
  X_B(OpenTypeProofingCompact, true) \
  X_B(OpenTypeProofingFilter, true) \
  X_B(OpenTypeGeneratorIncludeAnchorBased, true) \
  X_B(OpenTypeGeneratorIncludeCapitalSpacing, true) \
  X_I(OpenTypeGeneratorCPSPKind, 0) \
  X_D(OpenTypeGeneratorCPSPPerc, 5.0) \
  X_B(OpenTypeGeneratorIncludeCursive, true) \
  X_B(OpenTypeGeneratorIncludeFractions, true) \
  X_B(OpenTypeGeneratorIncludeFractionsAdv, false) \
  X_B(OpenTypeGeneratorIncludeAltFractions, true) \
  X_B(OpenTypeGeneratorIncludeLnum, true) \
  X_B(OpenTypeGeneratorIncludeOnum, true) \
  X_B(OpenTypeGeneratorIncludeTnum, true) \
  X_B(OpenTypeGeneratorIncludePnum, true) \
  X_B(OpenTypeGeneratorIncludeSinf, true) \
  X_B(OpenTypeGeneratorIncludeZero, true) \
  X_B(OpenTypeGeneratorIncludeLoclCommon, true) \
  X_B(OpenTypeGeneratorIncludeLoclCustom, true) \
  X_B(OpenTypeGeneratorIncludeAalt, true) \
  X_B(OpenTypeGeneratorIncludeLiga, true) \
  X_B(OpenTypeGeneratorIncludeHlig, true) \
  X_B(OpenTypeGeneratorIncludeDlig, true) \
  X_B(OpenTypeGeneratorIncludeSmallCapitals, true) \
  X_B(OpenTypeGeneratorIncludePetiteCapitals, true) \
  X_B(OpenTypeGeneratorIncludeSubs, true) \
  X_B(OpenTypeGeneratorIncludeSups, true) \
  X_B(OpenTypeGeneratorIncludeStylisticSets, true) \
  X_B(OpenTypeGeneratorIncludeSalt, true) \
  X_B(OpenTypeGeneratorIncludeCharacterVariants, true) \
  X_B(OpenTypeGeneratorIncludeCase, true) \
  X_B(OpenTypeGeneratorIncludeTitl, true) \
  X_B(OpenTypeGeneratorIncludeSwsh, true) \
  X_B(OpenTypeGeneratorIncludeOrnaments, true) \
  X_B(OpenTypeGeneratorIncludeNalt, true) \
  X_B(OpenTypeGeneratorIncludeOrdinals, true) \
  X_B(OpenTypeGeneratorIncludeOrdinalsExt, true) \
  X_B(OpenTypeGeneratorIncludeInit, true) \
  X_B(OpenTypeGeneratorIncludeMedi, true) \
  X_B(OpenTypeGeneratorIncludeFina, true) \
  X_B(OpenTypeGeneratorIncludeIsol, true) \
  X_I(InstalledFontsPreviewHeight, -1) \
  X_S(InstalledFontsPreviewText, "The quick brown fox jumps...") \
  X_B(InstalledFontsShowPreview, true) \
  X_S(InstalledFontsColumns, "") \
  X_I(PreviewTWFeaturesWidth, 200) \
  X_S(ExternalsLocation1, "") \
  X_S(ExternalsTitle1, "") \
  X_S(ExternalsLocation2, "") \
  X_S(ExternalsTitle2, "") \
  X_S(ExternalsLocation3, "") \
  X_S(ExternalsTitle3, "") \
  X_B(ShowToolbarStatus, true) \
  X_E(SelectCompositeGlyphCaptionType, TGlyphCaptionType, 5, 0) \
  X_D(SelectCompositeGridZoom, 1.0) \
  X_I(SelectCompositeFontZoom, 32) \
  X_I(GlyphOutlineFillMode, 0) \
  X_I(GlyphFillAlpha, 26) \
  X_E(GlyphDrawMode, TGlyphDrawMode, 6, 2) \
  X_I(OpenTypeDesignerSingleKind, 0) \
  X_S(OpenTypeDesignerSingleFilter, "") \
  X_I(OpenTypeDesignerPairKindFirst, 0) \
  X_S(OpenTypeDesignerPairFilterFirst, "") \
  X_I(OpenTypeDesignerPairKindSecond, 0) \
  X_S(OpenTypeDesignerPairFilterSecond, "") \
  X_B(OpenTypeDesignerCollapsedScripts, false) \
  X_B(OpenTypeDesignerCollapsedFeatures, false) \
  X_B(OpenTypeDesignerCollapsedLookups, false) \
  X_B(OpenTypeDesignerCollapsedVariations, false) \
  X_B(GroupManagerSorted, true) \
  X_S(Recents64B, "")


// Adds the preferences themselves, one field for each row of VF_APP_SETTINGS_MEMBERS. The list is
// the single place to add a setting, and because the row's name is also the JSON name, renaming a
// row loses the value stored under the old name. Each row except the last must end in a backslash,
// and a // comment inside the list would swallow all rows after it, since the lines are joined
// before comments are removed. The list stays defined after this header, so other code can expand
// it again with seven macros of its own.
class TAppSettings : public TBaseAppSettings {
public:
  // The default member initializers run before the constructor's body, so the body already finds
  // the values of the list, for example 24 in PreviewFontSize, unless the constructor's own
  // initializer list sets another.
  TAppSettings();

// Serves the Boolean and the double rows and takes the type from the literal: true gives bool and
// 512.0 gives double. A double row therefore needs its decimal point; X_D(ImportImageResize, 1)
// would declare an int and cut a factor of 1.5 down to 1. The rows have no separator between them,
// so each of these macros brings its own semicolon.
#define VF_DECLARE(Name, Default) decltype(Default) Name = Default;
#define VF_DECLARE_S(Name, Default) std::string Name = Default;
// Names the type because that of a hexadecimal literal depends on its value: 0xFFC0C0C0 does not
// fit a 32-bit int and becomes unsigned, while a colour with a low alpha such as 0x00C0C0C0 would
// become a signed int. The field stays unsigned; only the stored number is signed, so 0xFFFFFFFF
// is stored as -1 and 0xFF000000 as -16777216.
#define VF_DECLARE_C(Name, Default) uint32_t Name = Default;
// Fixes the width at 32 bits whatever the size of int. The sign is needed: OverviewCategoryWidth
// starts at -250 and InstalledFontsPreviewHeight at -1.
#define VF_DECLARE_I(Name, Default) int32_t Name = Default;
// The ordinal of the enumeration; TWorkingPoint, TBitmapPositionOrigin,
// TBitmapPositionType and TGlyphDrawMode are the font model's enumerations.
#define VF_DECLARE_E(Name, Type, Count, Default) int32_t Name = Default;
// A char32_t holds any one code point, also one that would take two UTF-16 units or several UTF-8
// bytes. In the file the value is a string, so loading has to reduce a string to a single
// character.
#define VF_DECLARE_H(Name, Default) char32_t Name = Default;
  // The macros are matched to the rows by position only: Boolean, integer, double, string, colour,
  // enumeration, character. VF_DECLARE stands first and third on purpose. Swapping the integer and
  // colour macros would still compile and quietly change the signs. VF_DECLARE_E drops the type
  // and the count, so this header needs no declaration of TWorkingPoint and the other font model
  // enumerations. The count bounds the ordinals: 11 for TransformWorkingPoint means 0 to 10, with
  // 8 as default. It has to grow with its enumeration, and new enumerators belong at the end, or
  // ordinals already stored change their meaning.
  VF_APP_SETTINGS_MEMBERS(VF_DECLARE, VF_DECLARE_I, VF_DECLARE, VF_DECLARE_S, VF_DECLARE_C, VF_DECLARE_E,
                          VF_DECLARE_H)
#undef VF_DECLARE
#undef VF_DECLARE_S
#undef VF_DECLARE_C
#undef VF_DECLARE_I
#undef VF_DECLARE_E
#undef VF_DECLARE_H

  TRecentFiles& Recents() { return fRecents; }

protected:
  // The recent files exist twice, as the object fRecents and as the text in Recents64B. A load
  // fills the text, so this is the step at which the object can be brought in line with it.
  void AfterLoad() override;
  // The opposite direction: the text in Recents64B has to match fRecents before Store, which is
  // const, writes the members out.
  void BeforeSave() override;
  // Works on the fields of the list, which the base class cannot name.
  void Assign(const nlohmann::json& aObject) override;
  void Store(nlohmann::ordered_json& aObject) const override;
  // Hands the base class the field from the list by reference, so that a new check time written
  // through it lands in a member that is saved with the other settings.
  double& LastUpdateCheckValue() override { return LastUpdateCheck; }

private:
  // The working form of the recent files, handed out by Recents() as a reference that can be
  // changed. It is not a row of the list, so it has no JSON member of its own; a change lasts
  // beyond the run only once it has reached Recents64B and been saved.
  TRecentFiles fRecents;
};

// The program's settings, one object for the process (created with the
// defaults on first use; the application loads them at start-up).
TAppSettings& AppSettings();

}  // namespace vf
