/*
 * Checks what a class gets from the common base: raising errors of a class-specific type, a class
 * name, a log tag and interface queries without reference counting. The small classes below differ
 * only in whether they name an exception class of their own, so the tests can tell an override
 * from the default.
 */
#include "foundation/objectex.h"

#include <gtest/gtest.h>

#include "foundation/logging.h"

namespace vf {
namespace {

class ECustom : public Exception { using Exception::Exception; };

class TCustomRaiser : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<ECustom>(); }
};
class TPlainA : public TObjectEx {};
class TPlainB : public TObjectEx {};
class TWalker : public TObjectEx {};
class EWalkerEOF : public Exception { using Exception::Exception; };

TEST(ObjectEx, RaiseErrorUsesTheClassesExceptionClassAndKeepsTheText) {
  TCustomRaiser custom;
  try {
    custom.RaiseError("abc");
    FAIL();
  } catch (const ECustom& e) {
    EXPECT_STREQ(e.what(), "abc");
    // Recorded as raised from here, not from inside RaiseError.
    EXPECT_NE(std::string(e.Where().file_name()).find("objectex_test"), std::string::npos);
  }
  TPlainA plain;
  try {
    plain.RaiseError("abc");
    // The derived type must be caught first, as the general handler below would take it too.
    FAIL();
  } catch (const ECustom&) {
    FAIL() << "plain classes raise the general class";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "abc");
  }
}

TEST(ObjectEx, RaiseErrorWithABadFormatRaisesTheClassNotAConversionError) {
  TCustomRaiser custom;
  try {
    // "%d" cannot take a string. The failed formatting must still raise ECustom, with the raw
    // format in its message; the end of the text, from the conversion error, is not compared.
    custom.RaiseError("%d items", {std::string("many")});
    FAIL();
  } catch (const ECustom& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Format raised an EConvertError exception for %d items Message: ", 0), 0u)
        << e.what();
  }
}

TEST(ObjectEx, RaiseClassErrorPrefixesTheClassName) {
  TWalker walker;
  EXPECT_EQ(walker.ClassName(), "TWalker");
  try {
    // The exception class passed here is used although TWalker names none itself.
    walker.RaiseClassError("Unexpected EOF", ExceptionClassOf<EWalkerEOF>());
    FAIL();
  } catch (const EWalkerEOF& e) {
    EXPECT_STREQ(e.what(), "TWalker.Unexpected EOF");
  }
}

TEST(ObjectEx, EqualsAndToStringAreNotSupportedByTheBase) {
  TPlainA a;
  // Even the same object is not equal to itself in the base.
  EXPECT_FALSE(a.Equals(&a));
  EXPECT_EQ(a.ToString(), "");
}

TEST(ObjectEx, ClassesWithoutTheirOwnTagShareOneDefaultTag) {
  TPlainA a;
  TPlainB b;
  const uint32_t tag = a.LogTag();
  EXPECT_GE(tag, logtag::FirstRegistered);
  EXPECT_EQ(b.LogTag(), tag);
  auto names = TLogCollector::Instance().RegisteredTags();
  // Two classes asked for a tag, yet the name may be registered just once.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Default"), 1);
}

TEST(ObjectEx, NonRefInterfacesNeverFreeTheObject) {
  struct IThing {
    virtual ~IThing() = default;
    virtual int Value() const = 0;
  };
  struct TThing : TIObjectExNonRef, IThing {
    int Value() const override { return 7; }
  };
  // The object lives on the stack, so a Release that deleted it would be fatal. Both counting
  // calls answer -1 and leave it alone.
  TThing thing;
  EXPECT_EQ(thing.AddRef(), -1);
  EXPECT_EQ(thing.Release(), -1);
  ASSERT_NE(thing.QueryInterface<IThing>(), nullptr);
  // IThing is unrelated to the base, so the query has to go by the object's real type.
  EXPECT_EQ(thing.QueryInterface<IThing>()->Value(), 7);
  struct INotThere {
    virtual ~INotThere() = default;
  };
  EXPECT_EQ(thing.QueryInterface<INotThere>(), nullptr);
}

}  // namespace
}  // namespace vf
