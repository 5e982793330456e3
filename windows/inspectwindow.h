// The inspect windows: one C value, a heading line with the expression and
// its value and one line per member or element, chained so that closing or
// re-activating one closes those opened after it; inspect deeper, watch,
// view, narrow an array to an index range and assign a new value.
#pragma once
#include <QPointer>
#include <string>
#include <vector>

#include "uilogic/inspectview.h"
#include "windows/listwindow.h"
#include "uilogic/commandids.h"

extern uint16_t InspectRadix;
extern std::vector<std::string> InspectRangeHistory, InspectChangeHistory;
extern std::string LastInspectExpr;
extern uint32_t LastInspectCount;

class TInsWindow : public TSubWindow {
public:
    // The heading text and the expression of the value the last evaluation
    // described (its expansion note).
    TInsWindow(QWidget* parent, const QString& title, const char* heading, const char* expression);
    ~TInsWindow() override;

    // The window that was active when this one was opened; gone with it.
    QPointer<TDVWindow> Opener;
    InspectView View;

    const char* GetClassName() const override { return "InsWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    void Refresh() override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void EvChar(int ch) override;
    void EvMDIActivate(bool activated) override;
    void OnF2() override {}
    void OnF5() override { DoCommand(CmInspectRadix); }
    void OnF6() override { DoCommand(CmInspectLine); }
    void OnF7() override { DoCommand(CmWatchLine); }
    void OnF8() override { DoCommand(CmInspectView); }
    void OnF9() override { DoCommand(CmInspectRange); }
    void OnF10() override { DoCommand(CmInspectChange); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;

    // The child expression and line text of the cursor line.
    void BuildCursorExpression(std::string* expression, std::string* text);
    // Range "first[,last]" and assignment: 1 done, 0 refused.
    int SetRange(const char* text);
    int ChangeValue(const char* text);
    void InspectCursorLine();
    void RangeDialog();
    void ChangeDialog();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void ShowOpener();

private:
    QPoint CreatePoint;
    bool Placed = false;
};
