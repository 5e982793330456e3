#include "iodef/iotree.h"

#include <algorithm>
#include <cstring>

#include "base/report.h"
#include "base/strings.h"
#include "iodef/iodetail.h"

IoWindowSettingsRec IoWindowSettings = {0, 0, 200};

void ResetIoTreeState() {
    IoWindowSettings = {0, 0, 200};
    SelectedIORegister = {};
    IoViewState = {};
    IoViewHooks = {};
}
SelectedIORegisterRec SelectedIORegister = {};
IoViewStateRec IoViewState = {};
IoViewHooksRec IoViewHooks;

namespace {

bool NodeExists(uint16_t node) { return node != 0 && node < IoDefState.NextNode; }

void SetSelectedNodeSetting(uint16_t node) {
    IoWindowSettings.Word = static_cast<uint16_t>((IoWindowSettings.Word & ~IoSelectedNodeMask) | node);
}

// The tree position that shows the revealed node of the settings at the top.
// A register or layout whose detail does not load (a project saved with it,
// or a file changed since) would record its error at once and take the tree
// with it, at every start: the definitions are loaded afresh and the cursor
// goes to the root instead.
uint32_t RevealSavedNode(uint32_t* topItem) {
    uint16_t line = 0;
    const uint16_t node = IoWindowSettings.Word & IoSelectedNodeMask;
    uint32_t count = IoDefRevealNode(node, &line);
    if (line && !(IoDefNode(node)->Flags & IoNodeGroup) && IoDefLoadRegister(node, 1) != 0) {
        SetSelectedNodeSetting(0);
        IoDefLoad();
        count = IoDefCountLines();
        line = 0;
    }
    *topItem = line ? line - 1u : 0u;
    return count;
}

}  // namespace

std::string IoPoolText(IoDefStringHandle handle) {
    char text[200];
    return IoDefString(handle, text);
}

void FormatIOTreeLine(uint16_t node, std::string& out, int mode) {
    out.clear();
    if (!NodeExists(node)) return;
    const IoDefNodeRec& n = *IoDefNode(node);
    const bool group = n.Flags & IoNodeGroup;
    const bool help = mode == IoLineTree && n.HelpOffset != 0;
    const uint16_t level = mode == IoLineTree ? n.Level : 0;
    const size_t nameColumn = 3 + 2u * level;
    out.assign(nameColumn, ' ');
    if (group && mode != IoLineHeading) {
        out[nameColumn - 2] = mode == IoLineMember || n.Collapsed ? '+' : '-';
        if (help) out[nameColumn - 3] = '*';
    } else if (help) {
        out[nameColumn - 1] = '*';
    }
    out += IoPoolText(IoWindowSettings.Word & IoFullNamesBit ? n.Title : n.Name);
}

uint16_t IoNodeFirstChild(uint16_t node) { return NodeExists(node) ? IoDefNode(node)->FirstChild : 0; }

uint16_t IoNodeParent(uint16_t node, uint16_t* index) {
    if (!NodeExists(node)) return 0;
    uint16_t cur = node, links = 0;
    for (uint16_t p = IoDefNode(node)->Previous; p; p = IoDefNode(p)->Previous) {
        if (IoDefNode(p)->FirstChild == cur) {
            *index = links;
            return p;
        }
        cur = p;
        ++links;
    }
    return 0;
}

uint16_t IoNodeNthSibling(uint16_t node, uint16_t n) {
    while (node && n--) node = NodeExists(node) ? IoDefNode(node)->Next : 0;
    return NodeExists(node) ? node : 0;
}

uint16_t IoTreeLineToNode(uint32_t line) {
    if (line >= 0xFFFF) return 0;
    uint16_t node = 0;
    IoDefNodeAtLine(static_cast<uint16_t>(line + 1), &node);
    return node;
}

namespace {

// The register's value from the target. A read that fails (the register lies
// outside the accessible ranges, or the emulator refuses it) gives no value:
// the view shows it as not read, and the status line says why.
bool ReadRegisterValue() {
    IoDefNodeRec& n = SelectedIORegister.Node;
    const int16_t size = static_cast<int16_t>(n.Size);
    const uint32_t value = n.Flags & IoNodeSecondAddress ? IoDefReadRegister2(n.SecondAddress, size)
                                                         : IoDefReadRegister(n.Address, size);
    if (IoDefAccessFailed()) {
        n.DefaultValue = 0;
        n.Flags |= IoFlagNotRead;
        ReportIoAccessError();
        return false;
    }
    n.DefaultValue = value;
    return true;
}

}  // namespace

void ReportIoAccessError() {
    if (IoViewHooks.Status) IoViewHooks.Status(LoadMessageString(MsgBusError));
}

void ReadSelectedIORegister() {
    if (SelectedIORegister.Node.Flags & IoFlagNoAutoRead) return;
    ReadRegisterValue();
}

void RefreshSelectedIORegister() {
    IoDefNodeRec& n = SelectedIORegister.Node;
    const uint16_t keep = n.Flags & IoFlagNoAutoRead;
    n.Flags &= static_cast<uint16_t>(~IoFlagNoAutoRead);
    // The value is known now, unless the read failed.
    if (ReadRegisterValue()) n.Flags &= static_cast<uint16_t>(~IoFlagNotRead);
    n.Flags |= keep;
}

IoWriteResult WriteSelectedIORegister() {
    IoDefNodeRec& n = SelectedIORegister.Node;
    // A value never read nor entered is not the register's: writing it would
    // put an invented value into the target.
    if (n.Flags & IoFlagNotRead) return IoWriteNotRead;
    const int16_t size = static_cast<int16_t>(n.Size);
    const bool second = n.Flags & IoNodeSecondAddress;
    auto failed = [] {
        ReportIoAccessError();
        return IoWriteFailed;
    };
    // Both addresses take the value or neither does.
    if (!IoDefRegisterAccessible(n.Address, size) || (second && !IoDefRegisterAccessible(n.SecondAddress, size)))
        return failed();
    IoDefWriteRegister(n.Address, n.DefaultValue, size);
    if (IoDefAccessFailed()) return failed();
    if (second) {
        // Two addresses (a write-only latch and its read-back port): both
        // take the value, and nothing is read back.
        IoDefWriteRegister2(n.SecondAddress, n.DefaultValue, size);
        if (IoDefAccessFailed()) return failed();
    } else if (!(n.Flags & IoFlagNoAutoRead)) {
        // A register that is never read on its own (reading it takes a
        // character or clears a flag) is not read back either.
        ReadRegisterValue();
    }
    return IoWriteDone;
}

uint32_t IoTreeOpen(uint32_t* topItem) {
    IoInfoCreate();
    IoDefLoad();
    IoViewState.Closing = 0;
    SelectedIORegister.ViewMode = IoViewNothing;
    SelectedIORegister.LastNode = 0;
    return RevealSavedNode(topItem);
}

uint32_t IoTreeReload(uint32_t* topItem) {
    IoDefLoad();
    SelectedIORegister.ViewMode = IoViewNothing;
    // Nodes are numbered afresh: the same number may now name another item.
    SelectedIORegister.LastNode = 0;
    uint32_t count = RevealSavedNode(topItem);
    IoInfoClearGrid(3);   // the next paint draws every cell
    return count;
}

void IoTreeClose() {
    IoDefClose();
    IoInfoDestroy();
}

void IoTreeSelectLine(uint32_t line) {
    SelectedIORegisterRec& s = SelectedIORegister;
    const uint16_t node = IoTreeLineToNode(line);
    if (!node) return;
    const bool newNode = node != s.LastNode;
    if (IoDefNode(node)->Flags & IoNodeGroup) {
        if (s.ListedGroup != IoListedByPane && s.ListedGroup != node) IoViewState.MemberRow = 1;
        s.ListedGroup = node;
        s.ViewMode = IoViewMembers;
        s.Node = *IoDefNode(node);
        if (newNode) IoInfoResetView();
    } else {
        IoViewState.MemberRow = 1;
        if (IoDefLoadRegister(static_cast<uint16_t>(line + 1), 0) == 0) {
            if (newNode) {
                s.Node = *IoDefNode(node);
                if (!(s.Node.Flags & IoNodeLayout)) {
                    ReadSelectedIORegister();
                    s.Node.FirstStrItem = 0;
                }
                // A new item starts at the origin of a fresh view. A refresh
                // of the same item keeps its edited value and its scrolling.
                IoInfoResetView();
            }
            s.ViewMode = IoViewDetail;
        } else {
            // The pane shows the error. The node is not kept as the
            // selection: a reload or the next start would select it again
            // and lose the tree again; they show the item selected before.
            s.ViewMode = IoViewNothing;
            s.LastNode = 0;
            IoInfoRedraw(false);
            return;
        }
    }
    s.LastNode = node;
    SetSelectedNodeSetting(node);
    IoInfoRedraw(false);
}

uint16_t IoTreeGetLine(uint16_t row, uint16_t cursorRow, uint32_t line, uint32_t itemCount, std::string& text) {
    text.clear();
    if (itemCount == 0) {
        SelectedIORegister.ViewMode = IoViewNothing;
        return 7;
    }
    const uint16_t node = IoTreeLineToNode(line);
    if (!node) return 7;
    FormatIOTreeLine(node, text, IoLineTree);
    if (row != cursorRow) return 7;
    IoTreeSelectLine(line);
    return 0x70;
}

uint32_t IoTreeToggleLine(uint32_t line, uint32_t itemCount) {
    const uint16_t node = IoTreeLineToNode(line);
    if (!node || !(IoDefNode(node)->Flags & IoNodeGroup)) return itemCount;
    const uint16_t visible = static_cast<uint16_t>(line + 1);
    return IoDefNode(node)->Collapsed ? IoDefExpandLine(visible) : IoDefCollapseLine(visible);
}

IoCommandState IoTreeCommandState(uint16_t id) {
    const bool full = IoWindowSettings.Word & IoFullNamesBit;
    switch (id) {
    case IoCmdShortNames: return {true, !full};
    case IoCmdFullNames: return {true, full};
    case IoCmdShowHelp:
        return {SelectedIORegister.ViewMode != IoViewNothing && SelectedIORegister.Node.HelpOffset != 0, false};
    case IoCmdReload: return {true, false};
    default: return {false, false};
    }
}

bool IoTreeSetFullNames(bool full) {
    const bool now = IoWindowSettings.Word & IoFullNamesBit;
    if (now == full) return false;
    IoWindowSettings.Word ^= IoFullNamesBit;
    return true;
}

bool IoTreeHelpRequest(IoHelpRequest& request) {
    const IoDefNodeRec& n = SelectedIORegister.Node;
    if (SelectedIORegister.ViewMode == IoViewNothing || n.HelpOffset == 0) return false;
    request.Title = IoPoolText(IoWindowSettings.Word & IoFullNamesBit ? n.Title : n.Name);
    request.HelpOffset = n.HelpOffset;
    request.X = n.HelpColumn * IoInfo.CharWidth;
    request.Y = n.HelpRow * IoInfo.LineHeight;
    request.Width = (n.LongestHelpLine + 1) * IoInfo.CharWidth;
    request.Height = (n.HelpLines + 1) * IoInfo.LineHeight;
    request.FromPane = false;
    return true;
}

std::vector<std::string> IoHelpLines(uint32_t helpOffset) {
    std::vector<std::string> lines;
    if (!helpOffset) return lines;
    IoDefSeek(helpOffset);
    char buffer[201];
    for (int n = 0; n < 1000; ++n) {   // a help list ends; the bound only guards a broken file
        int last = IoDefNextHelpString(buffer, 200);
        lines.emplace_back(buffer);
        if (last) break;
    }
    return lines;
}

IoSearchResult IoTreeSearch(uint32_t startLine, const char* pattern, bool forward) {
    IoSearchResult r{false, 0, 0, 0, 0};
    const size_t length = std::strlen(pattern);
    if (!length) return r;
    int32_t node = IoTreeLineToNode(startLine);
    if (!forward && node <= 1) return r;
    const int32_t end = IoDefNodeHigh + 1;
    std::string text;
    for (node += forward ? 1 : -1; node >= 1 && node < end; node += forward ? 1 : -1) {
        FormatIOTreeLine(static_cast<uint16_t>(node), text, IoLineTree);
        for (size_t i = 0; i + length <= text.size();) {
            if (std::memcmp(text.data() + i, pattern, length) == 0) {
                uint16_t line = 0;
                r.ItemCount = IoDefRevealNode(static_cast<uint16_t>(node), &line);
                r.Found = line != 0;
                r.Node = static_cast<uint16_t>(node);
                r.Line = line ? line - 1u : 0u;
                r.Column = static_cast<uint16_t>(i);
                return r;
            }
            i += IsDoubleByteLead(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
        }
    }
    return r;
}

IoScrollBarView IoTreeScrollBar(uint16_t& state, uint32_t itemCount, uint16_t visibleRows, uint32_t topItem) {
    IoScrollBarView v{false, false, 0};
    if (itemCount > visibleRows || topItem != 0) {
        v.SetRange = !(state & 1);
        state = 3;
    } else {
        state &= static_cast<uint16_t>(~2);
    }
    v.Visible = state & 2;
    if (state == 3) {
        v.Position = topItem + visibleRows >= itemCount
                         ? 1000
                         : static_cast<uint16_t>(static_cast<uint64_t>(topItem) * 1000 / (itemCount - visibleRows));
    }
    return v;
}

IoTreeCursor IoTreeCursorFor(uint32_t line, uint32_t topItem, uint16_t visibleRows) {
    if (line >= topItem && line < topItem + visibleRows)
        return {static_cast<uint16_t>(line - topItem), topItem};
    return {0, line};
}

IoSplitterDrag IoSplitterBegin(int32_t separatorLeft, int32_t separatorWidth, int32_t clientLeft, int32_t clientRight,
                               int32_t averageCharWidth, int32_t vScrollWidth) {
    IoSplitterDrag d;
    d.SepWidth = separatorWidth;
    d.DragX = separatorLeft + separatorWidth / 2;
    d.MinX = clientLeft + 5 * averageCharWidth;
    d.MaxX = clientRight - vScrollWidth - 5 * averageCharWidth;
    return d;
}

void IoSplitterMove(IoSplitterDrag& drag, int32_t pointerX) {
    // A window too narrow for both limits keeps the splitter at the left one.
    const int32_t x = std::max(drag.MinX, std::min(pointerX, drag.MaxX));
    drag.DragX = x + drag.SepWidth / 2;
}

uint32_t IoSplitterRelease(const IoSplitterDrag& drag, int32_t clientLeft) {
    const int32_t x = std::max(0, drag.DragX - drag.SepWidth / 2 - clientLeft);
    IoWindowSettings.TreeWidth = static_cast<uint16_t>(x);
    return static_cast<uint32_t>(x);
}

IoPaneLayout IoLayoutPanes(uint32_t treeWidth, int32_t clientWidth, int32_t clientHeight, int32_t vScrollWidth,
                           int32_t averageCharWidth) {
    IoPaneLayout l;
    // The splitter stays within the drag's limits of the window as it is
    // now (a drop in a wider window, a project saved so); the saved
    // position is kept for a wider window again.
    const int32_t least = 5 * averageCharWidth;
    const int32_t most = clientWidth - vScrollWidth - 5 * averageCharWidth;
    const int32_t tree = std::max(least, std::min(static_cast<int32_t>(std::min<uint32_t>(treeWidth, 0x7FFFFFFF)), most));
    l.TreeWidth = tree;
    const int32_t infoX = tree + static_cast<int32_t>(IoSplitterWidth);
    l.Info = {infoX, 0, clientWidth - infoX + 1, clientHeight};
    l.Separator = {tree, 0, static_cast<int32_t>(IoSplitterWidth), clientHeight};
    l.ScrollBar = {tree - vScrollWidth, 0, vScrollWidth, clientHeight};
    return l;
}

void IoSettingsToOptWin(uint16_t* word, uint16_t* position) {
    *word = IoWindowSettings.Word;
    *position = static_cast<uint16_t>(IoWindowSettings.TreeWidth);
}

void IoSettingsFromOptWin(uint16_t word, uint16_t position) {
    IoWindowSettings.Word = word;
    IoWindowSettings.TreeWidth = position;
}
