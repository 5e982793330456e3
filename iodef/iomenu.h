// The I/O window's menu: its commands' ids and texts, which the window and
// the frame's menu bar (where the menu is merged while the window is
// active) both name.
#pragma once
#include <cstdint>

// Commands 499-502 of the window's menu.
enum IoTreeCommandId : uint16_t {
    IoCmdShortNames = 499, IoCmdFullNames = 500, IoCmdShowHelp = 501, IoCmdReload = 502,
};
// The window's menu (merged into the frame's menu bar while it is active).
struct IoMenuCommandRow {
    uint16_t Id;
    const char* Text;   // UTF-8
};
constexpr IoMenuCommandRow IoWindowMenu[] = {
    {IoCmdShortNames, "略称(&N)"},
    {IoCmdFullNames, "名称(&T)"},
    {IoCmdShowHelp, "説明文の表示(&H)"},
    {IoCmdReload, "定義ﾌｧｲﾙの読込み(&L)"},
};
