// Reading what delvaro-cli printed, for the tests that run it from outside
// (tests/testmain/clirun.h): the output without the highlight marks, and the
// answer of one command.
#pragma once
#include <string>

// The output without the highlight marks around symbol names.
inline std::string Plain(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) != 0xFF && static_cast<unsigned char>(c) != 0xFE) out += c;
    return out;
}

// The text a command printed: from its echo ">CMD" up to the next prompt
// (empty when the prompt follows the echo at once).
inline std::string Answer(const std::string& out, const std::string& command) {
    const std::string echo = ">" + command + "\n";
    size_t at = out.find(echo);
    if (at == std::string::npos) return "<no " + command + ">";
    at += echo.size();
    const size_t end = out.compare(at, 1, ">") == 0 ? at : out.find("\n>", at);
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The answer without the code view's text that the terminal host prints at
// its end when the view changed (rows that begin with two blanks, or with
// "=>" on the PC's row): the code view after the last command of a command
// file, for instance.
inline std::string WithoutCodeView(const std::string& answer) {
    std::string text = answer;
    for (;;) {
        const size_t start = text.rfind('\n');
        if (start == std::string::npos) return text;
        const std::string row = text.substr(start + 1);
        if (row.rfind("  ", 0) != 0 && row.rfind("=>", 0) != 0) return text;
        text.erase(start);
    }
}
