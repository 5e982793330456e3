/*
 * Checks, with no window open, which answer a message box returns and the log line it leaves,
 * title then text, whether the answer comes from a script, a default or a presenter.
 */
#include "uilogic/messagebox.h"

#include <gtest/gtest.h>

#include "base/strings.h"
#include "tests/uilogic/uifixture.h"

TEST(MessageBoxService, LogsEveryBoxAndTakesTheScriptedAnswersInOrder) {
    ShellDir dir("delvaro_boxes_");
    setenv("DELVARO_ANSWERS", "cancel, no,ok", 1);
    // Reloaded once the variable is set, so the next three boxes take its answers; the blank
    // before "no" does no harm.
    ReloadBoxSettings();
    EXPECT_EQ(ShowMessageBox(CoreText("一行目\n二行目"), "DELVARO ERROR", BoxOkCancel), AnswerCancel);
    EXPECT_EQ(ShowMessageBox("question", "DELVARO", BoxYesNo), AnswerNo);
    EXPECT_EQ(ShowMessageBox("x", "Exit DELVARO", BoxOkCancel), AnswerOk);
    // The list has run out: OK, or Yes for a yes/no box.
    EXPECT_EQ(ShowMessageBox("y", "DELVARO", BoxYesNo), AnswerYes);
    EXPECT_EQ(ShowMessageBox("z", "DELVARO ERROR", BoxOk), AnswerOk);
    ShowHelpContext(1042);
    BoxBeep();
    // A line break inside a text is logged as a backslash and n, which keeps each box on one line.
    EXPECT_EQ(dir.Boxes(),
              "DELVARO ERROR|一行目\\n二行目\nDELVARO|question\nExit DELVARO|x\nDELVARO|y\nDELVARO ERROR|z\n"
              "HELP|1042\nBEEP|\n");
}

TEST(MessageBoxService, WithoutScriptOrScreenABoxTakesItsDefault) {
    ShellDir dir("delvaro_boxes_");
    EXPECT_EQ(ShowMessageBox("a", "DELVARO", BoxYesNo), AnswerYes);
    // The second-button flag does not change the unattended answer: still OK, not Cancel.
    EXPECT_EQ(ShowMessageBox("b", "DELVARO", BoxOkCancel | BoxDefButton2), AnswerOk);
    EXPECT_EQ(dir.Boxes(), "DELVARO|a\nDELVARO|b\n");
}

TEST(MessageBoxService, HelpSaysThatNoHelpIsInstalled) {
    ShellDir dir("delvaro_boxes_");
    // Static, so the lambda can write it without a capture.
    static std::string shown;
    shown.clear();
    BoxPresenter = [](const std::string& text, const std::string&, unsigned) {
        shown = text;
        return static_cast<int>(AnswerOk);
    };
    ShowHelpContext(1042);
    BoxPresenter = nullptr;
    EXPECT_EQ(shown, "ヘルプはインストールされていません。");
    // The box that the presenter received adds no line beside HELP.
    EXPECT_EQ(dir.Boxes(), "HELP|1042\n");
}
