// delvaro: the windowed debugger. Without a display to show its windows on,
// it says so and starts the terminal host delvaro-cli instead.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/mainframe.h"

namespace {
bool HaveDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}
}  // namespace

int main(int argc, char** argv) {
    // A file-size limit fails the write that meets it (the full-disk
    // message) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!HaveDisplay()) {
        std::string self = argv[0];
        const size_t slash = self.rfind('/');
        const std::string cli = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "delvaro-cli";
        std::fprintf(stderr, "delvaro: no display (DISPLAY is not set); starting delvaro-cli instead\n");
        std::vector<char*> args{const_cast<char*>(cli.c_str())};
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(cli.c_str(), args.data());
        std::perror("delvaro-cli");
        return 1;
    }
    return OwlMain(argc, argv);
}
