/*
 * Compares the memory figures with an independent reading of /proc/meminfo, then follows them into
 * an ini file and through a class factory that builds modules by name. The factory is tried first
 * as a local, empty registry, and then as the shared one behind TSystemInfoFactory(). The shared
 * registry outlives a test, so the test that fills it also takes its modules out again.
 */
#include "app/sysinfomodules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "foundation/inifile.h"

namespace vf {
namespace {

// /proc/meminfo in bytes, as the kernel reports it independently of sysinfo(2).
std::map<std::string, uint64_t> MemInfo() {
  std::map<std::string, uint64_t> values;
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    // The key is read with its colon, which the substr drops: "MemTotal:  16316412 kB" is stored
    // as "MemTotal" with 16316412 * 1024 bytes. A line without a number after the key is skipped.
    if (fields >> key >> kb) values[key.substr(0, key.size() - 1)] = kb * 1024;
  }
  return values;
}

TEST(SysInfoMemory, FiguresAgreeWithTheKernelsMemoryReport) {
  TSysInfoMemory memory;
  const auto report = MemInfo();
  // Totals hold still between the two readings and can be compared exactly. at() throws when the
  // kernel's report lacks the name, so a missing entry fails the test instead of passing as zero.
  EXPECT_EQ(memory.Physical().Total, report.at("MemTotal"));
  EXPECT_EQ(memory.Paged().Total, report.at("SwapTotal"));
  // Free memory moves from one moment to the next, so it is held to bounds and not compared with
  // the report.
  EXPECT_GT(memory.Physical().Free, 0u);
  EXPECT_LE(memory.Physical().Free, memory.Physical().Total);
  EXPECT_EQ(memory.Physical().Used, memory.Physical().Total - memory.Physical().Free);
  EXPECT_GT(memory.Virtual().Total, memory.Virtual().Free);  // this process maps something
  EXPECT_GT(memory.Physical().Percent, 0.0);
  EXPECT_LT(memory.Physical().Percent, 100.0);
}

TEST(SysInfoMemory, ToIniWritesThreeSectionsWithPrefixedTexts) {
  TSysInfoMemory memory;
  TMemIniFile ini;
  memory.ToIni(ini);
  for (const char* section : {"memory.paged", "memory.physical", "memory.virtual"})
    EXPECT_EQ(ini.ReadSection(section).size(), 7u) << section;
  // The default of -1 can't equal a total, so a missing key fails here too.
  EXPECT_EQ(ini.ReadInt64("memory.physical", "total", -1), static_cast<int64_t>(memory.Physical().Total));
  const std::string total = ini.ReadString("memory.physical", "totalstr", "");
  EXPECT_TRUE(total.ends_with("iB")) << total;  // "15.52 GiB"
  // The text ends in a point, two decimals, a space and a three-letter unit. In "15.52 GiB" the
  // point is at 2 and the length is 9, and 9 - 7 = 2.
  EXPECT_EQ(total.find('.'), total.size() - 7) << total;
  const std::string percent = ini.ReadString("memory.physical", "percent", "");
  // Two decimals and no percent sign: "37.25" has length 5 and its point at 2, which leaves 3.
  EXPECT_EQ(percent.size() - percent.find('.'), 3u) << percent;
}

TEST(SysInfoMemory, AnEmptyTotalIsZeroPercentUsed) {
  TMemoryInfo none;
  // Used and Percent are derived from the other two figures. A total of zero must give 0 percent
  // and not the result of a division by zero.
  FinishMemoryInfo(none);
  EXPECT_EQ(none.Percent, 0.0);
  EXPECT_EQ(none.Used, 0u);
  // The initializer gives Free before Total: 200 - 50 = 150 used, and 150 / 200 is 75 percent.
  TMemoryInfo half{50, 200, 0, 0};
  FinishMemoryInfo(half);
  EXPECT_EQ(half.Used, 150u);
  EXPECT_DOUBLE_EQ(half.Percent, 75.0);
}

// Returns the message of a factory error, or "(none)" when the call succeeds, so one comparison
// covers both that it failed and why. Another exception type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const EClassFactoryException& e) {
    return e.what();
  }
  return "(none)";
}

TEST(SystemInfoFactory, RegistryOfModuleClasses) {
  TSystemInfoFactoryClass f;
  // An empty factory has messages of its own, so these two calls have to come before the first
  // registration.
  EXPECT_EQ(ErrorOf([&] { f.CreateInstance("memory"); }), "FindClassType: Empty factory, cannot create instance");
  EXPECT_EQ(ErrorOf([&] { f.UnRegisterClass("memory"); }), "UnRegisterClass: Empty factory, cannot unregister");
  f.RegisterClass("memory", &TSysInfoMemory::Create);
  f.RegisterClass(std::vector<std::string>{"os", "system"}, &TSysInfoOS::Create);
  // Names are compared without regard to case, so "Memory" collides with "memory". The message
  // quotes the name as the caller wrote it.
  EXPECT_EQ(ErrorOf([&] { f.RegisterClass("Memory", &TSysInfoOS::Create); }),
            "RegisterClass: Class already registered \"Memory\"");
  EXPECT_EQ(ErrorOf([&] { f.CreateInstance("disk"); }), "FindClassType: Class not registered \"disk\"");
  EXPECT_EQ(ErrorOf([&] { f.UnRegisterClass("disk"); }), "UnRegisterClass: Class not registered, cannot unregister");
  EXPECT_EQ(ErrorOf([&] { f.RegisteredClasses(nullptr); }),
            "RegisteredClasses: Cannot store registered classes into a nil pointer");
  std::unique_ptr<TSystemInfoModule> module = f.CreateInstance("MEMORY");
  EXPECT_EQ(module->ClassName(), "TSysInfoMemory");
  // The old entry shows that the list is replaced and not appended to.
  std::vector<std::string> names{"stale"};
  f.RegisteredClasses(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"memory", "os", "system"}));
  f.UnRegisterClass(&TSysInfoOS::Create);  // every name of the class
  EXPECT_FALSE(f.Registered("system"));
  EXPECT_FALSE(f.Registered(&TSysInfoOS::Create));
  EXPECT_TRUE(f.Registered("Memory"));

  // The base template keeps the registry but leaves creation to a descendant: registering works,
  // and the error comes with the first CreateInstance.
  TClassFactory<TSystemInfoModule> generic;
  generic.RegisterClass("memory", &TSysInfoMemory::Create);
  EXPECT_EQ(ErrorOf([&] { generic.CreateInstance("memory"); }),
            "DoCreateInstance: Implement DoCreateInstance in the descendant class");
}

TEST(SystemInfoFactory, StartUpRegistersMemoryAndOsAndTheEndRemovesThem) {
  RegisterSystemInfoModules();
  // The duplicate error shows two things: start-up has registered the name, and
  // TSystemInfoFactory() reaches the same registry at each call.
  EXPECT_EQ(ErrorOf([] { TSystemInfoFactory().RegisterClass("memory", &TSysInfoMemory::Create); }),
            "RegisterClass: Class already registered \"memory\"");
  TMemIniFile ini;
  TSystemInfoFactory().CreateInstance("os")->ToIni(ini);
  EXPECT_EQ(ini.ReadString("os", "system", ""), "Linux");
  // The checks above are EXPECTs, so a failed one still lets the test get here and empty the
  // shared registry.
  UnregisterSystemInfoModules();
  EXPECT_FALSE(TSystemInfoFactory().Registered("memory"));
  EXPECT_FALSE(TSystemInfoFactory().Registered("os"));
}

}  // namespace
}  // namespace vf
