// The macro language: the block statements (WHILE{, DO{ ... }WHILE, REPEAT{,
// FOR{, IF{ with }ELSE{ and }ELSEIF{), BREAK, KILL and MLIST, PRINTF, WAIT,
// the cursor statements and the two echo switches, with the interpreter state
// they share (base/interpreterstate.h). The "<" command file and the ">" / ">>" redirection file are in
// core/redirection.h.
//
// A block statement collects the lines of its body as text (with "?" prompts
// at the keyboard, or from the enclosing macro), keeps it at the free end of
// the definition text area while it runs, and runs it through the ordinary
// line executor in a macro frame of its own. IF runs in line: the lines of the
// taken branch run as they come and the others are read and skipped.
#pragma once
#include <cstdint>

#include "base/interpreterstate.h"
#include "core/redirection.h"

// Before each prompt and after every abort: gives back a half-read definition
// (or the text a top-level macro's blocks took), and clears the break state,
// the IF state, the macro depth and the output capture.
void ResetInterpreterState();
// The system beep (BEL, and every refused key or command).
void Beep();

// Statements (rows 0x82..0x9F of the statement table).
void StmtWhile();   // WHILE{ condition
void StmtDo();      // DO{ ... }WHILE condition
void StmtRepeat();  // REPEAT{ item[,item...]
void StmtIf();      // IF{ condition
void StmtElse();    // }ELSE{ and }ELSEIF{ met while a branch runs
void StmtFor();     // FOR{ init,condition,step
void StmtKill();    // KILL name / KILL *
void StmtMlist();   // MLIST [name | > file]
void StmtBreak();   // BREAK
void StmtWait();    // WAIT [n]
void StmtSall();    // SALL: macro lines are not echoed
void StmtLall();    // LALL: macro lines are echoed
void StmtPrintf();  // PRINTF / PF format[,value...]
void StmtList();    // LIST: screen output on
void StmtNlist();   // NLIST: screen output off
void StmtBel();     // BEL
void StmtHome();    // HOME
void StmtLocate();  // LOCATE x,y
void StmtCls();     // CLS

// Removes definition `index` from the table: the entries behind it move down
// and its text is cut out of the text area.
void RemoveDefinition(uint32_t index);

// Start-up state of the interpreter record (both echo switches on, no
// files); ResetInterpreterState is the abort's lighter reset.
void ResetMacroLanguage();
