// A directory of its own for one test of the shell, with the box log of the
// message-box service pointed into it and no scripted answers.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/strings.h"
#include "uilogic/messagebox.h"

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces earlier content; the temporary stream closes with the statement, so the bytes can be
// read back at once.
inline void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Construct it inside a running test, whose name it takes, and keep one at a time: the working
// directory and environment it changes belong to the whole process.
struct ShellDir {
    std::filesystem::path Home, Dir;
    explicit ShellDir(const std::string& prefix) {
        LoadStringTable();
        Home = std::filesystem::current_path();
        Dir = std::filesystem::temp_directory_path() /
              (prefix + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier process with the same id would bring in old files.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        std::filesystem::current_path(Dir);
        setenv("DELVARO_BOXES", (Dir / "boxes.log").c_str(), 1);
        unsetenv("DELVARO_ANSWERS");
        ReloadBoxSettings();
    }
    ~ShellDir() {
        unsetenv("DELVARO_BOXES");
        unsetenv("DELVARO_ANSWERS");
        ReloadBoxSettings();
        // Leaves Dir before deleting it, so the process does not stay in a removed directory.
        std::filesystem::current_path(Home);
        std::filesystem::remove_all(Dir);
    }
    std::string Boxes() const { return ReadFileBytes(Dir / "boxes.log"); }
};
