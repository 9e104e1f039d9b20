/*
 * Checks that the music library opens only with API version 1.0 and an existing Music folder, and
 * that each refusal has its own error code. The folder is created midway, so the order of calls
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "scripting/ITLibrary.h"
#include "support/TemporaryHome.h"

using scripting::ITLibrary;

TEST(ITLibraryTest, OpensTheMusicFolderWithAPIVersionOneOnly) {
    orvex::test::TemporaryHome home;
    std::shared_ptr<foundation::NSError> error;
    EXPECT_EQ(ITLibrary::libraryWithAPIVersion("1.0", &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), scripting::ITLibraryErrorLibraryNotFound);
    EXPECT_EQ(error->domain(), scripting::ITLibraryErrorDomain);

    std::filesystem::create_directory(home.path() + "/Music");
    auto library = ITLibrary::libraryWithAPIVersion("1.0", &error);
    ASSERT_TRUE(library);
    // The error still holds the earlier failure here, so a successful call has to clear it.
    EXPECT_FALSE(error);
    EXPECT_EQ(library->musicFolderLocation(), home.path() + "/Music");

    EXPECT_EQ(ITLibrary::libraryWithAPIVersion("2.0", &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), scripting::ITLibraryErrorUnsupportedAPIVersion);
}
