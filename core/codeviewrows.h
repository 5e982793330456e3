// The code view's rows and drawing context: the helpers shared by the
// files of the code view (core/codeview.cpp: modes, rows and following the
// PC; core/codecursor.cpp: the cursor, its moves and the words at it;
// core/codenavigation.cpp: modules, view history, the two code windows'
// positions and thumbs). Only these include it.
#pragma once
#include <cstdint>

#include "base/coroutine.h"
#include "base/textscreen.h"

namespace codeview {

constexpr int FirstRow = 1;

// Drawing happens in the code context; the caller's context, attribute and
// width come back afterwards.
struct CodeContextScope {
    uint16_t Previous, Attribute;
    CodeContextScope() : Previous(TextScreen.Context), Attribute(TextScreen.Attribute) {
        if (Previous != CtxCode) SwitchWindowContext(Previous, CtxCode);
        TextScreen.Attribute = AttrNormal;
    }
    ~CodeContextScope() {
        if (TextScreen.Context != Previous) SwitchWindowContext(TextScreen.Context, Previous);
        TextScreen.Attribute = Attribute;
    }
    CodeContextScope(const CodeContextScope&) = delete;
    CodeContextScope& operator=(const CodeContextScope&) = delete;
};

int EndRow();
int RegionRows();
int LastRow();
bool TargetRuns();
bool AddressAccessible(uint32_t address);
// The range that holds the address; an empty map is one range of everything.
bool RangeOf(uint32_t address, uint32_t* first, uint32_t* last);
void SetRowAttribute(int row, int attribute, int from = 0, int to = ScreenColumns);
// After the region scrolled by one row, the marked rows move with it.
void ShiftMarkedRows(int by);
void ShiftRowTables(int by);
// The address after a disassembly row: past its instruction, or the row's
// own address for label and source rows.
uint32_t NextRowAddress(int row);
uint32_t PcAddress();
void LoadSourcePosition();
uint16_t ModuleNumberOf(const char* file);
// Makes a file the shown one, keeping the previous file's position.
void MakeSourceCurrent(const char* file);
uint16_t CountSourceLines();
bool SourceLineExists(uint32_t line);
// The text of a line of the shown file, through the code view's line cache.
// Returns false beyond the file's end; *endsFile for the last line.
bool SourceLineText(uint32_t line, const char** text, bool* endsFile);
void PaintMarkArea(int row);
void PushIfCore(uint16_t code, uint32_t arg0);
void CursorToColumnInView();
// The line of the PC when it lies in the file; NoPcLine when it does not or
// while the target runs (the PC is not where the last stop left it).
uint16_t PcLineInFile(const char* name);

}  // namespace codeview
