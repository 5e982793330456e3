// Runs the terminal host delvaro-cli as a program, for the tests that look at
// it from outside: standard input from a file, standard output and error
// captured, in a directory of the test's choosing. A run that does not end
// within a minute is killed, so a hang fails its test instead of the suite.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct CliResult {
    std::string Out, Err;
    int Status = -1;   // exit status; -1 when the program did not exit normally
};

// The program beside the running test program.
inline std::filesystem::path CliPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "delvaro-cli";
}

inline std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text as one word of the shell.
inline std::string ShellQuote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs delvaro-cli in `dir` with `input` on standard input. `arguments` are
// added to its command line as they stand; `environment` ("NAME=value ...")
// is put before it.
inline CliResult RunCli(const std::filesystem::path& dir, const std::string& input,
                        const std::string& arguments = "", const std::string& environment = "") {
    std::ofstream(dir / "stdin.txt", std::ios::binary) << input;
    const std::string command = "cd " + ShellQuote(dir.string()) + " && " + environment + " timeout 60 " +
                                ShellQuote(CliPath().string()) + " " + arguments +
                                " <stdin.txt >stdout.txt 2>stderr.txt";
    CliResult r;
    const int status = std::system(command.c_str());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r.Status == 124) r.Status = -1;   // killed by the time limit
    r.Out = ReadWholeFile(dir / "stdout.txt");
    r.Err = ReadWholeFile(dir / "stderr.txt");
    return r;
}
