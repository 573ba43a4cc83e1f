// The compiler front end's jobs on the compiler thread: the messages reach
// the main thread in order, the statuses follow the jobs, a syntax check
// keeps nothing, and a cancel ends as cancelled (also from the progress
// dialog's Cancel button, driven by QTest events).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "featurecode/opentypecompilerthread.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/featuresetlookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "platform/mainthreadqueue.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"

#ifdef VF_FEATURECODE_DIALOG_TESTS
#include <QApplication>
#include <QTest>

#include "foundation/languagemanager.h"
#include "foundation/ui/progressdialog.h"
#include "uitest.h"
#endif

namespace vf {
namespace {

// One message as the handler received it. The onMain flag is worked out at delivery, because the
// thread can't be told afterwards.
struct TThreadMessage {
  TCompilerMessageLevel level;
  std::string text;
  int32_t line, col;
  bool onMain;
};

// A font of a few glyphs and one job of the compiler thread over it.
struct TThreadJob {
  // The glyphs cover the names that the scripts use. No glyph is called zz, which the failing
  // script case relies on.
  TThreadJob() {
    font.FontMasters().AddDefault();
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "d", "f", "i", "fi"}) font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
  }

  // Builds a thread that is ready but not started. It holds pointers to this job's font and its
  // handler captures this job, so the job must outlive the thread; the tests declare the job first
  // for that reason.
  std::unique_ptr<TOpenTypeCompilerThread> Make(TCompilerAction aAction, TOpenTypeCompilerType aType,
                                                const std::string& aScript) {
    auto thread = TThreadEx::New<TOpenTypeCompilerThread>(&font.GetFeatureSet(), &font);
    thread->fCompilerAction = aAction;
    thread->fCompilerType = aType;
    thread->fScript = aScript;
    thread->fFEAPath = feaPath;
    // The calling thread counts as the main one from here on, so Make has to be called on the
    // thread that later waits for the job.
    const std::thread::id main = std::this_thread::get_id();
    thread->fOnMessage = [this, main](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      messages.push_back({l, m, line, col, std::this_thread::get_id() == main});
    };
    return thread;
  }

  // Runs the job on its worker; true when it reported its end in time.
  bool Run(TOpenTypeCompilerThread& aThread) {
    // Set by the finish callback and polled by the wait below. Messages are delivered to the
    // waiting thread during that wait, so a plain sleep or join here would not do.
    bool finished = false;
    aThread.SetOnFinished([&](TProgressThreadEx*, TProgressThreadState, const std::string&) { finished = true; });
    aThread.Start();
    return TMainThreadQueue::WaitUntil([&] { return finished; }, std::chrono::seconds(60));
  }

  // The message texts; without the parser base's unreferenced-class
  // warnings unless aAll.
  std::vector<std::string> Texts(bool aAll = false) const {
    // The warning is searched for anywhere in the text, not just at its start, since a message
    // from an include file has the file's path in front.
    std::vector<std::string> out;
    for (const TThreadMessage& m : messages)
      if (aAll || m.text.find("Unreferenced class") == std::string::npos) out.push_back(m.text);
    return out;
  }
  // Formats each message with its level and position; the tests print it when an expectation
  // fails.
  std::string AllText() const {
    std::string out;
    for (const TThreadMessage& m : messages) out += FormatCompilerMessage(m.level, m.text, m.line, m.col) + "\n";
    return out;
  }

  TFontContainer font;
  std::string feaPath;
  std::vector<TThreadMessage> messages;
};

TEST(OpenTypeCompilerThread, IssueExampleCompilesWithMessagesInOrder) {
  test::TScratch scratch("fea-thread");
  test::WriteFileText(scratch.fPath + "/x.fea", "\n  languagesystem latn TRK;\n@M = [d];\n");
  TThreadJob job;
  // The folder ends in a slash, and the include's reported name is this folder followed by x.fea.
  job.feaPath = scratch.fPath + "/";
  auto thread = job.Make(TCompilerAction::caCompileScript, TOpenTypeCompilerType::octFEA,
                         "languagesystem DFLT dflt; languagesystem latn TRK; @L = [a - c]; include(x.fea);");
  ASSERT_TRUE(job.Run(*thread));
  EXPECT_EQ(thread->FinishedState(), TProgressThreadState::tfCompleted);
  ASSERT_EQ(thread->CompilerStatus(), TCompileStatus::csSucceeded) << job.AllText();
  std::unique_ptr<TOpenTypeFeatureSet> set = thread->TakeFeatureSetOutput();
  ASSERT_TRUE(set);
  // DFLT and latn make two scripts; the repeated latn TRK of the include adds none.
  ASSERT_EQ(set->fScripts.Count(), 2);
  const TGlyphClass* l = set->fGlyphClasses.GetClassByName("L");
  ASSERT_TRUE(l);
  ASSERT_EQ(l->Count(), 3);
  EXPECT_EQ(l->fGlyphs[0]->Name() + l->fGlyphs[1]->Name() + l->fGlyphs[2]->Name(), "abc");
  ASSERT_TRUE(set->fGlyphClasses.GetClassByName("M"));

  const std::string include = scratch.fPath + "/x.fea";
  // Nothing is filtered out here, so texts[i] and job.messages[i] are the same message and can be
  // checked side by side.
  const std::vector<std::string> texts = job.Texts(true);
  ASSERT_EQ(texts.size(), 7u) << job.AllText();
  EXPECT_EQ(texts[0], "Compile script");
  EXPECT_EQ(texts[1], "processing include file: " + include);
  EXPECT_EQ(job.messages[1].line, 1);
  // The statements before the include take columns 1 to 25, 27 to 50 and 52 to 64, with a blank
  // after each, so the include keyword starts at column 66.
  EXPECT_EQ(job.messages[1].col, 66);
  // The include's message is located in the include file and names it.
  EXPECT_EQ(texts[2], include + ": Duplicate declaration of language system \"latn TRK\"");
  EXPECT_EQ(job.messages[2].level, TCompilerMessageLevel::cmlWarning);
  EXPECT_EQ(job.messages[2].line, 2);
  EXPECT_EQ(job.messages[2].col, 3);
  // The parser base's class check after the statements.
  EXPECT_EQ(texts[3], "Unreferenced class \"L\"");
  EXPECT_EQ(texts[4], include + ": Unreferenced class \"M\"");
  EXPECT_EQ(job.messages[4].line, 3);
  EXPECT_EQ(job.messages[4].col, 2);
  // A match of rfind at position 0 is a prefix test; the measured time after it differs from run
  // to run.
  EXPECT_EQ(texts[5].rfind("Elapsed time: ", 0), 0u);
  EXPECT_EQ(texts[6], "Succeeded");
  for (const TThreadMessage& m : job.messages) EXPECT_TRUE(m.onMain) << m.text;
  // The font's own set is untouched until the caller applies the result.
  EXPECT_EQ(job.font.GetFeatureSet().fScripts.Count(), 0);
}

TEST(OpenTypeCompilerThread, StatusesFollowTheJobs) {
  // One job with its expected outcome. The two results are separate: a script with an unknown
  // glyph fails to compile while the thread still completes normally, whereas the unsupported VOLT
  // lookup fails to compile and also leaves the thread in tfError.
  struct Case {
    const char* name;
    TCompilerAction action;
    TOpenTypeCompilerType type;
    const char* script;
    TCompileStatus status;
    TProgressThreadState state;
    std::vector<std::string> lines;  // the messages; "*" matches any text
  } cases[] = {
      {"fea script", TCompilerAction::caCompileScript, TOpenTypeCompilerType::octFEA, "@x = [a b];",
       TCompileStatus::csSucceeded, TProgressThreadState::tfCompleted, {"Compile script", "*", "Succeeded"}},
      {"fea script error", TCompilerAction::caCompileScript, TOpenTypeCompilerType::octFEA, "@x = [zz];",
       TCompileStatus::csFailed, TProgressThreadState::tfCompleted,
       {"Compile script", "Syntax error: Glyph \"zz\" not found", "*", "Failed"}},
      {"fea syntax check", TCompilerAction::caSyntaxCheckScript, TOpenTypeCompilerType::octFEA,
       "languagesystem latn dflt; @x = [a b];", TCompileStatus::csSucceeded, TProgressThreadState::tfCompleted,
       {"Syntax check script", "*", "Succeeded"}},
      {"fea lookup", TCompilerAction::caCompileLookup, TOpenTypeCompilerType::octFEA, "lookup L { sub a by b; } L;",
       TCompileStatus::csSucceeded, TProgressThreadState::tfCompleted, {"Compile lookup", "*", "Succeeded"}},
      {"otlfd lookup", TCompilerAction::caCompileLookup, TOpenTypeCompilerType::octOTLFD, "lookup L { sub a -> b; }",
       TCompileStatus::csSucceeded, TProgressThreadState::tfCompleted, {"Compile lookup", "*", "Succeeded"}},
      {"otlfd lookup check", TCompilerAction::caSyntaxCheckLookup, TOpenTypeCompilerType::octOTLFD,
       "lookup L { sub a -> b; }", TCompileStatus::csSucceeded, TProgressThreadState::tfCompleted,
       {"Syntax check lookup", "*", "Succeeded"}},
      {"volt lookup", TCompilerAction::caCompileLookup, TOpenTypeCompilerType::octVOLT, "DEF_LOOKUP \"L\"",
       TCompileStatus::csFailed, TProgressThreadState::tfError,
       {"Compile lookup", "Internal error: Compiling single lookups is not supported for VOLT scripts", "*",
        "Failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TThreadJob job;
    // The counts are taken before the job runs, so the checks after it compare against the font's
    // own starting state instead of assuming that it is empty.
    const int lookups = job.font.GetFeatureSet().fLookups.Count();
    const int classes = job.font.GetFeatureSet().fGlyphClasses.Count();
    const int glyphs = job.font.Count();
    auto thread = job.Make(c.action, c.type, c.script);
    ASSERT_TRUE(job.Run(*thread));
    EXPECT_EQ(thread->CompilerStatus(), c.status) << job.AllText();
    EXPECT_EQ(thread->FinishedState(), c.state) << thread->FinishedText();
    // The class scripts define @x without using it, so the unreferenced-class warnings are left
    // out here and the expected lists need not name them.
    const std::vector<std::string> texts = job.Texts();
    // This must stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(texts.size(), c.lines.size()) << job.AllText();
    for (size_t i = 0; i < texts.size(); ++i) {
      if (c.lines[i] != "*") {
        EXPECT_EQ(texts[i], c.lines[i]) << i;
      } else {
        EXPECT_EQ(texts[i].rfind("Elapsed time: ", 0), 0u) << texts[i];
      }
    }
    std::unique_ptr<TOpenTypeFeatureSet> set = thread->TakeFeatureSetOutput();
    // Only a compiled script hands over a new set. A compiled lookup goes straight into the font's
    // set and is reached through LookupOutput, so for that job the set is null and the font's
    // lookup count grows by one.
    const bool script = c.action == TCompilerAction::caCompileScript;
    EXPECT_EQ(set != nullptr, script && c.status == TCompileStatus::csSucceeded);
    const bool lookup = c.action == TCompilerAction::caCompileLookup && c.status == TCompileStatus::csSucceeded;
    EXPECT_EQ(thread->LookupOutput() != nullptr, lookup);
    // A syntax check and a failed job leave the font and its set as they were.
    EXPECT_EQ(job.font.GetFeatureSet().fLookups.Count(), lookups + (lookup ? 1 : 0));
    // A compiled lookup brings the classes it uses.
    if (lookup) {
      EXPECT_GE(job.font.GetFeatureSet().fGlyphClasses.Count(), classes);
    } else {
      EXPECT_EQ(job.font.GetFeatureSet().fGlyphClasses.Count(), classes);
    }
    // This holds for a successful script as well, because its result stays in the separate set
    // until someone applies it.
    EXPECT_EQ(job.font.GetFeatureSet().fScripts.Count(), 0);
    EXPECT_EQ(job.font.Count(), glyphs);
  }
}

// In the calling thread too; an abort before the job ends it as cancelled,
// never as done.
TEST(OpenTypeCompilerThread, DirectRunAndCancelBeforeTheStart) {
  TThreadJob job;
  auto thread = job.Make(TCompilerAction::caCompileScript, TOpenTypeCompilerType::octFEA, "@x = [a];");
  // The job has ended when this call returns, so its results are read at once without the wait
  // that Run does.
  thread->ExecuteDirect();
  EXPECT_EQ(thread->CompilerStatus(), TCompileStatus::csSucceeded);
  EXPECT_EQ(thread->FinishedState(), TProgressThreadState::tfCompleted);
  EXPECT_TRUE(thread->TakeFeatureSetOutput());

  // Both compilers are tried, each with a class definition in its own syntax, as each has to
  // notice the cancel itself.
  for (TOpenTypeCompilerType type : {TOpenTypeCompilerType::octFEA, TOpenTypeCompilerType::octOTLFD}) {
    TThreadJob cancelled;
    auto worker = cancelled.Make(TCompilerAction::caCompileScript, type,
                                 type == TOpenTypeCompilerType::octFEA ? "@x = [a];" : "class @x [a];");
    // The request is made before Start and has to survive it. The job still runs far enough to
    // report its end, so Run returns true and the last message is "Cancelled".
    worker->Abort();
    ASSERT_TRUE(cancelled.Run(*worker));
    EXPECT_EQ(worker->CompilerStatus(), TCompileStatus::csCancelled);
    EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfAbortedByUser);
    // Calling back() on an empty vector is undefined, so the test stops here if no message came.
    ASSERT_FALSE(cancelled.messages.empty());
    EXPECT_EQ(cancelled.messages.back().text, "Cancelled") << cancelled.AllText();
    EXPECT_FALSE(worker->TakeFeatureSetOutput());
  }
}

#ifdef VF_FEATURECODE_DIALOG_TESTS
TEST(OpenTypeCompilerThread, CancelInTheProgressDialogEndsCancelled) {
  test::EnsureApplication();
  // The language manager is shared by the whole process, so it is reset before the test and again
  // at its end to keep the chosen language from reaching other tests.
  ResetLanguageManagerForTesting();
  LanguageManager().Load("");
  // The label is compared with English text below, so the language has to be fixed first.
  ASSERT_TRUE(LanguageManager().TrySetLang("en", false));
  TThreadJob job;
  std::string text = "languagesystem DFLT dflt;\n";
  // Two thousand class definitions leave the parser plenty to do after the click, so that it meets
  // an abort check before the script ends.
  for (int i = 0; i < 2000; ++i) text += "@c" + std::to_string(i) + " = [a - c];\n";
  auto thread = job.Make(TCompilerAction::caCompileScript, TOpenTypeCompilerType::octFEA, text);
  bool clicked = false;
  std::string afterClick;
  // Keeps the recording handler from Make, which the next assignment replaces. The new handler
  // calls it first, so job.messages still gets each message.
  auto forward = thread->fOnMessage;
  // The first message comes while the dialog is up and the worker waits for
  // it: a click on Cancel there is seen at the parser's next abort check.
  thread->fOnMessage = [&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    forward(l, m, line, col);
    // One click is enough; later messages are just recorded.
    if (clicked) return;
    auto* dialog = qobject_cast<TProgressDialog*>(QApplication::activeModalWidget());
    // Without a visible progress dialog the flag stays false, so the next message tries again. If
    // none succeeds, the check of clicked after the dialog fails.
    if (!dialog || !dialog->isVisible()) return;
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    // Read directly after the click, while the dialog is still open, because the text can't be
    // checked once the dialog has gone.
    afterClick = dialog->lblAction->text().toStdString();
    clicked = true;
  };
  TActionStatus status;
  // Starts the job and returns after it has ended, so the states and messages below are final.
  ShowProgressDialog(nullptr, *thread, "Compiling", status);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(afterClick, "Cancelling...");
  // The cancel must show in three places: the action status given to the caller, the compiler's
  // status and the thread's finished state.
  EXPECT_EQ(status.fResult, TActionResult::arCancelled);
  EXPECT_EQ(thread->CompilerStatus(), TCompileStatus::csCancelled);
  EXPECT_EQ(thread->FinishedState(), TProgressThreadState::tfAbortedByUser);
  ASSERT_FALSE(job.messages.empty());
  EXPECT_EQ(job.messages.front().text, "Compile script");
  EXPECT_EQ(job.messages.back().text, "Cancelled") << job.AllText();
  EXPECT_FALSE(thread->TakeFeatureSetOutput());
  EXPECT_EQ(job.font.GetFeatureSet().fScripts.Count(), 0);
  ResetLanguageManagerForTesting();
}
#endif

}  // namespace
}  // namespace vf
