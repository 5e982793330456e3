// The record pools of the I/O definition database: nodes (groups, registers,
// layouts), fields of the item last detail-loaded, their named values, and
// the pooled strings. Pages are lent by the symbol store and kept in page
// tables of 16 entries; a record's place is its index divided by the records
// per page (page) and the remainder (slot).
#pragma once
#include <cstdint>

#include "proginfo/symstore.h"

using IoDefStringHandle = uint32_t;   // string page << 16 | offset in the page

#pragma pack(push, 1)
// One group, register or layout of the tree.
struct IoDefNodeRec {
    uint16_t Flags;           // IoNodeGroup, IoNodeSecondAddress, IoNodeLayout, IoNodeNoAutoRead
    uint32_t Address;
    uint32_t SecondAddress;
    uint32_t DefaultValue;
    IoDefStringHandle Name;
    IoDefStringHandle Title;
    uint16_t Size;            // access width in bytes: 1, 2 or 4
    uint32_t ValidMask;
    uint32_t SecondValidMask;
    uint16_t Next;            // next sibling, 0 at the end of the chain
    uint16_t FirstChild;      // groups only
    uint16_t Previous;        // previous sibling, or the parent for a first child
    uint32_t FileOffset;      // where the item's name begins in the preprocessed file
    uint16_t Collapsed;       // every new node starts collapsed
    uint16_t Level;           // nesting depth, 0 at the top
    uint32_t HelpOffset;      // where the scan of the first help string begins; 0 none
    uint16_t HelpColumn;
    uint16_t HelpRow;
    uint16_t LongestHelpLine;
    uint16_t HelpLines;
    uint16_t FieldCount;      // fields of a register or items of a layout (detail load)
    uint16_t FirstStrItem;    // layouts: index of the first "str" item
    uint16_t NameOverflow;    // registers: largest (field name length + 5) - 20
};
// A register's bit field or a layout item (detail load).
struct IoDefFieldRec {
    uint16_t Kind;            // IoFieldKind
    uint32_t Mask;
    uint16_t Column;          // layout items: 1-based column in the row
    uint16_t Row;
    uint16_t TitleRow;
    uint16_t ItemArgument;    // "str"/"strd": the first number
    uint16_t CurrentValue;
    uint16_t EndValue;        // one past the field's last value
    IoDefStringHandle Name;   // field name, or the text of a text item
    IoDefStringHandle Title;  // length-prefixed title lines, 0 none
    uint32_t HelpOffset;
    uint16_t HelpColumn;
    uint16_t HelpRow;
    uint16_t LongestHelpLine;
    uint16_t HelpLines;
    uint16_t Width;           // layout items: columns taken
    IoDefStringHandle PutFormat;
    IoDefStringHandle GetFormat;
    uint16_t FirstValue;
};
// A named value of a flag field.
struct IoDefValueRec {
    uint16_t Column;          // from the start of the value list
    uint16_t Row;
    uint32_t Value;
    IoDefStringHandle Name;
    uint16_t Next;            // following value of the same field
};
#pragma pack(pop)
static_assert(sizeof(IoDefNodeRec) == 64);
static_assert(sizeof(IoDefFieldRec) == 50);
static_assert(sizeof(IoDefValueRec) == 14);

enum IoNodeFlag : uint16_t {
    IoNodeGroup = 0x01,
    IoNodeSecondAddress = 0x02,
    IoNodeLayout = 0x04,
    IoNodeNoAutoRead = 0x30,
};
enum IoFieldKind : uint16_t {
    IoFieldFlagRow = 1,     // flag field with the "S" option
    IoFieldFlag = 2,
    IoFieldValue = 3,
    IoItemStr = 4,
    IoItemText = 5,
    IoItemStrd = 6,
};

// The detail pane's character grid, and the column where a register's field
// values start (plus the register's name overflow): the layout of the records
// keeps every value name of a field inside the grid.
constexpr int IoGridColumns = 200;
constexpr int IoGridRows = 200;
constexpr uint16_t IoFieldValueColumn = 20;

constexpr int IoPoolPages = 16;
constexpr uint32_t IoNodesPerPage = 512;
constexpr uint32_t IoFieldsPerPage = 655;
constexpr uint32_t IoValuesPerPage = 2340;

struct IoDefPoolsRec {
    StorePage NodePages[IoPoolPages];
    StorePage FieldPages[IoPoolPages];
    StorePage ValuePages[IoPoolPages];
    StorePage StringPages[IoPoolPages];
    uint16_t StringPage;      // 0xFFFF after a reset: the first string opens page 0
    uint16_t StringOffset;
    uint16_t MarkPage, MarkOffset;   // taken at the end of the structural pass
    uint16_t Full;            // a record or string found no room
    uint16_t StringPageLimit; // string pages that may be used (the tree keeps one back)
};
extern IoDefPoolsRec IoDefPools;
// The last node index that any access named; never lowered.
extern uint16_t IoDefNodeHigh;

// Fill state back to empty; the page tables keep their pages.
void ResetIOPools();
// Empties the page tables (their pages belong to a store that was reset).
void ForgetIOPages();
// The record at an index, its page taken from the store on first use; null
// (and IoDefPools.Full set) when the pool has no room for it.
IoDefNodeRec* IoDefNodePtr(uint16_t index);
IoDefFieldRec* IoDefFieldPtr(uint16_t index);
IoDefValueRec* IoDefValuePtr(uint16_t index);
// Pools `length` bytes of text and a NUL; 0 with IoDefPools.Full set when
// there is no room.
IoDefStringHandle AddIOString(const char* text, uint32_t length);
IoDefStringHandle AddIOString(const char* text);
// The pooled text of a handle; "" for a handle that names no pooled page.
const char* IoDefStringPtr(IoDefStringHandle handle);
void MarkIOStrings();
void RewindIOStrings();

// Start-up state: no pages (they lie in the symbol store), no nodes.
void ResetIoDefPools();
