/*
 * Checks the copying of version strings into the global VersionStrings, which both tests share, so
 * each copies before it reads.
 */
#include "uilogic/version.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(VersionInformation, CopiesTheProgramsStringsAndLeavesMissingOnesEmpty) {
    CopyVersionStrings();
    EXPECT_STREQ(VersionStrings.ProductName, "DELVARO");
    EXPECT_STRNE(VersionStrings.FileVersion, "");

    // The product name and file version are still filled here, so a missing value has to clear the
    // old one.
    DVVer none(nullptr);
    CopyVersionStrings(none);
    EXPECT_STREQ(VersionStrings.ProductName, "");
    EXPECT_STREQ(VersionStrings.FileVersion, "");
    EXPECT_STREQ(VersionStrings.LegalCopyright, "");
}

TEST(VersionInformation, ProductNameWithoutQuotesAndEachValueCutToItsBuffer) {
    // The block holds pointers into these strings, so they must outlive it.
    const std::string longVersion(40, '9'), longNotice(300, 'c');
    const VersionBlockRow block[] = {
        {"ProductName", "\"DEL\"VARO\""},
        {"FileVersion", longVersion.c_str()},
        {"LegalCopyright", longNotice.c_str()},
        {nullptr, nullptr},
    };
    DVVer version(block);
    CopyVersionStrings(version);
    EXPECT_STREQ(VersionStrings.ProductName, "DELVARO");
    // Of 40 characters 15 remain, before the terminating null.
    EXPECT_EQ(std::strlen(VersionStrings.FileVersion), 15u);
    EXPECT_EQ(std::strlen(VersionStrings.LegalCopyright), 127u);
}
