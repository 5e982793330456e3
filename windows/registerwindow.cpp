#include "windows/registerwindow.h"

#include <cstring>

#include "core/report.h"
#include "core/syslayer.h"
#include "hostlib/enginewrites.h"
#include "target/runcontrol.h"
#include "uilogic/projectfile.h"

namespace {

constexpr int OptWinRegister = 0;

uint32_t ValueOfRow(int row) { return RegisterImage[RegisterTable[row].ImageWord]; }

// The option commands: the bit each toggles, whether it changes the line count.
struct OptionCommand {
    int Command;
    uint16_t Bit;
    bool Relayout;
    bool CheckRun;
    bool AlwaysDisabled;
};
constexpr OptionCommand OptionCommands[] = {
    {CmRegisterDecimal, RegOptDecimal, false, true, false},      {CmRegisterSymbols, RegOptSymbol, false, true, false},
    {CmRegisterMemory, RegOptMemoryWord, false, true, false},   {CmRegisterSystemGroup, RegOptSystemGroup, true, true, false},
    {CmRegisterExtGroup, RegOptExtGroup, true, true, true},       {CmRegisterOtherGroup, 0x0800, true, true, true},
    {CmRegister64Bit, RegOpt64Bit, true, false, false},        {CmRegisterFloatGroup, RegOptFloatGroup, true, true, true},
};

const OptionCommand* FindOption(int command) {
    for (const OptionCommand& o : OptionCommands)
        if (o.Command == command) return &o;
    return nullptr;
}

}  // namespace

TRegWindow::TRegWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindRegister) {
    TwoRowScroll = 0;
    SetRegisterLineOptions(ProjectValues.OptWin[OptWinRegister]);
    ItemCount = static_cast<uint32_t>(LayoutRegWindow());
    ApplyLayout(0);
}

int TRegWindow::RegisterRowOfLine(int line) const {
    const uint16_t sys = RegWindowGroupLines[0];
    if (line >= 0 && line <= RegRowPc && (sys == NoGroupLine || line < sys)) return line;
    if (sys != NoGroupLine && line > sys && line - sys - 1 < RegisterRows - RegRowFirstSystem) {
        const uint16_t ext = RegWindowGroupLines[1], fp = RegWindowGroupLines[2];
        if ((ext != NoGroupLine && line >= ext) || (fp != NoGroupLine && line >= fp)) return -1;
        return RegRowFirstSystem + line - sys - 1;
    }
    return -1;
}

bool TRegWindow::Changed(int line) const {
    const int row = RegisterRowOfLine(line);
    return row >= 0 && HaveStop && ValueOfRow(row) != BeforeStop[row];
}

void TRegWindow::NoteOwnChange() {
    for (int row = 0; row < RegisterRows; ++row) AtStop[row] = ValueOfRow(row);
}

uint16_t TRegWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    char work[LineBufferSize] = {};
    FormatRegWindowLine(work, line);
    CopyLineText(buffer, LineBufferSize, work);
    if (row == CursorRow) {
        CopyLineText(CursorLineText, sizeof CursorLineText, work);
        return ColourBar;
    }
    return Changed(line) ? ColourEmphasis : ColourText;
}

void TRegWindow::UpdateList(int) {
    ItemCount = static_cast<uint32_t>(LayoutRegWindow());
    // A refresh that finds values other than those of the last stop comes
    // after a new stop: the values of the stop before are what the lines
    // are compared with, until the next one. What this window changed itself
    // (an edit, an option that reads more registers) is no stop.
    std::array<uint32_t, RegisterRows> now{};
    for (int row = 0; row < RegisterRows; ++row) now[row] = ValueOfRow(row);
    if (!HaveStop) {
        BeforeStop = AtStop = now;
        HaveStop = true;
    } else if (now != AtStop) {
        BeforeStop = AtStop;
        AtStop = now;
    }
    TSubWindow::UpdateList(1);
}

void TRegWindow::EditLine(int action, bool repaintRow) {
    if (!CheckNotRunning()) return;
    const int written = EditRegWindowLine(0, action, static_cast<int>(CursorLine()));
    NoteOwnChange();
    if (written == 0) {
        SysBeep();
        return;
    }
    if (repaintRow) {
        RedrawCursor(CursorRow, TopItem);
        return;
    }
    // The dialog wrote a register: this window's lines and the windows that
    // read the registers (the frame of the locals, the call chain, the stack)
    // show the new value, the code windows a new PC.
    static const uint8_t kinds[] = {KindRegister, KindLocal, KindBacktrace, KindStack, KindWatch, KindCode, KindCode1, 0xFF};
    RefreshWindows(kinds);
}

void TRegWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    DoCommand(CmRegisterChange);
}

bool TRegWindow::DoCommand(int command) {
    switch (command) {
    case CmRegisterChange: EditLine(0, false); return true;   // action 0: the register dialog
    case CmRegisterZero: EditLine(RegSyncZero, true); return true;
    case CmRegisterIncrement: EditLine(RegSyncIncrement, true); return true;
    case CmRegisterDecrement: EditLine(RegSyncDecrement, true); return true;
    default: break;
    }
    if (const OptionCommand* o = FindOption(command)) {
        if (o->CheckRun && !CheckNotRunning()) return true;
        ProjectValues.OptWin[OptWinRegister] = ToggleRegisterLineOptions(o->Bit);
        if (o->Relayout) {
            ItemCount = static_cast<uint32_t>(LayoutRegWindow());
            NoteOwnChange();
            UpdateList(1);
        } else {
            Repaint();
        }
        return true;
    }
    return TSubWindow::DoCommand(command);
}

ListCommandState TRegWindow::QueryCommand(int command) {
    const bool stopped = !(TargetRunState & 1);
    switch (command) {
    case CmRegisterChange:
    case CmRegisterZero: return {stopped, false};
    case CmRegisterIncrement:
    case CmRegisterDecrement: return {stopped && std::strcmp(CursorLineText, "F") != 0, false};
    default: break;
    }
    if (const OptionCommand* o = FindOption(command))
        return {!o->AlwaysDisabled && stopped, command != CmRegisterFloatGroup && (RegWindowOptions & o->Bit) != 0};
    return TSubWindow::QueryCommand(command);
}
