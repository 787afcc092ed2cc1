/*
 * Checks that a library loaded at run time reports failure in the caller's own words: on
 * construction if it cannot be opened, otherwise in RequireAll, after Take has looked up the
 * functions.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RuntimeLibrary.h"
#include "TestSupport.h"

namespace {

TEST(RuntimeLibrary, SaysWhenTheLibraryOrOneOfItsFunctionsIsMissing) {
    EXPECT_EQ(ErrorOf([] { RuntimeLibrary("libnichtda.so.9", QStringLiteral("fehlt")); }),
              QStringLiteral("fehlt"));

    RuntimeLibrary libc("libc.so.6", QStringLiteral("fehlt"));
    decltype(&std::strlen) length = nullptr;
    libc.Take(length, "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("Konto"), 5u);
    EXPECT_EQ(ErrorOf([&] { libc.RequireAll(QStringLiteral("zu alt")); }),
              QStringLiteral("no error"));

    void (*missing)() = nullptr;
    // Take does not throw for an unknown name; the pointer stays null and the same object's
    // RequireAll, which passed above, now fails.
    libc.Take(missing, "GibtEsNicht");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(ErrorOf([&] { libc.RequireAll(QStringLiteral("zu alt")); }),
              QStringLiteral("zu alt"));
}

}  // namespace
