#include "shell/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "shell/qttext.h"
#include "target/progress.h"
#include "windows/codewindows.h"
#include "windows/consolewindow.h"
#include "windows/windowlogic.h"

std::string MemoFileBytes(const QString& text) {
    const std::string bytes = Cp932FromQtText(text);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

QString MemoTextOfBytes(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    return QtTextFromCp932(text);
}

MemoCaret WordStarMove(char key, const std::vector<int>& lineLengths, MemoCaret caret, int visibleRows) {
    const int last = lineLengths.empty() ? 0 : static_cast<int>(lineLengths.size()) - 1;
    auto length = [&](int line) { return lineLengths.empty() ? 0 : lineLengths[static_cast<size_t>(line)]; };
    const int page = visibleRows >= 2 ? visibleRows - 1 : 1;
    auto toLine = [&](int line) { return MemoCaret{line, std::min(caret.Column, length(line))}; };
    switch (key) {
    case 'E': return caret.Line > 0 ? toLine(caret.Line - 1) : caret;
    case 'X': return caret.Line < last ? toLine(caret.Line + 1) : caret;
    case 'R': return toLine(std::max(0, caret.Line - page));
    case 'C': return toLine(std::min(last, caret.Line + page));
    case 'S':
        if (caret.Column > 0) return {caret.Line, caret.Column - 1};
        return caret.Line > 0 ? MemoCaret{caret.Line - 1, length(caret.Line - 1)} : caret;
    case 'D':
        if (caret.Column < length(caret.Line)) return {caret.Line, caret.Column + 1};
        return caret.Line < last ? MemoCaret{caret.Line + 1, 0} : caret;
    default: return caret;
    }
}

// The editor ---------------------------------------------------------------------------

TEditMemo::TEditMemo(TMemoWindow* owner, const std::string& fileName) : ZEditFile(owner), Owner(owner), FileName(fileName) {
    setObjectName("MemoEditor");
    setLineWrapMode(QPlainTextEdit::NoWrap);
    if (!FileName.empty()) {
        std::ifstream in(FileName, std::ios::binary);
        if (in) setPlainText(MemoTextOfBytes(std::string(std::istreambuf_iterator<char>(in), {})));
    }
    document()->setModified(false);
}

TEditMemo::~TEditMemo() = default;

bool TEditMemo::Save() {
    if (FileName.empty()) return false;
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    const std::string bytes = MemoFileBytes(toPlainText());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
    document()->setModified(false);
    return true;
}

bool TEditMemo::CanClose() {
    if (document()->isModified() && !FileName.empty()) Save();
    return true;
}

bool TEditMemo::Find() {
    if (SearchText.empty()) return false;
    QTextDocument::FindFlags flags = QTextDocument::FindCaseSensitively;
    if (!SearchDown) flags |= QTextDocument::FindBackward;
    return find(QtTextFromCp932(SearchText), flags);
}

void TEditMemo::CmFind() {
    std::string pattern = SearchText;
    if (!RunFindDialog(Owner, &pattern)) return;
    SearchText = pattern;
    SearchDown = (Owner->SearchFlags & 1) != 0;
    Find();
}

bool TEditMemo::CeFindNext() const { return !FindHistory.empty() && !FindHistory.front().empty(); }

void TEditMemo::CmFindNext() {
    if (!CeFindNext()) return;
    SearchText = FindHistory.front();
    Find();
}

bool TEditMemo::CePaste() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

void TEditMemo::CmPaste() { paste(); }

bool TEditMemo::WordStarKey(int letter) {
    QTextCursor c = textCursor();
    std::vector<int> lengths;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) lengths.push_back(b.length() - 1);
    const MemoCaret from{c.blockNumber(), c.positionInBlock()};
    const int rows = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
    const MemoCaret to = WordStarMove(static_cast<char>(letter), lengths, from, rows);
    const QTextBlock block = document()->findBlockByNumber(to.Line);
    c.setPosition(block.position() + to.Column);
    setTextCursor(c);
    if (letter == 'R' || letter == 'C') {
        QScrollBar* bar = verticalScrollBar();
        const int page = rows >= 2 ? rows - 1 : 1;
        bar->setValue(bar->value() + (letter == 'R' ? -page : page));
    }
    return true;
}

bool TEditMemo::event(QEvent* e) {
    // Tab and Shift+Tab stay in the editor; F10 is the memo's, not the menu bar's.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->modifiers() & Qt::ControlModifier) || k->key() == Qt::Key_F10 || k->key() == Qt::Key_Escape) {
            e->accept();
            return true;
        }
    }
    return ZEditFile::event(e);
}

void TEditMemo::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier;
    if (ctrl) {
        // The debugger windows' hot keys (Ctrl+0..3, Ctrl+Alt+letter).
        Owner->KeyPressed(e);
        if (Owner->KeyModifiers == 0x18) return;
        if (e->key() == Qt::Key_Delete) {
            clear();
            return;
        }
    }
    switch (e->key()) {
    case Qt::Key_F1: ToggleMaximize(); return;
    case Qt::Key_F2: CycleDebugWindow(ctrl ? 1 : 0); return;
    case Qt::Key_F3: Save(); return;
    case Qt::Key_F4:
        if (ctrl) CmFindNext();
        else CmFind();
        return;
    case Qt::Key_F5: PostRunKey(RunGo); return;
    case Qt::Key_F8: PostRunKey(RunTrace); return;
    case Qt::Key_F10:
        if (alt && !ctrl && !(m & Qt::ShiftModifier)) {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, cursorRect().center(), mapToGlobal(cursorRect().center()));
            contextMenuEvent(&menu);
        } else {
            PostRunKey(RunStep);
        }
        return;
    case Qt::Key_Home:
    case Qt::Key_Clear:
        if (CurrentCodeWindow) ActivateDebugWindow(static_cast<TDVWindow*>(CurrentCodeWindow)->Kind);
        return;
    case Qt::Key_Escape:
        PostRunKey(RunForceBreak);
        break;
    default: break;
    }
    if (ctrl && !alt && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        const int letter = e->key();
        switch (letter) {
        case 'F': CmFind(); return;
        case 'L': CmFindNext(); return;
        case 'O': CycleDebugWindow(0); return;
        case 'B': CycleDebugWindow(1); return;
        case 'Q': return;
        case 'E': case 'X': case 'S': case 'D': case 'R': case 'C': WordStarKey(letter); return;
        default: break;
        }
    }
    ZEditFile::keyPressEvent(e);
}

void TEditMemo::focusInEvent(QFocusEvent* e) {
    setFont(Owner->Font);
    ZEditFile::focusInEvent(e);
}

void TEditMemo::contextMenuEvent(QContextMenuEvent* e) {
    const QPoint p = mapTo(Owner->Canvas->parentWidget(), e->pos());
    Owner->EvRButtonDown(p.x(), p.y(), 0);
}

// The window ---------------------------------------------------------------------------

TMemoWindow::TMemoWindow(QWidget* parent, const QString& title, const std::string& fileName)
    : TDVWindow(parent, title, KindMemo), Editor(nullptr) {
    Editor = new TEditMemo(this, fileName);
    QWidget* body = widget();
    Canvas->hide();
    body->layout()->addWidget(Editor);
    body->setFocusProxy(Editor);
    Editor->setFont(Font);
    Editor->viewport()->installEventFilter(this);
    ApplyColours();
}

TMemoWindow::~TMemoWindow() {
    if (Editor) Editor->CanClose();
}

void TMemoWindow::ApplyColours() {
    if (!Layout || !Editor) return;
    QPalette p = Editor->palette();
    p.setColor(QPalette::Base, LayoutColour(Layout->Colour1));
    p.setColor(QPalette::Text, LayoutColour(Layout->Colour2));
    Editor->setPalette(p);
}

void TMemoWindow::Refresh() {
    ApplyColours();
    if (Editor) Editor->setFont(Font);
}

// While a load or flash progress runs, clicks into the memo are lost.
bool TMemoWindow::eventFilter(QObject* watched, QEvent* e) {
    if (ProgressState == ProgressRunning) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default: break;
        }
    }
    return TDVWindow::eventFilter(watched, e);
}
