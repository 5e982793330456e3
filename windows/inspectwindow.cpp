#include "windows/inspectwindow.h"

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/argparse.h"
#include "core/guiprotocol.h"
#include "core/report.h"
#include "resources/messages.h"
#include "core/syslayer.h"
#include "hostlib/enginewrites.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"

uint16_t InspectRadix = 10;
std::vector<std::string> InspectRangeHistory, InspectChangeHistory;
std::string LastInspectExpr;
uint32_t LastInspectCount = 0;

namespace {

constexpr int MaxInspectColumns = 80, MaxInspectRows = 20, RangeRows = 10;
constexpr int DialogTextLimit = 30;
constexpr size_t ExpressionLimit = 1024;

// Formats with the inspect windows' radix as the core's.
template <class F>
void WithInspectRadix(F f) {
    const ScopedRadix radix(InspectRadix);
    f();
}

std::string Bounded(const std::string& text) {
    std::string out(ExpressionLimit, '\0');
    CopyLineText(out.data(), out.size(), text.c_str());
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

TInsWindow::TInsWindow(QWidget* parent, const QString& title, const char* heading, const char* expression)
    : TSubWindow(parent, title, KindInspect) {
    TwoRowScroll = 1;
    Opener = ActiveWindowKind < WindowKindCount ? WindowTable[ActiveWindowKind] : nullptr;
    if (InspectWindowList.empty()) InspectRadix = ArgParseState.Radix == 16 ? 16 : 10;
    const ValueDisplayRec& note = ValueDisplay;
    ValueKind = note.ExpansionKind;
    MemberCount = note.ExpansionCount;
    Value = note.ExpansionValue;
    ElementSize = ValueKind == ExpandPointer ? 0 : note.ExpansionSize;
    TotalSize = ValueKind == ExpandArray ? note.ExpansionCount * note.ExpansionSize : note.ExpansionSize;
    ValueText = Bounded(heading ? heading : "");
    ExprText = Bounded(expression ? expression : "");
    if (ValueKind == ExpandStruct) CollectMembers();
    switch (ValueKind) {
    case ExpandPointer: ItemCount = MemberCount + 1; break;
    case ExpandStruct: ItemCount = static_cast<uint32_t>(MemberNames.size()) + 1; break;
    // An element size of 0 leaves only the heading.
    case ExpandArray: ItemCount = ElementSize ? TotalSize / ElementSize + 1 : 1; break;
    default: ItemCount = 1; break;
    }
    if ((ValueKind == ExpandPointer || ValueKind == ExpandArray) && ExprText == LastInspectExpr && LastInspectCount)
        ItemCount = LastInspectCount;
    CursorRow = SavedCursorRow = 1;
    ApplyLayout(0);
    // The size: two thirds of the client's width in characters (at most 80),
    // one row per line (at most 20).
    const int clientWidth = MainFrame ? MainFrame->MdiClient()->viewport()->width() : 640;
    const int cols = std::min(MaxInspectColumns, (clientWidth / CharWidth) * 2 / 3 + 1);
    const int rows = static_cast<int>(std::min<uint32_t>(ItemCount, MaxInspectRows));
    const int frameWidth = 8, frameHeight = 30;
    resize(cols * CharWidth + frameWidth + 16, rows * LineHeight + frameHeight);
    CreatePoint = QPoint(static_cast<int>(GuiRequest.Arg0), static_cast<int>(GuiRequest.Arg1));
    setWindowIcon(WindowKindIcon(KindInspect));
}

// Placed at the point of the request once the MDI area has taken the window,
// moved left or up where it would reach beyond the client.
void TInsWindow::showEvent(QShowEvent* e) {
    TSubWindow::showEvent(e);
    if (Placed || !MainFrame) return;
    Placed = true;
    const QSize client = MainFrame->MdiClient()->viewport()->size();
    int x = std::max(0, CreatePoint.x()), y = std::max(0, CreatePoint.y());
    if (x > client.width() - width()) x = std::max(0, client.width() - width());
    if (y > client.height() - height()) y = std::max(0, client.height() - height());
    move(x, y);
}

TInsWindow::~TInsWindow() = default;

// Back to the window this one was opened from (ESC, and the minimize box:
// an inspect window is never minimized).
void TInsWindow::ShowOpener() {
    if (isMaximized() || isMinimized()) showNormal();
    if (Opener && MainFrame) MainFrame->MdiClient()->setActiveSubWindow(Opener);
}

void TInsWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && isMinimized()) {
        // Restored after the state change has run its course.
        QTimer::singleShot(0, this, [this] { ShowOpener(); });
    }
    TSubWindow::changeEvent(e);
}

void TInsWindow::CollectMembers() {
    TypeMemberWalk walk;
    if (!BeginMembers(ResolveTypeRef(Value.Type), walk)) return;
    TypeMember m;
    while (NextMember(walk, m)) {
        if (m.StaticName || !m.NameLength) continue;
        std::string name(reinterpret_cast<const char*>(m.Name), m.NameLength);
        const size_t q = name.rfind("::");
        if (q != std::string::npos) name.erase(0, q + 2);
        MemberNames.push_back(name);
    }
}

std::string TInsWindow::ChildExpression(uint32_t n) const {
    char child[ExpressionLimit] = {};
    if (ValueKind == ExpandStruct) {
        if (n < 1 || n > MemberNames.size()) return {};
        BuildMemberExpr(child, ExprText.c_str(), MemberNames[n - 1].c_str());
    } else {
        BuildElementExpr(child, ExprText.c_str(), RangeStart + n - 1, ValueKind == ExpandPointer);
    }
    return child;
}

void TInsWindow::FormatLine(uint32_t n, char* buffer) {
    const std::string child = ChildExpression(n);
    buffer[0] = 0;
    if (child.empty()) return;
    char work[LineBufferSize] = {};
    WithInspectRadix([&] {
        if (ValueKind == ExpandStruct) FormatVariableLine(work, child.c_str());
        else FormatArrayElement(work, child.c_str());
    });
    const char* text = work[0] == '\n' ? work + 1 : work;
    CopyLineText(buffer, LineBufferSize, text);
}

uint16_t TInsWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    if (row == 0 || line == 0) {
        if (ValueText.empty()) {
            char work[LineBufferSize] = {};
            WithInspectRadix([&] { FormatVariableLine(work, ExprText.c_str()); });
            if (CoreErrorCode) {
                TDVWindow::GetLine(row, line, buffer);
                return ColourText;
            }
            ValueText = work;
        }
        CopyLineText(buffer, LineBufferSize, ValueText.c_str());
        return ColourText;
    }
    FormatLine(static_cast<uint32_t>(line), buffer);
    if (CoreErrorCode) {
        TDVWindow::GetLine(row, line, buffer);
        return ColourText;
    }
    return row == CursorRow ? ColourBar : ColourText;
}

void TInsWindow::Refresh() {
    for (TDVWindow* w : InspectWindowList)
        if (auto* i = dynamic_cast<TInsWindow*>(w)) {
            i->ValueText.clear();
            i->Repaint();
        }
}

void TInsWindow::BuildCursorExpression(std::string* expression, std::string* text) {
    const uint32_t n = CursorLine();
    if (CursorRow == 0 || n == 0) {
        *expression = ExprText;
        *text = ValueText;
        return;
    }
    char line[LineBufferSize] = {};
    FormatLine(n, line);
    *text = line;
    *expression = ChildExpression(n);
}

void TInsWindow::EvMDIActivate(bool activated) {
    if (activated) {
        // Activating a window of the chain closes every one opened after it.
        auto at = std::find(InspectWindowList.begin(), InspectWindowList.end(), this);
        if (at != InspectWindowList.end() && at + 1 != InspectWindowList.end()) {
            std::vector<TDVWindow*> later(at + 1, InspectWindowList.end());
            InspectWindowList.erase(at + 1, InspectWindowList.end());
            for (TDVWindow* w : later) {
                w->hide();
                w->deleteLater();
            }
        }
    }
    TSubWindow::EvMDIActivate(activated);
}

void TInsWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    if (AnchorRow != 0 || modifiers == 0xFFFF) InspectCursorLine();
}

void TInsWindow::EvChar(int ch) {
    if (MouseState & 0x000E) return;
    switch (std::toupper(ch)) {
    case 'I':
    case 9: DoCommand(CmInspectLine); return;
    case 'W':
    case 23: DoCommand(CmWatchLine); return;
    case 'V':
    case 22: DoCommand(CmInspectView); return;
    case 'R': DoCommand(CmInspectRange); return;
    case 'C': DoCommand(CmInspectChange); return;
    case 'Z':
    case 26: ToggleMaximize(); return;
    case 27: ShowOpener(); return;
    case 13: InspectCursorLine(); return;
    default: TSubWindow::EvChar(ch);
    }
}

void TInsWindow::InspectCursorLine() {
    if (CursorRow == 0) {
        SetStatusMessage(StsCannotInspect, StatusString);
        return;
    }
    if (isMaximized()) showNormal();
    std::string expression, text;
    BuildCursorExpression(&expression, &text);
    if (expression.empty()) return;
    std::snprintf(InspectExpressionText, sizeof InspectExpressionText, "%s", expression.c_str());
    CopyLineText(VarLists.InspectLine, sizeof VarLists.InspectLine, text.c_str());
    const QPoint at = MainFrame ? Canvas->mapTo(MainFrame->MdiClient()->viewport(), QPoint(CharWidth, (CursorRow + 1) * LineHeight))
                                : QPoint();
    GuiRequest.Arg0 = static_cast<uint32_t>(at.x());
    GuiRequest.Arg1 = static_cast<uint32_t>(at.y());
    GuiRequest.Text = VarLists.InspectLine;
    if (MainFrame) MainFrame->OpenInspectWindow();
}

int TInsWindow::SetRange(const char* text) {
    uint32_t first = 0, last = 0;
    if (ParseIndexRange(text, first, last) != 0) {
        SetStatusMessage(MsgBadData, StatusMessage);
        return 0;
    }
    if (first != last) {
        RangeStart = first;
        ItemCount = last - first + 2;
        TopItem = 0;
    } else {
        const uint32_t currentLast = RangeStart + (ItemCount >= 2 ? ItemCount - 2 : 0);
        const uint32_t wantedLast = first + (VisibleRows >= 2 ? VisibleRows - 2u : 0u);
        RangeStart = std::min(RangeStart, first);
        ItemCount = std::max(currentLast, wantedLast) - RangeStart + 2;
        TopItem = first - RangeStart;
    }
    LastInspectExpr = ExprText;
    LastInspectCount = ItemCount;
    CursorRow = 1;
    SavePosition();
    const int rows = static_cast<int>(std::min<uint32_t>(ItemCount, RangeRows));
    if (rows != VisibleRows) {
        QRect g = geometry();
        g.setBottom(g.bottom() + (rows - VisibleRows) * LineHeight);
        if (MainFrame) {
            const int limit = MainFrame->MdiClient()->viewport()->height();
            if (g.bottom() > limit) g.translate(0, limit - g.bottom());
        }
        setGeometry(g);
    }
    UpdateList(1);
    return 1;
}

int TInsWindow::ChangeValue(const char* text) {
    std::string expression, line;
    BuildCursorExpression(&expression, &line);
    const std::string assignment = Bounded("(" + expression + ")=" + text);
    if (EvalInspectAssignment(assignment.c_str()) == 0) return 0;
    BuildCursorExpression(&expression, &line);
    Refresh();
    static const uint8_t kinds[] = {KindWatch, KindMemory, KindRegister, KindStack, KindLocal, 0xFF};
    RefreshWindows(kinds);
    return 1;
}

void TInsWindow::RangeDialog() {
    if (ValueKind != ExpandPointer && ValueKind != ExpandArray) {
        SysBeep();
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%lu,%lu", static_cast<unsigned long>(RangeStart),
                  static_cast<unsigned long>(RangeStart + (ItemCount >= 2 ? ItemCount - 2 : 0)));
    AddComboHistory(InspectRangeHistory, text);
    std::vector<DialogField> fields = {{"範囲(&R)", text, &InspectRangeHistory, DialogTextLimit}};
    RunListDialog({101, "範囲指定", 1031}, fields, [&] {
        AddComboHistory(InspectRangeHistory, fields[0].Text);
        return SetRange(fields[0].Text.c_str()) == 1;
    });
}

void TInsWindow::ChangeDialog() {
    std::string expression, line;
    BuildCursorExpression(&expression, &line);
    if (CanChangeInspectValue(expression.c_str()) != 0) {
        SysBeep();
        return;
    }
    std::vector<DialogField> fields = {{"ﾃﾞｰﾀ(&D)", "", &InspectChangeHistory, DialogTextLimit}};
    RunListDialog({102, "ﾃﾞｰﾀ変更", 1024}, fields, [&] {
        AddComboHistory(InspectChangeHistory, fields[0].Text);
        return ChangeValue(fields[0].Text.c_str()) == 1;
    });
}

bool TInsWindow::DoCommand(int command) {
    std::string expression, line;
    switch (command) {
    case CmInspectLine: InspectCursorLine(); return true;
    case CmWatchLine:
        BuildCursorExpression(&expression, &line);
        CopyLineText(StartupCommandBuffer, sizeof StartupCommandBuffer, expression.c_str());
        PostRunKey(EvWatch);
        return true;
    case CmInspectView:
        BuildCursorExpression(&expression, &line);
        CopyLineText(StartupCommandBuffer, sizeof StartupCommandBuffer, line.size() > 1 ? line.c_str() + 1 : "");
        PostRunKey(EvInspectViewText);
        return true;
    case CmInspectRange: RangeDialog(); return true;
    case CmInspectChange: ChangeDialog(); return true;
    case CmInspectRadix:
        InspectRadix = InspectRadix == 10 ? 16 : 10;
        Refresh();
        return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TInsWindow::QueryCommand(int command) {
    std::string expression, line;
    switch (command) {
    case CmInspectLine: return {CursorRow != 0, false};
    case CmWatchLine:
    case CmInspectView:
    case CmInspectRadix: return {true, false};
    case CmInspectRange: return {ValueKind == ExpandPointer || ValueKind == ExpandArray, false};
    case CmInspectChange:
        BuildCursorExpression(&expression, &line);
        return {CanChangeInspectValue(expression.c_str()) == 0, false};
    default: return TSubWindow::QueryCommand(command);
    }
}
