// The code view's words that the text screen reads as well: the focus, the
// mode and the cursor's row. The code view (core/codeview.h) keeps and
// resets them.
#pragma once
#include <cstdint>

extern uint16_t CodeFocus;     // the text cursor belongs to the code view
extern uint16_t CodeViewMode;  // CodeViewModeValue
// What the code view shows (CodeViewMode; CodeView.SourceMode is
// CodeViewSource or CodeViewNone).
enum CodeViewModeValue : uint16_t { CodeViewNone = 0, CodeViewDisasm = 1, CodeViewSource = 2 };

// Row of the code cursor in the code region (the text screen restores the
// mark-area attributes of the PC row around it).
extern uint16_t CodeCursorRow;
