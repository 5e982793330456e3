// The register window: the CPU registers as the register line builders
// format them, with the registers that changed at the last stop emphasised;
// change, zero, increment and decrement the register under the cursor, and
// the display options.
#pragma once
#include <array>

#include "target/registers.h"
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

    // The register row a window line shows, or -1 (headings, lines of other groups).
    int RegisterRowOfLine(int line) const;
    // Whether the register of a line differs from its value at the stop before the last.
    bool Changed(int line) const;

private:
    void EditLine(int action, bool repaintRow);
    // The register values at the last stop and at the stop before it.
    std::array<uint32_t, RegisterRows> AtStop{}, BeforeStop{};
    bool HaveStop = false;
    // Takes the values the window itself changed into those of the last stop.
    void NoteOwnChange();
};
