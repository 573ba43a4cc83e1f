/*
 * Checks a compiler driver without compiling: its default options, its cancel state and its
 * message filter. A cancel comes from the polled callback or from a direct Abort, and both end in
 * csCancelled with CheckAbort throwing.
 */
#include <gtest/gtest.h>

#include "featurecode/opentypecompiler.h"

namespace vf {
namespace {

TEST(OpenTypeCompiler, DefaultsAndAbortPath) {
  TOpenTypeCompiler driver(TOpenTypeCompilerType::octVOLT);
  EXPECT_EQ(driver.Options().Bits(), 240u);
  EXPECT_EQ(driver.BaseOptions().Bits(), 7u);
  EXPECT_EQ(driver.CompileStatus(), TCompileStatus::csInit);
  int asked = 0;
  // The first poll answers false and the second true, so just the second CheckAbort throws.
  driver.fOnCheckAbort = [&] { return ++asked == 2; };
  EXPECT_NO_THROW(driver.CheckAbort());
  EXPECT_THROW(driver.CheckAbort(), ECompilerAborted);
  EXPECT_TRUE(driver.Aborted());
  EXPECT_EQ(driver.CompileStatus(), TCompileStatus::csCancelled);

  TOpenTypeCompiler other(TOpenTypeCompilerType::octOTLFD);
  other.Abort();
  EXPECT_EQ(other.CompileStatus(), TCompileStatus::csCancelled);
  EXPECT_THROW(other.CheckAbort(), ECompilerAborted);

  // The driver's output filters by the driver's own base options.
  int sent = 0;
  other.fOutput.SetOnMessage([&](TCompilerMessageLevel, const std::string&, int32_t, int32_t) { ++sent; });
  other.fOutput.AddStatus("Compile script");
  other.fBaseOptions = TBaseCompilerOptions();
  other.fOutput.AddStatus("dropped");
  EXPECT_EQ(sent, 1);
}

}  // namespace
}  // namespace vf
