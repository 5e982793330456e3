// The main program of every test executable. Each test process works in a
// directory of its own, so that the state file, the memo file and the other
// files the core writes in its current directory never meet another test's
// (CTest runs the tests in parallel, one process each).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path WorkDirectory;

void RemoveWorkDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(WorkDirectory, ignored);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    WorkDirectory = std::filesystem::temp_directory_path() / ("delvaro_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(WorkDirectory);
    std::filesystem::current_path(WorkDirectory);
    std::atexit(RemoveWorkDirectory);
    return RUN_ALL_TESTS();
}
