// The register window: the CPU registers as the register line builders
// format them, with the registers that changed at the last stop emphasised;
// change, zero, increment and decrement the register under the cursor, and
// the display options.
#pragma once
#include "uilogic/registerview.h"
#include "windows/listwindow.h"
#include "uilogic/commandids.h"

class TRegWindow : public TSubWindow {
public:
    TRegWindow(QWidget* parent, const QString& title);

    char CursorLineText[LineBufferSize] = {};

    const char* GetClassName() const override { return "RegWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    void UpdateList(int rescale) override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void OnF3() override { DoCommand(CmRegisterZero); }
    void OnF6() override { DoCommand(CmRegisterSymbols); }
    void OnF7() override { DoCommand(CmRegisterMemory); }
    void OnF9() override { DoCommand(CmRegisterDecimal); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;

    // Whether the register of a line differs from its value at the stop before the last.
    bool Changed(int line) const { return View.Changed(line); }

private:
    void EditLine(RegisterEdit edit, bool repaintRow);
    RegisterView View;
};
