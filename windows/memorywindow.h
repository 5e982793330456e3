// The memory window: target memory as a dump, one line per number of units
// over the accessible range that holds the shown address, a column cursor on
// one unit with horizontal scrolling, the unit and radix commands, and the
// address and data dialogs.
#pragma once
#include <string>
#include <vector>

#include "uilogic/commandids.h"
#include "uilogic/memoryview.h"
#include "windows/listwindow.h"

class TMemoryWindow : public TSubWindow {
public:
    TMemoryWindow(QWidget* parent, const QString& title);

    uint16_t VisibleUnits = 1;
    MemoryView Mem;
    std::vector<std::string> AddressHistory, DataHistory;
    char CursorUnitText[LineBufferSize] = {};
    uint32_t EditAddress = 0;

    const char* GetClassName() const override { return "MemoryWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    int GetScreenLine(int row) override;
    void PaintLine(int row) override;
    int AfterCursorMove(int mode) override;
    void GotoItem() override;
    void EvLButtonUp(int x, int y, uint16_t modifiers) override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void EvChar(int ch) override;
    void OnF6() override { DoCommand(CmMemoryChange); }
    void OnF7() override { DoCommand(CmMemoryAddress); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;

    // Shows an address (count 0 keeps the units per line): 1 shown, 0 refused.
    int SetAddress(uint32_t address, uint32_t count);
    void SetUnit(uint32_t kind);
    void SetRadix(uint8_t radix);
    int UnitColumn() const;
    uint32_t LineBytes() const { return Mem.LineBytes(); }
    // The address of the cursor's unit and its text, for the data dialog.
    void GetEditTarget(std::string* address, std::string* data);
    // The dialogs' OK: true when the dialog may close (address) or the
    // data was written (data).
    bool AddressOk(const std::string& address, const std::string& count);
    bool DataOk(std::string* address, std::string* data);
    void AddressDialog();
    void DataDialog();

private:
    void ColumnLayout();
    void Relayout(uint32_t top);
};

// The core's request to show memory (request 28 for the memory window): the
// memory window moves to the address; a count of 0 keeps its units per line.
void ShowMemoryAt(uint32_t address, uint32_t count);
