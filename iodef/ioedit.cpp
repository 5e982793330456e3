/*
 * Turns mouse, key and menu events in the detail pane into changes of the selection, the register
 * value or the view. A mouse position becomes a grid cell and a key goes to the handler for
 * members, layout or register. An edit runs through a menu and then an input box, whose text is
 * parsed into IoInfo.EditValue while the box is open. The caller must therefore set EditRadix,
 * EditShift and EditMask before the box runs, and reads EditValue only after it was accepted. The
 * drawing, menus, clipboard and tree lie behind IoViewHooks, and a hook that is not set counts as
 * a cancelled action.
 */
#include "iodef/ioedit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/strings.h"

namespace {

IoInfoStateRec& P = IoInfo;
SelectedIORegisterRec& Sel = SelectedIORegister;

// Texts longer than this are refused rather than cut (a cut number would be
// another number).
constexpr size_t InputTextMax = 99;

// The result is kept in KeyHandled until the key is released. KeyPassed forwards both the press
// and the release to the window's hooks, and KeyDone makes IoInfoKeyDown rebuild the view. The
// last two do neither, because the focus or the shown node has changed.
enum KeyResult : uint16_t { KeyPassed = 0, KeyDone = 1, KeyWentToNode = 2, KeyLeftPane = 3 };

bool IsLayout() { return Sel.Node.Flags & IoNodeLayout; }
// Sizes other than 1 and 2 count as 4 bytes, so masks, digit counts and columns derived from the
// size stay within 32 bits.
uint16_t RegisterSize() { return Sel.Node.Size == 1 || Sel.Node.Size == 2 ? Sel.Node.Size : 4; }
uint16_t ValueColumn() { return IoFieldValueColumn + Sel.Node.NameOverflow; }
// Four bytes are a case of their own because shifting a 32-bit number by 32 is undefined. Size 2
// gives 0xFFFF.
uint32_t SizeMask(uint16_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

// The ones of a field's width: a typed value may not be wider than its field.
uint32_t FieldWidthMask(uint32_t fieldMask) {
    int bits = 0;
    // Each round clears the lowest set bit, so the loop counts the ones even when the mask has
    // gaps: 0x0000A0F0 has six ones and gives 0x3F. A zero mask gives 0.
    for (uint32_t m = fieldMask; m; m &= m - 1) ++bits;
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Digits of a number in a radix (at least one).
uint16_t DigitsOf(uint64_t value, unsigned radix) {
    uint16_t digits = 1;
    while (value >= radix) {
        value /= radix;
        ++digits;
    }
    return digits;
}

std::string Hex(uint32_t value, int digits) {
    char text[12];
    // The width only pads and never cuts, so a caller with a narrower register must mask the value
    // first, as ChangeData does.
    std::snprintf(text, sizeof text, "%0*lX", digits, static_cast<unsigned long>(value));
    return text;
}

// Handlers also call this before they open a menu or a box, so the grid already holds the new
// selection while the user decides.
void Rebuild() {
    IoInfoBeginDraw();
    IoInfoBuildView();
    IoInfoEndDraw();
}

void UpdateTree() {
    if (IoViewHooks.UpdateTree) IoViewHooks.UpdateTree(1);
}

// True means that the text was accepted. For a number, P.EditValue then holds the parsed result;
// after a cancel it may still hold an older one and must not be used.
bool RunInput(uint16_t column, uint16_t row, uint16_t width, const std::string& text, uint16_t maxLength) {
    if (!IoViewHooks.RunInputBox) return false;
    return IoViewHooks.RunInputBox(IoInputBoxAt(column, row, width, text, maxLength));
}

// Both ends count. The bounds are signed and wider than the cell so that an empty text matches
// nothing: start 20 and length 0 give the range 20 to 19.
bool Within(uint16_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

void ClearNotRead() { Sel.Node.Flags &= static_cast<uint16_t>(~IoFlagNotRead); }

// WR and the menu's write: the value goes to the target, or the status line
// says why it does not.
void WriteRegister() {
    switch (WriteSelectedIORegister()) {
    // Changed is cleared only here. After a refusal or a failure the edit still counts as not
    // written, so the user can try again.
    case IoWriteDone: P.Changed = 0; break;
    case IoWriteNotRead:
        if (IoViewHooks.Status) IoViewHooks.Status(CoreText(IoNotReadWriteText));
        if (IoViewHooks.Beep) IoViewHooks.Beep();
        break;
    case IoWriteFailed:   // reported; the value stays as edited
        if (IoViewHooks.Beep) IoViewHooks.Beep();
        break;
    }
}

// Address change: the address of the selection and of its node, then a read.
void ChangeAddress(bool readWhenCancelled) {
    P.EditRadix = 16;
    P.EditShift = 0;
    P.EditMask = 0xFFFFFFFF;
    if (RunInput(IoDataColumn, 1, 9, Hex(Sel.Node.Address, 8), 9)) {
        Sel.Node.Address = P.EditValue;
        // The selection holds its own copy of the node, so the tree's record has to take the
        // address as well, or the two would differ.
        if (IoDefNodeRec* node = IoDefNode(Sel.LastNode)) node->Address = P.EditValue;
    } else if (!readWhenCancelled) {
        // A click on the address that is cancelled changes nothing. The context menu passes true,
        // and then the register is read again at its old address even after a cancel.
        return;
    }
    RefreshSelectedIORegister();
    P.Changed = 0;
}

void ChangeData() {
    const uint16_t size = RegisterSize();
    P.EditRadix = 16;
    P.EditShift = 0;
    // For a 2-byte register the mask is 0xFFFF, the text has four digits and the box is five
    // columns wide and admits five characters.
    P.EditMask = SizeMask(size);
    const uint16_t width = static_cast<uint16_t>(2 * size + 1);
    if (!RunInput(IoDataColumn, 2, width, Hex(Sel.Node.DefaultValue & P.EditMask, 2 * size), width)) return;
    const uint32_t value = P.EditValue & P.EditMask;
    // The comparison must come before the store. Accepting the same value leaves Changed as it
    // was, so an earlier edit that is still unwritten is not forgotten.
    if (value != (Sel.Node.DefaultValue & P.EditMask)) P.Changed = 1;
    Sel.Node.DefaultValue = value;
    ClearNotRead();
}

// The get format of a value field, the menu at a point, and the input box
// over its value; the field's bits take an accepted value.
void EditValueField(uint16_t index, int32_t menuX, int32_t menuY) {
    const IoDefFieldRec f = *IoDefField(index);
    IoInfoParseRadixBitSpec(IoPoolText(f.GetFormat).c_str());
    // Both masks count from bit 0 of the number after its shift. With the format "H:4-7" and a
    // field mask of 0x300, 0xF is narrowed to 0x3: typing 20 gives EditValue 2, which InsertBits
    // stores as 0x200.
    P.EditMask &= FieldWidthMask(f.Mask);
    if (IoInfoTrackIdMenu(menuX, menuY, {IoStrChangeValue, 0}) != 1) return;
    const std::string text = IoFieldValueText(f, Sel.Node.DefaultValue);
    // The box takes the widest value the field holds as typed (its radix,
    // shifted), and a radix prefix; not only as many characters as the
    // value shown now.
    const uint16_t widest = static_cast<uint16_t>(
        DigitsOf(static_cast<uint64_t>(P.EditMask) << P.EditShift, P.EditRadix == 10 ? 10 : 16) + 2);
    const uint16_t width = static_cast<uint16_t>(std::max<size_t>(text.size(), widest) + 1);
    if (!RunInput(ValueColumn(), f.Row, width, text, width)) return;
    ClearNotRead();
    InsertBits(f.Mask, P.EditValue);
}

void EditLayoutItem(uint16_t index) {
    const IoDefFieldRec f = *IoDefField(index);
    char input[9];
    IoDefGetInput(0, input);
    // The flag in EditRadix makes IoInfoParseFieldValue store the text as it stands instead of
    // evaluating it. The store happens when the box accepts the text, which is why the result of
    // RunInput is not needed below.
    P.EditRadix = static_cast<uint16_t>(IoEditLayoutInput + f.ItemArgument);
    // The text may be longer than the item is wide: a width of 4 gives a box of 5 columns that
    // admits 9 characters.
    RunInput(f.Column, f.Row, static_cast<uint16_t>(f.Width + 1), input, static_cast<uint16_t>(2 * f.Width + 1));
}

void SelectStrItem(uint16_t index) {
    // The index goes to the selection's copy and to the tree's record. The register view changes
    // the copy alone.
    Sel.Node.FirstStrItem = index;
    if (IoDefNodeRec* node = IoDefNode(Sel.LastNode)) node->FirstStrItem = index;
}

// The field's value whose bits a flag field now takes.
void TakeCurrentValue(uint16_t index, uint16_t current) {
    IoDefFieldRec* f = IoDefField(index);
    f->CurrentValue = current;
    ClearNotRead();
    // `current` is an index into the value names, not a number for the register. The entry's Value
    // is packed, and InsertBits spreads it under the mask: Value 2 under mask 0x0C becomes 0x08.
    InsertBits(f->Mask, IoDefValueName(current)->Value);
}

// The last member row the grid shows: members past its last row have no cell.
uint16_t LastMemberRow() { return std::min<uint16_t>(Sel.MemberCount, IoGridRows - 1); }

// Whether a field stands on a row of the grid (rows past its edge have no cells).
bool OnGrid(const IoDefFieldRec& f) { return f.Row < IoGridRows; }
// Whether the name of a row field's value starts in a cell of the grid: a
// value that is not drawn is never selected.
bool HasCell(const IoDefValueRec& value) {
    // Only the first cell is tested, so a name that starts on the grid and runs past its right
    // edge still counts.
    return value.Row < IoGridRows && ValueColumn() + value.Column < IoGridColumns;
}

void ClickLayout(int32_t x, int32_t y, uint16_t column, uint16_t row) {
    for (uint16_t i = 0; i < Sel.Node.FieldCount; ++i) {
        const IoDefFieldRec f = *IoDefField(i);
        // The range takes in the cell just after the item: column 10 and width 4 answer to columns
        // 10 to 14.
        if (f.Kind != IoItemStr || row != f.Row || !Within(column, f.Column, f.Column + f.Width)) continue;
        SelectStrItem(i);
        Rebuild();
        if (IoInfoTrackIdMenu(x, y, {IoStrChangeData, 0}) == 1) EditLayoutItem(i);
        return;
    }
}

// The fixed places in rows 2 and 1 are tried before the fields, and the first hit ends the search.
// The caller rebuilds the view after every return, so the branches here only change state, except
// where a menu needs the new selection drawn first.
void ClickRegister(int32_t x, int32_t y, uint16_t column, uint16_t row) {
    const uint16_t size = RegisterSize();
    const uint16_t fields = Sel.Node.FieldCount;
    if (row == 2) {
        const int bit = IoBitAtColumn(size, column);
        if (bit >= 0) {
            // A click on a bit selects the first field whose mask has it and which has a row on
            // the grid. The bit itself is flipped only by a double click.
            for (uint16_t i = 0; i < fields; ++i)
                if ((IoDefField(i)->Mask >> bit & 1) && OnGrid(*IoDefField(i))) {
                    Sel.Node.FirstStrItem = i;
                    break;
                }
            return;
        }
        const bool read = Within(column, IoReadButtonColumn, IoReadButtonColumn + 1);
        const bool write = Within(column, IoWriteButtonColumn, IoWriteButtonColumn + 1);
        // Pressing only arms the button; the read or write happens in IoInfoLButtonUp. The mouse
        // is captured so that a release outside the pane is seen too, and a second press is
        // ignored while one is pending.
        if ((read || write) && P.PressedButton == IoButtonNone) {
            if (IoViewHooks.CaptureMouse) IoViewHooks.CaptureMouse(true);
            P.PressedButton = read ? IoButtonRead : IoButtonWrite;
            P.ButtonState[read ? 0 : 1] = 1;
            return;
        }
        // The range is the digits and one cell more: 11 to 15 for two bytes, 11 to 19 for four,
        // which stays clear of the WR button at 22.
        if (Within(column, IoDataColumn, IoDataColumn + 2 * size)) {
            if (IoInfoTrackIdMenu(x, y, {IoStrChangeData, 0}) == 1) ChangeData();
            return;
        }
    }
    if (row == 1 && Within(column, IoDataColumn, IoDataColumn + 6)) {
        if (IoInfoTrackIdMenu(x + P.CharWidth, y, {IoStrChangeAddress, 0}) == 1) ChangeAddress(false);
        return;
    }
    const uint16_t valueColumn = ValueColumn();
    for (uint16_t i = 0; i < fields; ++i) {
        const IoDefFieldRec f = *IoDefField(i);
        // Leaving the loop here, rather than skipping the field, relies on the fields standing in
        // rising row order.
        if (!OnGrid(f)) break;
        if (row == f.Row && Within(column, 2, 2 + static_cast<int32_t>(IoPoolText(f.Name).size()))) {
            Sel.Node.FirstStrItem = i;
            return;
        }
        // A row field shows its value names side by side, so a click on a name takes that value at
        // once without a menu. The values are the half-open range FirstValue to EndValue.
        if (f.Kind == IoFieldFlagRow) {
            for (uint16_t v = f.FirstValue; v < f.EndValue; ++v) {
                const IoDefValueRec value = *IoDefValueName(v);
                if (!HasCell(value)) continue;
                const int32_t start = valueColumn + value.Column;
                const int32_t length = static_cast<int32_t>(IoPoolText(value.Name).size());
                if (row == value.Row && Within(column, start, start + length - 1)) {
                    TakeCurrentValue(i, v);
                    Sel.Node.FirstStrItem = i;
                    return;
                }
            }
        } else if (f.Kind == IoFieldFlag && f.EndValue > f.FirstValue) {
            // The name of the current value, or the text shown when none is.
            const bool current = f.CurrentValue < f.EndValue;
            // A CurrentValue at or past EndValue means that no name fits the bits. No value record
            // is looked up then, and the reserved text is expected on the field's own row.
            const IoDefValueRec value = current ? *IoDefValueName(f.CurrentValue) : IoDefValueRec{};
            const uint16_t valueRow = current ? value.Row : f.Row;
            const int32_t length = static_cast<int32_t>(
                current ? IoPoolText(value.Name).size() : std::strlen(CoreText(IoReservedValueText)));
            if (row == valueRow && Within(column, valueColumn, valueColumn + length - 1)) {
                Sel.Node.FirstStrItem = i;
                Rebuild();
                // Sel.Field is the working copy of the value menu, which writes the choice there.
                // The field and the register change only when TakeCurrentValue is called after a
                // choice.
                Sel.Field = *IoDefField(i);
                if (IoInfoShowValueMenu(true, x + P.CharWidth, y)) TakeCurrentValue(i, Sel.Field.CurrentValue);
                return;
            }
        } else if (f.Kind == IoFieldValue) {
            const int32_t length = static_cast<int32_t>(IoFieldValueText(f, Sel.Node.DefaultValue).size());
            if (row == f.Row && Within(column, valueColumn, valueColumn + length - 1)) {
                Sel.Node.FirstStrItem = i;
                Rebuild();
                EditValueField(i, x + P.CharWidth, y);
                return;
            }
        }
    }
}

uint16_t HandleMemberKey(uint16_t key) {
    IoViewStateRec& v = IoViewState;
    switch (key) {
    case IoKeyDown:
    case IoKeyUp:
        // The selection stays on the rows the grid holds, and in view.
        if (key == IoKeyDown && v.MemberRow < LastMemberRow()) ++v.MemberRow;
        if (key == IoKeyUp && v.MemberRow > 1) --v.MemberRow;
        // The column asked for is the one at the pane's left edge, so only the rows can need
        // scrolling.
        IoInfoEnsureVisible(false, 0, P.HScroll, v.MemberRow, 1);
        return KeyDone;
    case IoKeyReturn: {
        // Member rows count from 1, below the heading in row 0, while siblings count from 0. An
        // empty group gives no member, and the key is still used up.
        const uint16_t member = IoNodeNthSibling(IoNodeFirstChild(Sel.LastNode), v.MemberRow - 1);
        if (!member) return KeyDone;
        IoInfoGoToNode(member, 0);
        return KeyWentToNode;
    }
    default: return KeyPassed;
    }
}

uint16_t HandleLayoutKey(uint16_t key) {
    const uint16_t selected = Sel.Node.FirstStrItem;
    if (selected >= Sel.Node.FieldCount) {
        // A layout with no item: the arrow keys have no item to move to and
        // scroll the view, as they do where the selection cannot move; they
        // never move the tree from the pane.
        if (key < IoKeyLeft || key > IoKeyDown) return KeyPassed;
        IoInfoEnsureVisible(true, key, 0, 0, 0);
        return KeyDone;
    }
    if (key == IoKeyReturn) {
        const IoDefFieldRec f = *IoDefField(selected);
        if (f.Kind != IoItemStr) return KeyPassed;
        // The scroll comes first because IoInputBoxAt places the box from the scroll position at
        // that moment.
        IoInfoEnsureVisible(false, 0, f.Column, f.Row, f.Width);
        Rebuild();
        EditLayoutItem(selected);
        return KeyDone;
    }
    // The range test relies on the four arrow keys having consecutive codes from Left to Down.
    if (key < IoKeyLeft || key > IoKeyDown) return KeyPassed;
    const uint16_t to = IoInfoNavigateStrItem(key);
    if (to != selected) {
        SelectStrItem(to);
        const IoDefFieldRec f = *IoDefField(to);
        IoInfoEnsureVisible(false, 0, f.Column, f.Row, f.Width);
    } else {
        // Getting the same index back means that there is no item in that direction, so the key
        // scrolls the view instead.
        IoInfoEnsureVisible(true, key, 0, 0, 0);
    }
    return KeyDone;
}

uint16_t HandleRegisterKey(uint16_t key) {
    const uint16_t fields = Sel.Node.FieldCount;
    uint16_t selected = Sel.Node.FirstStrItem;
    if (key == IoKeyDown || key == IoKeyUp) {
        // At either end the clamp gives the selected index again, and the key scrolls instead. The
        // inner maximum keeps the bounds valid when there are no fields, and the test of `fields`
        // below then prevents a lookup.
        const int32_t to = std::clamp<int32_t>(selected + (key == IoKeyDown ? 1 : -1), 0, std::max(fields - 1, 0));
        if (fields && to != selected && OnGrid(*IoDefField(static_cast<uint16_t>(to)))) {
            Sel.Node.FirstStrItem = static_cast<uint16_t>(to);
            IoInfoEnsureVisible(false, 0, P.HScroll, IoDefField(static_cast<uint16_t>(to))->Row, 1);
        } else {
            IoInfoEnsureVisible(true, key, 0, 0, 0);
        }
        return KeyDone;
    }
    if (key != IoKeyLeft && key != IoKeyRight) return KeyPassed;
    // With no field selected the key is still used up, so it does not reach the tree.
    if (selected >= fields) return KeyDone;
    ClearNotRead();
    Rebuild();
    const IoDefFieldRec f = *IoDefField(selected);
    if (f.Kind == IoFieldFlagRow && f.EndValue > f.FirstValue) {
        // The next value (Right) or the previous one (Left), wrapping around,
        // passing over values the grid has no cell for.
        const uint16_t count = f.EndValue - f.FirstValue;
        // A field with no named value has its CurrentValue past the range and is treated as
        // standing on the last value. With values 10 to 12 and CurrentValue 13, `at` is 2: Right
        // wraps to 10 and Left goes to 11.
        const uint16_t at = std::min<uint16_t>(f.CurrentValue - f.FirstValue, count - 1);
        // The last step returns to the starting value, so the loop ends even if no other name has
        // a cell. Adding count before subtracting keeps the Left index from going negative.
        for (uint16_t step = 1; step <= count; ++step) {
            const uint16_t current =
                f.FirstValue + (key == IoKeyRight ? (at + step) % count : (at + count - step) % count);
            const IoDefValueRec value = *IoDefValueName(current);
            if (!HasCell(value)) continue;
            IoInfoEnsureVisible(false, 0, ValueColumn() + value.Column, value.Row,
                                static_cast<uint16_t>(IoPoolText(value.Name).size()));
            TakeCurrentValue(selected, current);
            break;
        }
    } else if (f.Kind == IoFieldFlag && f.EndValue > f.FirstValue) {
        Sel.Field = f;
        // A cancelled menu changes nothing (the field may hold no named value).
        if (IoInfoShowValueMenu(false, 0, 0)) TakeCurrentValue(selected, Sel.Field.CurrentValue);
    } else if (f.Kind == IoFieldValue) {
        // A key has no mouse position, so the menu opens at the left edge of the value and the top
        // of the row below it: row 5 with no scroll and a line height of 16 gives y 96.
        EditValueField(selected, (ValueColumn() - P.HScroll) * P.CharWidth, (f.Row + 1 - P.VScroll) * P.LineHeight);
    }
    return KeyDone;
}

uint16_t HandleKey(uint16_t key, uint16_t modifiers) {
    if ((modifiers & IoModShift) && key >= IoKeyLeft && key <= IoKeyDown) {
        IoInfoEnsureVisible(true, key, 0, 0, 0);
        return KeyDone;
    }
    if (key == IoKeyBack || key == IoKeyEscape) {
        uint16_t index = 0;
        // The index is handed on as the position in the parent's list, so going up puts the member
        // row on the node just left. Without a parent the focus goes back to the tree.
        if (uint16_t parent = IoNodeParent(Sel.LastNode, &index)) {
            IoInfoGoToNode(parent, index);
            return KeyWentToNode;
        }
        IoViewState.DetailFocus = 0;
        UpdateTree();
        return KeyLeftPane;
    }
    if (Sel.ViewMode == IoViewMembers) return HandleMemberKey(key);
    if (IsLayout()) return HandleLayoutKey(key);
    return HandleRegisterKey(key);
}

}  // namespace

std::vector<uint16_t> IoContextMenuIds() {
    // The order is binding: entries are numbered from 1 without the separators, and
    // IoInfoRButtonDown switches on that number. Moving an entry needs the IoCtx constants changed
    // with it.
    std::vector<uint16_t> ids = {IoStrHelp,          IoMenuSeparator, IoStrRead,     IoStrWrite,
                                 IoMenuSeparator,    IoStrChangeAddress, IoStrChangeData, IoMenuSeparator,
                                 IoStrCopyPage,      IoMenuSeparator, IoStrReload,   0};
    const uint16_t selected = Sel.Node.FirstStrItem;
    const bool fieldHelp = selected < Sel.Node.FieldCount && IoDefField(selected)->HelpOffset != 0;
    int number = 0;
    for (uint16_t& id : ids) {
        if (id == 0 || id == IoMenuSeparator) continue;
        ++number;
        // A layout greys everything up to the data entry. Help is also grey when no valid field is
        // selected, and the help branch of IoInfoRButtonDown relies on this when it looks up the
        // field without a check.
        if ((IsLayout() && number <= IoCtxData) || (number == IoCtxHelp && !fieldHelp)) id |= IoMenuGrayed;
    }
    return ids;
}

std::vector<IoMenuItem> IoMenuItemsFromIds(const std::vector<uint16_t>& ids) {
    LoadStringTable();
    std::vector<IoMenuItem> items;
    uint16_t number = 0;
    for (uint16_t id : ids) {
        // The list ends at the first 0. Separators keep the number 0, so they can never match a
        // choice, and the grey bit is removed before the id is used to load the text.
        if (id == 0) break;
        if (id == IoMenuSeparator) {
            items.push_back({id, "", false, false, 0});
            continue;
        }
        const uint16_t plain = id & static_cast<uint16_t>(~IoMenuGrayed);
        items.push_back({plain, LoadString(plain), (id & IoMenuGrayed) != 0, false, ++number});
    }
    return items;
}

// Returns the entry's number, counted from 1, and not its string id. A cancelled menu, a grey
// entry and a number not in the list all give 0.
int IoInfoTrackIdMenu(int32_t x, int32_t y, const std::vector<uint16_t>& ids) {
    if (!IoViewHooks.TrackMenu) return 0;
    const std::vector<IoMenuItem> items = IoMenuItemsFromIds(ids);
    const int chosen = IoViewHooks.TrackMenu(x, y, items);
    for (const IoMenuItem& item : items)
        if (item.Number && item.Number == chosen) return item.Grayed ? 0 : chosen;
    return 0;
}

bool IoInfoShowValueMenu(bool atPoint, int32_t x, int32_t y) {
    // Callers fill Sel.Field first. On true its CurrentValue is the chosen index, and the caller
    // still has to store it; on false it is unchanged.
    IoDefFieldRec& f = Sel.Field;
    if (f.EndValue <= f.FirstValue || !IoViewHooks.TrackValueMenu) return false;
    std::vector<IoMenuItem> items;
    std::vector<uint16_t> values;
    for (uint16_t v = f.FirstValue; v < f.EndValue; ++v) {
        const IoDefValueRec* value = IoDefValueName(v);
        items.push_back({v, IoPoolText(value->Name), false, v == f.CurrentValue, static_cast<uint16_t>(v - f.FirstValue + 1)});
        values.push_back(v);
    }
    if (!atPoint) {
        const IoDefValueRec* first = IoDefValueName(f.FirstValue);
        x = (ValueColumn() + first->Column - P.HScroll) * P.CharWidth;
        y = (first->Row + 1 - P.VScroll) * P.LineHeight;
    }
    const int chosen = IoViewHooks.TrackValueMenu(x, y, items, values);
    // The hook answers with an index into the value names, not with an entry number, so any answer
    // outside the field's range counts as a cancel.
    if (chosen < f.FirstValue || chosen >= f.EndValue) return false;
    f.CurrentValue = static_cast<uint16_t>(chosen);
    return true;
}

void IoInfoParseRadixBitSpec(const char* getFormat) {
    // The defaults come first, so every early return leaves a usable setting. "D" alone gives
    // radix 10 with the full mask, and "H:4-7" gives radix 16, shift 4 and mask 0xF.
    P.EditRadix = 16;
    P.EditShift = 0;
    P.EditMask = 0xFFFFFFFF;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(getFormat[0])));
    if (first == 'D') P.EditRadix = 10;
    else if (first != 'H') return;
    if (getFormat[1] != ':') return;
    const char* p = getFormat + 2;
    // Reads a run of digits and moves p past it; no digit at all is a failure. The cap of 1000
    // keeps a long run from overflowing and still fails the test against 32.
    auto number = [&p](uint32_t& out) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        out = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) out = std::min<uint32_t>(out * 10 + (*p++ - '0'), 1000);
        return true;
    };
    uint32_t lo = 0, hi = 0;
    // The conditions depend on their order, since each one moves p for the next. Shift and mask
    // are set only after the whole range proved valid, so a bad range keeps the radix alone.
    if (!number(lo) || *p++ != '-' || !number(hi) || lo > hi || hi >= 32) return;
    P.EditShift = static_cast<uint16_t>(lo);
    P.EditMask = hi - lo + 1 >= 32 ? 0xFFFFFFFFu : (1u << (hi - lo + 1)) - 1;
}

uint16_t IoInfoParseFieldValue(const char* text) {
    if (P.EditRadix & IoEditLayoutInput) {
        IoDefSetInput(0, text);
        return 0;
    }
    if (std::strlen(text) > InputTextMax) return 1;
    uint32_t value = 0;
    if (IoDefEvaluate(text, &value, P.EditRadix)) return 1;
    // With shift 4 and mask 0xF the allowed bits are 0xF0: 0x70 gives EditValue 7, while 0x75 is
    // refused because its low bits would be lost. A refused text leaves EditValue as it was.
    const uint32_t allowed = P.EditMask << P.EditShift;
    if (value & ~allowed) return 1;
    P.EditValue = (value >> P.EditShift) & P.EditMask;
    return 0;
}

IoInputBoxSpec IoInputBoxAt(uint16_t column, uint16_t row, uint16_t width, const std::string& text,
                            uint16_t maxLength) {
    IoInputBoxSpec s;
    s.Column = column;
    s.Row = row;
    s.Width = width;
    // The subtraction is signed, so a cell scrolled off to the left or the top gives a negative
    // position instead of wrapping.
    s.X = (static_cast<int32_t>(column) - P.HScroll) * P.CharWidth - 3;
    s.Y = (static_cast<int32_t>(row) - P.VScroll) * P.LineHeight - 3;
    s.PixelWidth = width * P.CharWidth;
    s.PixelHeight = P.LineHeight;
    s.Text = text;
    s.MaxLength = maxLength;
    // Kept for IoInputBoxOk, which gets only the text and has no other way to know this box's
    // limit.
    P.InputMaxLength = maxLength;
    return s;
}

bool IoInputBoxOk(const char* text) {
    // Up to 100 bytes are copied, one more than InputTextMax, so a number that is too long still
    // arrives too long and is refused by the parser.
    const std::string line(text, strnlen(text, 100));
    // A text longer than the box admits is refused, never cut: a cut
    // number would be another number.
    const bool fits = P.InputMaxLength == 0 || std::strlen(text) <= P.InputMaxLength;
    // The length is tested first because parsing has an effect: for a layout it stores the text.
    if (fits && IoInfoParseFieldValue(line.c_str()) == 0) return true;
    if (IoViewHooks.Beep) IoViewHooks.Beep();
    return false;
}

IoInputAction IoInputBoxKey(uint16_t key) {
    // Return is not handled here; it arrives as a character and is accepted by IoInputBoxChar.
    return key == IoKeyDown || key == IoKeyUp || key == IoKeyEscape ? IoInputCancel : IoInputNone;
}

IoInputAction IoInputBoxChar(uint16_t character) {
    return character == '\n' || character == '\r' ? IoInputAccept : IoInputNone;
}

// Positions above or left of the pane count as its edge, and metrics still at zero give the first
// visible cell instead of a division by zero. With a width of 8 and HScroll 5, x 100 is column 12
// + 5 = 17.
void IoInfoCellAt(int32_t x, int32_t y, uint16_t* column, uint16_t* row) {
    *column = static_cast<uint16_t>(std::clamp<int32_t>((P.CharWidth ? std::max(x, 0) / P.CharWidth : 0) + P.HScroll, 0, 0xFFFF));
    *row = static_cast<uint16_t>(std::clamp<int32_t>((P.LineHeight ? std::max(y, 0) / P.LineHeight : 0) + P.VScroll, 0, 0xFFFF));
}

void IoInfoLButtonDown(int32_t x, int32_t y) {
    IoViewState.DetailFocus = 1;
    if (Sel.ViewMode == IoViewNothing) return;
    uint16_t column, row;
    IoInfoCellAt(x, y, &column, &row);
    if (Sel.ViewMode == IoViewMembers) {
        if (row >= 1 && row <= LastMemberRow()) IoViewState.MemberRow = row;
    } else if (IsLayout()) {
        ClickLayout(x, y, column, row);
    } else {
        ClickRegister(x, y, column, row);
    }
    Rebuild();
}

void IoInfoLButtonUp(int32_t x, int32_t y) {
    IoViewState.DetailFocus = 1;
    if (P.PressedButton == IoButtonNone) return;
    P.ButtonState[0] = P.ButtonState[1] = 0;
    uint16_t column, row;
    IoInfoCellAt(x, y, &column, &row);
    // Only the release over the button that was pressed acts: pressing one
    // button and letting go over the other does nothing.
    if (row == 2 && P.PressedButton == IoButtonWrite &&
        Within(column, IoWriteButtonColumn, IoWriteButtonColumn + 1)) {
        WriteRegister();
    } else if (row == 2 && P.PressedButton == IoButtonRead &&
               Within(column, IoReadButtonColumn, IoReadButtonColumn + 1)) {
        RefreshSelectedIORegister();
        P.Changed = 0;
    }
    Rebuild();
    if (IoViewHooks.CaptureMouse) IoViewHooks.CaptureMouse(false);
    // Cleared wherever the mouse was released; otherwise ClickRegister would ignore every later
    // press of a button.
    P.PressedButton = IoButtonNone;
}

void IoInfoLButtonDblClk(int32_t x, int32_t y) {
    IoViewState.DetailFocus = 1;
    uint16_t column, row;
    IoInfoCellAt(x, y, &column, &row);
    if (Sel.ViewMode == IoViewMembers) {
        if (row == 0) {
            P.KeyHandled = HandleKey(IoKeyEscape, 0);
            return;
        }
        const uint16_t member = IoNodeNthSibling(IoNodeFirstChild(Sel.LastNode), row - 1);
        std::string line;
        // The row's text is formatted again to find where it starts and ends without blanks. It
        // begins at column 3, so a first character at 2 and a last at 9 answer to columns 5 to 12.
        FormatIOTreeLine(member, line, IoLineMember);
        const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
        if (member && first != std::string::npos && Within(column, 3 + first, 3 + last)) {
            // Must be set before the Return key is handled, because that takes the member from
            // MemberRow.
            IoViewState.MemberRow = row;
            P.KeyHandled = HandleKey(IoKeyReturn, 0);
            return;
        }
    } else if (Sel.ViewMode == IoViewDetail && !IsLayout() && row == 2) {
        const int bit = IoBitAtColumn(RegisterSize(), column);
        const uint16_t selected = Sel.Node.FirstStrItem;
        // Only a bit of the selected field is flipped; a bit outside its mask stays as it is.
        if (bit >= 0 && selected < Sel.Node.FieldCount && (IoDefField(selected)->Mask >> bit & 1)) {
            Sel.Node.DefaultValue ^= 1u << bit;
            P.Changed = 1;
            ClearNotRead();
        }
    }
    UpdateTree();
}

void IoInfoRButtonDown(int32_t x, int32_t y) {
    // Noted before the focus is set, so that the tree is updated only when the focus really moved.
    const uint16_t hadFocus = IoViewState.DetailFocus;
    IoViewState.DetailFocus = 1;
    if (Sel.ViewMode == IoViewDetail) {
        const int chosen = IoInfoTrackIdMenu(x, y, IoContextMenuIds());
        switch (chosen) {
        case IoCtxHelp: {
            const IoDefFieldRec f = *IoDefField(Sel.Node.FirstStrItem);
            IoHelpRequest request{IoPoolText(f.Name),
                                  f.HelpOffset,
                                  f.HelpColumn * P.CharWidth,
                                  f.HelpRow * P.LineHeight,
                                  (f.LongestHelpLine + 1) * P.CharWidth,
                                  (f.HelpLines + 1) * P.LineHeight,
                                  true};
            if (IoViewHooks.ShowHelp) IoViewHooks.ShowHelp(request);
            break;
        }
        case IoCtxRead:
            RefreshSelectedIORegister();
            P.Changed = 0;
            break;
        case IoCtxWrite: WriteRegister(); break;
        case IoCtxAddress: ChangeAddress(true); break;
        case IoCtxData: ChangeData(); break;
        case IoCtxCopyPage: IoInfoCopyPage(); break;
        case IoCtxReload:
            if (IoViewHooks.Reload) IoViewHooks.Reload();
            break;
        default: break;
        }
        // The range leaves out a cancelled menu and the reload entry, and relies on the IoCtx
        // numbers running from help to copy.
        if (chosen >= IoCtxHelp && chosen <= IoCtxCopyPage) Rebuild();
    }
    if (!hadFocus) UpdateTree();
}

void IoInfoKeyDown(uint16_t key, uint16_t modifiers) {
    // Tab switches the focus between tree and pane whichever has it, and is never forwarded. With
    // Ctrl it is treated like any other key.
    if (key == IoKeyTab && !(modifiers & IoModCtrl)) {
        IoViewState.DetailFocus ^= 1;
        UpdateTree();
        P.KeyHandled = KeyDone;
        return;
    }
    uint16_t result = KeyPassed;
    if (IoViewState.DetailFocus && Sel.ViewMode != IoViewNothing) {
        result = HandleKey(key, modifiers);
        if (result == KeyDone) Rebuild();
    }
    if (result == KeyPassed && IoViewHooks.ForwardKeyDown) IoViewHooks.ForwardKeyDown(key, modifiers);
    P.KeyHandled = result;
}

void IoInfoKeyUp(uint16_t key, uint16_t modifiers) {
    if (key == IoKeyTab && !(modifiers & IoModCtrl)) return;
    // The release follows the decision made for the last key press, so the hooks never get a
    // release for a press the pane used.
    if (P.KeyHandled == KeyPassed && IoViewHooks.ForwardKeyUp) IoViewHooks.ForwardKeyUp(key, modifiers);
}

void IoInfoChar(uint16_t character) {
    if (!IoViewState.DetailFocus && IoViewHooks.ForwardChar) IoViewHooks.ForwardChar(character);
}

std::string IoInfoCopyPageText() {
    // Each line has room for the content and the two line-end characters: width 60 and height 10
    // give 62 by 11, or 682 bytes. The result is thus never empty on success, and IoInfoCopyPage
    // takes empty text as a memory failure.
    const size_t length = P.ContentWidth + 2u, lines = P.ContentHeight + 1u;
    try {
        P.Capture.assign(length * lines, ' ');
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (size_t line = 0; line < lines; ++line) {
        P.Capture[line * length + length - 2] = '\r';
        P.Capture[line * length + length - 1] = '\n';
    }
    P.CaptureLineLength = static_cast<uint16_t>(length);
    P.CaptureLines = static_cast<uint16_t>(lines);
    // The page is built by the same code as the pane's view. The flag directs its output to
    // P.Capture and must be off again before the next normal build.
    P.Capturing = true;
    IoInfoBuildView();
    P.Capturing = false;
    std::string text;
    text.swap(P.Capture);
    return text;
}

void IoInfoCopyPage() {
    const std::string text = IoInfoCopyPageText();
    if (text.empty()) {
        if (IoViewHooks.MemoryError) IoViewHooks.MemoryError();
        return;
    }
    if (IoViewHooks.SetClipboardText && !IoViewHooks.SetClipboardText(text) && IoViewHooks.MemoryError)
        IoViewHooks.MemoryError();
}

uint16_t IoInfoStepStrItem(uint16_t from, int direction) {
    // The signed index lets the search run down to -1 and stop. With no further "str" item the
    // starting index comes back, which callers use as the sign for none.
    for (int32_t i = from + direction; i >= 0 && i < Sel.Node.FieldCount; i += direction)
        if (IoDefField(static_cast<uint16_t>(i))->Kind == IoItemStr) return static_cast<uint16_t>(i);
    return from;
}

uint16_t IoInfoNavigateStrItem(uint16_t key) {
    const uint16_t start = Sel.Node.FirstStrItem;
    if (start >= Sel.Node.FieldCount) return start;
    const IoDefFieldRec s = *IoDefField(start);
    if (key == IoKeyLeft || key == IoKeyRight) {
        const bool right = key == IoKeyRight;
        const uint16_t to = IoInfoStepStrItem(start, right ? 1 : -1);
        const uint16_t column = IoDefField(to)->Column;
        // The neighbour in list order counts only if it lies on the side of the key. Right from
        // column 40 does not go to an item at column 5, such as the first one of the next row.
        return (right ? column > s.Column : column < s.Column) ? to : start;
    }
    const int direction = key == IoKeyDown ? 1 : -1;
    uint16_t at = start;
    do {
        const uint16_t next = IoInfoStepStrItem(at, direction);
        if (next == at) return start;   // no "str" item on another row
        at = next;
    } while (IoDefField(at)->Row == s.Row);
    const uint16_t row = IoDefField(at)->Row;
    auto distance = [&](uint16_t i) { return std::abs(static_cast<int32_t>(IoDefField(i)->Column) - s.Column); };
    // Walks along the new row while the column distance does not grow. From column 20, items at 5,
    // 18 and 30 have distances 15, 2 and 10, so it stops at 18; on a tie it moves on. This relies
    // on a row's items being neighbours in column order.
    for (;;) {
        const uint16_t next = IoInfoStepStrItem(at, direction);
        if (next == at || IoDefField(next)->Row != row || distance(next) > distance(at)) break;
        at = next;
    }
    return at;
}

// The position counts from 0 and the member row from 1, so position 0 selects row 1. The sum is
// made in 32 bits so that the largest position cannot wrap to row 0.
void IoInfoGoToNode(uint16_t target, uint16_t position) {
    // A member past the grid's last row is not shown: the row stops there.
    IoViewState.MemberRow = static_cast<uint16_t>(std::min<uint32_t>(position + 1u, IoGridRows - 1));
    Sel.ListedGroup = IoListedByPane;
    uint16_t line = 0;
    const uint16_t count = IoDefRevealNode(target, &line);
    // The line found counts from 1 and the hook's from 0. A line of 0 is passed on as 0, since
    // subtracting would wrap to a huge number.
    if (IoViewHooks.ShowTreeLine) IoViewHooks.ShowTreeLine(line ? line - 1u : 0u, count);
}
