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
#include <QFileDialog>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "base/strings.h"
#include "hostlib/enginereads.h"
#include "hostlib/fileops.h"
#include "uilogic/messagebox.h"
#include "qtbase/dialogbase.h"

#include "qtbase/qttext.h"
#include "shell/dialogtexts.h"
#include "windows/codewindows.h"
#include "windows/consolewindow.h"
#include "uilogic/windowlogic.h"

namespace {

// Bytes that are no code page 932 text stand in the editor as the private
// characters U+F780..U+F7FF (the code page maps nothing there) and go back
// to the file as the bytes they were, so that a memo in another code keeps
// what it had when one character of it is edited.
constexpr char32_t RawByteBase = 0xF700;

void AppendRawByte(std::string& utf8, unsigned char byte) {
    const char32_t c = RawByteBase + byte;
    utf8 += static_cast<char>(0xE0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
}

// The raw byte a UTF-8 sequence at p stands for, or -1.
int RawByteAt(const char* p, size_t left) {
    if (left < 3 || static_cast<unsigned char>(p[0]) != 0xEF) return -1;
    const char32_t c = (char32_t{0xF} << 12) | ((static_cast<unsigned char>(p[1]) & 0x3Fu) << 6) |
                       (static_cast<unsigned char>(p[2]) & 0x3Fu);
    return c >= RawByteBase + 0x80 && c <= RawByteBase + 0xFF ? static_cast<int>(c - RawByteBase) : -1;
}

size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The text is converted a slice at a time (about this many characters, cut
// after a line end), so that no whole copy of it in a third form is held
// beside the text and the result.
constexpr qsizetype SliceLength = qsizetype{1} << 20;

// Code page 932 bytes with CR LF line ends of editor text, slice by slice.
class Cp932Writer {
public:
    explicit Cp932Writer(size_t expected) : Cd(iconv_open("CP932", "UTF-8")) { Bytes.reserve(expected + expected / 16); }
    ~Cp932Writer() {
        if (Cd != reinterpret_cast<iconv_t>(-1)) iconv_close(Cd);
    }
    Cp932Writer(const Cp932Writer&) = delete;
    Cp932Writer& operator=(const Cp932Writer&) = delete;

    // Whole characters (no surrogate pair cut).
    void Add(QStringView text) {
        const QByteArray utf8 = text.toUtf8();
        const std::string_view in(utf8.constData(), static_cast<size_t>(utf8.size()));
        Slice.clear();
        if (Cd == reinterpret_cast<iconv_t>(-1)) {
            Slice.assign(in);
        } else {
            RecodeInto(Slice, Cd, in, [](std::string& out, const char* p, size_t left) -> size_t {
                const int raw = RawByteAt(p, left);
                if (raw >= 0) {
                    out += static_cast<char>(raw);
                    return 3;
                }
                // A character the code page lacks.
                out += '?';
                return Utf8Length(static_cast<unsigned char>(*p));
            });
        }
        // Characters the code page lacks came out as "?" (a "?" of the text
        // itself is one "?" in both).
        Replaced += static_cast<size_t>(std::count(Slice.begin(), Slice.end(), '?')) -
                    static_cast<size_t>(std::count(in.begin(), in.end(), '?'));
        // Line ends in the file are CR LF (no byte of a double-byte character is a line feed).
        for (char c : Slice) {
            if (c == '\n') Bytes += '\r';
            Bytes += c;
        }
    }
    std::string Bytes;
    size_t Replaced = 0;   // characters the code page lacks, written as "?"

private:
    iconv_t Cd;
    std::string Slice;
};

}  // namespace

std::string MemoFileBytes(const QString& text) {
    Cp932Writer out(static_cast<size_t>(text.size()));
    const QStringView all(text);
    for (qsizetype at = 0; at < all.size();) {
        qsizetype n = std::min(SliceLength, all.size() - at);
        if (at + n < all.size()) {
            const qsizetype lineEnd = all.mid(at, n).lastIndexOf(u'\n');
            if (lineEnd >= 0) n = lineEnd + 1;
            else if (all[at + n - 1].isHighSurrogate()) --n;
        }
        out.Add(all.mid(at, n));
        at += n;
    }
    return std::move(out.Bytes);
}

namespace {

// The file's bytes of the editor's document, read block by block as its
// plain text gives them (paragraph and line separators as line ends, a
// no-break space as a space).
std::string DocumentFileBytes(const QTextDocument& document, size_t* replaced = nullptr) {
    Cp932Writer out(static_cast<size_t>(document.characterCount()));
    QString slice;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        slice += block.text();
        if (block.next().isValid()) slice += u'\n';
        if (slice.size() < SliceLength && block.next().isValid()) continue;
        for (QChar& c : slice) {
            if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u'\n';
            else if (c == QChar::Nbsp) c = u' ';
        }
        out.Add(slice);
        slice.clear();
    }
    if (replaced) *replaced = out.Replaced;
    return std::move(out.Bytes);
}

}  // namespace

QString MemoTextOfBytes(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));   // no byte gives more than one UTF-16 unit
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string utf8;
    for (size_t at = 0; at < bytes.size();) {
        // Cut after a line feed, which is never part of a double-byte character.
        size_t n = std::min(static_cast<size_t>(SliceLength), bytes.size() - at);
        if (at + n < bytes.size()) {
            const size_t lineEnd = std::string_view(bytes).substr(at, n).rfind('\n');
            const size_t next = bytes.find('\n', at + n);
            if (lineEnd != std::string_view::npos) n = lineEnd + 1;
            else n = next == std::string::npos ? bytes.size() - at : next + 1 - at;   // a longer line whole
        }
        const std::string_view in = std::string_view(bytes).substr(at, n);
        at += n;
        utf8.clear();
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            utf8.assign(in);
        } else {
            RecodeInto(utf8, cd, in, [](std::string& out, const char* p, size_t) -> size_t {
                AppendRawByte(out, static_cast<unsigned char>(*p));
                return 1;
            });
        }
        // CR LF becomes one line end, in place (neither byte is part of a longer UTF-8 sequence).
        size_t w = 0;
        for (size_t r = 0; r < utf8.size(); ++r)
            if (!(utf8[r] == '\r' && r + 1 < utf8.size() && utf8[r + 1] == '\n')) utf8[w++] = utf8[r];
        utf8.resize(w);
        text.append(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return text;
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

namespace {

// The whole memo file; false when it is no regular file or cannot be read.
bool ReadMemoFile(const std::string& name, std::string* bytes) {
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);   // a FIFO must not block
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bytes->resize(done);
    }
    close(fd);
    return ok;
}

// The editor's text in UTF-8 with CR LF line ends, whole: what the side file keeps.
std::string DocumentUtf8Bytes(const QTextDocument& document) {
    const QByteArray utf8 = document.toPlainText().toUtf8();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(utf8.size()) + static_cast<size_t>(utf8.size()) / 16);
    for (char c : utf8) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

void ShowWriteFailure(const std::string& name, const std::string& reason) {
    const std::string text = "Can't Write " + name + "\n(" + reason + ")";
    ShowMessageBox(text.c_str(), "DELVARO ERROR", BoxOk | BoxIconStop | BoxTaskModal);
}

}  // namespace

std::string MemoSideFileName(const std::string& memoFile) { return memoFile + ".utf8"; }

const char* NoMemoFileText() {
    return CoreText("メモのファイル(Memo.DV)を開けないため、メモは保存されません");
}

TEditMemo::TEditMemo(TMemoWindow* owner, const std::string& fileName) : ZEditFile(owner), Owner(owner), FileName(fileName) {
    setObjectName("MemoEditor");
    setLineWrapMode(QPlainTextEdit::NoWrap);
    if (!FileName.empty()) {
        std::string bytes;
        if (ReadMemoFile(FileName, &bytes)) {
            QString text = MemoTextOfBytes(bytes);
            std::string().swap(bytes);   // not held beside the editor's own copy
            setPlainText(text);
        } else {
            FileName.clear();   // no file to keep the memo in: read-only
        }
    }
    document()->setModified(false);
    // The text of an end that could not ask (see SaveTo) comes back whole,
    // not yet in the memo's file.
    if (!FileName.empty()) {
        std::string bytes;
        if (ReadMemoFile(MemoSideFileName(FileName), &bytes)) {
            setPlainText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            document()->setModified(true);
            RecoveredFrom = MemoSideFileName(FileName);
        }
    }
}

TEditMemo::~TEditMemo() = default;

bool TEditMemo::SaveTo(const std::string& name, bool report) {
    std::string reason;
    size_t replaced = 0;
    std::string bytes = DocumentFileBytes(*document(), &replaced);
    // Characters the file's code cannot hold are not turned into "?" unasked.
    if (replaced && report &&
        ShowMessageBox(CoreText("メモにはシフトJISで保存できない文字があります。\n"
                                "それらの文字を「?」に置き換えて保存しますか"),
                       "DELVARO", BoxYesNo | BoxIconExclamation | BoxTaskModal) != AnswerYes)
        return false;
    if (replaced && !report) {
        // Nobody to ask (the system ends the program, the display is gone):
        // the text goes whole, in UTF-8, into the side file, and the memo's
        // file keeps what it had. The next start opens the side file's text.
        return WriteWholeFile(MemoSideFileName(name), DocumentUtf8Bytes(*document()), &reason);
    }
    if (!WriteWholeFile(name, bytes, &reason)) {
        if (report) ShowWriteFailure(name, reason);
        return false;
    }
    // The memo's file holds the text now: a side file of an earlier end is done with.
    DropSideFile(name);
    return true;
}

void TEditMemo::DropSideFile(const std::string& name) {
    unlink(MemoSideFileName(name).c_str());
    RecoveredFrom.clear();
}

bool TEditMemo::Save() {
    if (FileName.empty()) {
        // The memo file could not be opened or made at start: say so rather
        // than let F3 pass for a save.
        ShowMessageBox(NoMemoFileText(), "DELVARO", BoxOk | BoxIconExclamation | BoxTaskModal);
        return false;
    }
    if (!SaveTo(FileName, true)) return false;
    document()->setModified(false);
    return true;
}

bool TEditMemo::CanClose() {
    if (!document()->isModified() || FileName.empty()) return true;
    while (!Save()) {
        // The text is not given up silently: saved elsewhere, discarded, or kept open.
        const int answer = ShowMessageBox(
            CoreText("メモを保存できません。\n"
                     "はい: 別のファイルに保存します\nいいえ: 変更を捨てて終了します\nキャンセル: メモに戻ります"),
            "DELVARO", BoxYesNoCancel | BoxIconExclamation | BoxTaskModal);
        if (answer == AnswerNo) {
            document()->setModified(false);
            DropSideFile(FileName);   // its text is given up too
            return true;
        }
        if (answer != AnswerYes) return false;
        QFileDialog dialog(Owner, QString::fromUtf8("メモの保存先"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        UseProgramFileColumns(&dialog);
        if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) continue;
        if (SaveTo(dialog.selectedFiles().front().toStdString(), true)) {
            document()->setModified(false);
            return true;
        }
    }
    return true;
}

// Clears the memo as one step of the editor's undo.
void TEditMemo::ClearAll() {
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.removeSelectedText();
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
        if (Owner->KeyModifiers == ModCtrlAlt) return;
        if (e->key() == Qt::Key_Delete) {
            ClearAll();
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
    // However the memo becomes the active window (its button, a key, a
    // restore from the icon), the keys typed next go into the editor.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
        if ((now & Qt::WindowActive) && !(now & Qt::WindowMinimized) && !Editor->hasFocus()) Editor->setFocus();
    });
}

// A memo closed other than by the exit (which asks through CanClose) keeps
// its text if the file takes it.
TMemoWindow::~TMemoWindow() {
    if (Editor && Editor->document()->isModified() && !Editor->FileName.empty() && Editor->SaveTo(Editor->FileName, false))
        Editor->document()->setModified(false);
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
    if (TransferInProgress()) {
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
