/*
 * Checks that the engine's error types keep the message, file and line they are built with, and
 * that where() reports the file as "file: NAME", for a copied DirectX error as well.
 */
#include <gtest/gtest.h>

#include "engine/BaseError.h"

TEST(Errors, BaseErrorCarriesMessageFileAndLine) {
    EBaseError e("x", "a.cpp", 12);
    EXPECT_STREQ(e.what(), "x");
    EXPECT_STREQ(e.where(), "file: a.cpp");
    EXPECT_EQ(e.getFileName(), "a.cpp");
    EXPECT_EQ(e.getLineNumber(), 12);
}

TEST(Errors, CopyOfDXErrorKeepsEveryField) {
    EDXError original(static_cast<long>(0x8876086C), "ID3DXEffect::End failed", "fx.cpp", 40);
    EDXError copy(original);
    EXPECT_EQ(copy.getDXResult(), static_cast<long>(0x8876086C));
    EXPECT_STREQ(copy.what(), "ID3DXEffect::End failed");
    EXPECT_STREQ(copy.where(), "file: fx.cpp");
    EXPECT_EQ(copy.getLineNumber(), 40);
    try {
        // The macro fills in the current source file, so where() names this test file; the
        // exception is caught through its EBaseError base.
        THROW_DX_ERROR(-1, "boom");
    } catch (EBaseError const & e) {
        EXPECT_STREQ(e.what(), "boom");
        EXPECT_NE(std::string(e.where()).find("errors_test.cpp"), std::string::npos);
    }
}
