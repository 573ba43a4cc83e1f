// The compiler base of the layout languages and the OTLFD compiler.
// TAbstractCompiler<T> keeps the status, the stopwatch and the output and
// writes the closing report ("Elapsed time: ..." and the status line).
// TAbstractOTLFCompiler<T> tokenizes the input and runs the language parser
// either over a new feature set (CompileFeatureSet) or into the font's own
// feature set for one lookup that replaces another (CompileLookup). Whatever
// ends a compilation early, the font's feature set keeps what it had, and the
// font its anchors: a script is compiled into a staged feature set
// (font/stagedlayoutdata.h) that ApplyStagedFeatureSet makes the font's, a
// lookup's anchors are staged and merged only once it compiled.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "featurecode/opentypecompiler.h"
#include "featurecode/otlfdparser.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/lookuptypes.h"

namespace vf {

class EAbstractCompilerError : public Exception {
  using Exception::Exception;
};

template <class T>
class TAbstractCompiler : public TObjectEx {
public:
  TAbstractCompiler() = default;

  TBaseCompilerOptions fBaseOptions = kDefaultBaseCompilerOptions;

  TBaseCompilerOptions BaseOptions() const { return fBaseOptions; }
  void SetBaseOptions(TBaseCompilerOptions aOptions) { fBaseOptions = aOptions; }
  TCompilerOutput<T>& Output() { return fOutput; }
  TCompileStatus CompileStatus() const { return fStatus; }
  void SetCompileStatus(TCompileStatus aStatus) { fStatus = aStatus; }

  virtual void ReportResult() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStart);
    fOutput.AddInfo("Elapsed time: %s", {FormatElapsedTime("%hh:%mm:%ss.%ms", elapsed.count())});
    switch (fStatus) {
      case TCompileStatus::csSucceeded: fOutput.AddStatus(std::string("Succeeded")); break;
      case TCompileStatus::csFailed: fOutput.AddStatus(std::string("Failed")); break;
      case TCompileStatus::csCancelled: fOutput.AddStatus(std::string("Cancelled")); break;
      case TCompileStatus::csInit: break;
    }
  }
  virtual void BeginCompile() {
    fStatus = TCompileStatus::csFailed;
    fStart = std::chrono::steady_clock::now();
  }
  virtual void SetCancelled() { fStatus = TCompileStatus::csCancelled; }

protected:
  TCompilerOutput<T> fOutput{&fBaseOptions};
  TCompileStatus fStatus = TCompileStatus::csInit;
  std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
};

template <class T>
class TAbstractOTLFCompiler : public TAbstractCompiler<T> {
public:
  using TOnCheckAbort = std::function<void()>;
  using TOnUpdateProgress = std::function<void(TObjectEx* aSender, const std::string& aText, int32_t aProgress)>;

  explicit TAbstractOTLFCompiler(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EAbstractCompilerError>(); }

  TOTLFCompilerOptions fOptions = kDefaultOTLFCompilerOptions;
  TOnCheckAbort fOnCheckAbort;
  TOnUpdateProgress fOnUpdateProgress;

  TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }
  TOTLFCompilerOptions Options() const { return fOptions; }
  void SetOptions(TOTLFCompilerOptions aOptions) { fOptions = aOptions; }

  // Glyph names are looked up in a dictionary of the font's names while a
  // compilation runs; the font's glyphs and names do not change meanwhile
  // (what the text states about glyphs is staged).
  struct TNameSearch {
    TFontContainer* font;
    explicit TNameSearch(TFontContainer* aFont) : font(aFont) {
      if (font) font->BeginFastGlyphNameSearch();
    }
    ~TNameSearch() { End(); }
    // Before the staged data reaches the font.
    void End() {
      if (font) font->EndFastGlyphNameSearch();
      font = nullptr;
    }
    TNameSearch(const TNameSearch&) = delete;
    TNameSearch& operator=(const TNameSearch&) = delete;
  };

  // A whole script into a new feature set over the same font; aFeatureSet
  // is empty unless the compilation succeeded. Errors of the text (and text
  // the tokenizer refuses) end it as failed, an abort as cancelled; any
  // other exception passes on after the closing report ("Failed").
  void CompileFeatureSet(const std::string& aInput, std::unique_ptr<TOpenTypeFeatureSet>& aFeatureSet) {
    aFeatureSet.reset();
    this->BeginCompile();
    TNameSearch names(fFeatureSet->fFontContainer);
    try {
      Tokenize(aInput, StreamBatch());
      DoCompileFeatureSet(aFeatureSet);
      this->fStatus = TCompileStatus::csSucceeded;
    } catch (const EParserException&) {
      aFeatureSet.reset();
    } catch (const ETokenizerException& e) {
      aFeatureSet.reset();
      ReportTokenizerError(e);
    } catch (const ECompilerAborted&) {
      aFeatureSet.reset();
      this->SetCancelled();
    } catch (...) {
      aFeatureSet.reset();
      this->ReportResult();
      throw;
    }
    this->ReportResult();
  }

  // The text of one lookup, compiled into a new lookup of the font's
  // feature set that is to replace aOrgLookup; aLookup is nil unless the
  // compilation succeeded. With aCheckOnly (a syntax check) a successful
  // compilation is undone as a failed one is: the lookup, its classes and
  // anchor classes go again and nothing staged reaches the font. What a
  // successful compilation staged (anchors, glyph data, font-wide values)
  // is applied to the font, or with fKeepLookupStaging kept for the caller
  // (TakeLookupStaging), who applies or drops it with the lookup.
  void CompileLookup(const std::string& aInput, TAbstractFeatureSetLookup*& aLookup,
                     const TAbstractFeatureSetLookup* aOrgLookup, bool aCheckOnly = false) {
    aLookup = nullptr;
    fLookupStaging.reset();
    this->BeginCompile();
    TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
    const int classCount = classes.Count();
    TAnchorClassList& anchorClasses = fFeatureSet->fAnchorClasses;
    const int anchorClassCount = anchorClasses.Count();
    std::unique_ptr<TStagedLayoutData> staged;
    if (fFeatureSet->fFontContainer)
      staged = std::make_unique<TStagedLayoutData>(*fFeatureSet->fFontContainer, anchorClasses);
    fLookupAnchors = staged ? &staged->Anchors() : nullptr;
    TNameSearch names(fFeatureSet->fFontContainer);
    // Nothing of the compilation stays in the font's feature set.
    auto discard = [&] {
      if (fParserLookup) fFeatureSet->DeleteLookup(fParserLookup);
      fParserLookup = nullptr;
      aLookup = nullptr;
      for (int i = classes.Count() - 1; i >= classCount; --i) classes.Delete(i);
      staged.reset();
      for (int i = anchorClasses.Count() - 1; i >= anchorClassCount; --i) anchorClasses.Remove(&anchorClasses[i]);
    };
    try {
      Tokenize(aInput, 0);
      DoCompileLookup(aLookup);
      if (aOrgLookup && aLookup) {
        const TLookupKind was = aOrgLookup->GetLookupKind(), now = aLookup->GetLookupKind();
        if (was != now) {
          const std::string wasName = LookupTypeToString(was), nowName = LookupTypeToString(now);
          if (KindChangeAllowed(was, now)) {
            this->fOutput.AddWarning(nullptr, "Lookuptype has changed from \"%s\" to \"%s\"", {wasName, nowName});
          } else {
            this->fOutput.AddError(nullptr, "Cannot change lookuptype from \"%s\" to \"%s\"", {wasName, nowName});
            throw EParserException(Format("Cannot change lookuptype from \"%s\" to \"%s\"", {wasName, nowName}));
          }
        }
        if (aLookup->fName != aOrgLookup->fName &&
            fFeatureSet->fLookups.FindFirst([&](const TAbstractFeatureSetLookup& aOther) {
              return &aOther != aLookup && aOther.fName == aLookup->fName;
            })) {
          this->fOutput.AddError(nullptr, "Lookup name \"%s\" is not unique", {aLookup->fName});
          throw EParserException(Format("Lookup name \"%s\" is not unique", {aLookup->fName}));
        }
      }
      if (aLookup) ForgetCompilerData(*aLookup);
      names.End();
      if (aCheckOnly) {
        if (aLookup && fParserLookup != aLookup) fFeatureSet->DeleteLookup(aLookup);
        discard();
      } else if (staged && fKeepLookupStaging) {
        fLookupStaging = std::move(staged);
      } else if (staged) {
        staged->ApplyToFont();
      }
      this->fStatus = TCompileStatus::csSucceeded;
    } catch (...) {
      discard();
      // Errors of the text end here; an abort and other exceptions pass on
      // after the closing report.
      try {
        throw;
      } catch (const EParserException&) {
      } catch (const ETokenizerException& e) {
        ReportTokenizerError(e);
      } catch (const ECompilerAborted&) {
        this->SetCancelled();
        this->ReportResult();
        throw;
      } catch (...) {
        this->ReportResult();
        throw;
      }
    }
    this->ReportResult();
  }

protected:
  virtual std::unique_ptr<TTokenizer<T>> CreateTokenizer() = 0;
  virtual std::unique_ptr<TAbstractOTLFParser<T>> CreateParser() = 0;
  // A language whose parser frees the tokens behind it reads a whole script
  // in batches of about this many tokens as it is parsed; 0: all at once.
  virtual size_t StreamBatch() const { return 0; }

  virtual void DoCompileFeatureSet(std::unique_ptr<TOpenTypeFeatureSet>& aFeatureSet) {
    std::unique_ptr<TAbstractOTLFParser<T>> parser = CreateParser();
    parser->fOnUpdateProgress = [this](TObjectEx* aSender, const std::string& aText, int32_t aProgress) {
      if (fOnUpdateProgress) fOnUpdateProgress(aSender, aText, aProgress);
    };
    parser->fOnCheckAbort = [this] {
      if (fOnCheckAbort) fOnCheckAbort();
    };
    parser->SetOptions(fOptions);
    if (fFeatureSet->fFontContainer) {
      aFeatureSet = NewStagedFeatureSet(*fFeatureSet->fFontContainer);
      parser->fStaged = StagedLayoutDataOf(*aFeatureSet);
      parser->fAnchorStore = &parser->fStaged->Anchors();
    } else {
      aFeatureSet = std::make_unique<TOpenTypeFeatureSet>();
      aFeatureSet->fLayoutFont = fFeatureSet->fLayoutFont;
      aFeatureSet->fValueFont = fFeatureSet->fValueFont;
    }
    try {
      if (!parser->ParseFeatureSet(&fTokens, aFeatureSet.get())) {
        this->fOutput.AddError(nullptr, std::string("Parser failed, but without an error message"));
        this->RaiseClassError("Parser failed, but without error message.", ExceptionClassOf<EParserException>());
      }
      aFeatureSet->PrepareAfterCompile();
    } catch (...) {
      aFeatureSet.reset();
      throw;
    }
  }

  virtual void DoCompileLookup(TAbstractFeatureSetLookup*& aLookup) {
    std::unique_ptr<TAbstractOTLFParser<T>> parser = CreateParser();
    parser->fOnCheckAbort = [this] {
      if (fOnCheckAbort) fOnCheckAbort();
    };
    parser->SetOptions(fOptions);
    parser->fAnchorStore = fLookupAnchors;
    fParserLookup = nullptr;
    struct TTrack {
      TAbstractOTLFCompiler* self;
      TAbstractOTLFParser<T>* parser;
      ~TTrack() { self->fParserLookup = parser->Lookup(); }
    } track{this, parser.get()};
    parser->ParseLookup(&fTokens, fFeatureSet, aLookup);
  }

  TOpenTypeFeatureSet* fFeatureSet;  // not owned
  // The tokenizer that fills fTokens while they are parsed; declared first,
  // so that the list, which calls it, goes before it.
  std::unique_ptr<TTokenizer<T>> fTokenizer;
  TTokenList<T> fTokens;

  // The size in bytes of the text being compiled.
  int64_t fInputSize = 0;

private:
  // The tokens of the previous compilation go first. With aBatch the list
  // is filled while it is parsed, by a tokenizer that lives as long as the
  // list feeds; the text is checked at once all the same.
  void Tokenize(const std::string& aInput, size_t aBatch) {
    fTokens.Clear();
    fTokenizer.reset();
    fInputSize = static_cast<int64_t>(aInput.size());
    fTokenizer = CreateTokenizer();
    if (aBatch > 0) {
      fTokenizer->Stream(aInput, fTokens, aBatch);
    } else {
      fTokenizer->Tokenize(aInput, fTokens);
      fTokenizer.reset();
    }
  }
  // Text the tokenizer refuses is an error of the text at its position.
  void ReportTokenizerError(const ETokenizerException& aError) {
    const T at(aError.fLine, static_cast<uint32_t>(aError.fCol));
    this->fOutput.AddError(aError.fLine > 0 ? &at : nullptr,
                           "Syntax error: " + (aError.fReason.empty() ? std::string(aError.what()) : aError.fReason));
  }

  static bool KindChangeAllowed(TLookupKind aWas, TLookupKind aNow) {
    auto markAttach = [](TLookupKind k) {
      return k == TLookupKind::lkMarkToBase || k == TLookupKind::lkMarkToMark;
    };
    auto simpleSubst = [](TLookupKind k) {
      return k == TLookupKind::lkSingleSubstitution || k == TLookupKind::lkMultipleSubstitution ||
             k == TLookupKind::lkAlternate || k == TLookupKind::lkLigature;
    };
    return (markAttach(aWas) && markAttach(aNow)) || (simpleSubst(aWas) && simpleSubst(aNow));
  }

  // The compiler data point into this compiler's tokens: the lookup that
  // stays in the font keeps none of it.
  static void ForgetCompilerData(TAbstractFeatureSetLookup& aLookup) {
    aLookup.fUserData.reset();
    for (const auto& sub : aLookup.fSubTables->Items()) sub->fUserData.reset();
  }

public:
  bool fKeepLookupStaging = false;
  // The staging of the last successful lookup compilation with
  // fKeepLookupStaging (empty otherwise).
  std::unique_ptr<TStagedLayoutData> TakeLookupStaging() { return std::move(fLookupStaging); }

protected:
  std::unique_ptr<TStagedLayoutData> fLookupStaging;
  TAbstractFeatureSetLookup* fParserLookup = nullptr;  // made in the font's set by the last lookup parse
  TGlyphAnchors* fLookupAnchors = nullptr;             // the staged anchors of the lookup being compiled
};

class TOTLFDCompiler : public TAbstractOTLFCompiler<TOTLFDToken> {
public:
  using TAbstractOTLFCompiler<TOTLFDToken>::TAbstractOTLFCompiler;

  std::string ClassName() const override { return "TOTLFDCompiler"; }

protected:
  std::unique_ptr<TTokenizer<TOTLFDToken>> CreateTokenizer() override { return std::make_unique<TOTLFDTokenizer>(); }
  std::unique_ptr<TAbstractOTLFParser<TOTLFDToken>> CreateParser() override {
    return std::make_unique<TOTLFDParser>(&fTokens, &fOutput);
  }
};

}  // namespace vf
