// What the windowed benchmarks share: a private copy of the example folder
// to run the program in (removed again at the end), and a turn of the event
// loop for a given time.
#pragma once
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <string>

namespace bench {

inline void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The example's configuration, program, project and source in a new folder
// under the temporary directory, which becomes current; the destructor
// leaves it and removes it.
class ExampleCopy {
public:
    explicit ExampleCopy(const std::string& name)
        : Dir(std::filesystem::temp_directory_path() / ("delvaro_" + name + "_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(Dir);
        for (const char* f : {"DLVV850E2T.CFG", "SAMPLE.ELF", "DLVV850E2T.ZPJ", "sample.c"})
            std::filesystem::copy_file(std::filesystem::path(EXAMPLES_DIR) / f, Dir / f,
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(Dir);
    }
    ~ExampleCopy() {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(Dir, ignored);
    }
    ExampleCopy(const ExampleCopy&) = delete;
    ExampleCopy& operator=(const ExampleCopy&) = delete;

    const std::filesystem::path Dir;
};

}  // namespace bench
