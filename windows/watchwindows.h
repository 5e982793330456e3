// The watch and local windows: the lines of the variable-list builders,
// structures and arrays expanded in place; inspect and watch requests to the
// core, watches added through the dialog and cancelled.
#pragma once
#include "uilogic/varlistview.h"
#include "windows/listwindow.h"
#include "uilogic/commandids.h"

// What the two windows share: the lines of one variable list.
class TVarListWindow : public TSubWindow {
public:
    TVarListWindow(QWidget* parent, const QString& title, uint16_t kind, VarList list);

    uint16_t GetLine(int row, int line, char* buffer) override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void EvChar(int ch) override;

    const VarList List;
    virtual bool MayInspect() { return true; }
    virtual bool MayWatch() { return true; }
    std::string CursorExpression(bool applies);
    void InspectLine();
    void WatchLine();
    std::string CursorText();
    // Whether the cursor line can be expanded or collapsed.
    bool Expandable();
};

class TWatchWindow : public TVarListWindow {
public:
    TWatchWindow(QWidget* parent, const QString& title);

    char CursorLineText[LineBufferSize] = {};

    const char* GetClassName() const override { return "WatchWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    void UpdateList(int rescale) override;
    bool MayInspect() override;
    bool MayWatch() override;
    void OnIns() override { DoCommand(CmWatchAdd); }
    void OnDel() override { DoCommand(CmWatchCancel); }
    void OnF3() override { DoCommand(CmWatchCancelAll); }
    void OnF6() override { DoCommand(CmInspectLine); }
    void OnF7() override { DoCommand(CmWatchLine); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;

    bool IsWatchLine(uint32_t line) const { return IsWatchOwnLine(line); }
    void AddWatches();
    void CancelWatch(bool all);
};

class TLocalWindow : public TVarListWindow {
public:
    TLocalWindow(QWidget* parent, const QString& title);

    const char* GetClassName() const override { return "LocalWindow"; }
    void UpdateList(int rescale) override;
    void OnF6() override { DoCommand(CmInspectLine); }
    void OnF7() override { DoCommand(CmWatchLine); }
    void OnF9() override { DoCommand(CmLocalOffsets); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;
};


