// The memo: a debugger window (kind 7) holding a plain-text editor over the
// file "Memo.DV" of the current directory, kept from one run to the next in
// code page 932 with CR LF line ends. Besides the editor's own keys it takes
// the WordStar cursor keys, find and find-next, and the function keys that
// run the target. A read-only memo (the file could neither be opened nor
// created at start) is edited without a file and never saved.
#pragma once
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "qtbase/zwrappers.h"
#include "windows/dvwindow.h"

// The file's bytes and the editor's text. Bytes that are no code page 932
// text come back as they were.
std::string MemoFileBytes(const QString& text);
QString MemoTextOfBytes(const std::string& bytes);

// A caret as line and column of the editor's text.
struct MemoCaret {
    int Line, Column;
};
// The WordStar cursor move of a control letter ('E' up, 'X' down, 'S' left,
// 'D' right, 'R' a page up, 'C' a page down) over lines of the given lengths;
// a page is the visible rows less one (one line when fewer than two show).
// Left at column 0 goes to the end of the line before, right at the end of a
// line to the start of the next; at the ends of the text nothing moves.
MemoCaret WordStarMove(char key, const std::vector<int>& lineLengths, MemoCaret caret, int visibleRows);

class TMemoWindow;

// What F3 and the exit question say of a memo that has no file to go to.
const char* NoMemoFileText();
// The file that keeps a memo in UTF-8 when it was saved without a question
// and holds characters code page 932 cannot ("Memo.DV.utf8").
std::string MemoSideFileName(const std::string& memoFile);

class TEditMemo : public ZEditFile {
public:
    TEditMemo(TMemoWindow* owner, const std::string& fileName);
    ~TEditMemo() override;

    TMemoWindow* Owner;
    std::string FileName;   // empty: read-only, never saved (F3 and the exit question say so)
    std::string SearchText;
    bool SearchDown = true;

    // The side file whose text the memo took at start (it was not yet in
    // the memo's file); empty when none.
    std::string RecoveredFrom;

    // F3: writes the file; a failure is reported in a box naming the file
    // and the reason, and the file keeps its old text.
    bool Save();
    // Without `report` nothing is asked or shown: text with characters the
    // file cannot hold goes whole into the side file instead.
    bool SaveTo(const std::string& name, bool report);
    // At exit: a modified memo is saved; when that fails the user saves it
    // elsewhere, discards it, or keeps the program running (false).
    bool CanClose();
    void ClearAll();
    void CmFind();
    void CmFindNext();
    bool CeFindNext() const;
    void CmPaste();
    bool CePaste() const;
    // Searches from the caret in the current direction (match case).
    bool Find();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

private:
    bool WordStarKey(int letter);
    // Removes the side file of the memo file `name`.
    void DropSideFile(const std::string& name);
};

class TMemoWindow : public TDVWindow {
public:
    // Without a file name the memo is read-only.
    TMemoWindow(QWidget* parent, const QString& title, const std::string& fileName);
    ~TMemoWindow() override;
    TEditMemo* Editor;
    void Refresh() override;
    // The edit background and text in the memo's layout colours.
    void ApplyColours();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
