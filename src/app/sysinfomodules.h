// Named system-information modules behind one interface, and the registry of
// their classes. The module "memory" reads the memory figures of the machine
// and of the process; "os" names the operating system.
#pragma once

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"

namespace vf {

class TMemIniFile;

class EClassFactoryException : public Exception { using Exception::Exception; };

// A registry of classes by name (names compared without regard to case, kept
// in registration order). A class is a creation procedure of TBase; two entries
// are the same class when they name the same procedure.
template <class TBase>
class TClassFactory : public TObjectEx {
public:
  using TClassType = std::unique_ptr<TBase> (*)();

  void RegisterClass(const std::string& aName, TClassType aClass);
  void RegisterClass(const std::vector<std::string>& aNames, TClassType aClass) {
    for (const std::string& name : aNames) RegisterClass(name, aClass);
  }
  void UnRegisterClass(const std::string& aName);
  void UnRegisterClass(TClassType aClass);
  void UnRegisterAll() { fEntries.clear(); }
  bool Registered(const std::string& aName) const { return Find(aName) != nullptr; }
  bool Registered(TClassType aClass) const;
  void RegisteredClasses(std::vector<std::string>* aList) const;
  std::unique_ptr<TBase> CreateInstance(const std::string& aName) { return DoCreateInstance(FindClassType(aName)); }

  std::string ClassName() const override { return "TClassFactory"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EClassFactoryException>(); }

protected:
  virtual TClassType FindClassType(const std::string& aName);
  virtual std::unique_ptr<TBase> DoCreateInstance(TClassType aClass);

private:
  const std::pair<std::string, TClassType>* Find(const std::string& aName) const;
  std::vector<std::pair<std::string, TClassType>> fEntries;
};

struct TMemoryInfo {
  uint64_t Free = 0;
  uint64_t Total = 0;
  uint64_t Used = 0;
  double Percent = 0;
};

class TSystemInfoModule : public TObjectEx {
public:
  virtual void ToIni(TMemIniFile& aIniFile) = 0;
  virtual void Update() {}
};

class TSysInfoMemory : public TSystemInfoModule {
public:
  TSysInfoMemory() { Update(); }
  static std::unique_ptr<TSystemInfoModule> Create() { return std::make_unique<TSysInfoMemory>(); }

  // Swap space, physical memory and the process's virtual address space.
  // Raises when the system does not tell.
  void Update() override;
  void ToIni(TMemIniFile& aIniFile) override;
  std::string ClassName() const override { return "TSysInfoMemory"; }

  const TMemoryInfo& Paged() const { return fPaged; }
  const TMemoryInfo& Physical() const { return fPhysical; }
  const TMemoryInfo& Virtual() const { return fVirtual; }

private:
  TMemoryInfo fPaged, fPhysical, fVirtual;
};

// The kernel (uname) and the distribution's name (os-release).
class TSysInfoOS : public TSystemInfoModule {
public:
  TSysInfoOS() { Update(); }
  static std::unique_ptr<TSystemInfoModule> Create() { return std::make_unique<TSysInfoOS>(); }
  void Update() override;
  void ToIni(TMemIniFile& aIniFile) override;
  std::string ClassName() const override { return "TSysInfoOS"; }

private:
  std::string fSystem, fRelease, fVersion, fMachine, fPrettyName;
};

class TSystemInfoFactoryClass : public TClassFactory<TSystemInfoModule> {
public:
  std::string ClassName() const override { return "TSystemInfoFactory"; }

protected:
  std::unique_ptr<TSystemInfoModule> DoCreateInstance(TClassType aClass) override { return aClass(); }
};

TSystemInfoFactoryClass& TSystemInfoFactory();

// The module initialization's part: "memory" and "os" in, and out again at
// the end of the run.
void RegisterSystemInfoModules();
void UnregisterSystemInfoModules();

// The used share of a total in percent (0 for an empty total).
void FinishMemoryInfo(TMemoryInfo& aInfo);

// ---- TClassFactory ----

template <class TBase>
const std::pair<std::string, typename TClassFactory<TBase>::TClassType>* TClassFactory<TBase>::Find(
    const std::string& aName) const {
  auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
        return false;
    return true;
  };
  for (const auto& e : fEntries)
    if (same(e.first, aName)) return &e;
  return nullptr;
}

template <class TBase>
void TClassFactory<TBase>::RegisterClass(const std::string& aName, TClassType aClass) {
  if (Find(aName)) RaiseError("RegisterClass: Class already registered \"%s\"", {aName});
  fEntries.emplace_back(aName, aClass);
}

template <class TBase>
void TClassFactory<TBase>::UnRegisterClass(const std::string& aName) {
  if (fEntries.empty()) RaiseError("UnRegisterClass: Empty factory, cannot unregister");
  const auto* entry = Find(aName);
  if (!entry) RaiseError("UnRegisterClass: Class not registered, cannot unregister");
  fEntries.erase(fEntries.begin() + (entry - fEntries.data()));
}

template <class TBase>
void TClassFactory<TBase>::UnRegisterClass(TClassType aClass) {
  if (fEntries.empty()) RaiseError("UnRegisterClass: Empty factory, cannot unregister");
  std::erase_if(fEntries, [&](const auto& e) { return e.second == aClass; });
}

template <class TBase>
bool TClassFactory<TBase>::Registered(TClassType aClass) const {
  for (const auto& e : fEntries)
    if (e.second == aClass) return true;
  return false;
}

template <class TBase>
void TClassFactory<TBase>::RegisteredClasses(std::vector<std::string>* aList) const {
  if (!aList) RaiseError("RegisteredClasses: Cannot store registered classes into a nil pointer");
  aList->clear();
  for (const auto& e : fEntries) aList->push_back(e.first);
}

template <class TBase>
typename TClassFactory<TBase>::TClassType TClassFactory<TBase>::FindClassType(const std::string& aName) {
  if (fEntries.empty()) RaiseError("FindClassType: Empty factory, cannot create instance");
  const auto* entry = Find(aName);
  if (!entry) RaiseError("FindClassType: Class not registered \"%s\"", {aName});
  return entry->second;
}

template <class TBase>
std::unique_ptr<TBase> TClassFactory<TBase>::DoCreateInstance(TClassType) {
  RaiseError("DoCreateInstance: Implement DoCreateInstance in the descendant class");
}

}  // namespace vf
