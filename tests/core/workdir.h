// A fresh directory of its own as the working directory of one test, so that
// the files the core writes there (state file, redirection and macro files)
// meet no others; the old working directory comes back afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

struct ScopedWorkDir {
    std::filesystem::path Home;
    std::filesystem::path Dir;

    explicit ScopedWorkDir(const std::string& prefix) {
        Home = std::filesystem::current_path();
        Dir = std::filesystem::temp_directory_path() /
              (prefix + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        std::filesystem::current_path(Dir);
    }
    ~ScopedWorkDir() {
        std::filesystem::current_path(Home);
        std::filesystem::remove_all(Dir);
    }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
};
