// The stack, backtrace and break-point windows: lines of the target's line
// builders; the backtrace window jumps the code window to a caller and the
// break window sets, toggles, deletes, saves and loads break points, all
// through the core's services and events.
#pragma once
#include "windows/listwindow.h"
#include "uilogic/commandids.h"

// Options of the backtrace window: bit 0 the source column, bit 1 the address word.
extern uint16_t BacktraceWindowOptions;

class TStackWindow : public TSubWindow {
public:
    TStackWindow(QWidget* parent, const QString& title);
    const char* GetClassName() const override { return "StackWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    void OnF6() override { DoCommand(CmStackSymbols); }
    void OnF7() override { DoCommand(CmStackAddresses); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;
};

class TBtraceWindow : public TSubWindow {
public:
    TBtraceWindow(QWidget* parent, const QString& title);
    const char* GetClassName() const override { return "BtraceWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    void UpdateList(int rescale) override;
    void EvMDIActivate(bool activated) override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void EvChar(int ch) override;
    void OnF6() override { DoCommand(CmInspectLine); }
    void OnF7() override { DoCommand(CmBacktraceAddress); }
    void OnF9() override { DoCommand(CmBacktraceSource); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;
    void JumpToFrame();
    void FullBacktraceLine(char* out, size_t size, int line);
};

class TBreakWindow : public TSubWindow {
public:
    TBreakWindow(QWidget* parent, const QString& title);
    uint16_t LineCountWord = 0;
    // The break action this window posted last (0x10000 | its argument),
    // until a refresh that is no answer of the core's; 0 none.
    uint32_t PostedAction = 0;

    const char* GetClassName() const override { return "BreakWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    void UpdateList(int rescale) override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void OnIns() override { DoCommand(CmBreakAdd); }
    void OnDel() override { DoCommand(CmBreakDelete); }
    void OnF3() override { DoCommand(CmBreakDeleteAll); }
    void OnF4() override { DoCommand(CmBreakSave); }
    void OnF6() override { DoCommand(CmBreakLoad); }
    void OnF7() override { DoCommand(CmAccessBreak); }
    void OnF9() override { DoCommand(CmBreakToggle); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;
    // The text of CmBreakToggle as the menu shows it for the bar line.
    const char* ToggleText();
    void PostBreakRequest(uint16_t flags);
    // The line under the bar and the number of execution break points.
    uint32_t BarLine() const { return TopItem + (BarRow ? BarRow - 1u : 0u); }
    uint32_t BreakCount() const;

private:
    void Recount();
    void SetBreakPoint();
};
