/*
 * Shows the register lines a RegisterView builds and runs the commands on the line under the
 * cursor. View.Layout() gives the line count, GetLine fetches text and colour row by row, and
 * EditLine changes a register and then redraws either that row or a fixed list of window kinds.
 * The display options are bits toggled through a table and kept in the project's option word. The
 * constructor applies them before the first layout, because some of them change the number of
 * lines.
 */
#include "windows/registerwindow.h"

#include <cstring>

#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/stackops.h"
#include "uilogic/projectfile.h"

namespace {

constexpr int OptWinRegister = 0;

// The option commands: the bit each toggles, whether it changes the line count.
struct OptionCommand {
    int Command;
    uint16_t Bit;
    // When set, the line count is worked out again after the toggle; otherwise a repaint is
    // enough.
    bool Relayout;
    // When set, the toggle is refused unless CommandMayTouchTarget() agrees.
    bool CheckRun;
    // Makes QueryCommand report the command as disabled even while the target is stopped.
    bool AlwaysDisabled;
};
constexpr OptionCommand OptionCommands[] = {
    {CmRegisterDecimal, RegisterOptionDecimal, false, true, false},      {CmRegisterSymbols, RegisterOptionSymbol, false, true, false},
    {CmRegisterMemory, RegisterOptionMemoryWord, false, true, false},   {CmRegisterSystemGroup, RegisterOptionSystemGroup, true, true, false},
    {CmRegisterExtGroup, RegisterOptionExtGroup, true, true, true},       {CmRegisterOtherGroup, 0x0800, true, true, true},
    {CmRegister64Bit, RegisterOption64Bit, true, false, false},        {CmRegisterFloatGroup, RegisterOptionFloatGroup, true, true, true},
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
    ItemCount = View.Layout();
    ApplyLayout(0);
}

uint16_t TRegWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    const ListRow r = View.Row(static_cast<uint32_t>(line), row == CursorRow);
    CopyLineText(buffer, LineBufferSize, r.Text.c_str());
    // The text of the bar row is kept for QueryCommand, which compares it with "F" to disable
    // increment and decrement on that line.
    if (r.Colour == ColourBar) CopyLineText(CursorLineText, sizeof CursorLineText, r.Text.c_str());
    return r.Colour;
}

void TRegWindow::UpdateList(int) {
    ItemCount = View.Layout();
    View.NoteRefresh();
    TSubWindow::UpdateList(1);
}

// The edit applies to the cursor line, and a result of 0 means nothing was written and only beeps.
// Zero, increment and decrement pass repaintRow and redraw one row; the dialog passes false and
// refreshes the other windows too.
void TRegWindow::EditLine(RegisterEdit edit, bool repaintRow) {
    if (!CommandMayTouchTarget()) return;
    const int written = EditRegisterLine(edit, static_cast<int>(CursorLine()));
    View.NoteOwnChange();
    if (written == 0) {
        SoundBeep();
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
    case CmRegisterChange: EditLine(RegisterEdit::Dialog, false); return true;
    case CmRegisterZero: EditLine(RegisterEdit::Zero, true); return true;
    case CmRegisterIncrement: EditLine(RegisterEdit::Increment, true); return true;
    case CmRegisterDecrement: EditLine(RegisterEdit::Decrement, true); return true;
    default: break;
    }
    if (const OptionCommand* o = FindOption(command)) {
        // A refused toggle still returns true, so the command counts as handled and does not go on
        // to the base class.
        if (o->CheckRun && !CommandMayTouchTarget()) return true;
        ProjectValues.OptWin[OptWinRegister] = ToggleRegisterLineOptions(o->Bit);
        if (o->Relayout) {
            ItemCount = View.Layout();
            View.NoteOwnChange();
            UpdateList(1);
        } else {
            Repaint();
        }
        return true;
    }
    return TSubWindow::DoCommand(command);
}

ListCommandState TRegWindow::QueryCommand(int command) {
    const bool stopped = !TargetRunsNow();
    switch (command) {
    case CmRegisterChange:
    case CmRegisterZero: return {stopped, false};
    case CmRegisterIncrement:
    case CmRegisterDecrement: return {stopped && std::strcmp(CursorLineText, "F") != 0, false};
    default: break;
    }
    // The second value is the check mark, taken from the option's bit; the float group command is
    // never shown checked.
    if (const OptionCommand* o = FindOption(command))
        return {!o->AlwaysDisabled && stopped, command != CmRegisterFloatGroup && (RegisterLineOptions() & o->Bit) != 0};
    return TSubWindow::QueryCommand(command);
}
