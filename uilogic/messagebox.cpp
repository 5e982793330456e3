/*
 * Message boxes, beeps and help requests each load the settings from the environment on first use,
 * write a log line if a log file is set, and only then turn to the window side through the
 * presenter pointers. Scripted answers take the place of the presenters, so a run can go on
 * without a window. The settings record is shared by all three and keeps its place in the answer
 * list between calls.
 */
#include "uilogic/messagebox.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/strings.h"

int (*BoxPresenter)(const std::string&, const std::string&, unsigned) = nullptr;
void (*BeepPresenter)() = nullptr;

namespace {

struct BoxSettingsRec {
    bool Loaded = false;
    std::string LogFile;               // DELVARO_BOXES; empty: no log
    bool Scripted = false;             // DELVARO_ANSWERS was given
    std::vector<int> Answers;
    size_t NextAnswer = 0;
};
BoxSettingsRec BoxSettings;

struct AnswerWord {
    std::string_view Word;
    int Answer;
};
constexpr AnswerWord AnswerWords[] = {
    {"ok", AnswerOk}, {"cancel", AnswerCancel}, {"yes", AnswerYes}, {"no", AnswerNo},
};

// The match is exact and case-sensitive: "no" gives 7, but "No" matches no row and counts as OK,
// still using up one answer.
int AnswerOfWord(std::string_view word) {
    for (const AnswerWord& row : AnswerWords)
        if (row.Word == word) return row.Answer;
    return AnswerOk;
}

void LoadSettings() {
    if (BoxSettings.Loaded) return;
    BoxSettings = BoxSettingsRec{};
    // Set after the assignment above, which would otherwise clear it again.
    BoxSettings.Loaded = true;
    if (const char* file = std::getenv("DELVARO_BOXES")) BoxSettings.LogFile = file;
    if (const char* answers = std::getenv("DELVARO_ANSWERS")) {
        // Set even for an empty list, so that no box is shown and each takes its default answer.
        BoxSettings.Scripted = true;
        std::string_view rest = answers;
        // "yes, no,,ok" gives 6, 7, 1: blanks are trimmed and the empty item adds no answer.
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            std::string_view word = rest.substr(0, comma);
            while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
            while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
            if (!word.empty()) BoxSettings.Answers.push_back(AnswerOfWord(word));
            // Without this stop npos + 1 would wrap to 0, nothing would be removed and the loop
            // would not end.
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
}

void LogLine(const std::string& caption, const std::string& text) {
    if (BoxSettings.LogFile.empty()) return;
    std::string line = caption + "|";
    for (char c : text) {
        if (c == '\n') line += "\\n";
        else if (c != '\r') line.push_back(c);
    }
    line.push_back('\n');
    if (FILE* f = std::fopen(BoxSettings.LogFile.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

// Nobody answers: OK, Yes for a yes/no box, and for a box that offers Cancel
// beside Yes and No, Cancel (it keeps what the user has).
int DefaultAnswer(unsigned style) {
    // The low four bits hold the button set: 0x24 (question icon, yes/no) gives 4, BoxYesNo.
    switch (style & 0xF) {
    case BoxYesNo: return AnswerYes;
    case BoxYesNoCancel: return AnswerCancel;
    default: return AnswerOk;
    }
}

}  // namespace

// The next call does the reading, and scripted answers then start again from the first.
void ReloadBoxSettings() { BoxSettings.Loaded = false; }

int ShowMessageBox(const char* text, const char* caption, unsigned style) {
    LoadSettings();
    const std::string textUtf8 = Cp932ToUtf8(text ? text : "");
    const std::string captionUtf8 = Cp932ToUtf8(caption ? caption : "");
    LogLine(captionUtf8, textUtf8);
    if (BoxSettings.Scripted) {
        if (BoxSettings.NextAnswer < BoxSettings.Answers.size()) return BoxSettings.Answers[BoxSettings.NextAnswer++];
        return DefaultAnswer(style);
    }
    if (BoxPresenter) return BoxPresenter(textUtf8, captionUtf8, style);
    return DefaultAnswer(style);
}

void BoxBeep() {
    LoadSettings();
    LogLine("BEEP", "");
    if (BeepPresenter && !BoxSettings.Scripted) BeepPresenter();
}

void ShowHelpContext(uint32_t context) {
    LoadSettings();
    LogLine("HELP", std::to_string(context));
    // No help text is installed with the program: the user is told so.
    if (!BoxSettings.Scripted && BoxPresenter)
        BoxPresenter(Cp932ToUtf8(CoreText("ヘルプはインストールされていません。")), "DELVARO", BoxOk | BoxIconInformation);
}
