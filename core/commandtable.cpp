#include "core/commandtable.h"

#include <cstddef>

#include "core/argparse.h"
#include "core/interpreter.h"
#include "core/macrolang.h"
#include "core/smallcommands.h"
#include "proginfo/loader.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "proginfo/xcommand.h"
#include "target/assembler.h"
#include "target/breakpoints.h"
#include "target/codelisting.h"
#include "target/envsettings.h"
#include "target/execcommands.h"
#include "target/flashbuffer.h"
#include "target/hwsettings.h"
#include "target/memcommands.h"
#include "target/memdump.h"
#include "target/memimages.h"
#include "target/registers.h"
#include "target/unwinder.h"
#include "target/runcontrol.h"
#include "target/syscalls.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"
#include "target/tracesettings.h"

namespace {

// One row per command code. A unit that brings a command puts its handler
// into the row (and includes its header above); a row left at
// CmdNotSupported answers "コマンド エラー".
constexpr CommandRow CommandRows[] = {
    {0xA0, CmdA},             // A: line assembler
    {0xA1, CmdBP},            // BP: execution break points
    {0xA2, CmdPrmpt},         // PRMPT: prompt character
    {0xA3, CmdD},             // D, DB, DW, DL, DS, DD, DT: memory dump
    {0xA4, CmdX},             // X: program-information dumps
    {0xA5, CmdS},             // S, SB, SW, SL: memory search
    {0xA6, CmdF},             // F, FB, FW, FL: memory fill
    {0xA7, CmdG},             // G: go
    {0xA8, CmdH},             // H: calculator
    {0xA9, CmdK},             // K: call stack
    {0xAA, CmdU},             // U: code listing
    {0xAB, CmdM},             // M: memory move
    {0xAC, CmdPI},            // PI, PIB, PIW: port input
    {0xAD, CmdPO},            // PO, POB, POW: port output
    {0xAE, CmdExit},          // EXIT
    {0xAF, CmdL},             // L, LS, LA: load a program
    {0xB0, CmdE},             // E, EB, EW, EL, ES, ED, ET: memory enter
    {0xB1, CmdT},             // T: trace
    {0xB2, CmdC},             // C: memory compare
    {0xB3, CmdR},             // R: registers
    {0xB4, CmdOption},        // OPTION: case of symbol names
    {0xB5, CmdHelp},          // HELP
    {0xB6, CmdNotSupported},  // !: not supported
    {0xB7, CmdNotSupported},  // (no keyword)
    {0xB9, CmdVAL},           // ?, VAL: C values
    {0xBA, CmdINS},           // INS: inspect
    {0xBB, CmdVer},           // VER: banner
    {0xBD, CmdNotSupported},  // PROF: not supported
    {0xBF, CmdReset},         // RESET
    {0xC0, CmdBH},            // BH: access breaks
    {0xC1, CmdNotSupported},  // RTM: not supported
    {0xC2, CmdTD},            // TD: trace display
    {0xC3, CmdInit},          // INIT
    {0xC4, CmdNotSupported},  // FS: not supported
    {0xC5, CmdNotSupported},  // %ZQW: not supported
    {0xC6, CmdNotSupported},  // RTC
    {0xC7, CmdNdp},           // NDP: register display
    {0xC8, CmdUpush},         // UPUSH
    {0xC9, CmdUpop},          // UPOP
    {0xCA, CmdUend},          // UEND
    {0xCB, CmdDEF},           // DEF, #DEFINE: text macros
    {0xCC, CmdN},             // N: default radix
    {0xCD, CmdBreakSwitch},   // BE, BD, BS, BL, BC: break point switches
    {0xCE, CmdWR},            // WR: write a memory image
    {0xCF, CmdRD},            // RD: read a memory image
    {0xD0, CmdMem},           // MEM
    {0xD1, CmdNotSupported},  // TASK: not supported
    {0xD2, CmdTime},          // TIME
    {0xD3, CmdV},             // V: source listing
    {0xD5, CmdP},             // P: step
    {0xD6, CmdW},             // W: watch
    {0xD7, CmdY},             // Y: watch removal
    {0xD8, CmdStat},          // STAT
    {0xDA, CmdRegisterGroups}, // (no keyword) register groups
    {0xDB, CmdTS},            // TS
    {0xDC, CmdTG},            // TG
    {0xDD, CmdNotSupported},  // CPR
    {0xDF, CmdEsc},           // ESC
    {0xE1, CmdMap},           // MAP
    {0xE2, CmdPath},          // PATH
    {0xE3, CmdEV},            // EV: events
    {0xE4, CmdEP},            // EP: event points
    {0xE5, CmdTRC},           // TRC
    {0xE6, CmdTRG},           // TRG: trace settings
    {0xE7, CmdSysc},          // SYSC: target system calls
    {0xE8, CmdROM},           // ROM: emulation ROM areas
    {0xE9, CmdENV},           // ENV: CPU environment
    {0xEA, CmdNc},            // NC
    {0xEF, CmdZ},             // Z: flash sector buffer
    {0xF0, CmdNrom},          // NROM
    {0xF1, CmdNromd},         // NROMD
    {0xF2, CmdNsbp},          // NSBP
    {0xF3, CmdNsbpd},         // NSBPD
    {0xF4, CmdTENV},          // TENV
};

// The statements of the macro language. A row left at StmtNotSupported sets
// the error flag, so that the line ends with "コマンド エラー".
constexpr CommandRow StatementRows[] = {
    {0x82, StmtWhile},         // WHILE{
    {0x83, StmtDo},            // DO{
    {0x84, StmtRepeat},        // REPEAT{
    {0x85, StmtIf},            // IF{
    {0x86, StmtElse},          // }ELSE{
    {0x87, StmtElse},          // }ELSEIF{
    {0x88, StmtFor},           // FOR{
    {0x89, StmtKill},          // KILL
    {0x8A, StmtMlist},         // MLIST
    {0x8B, StmtBreak},         // BREAK
    {0x8C, StmtUserSymbol},    // . user symbols
    {0x8F, StmtWait},          // WAIT
    {0x92, StmtSall},          // SALL
    {0x93, StmtLall},          // LALL
    {0x95, StmtPrintf},        // PRINTF, PF
    {0x96, StmtComment},       // * comment
    {0x97, StmtList},          // LIST
    {0x98, StmtNlist},         // NLIST
    {0x99, StmtBel},           // BEL
    {0x9A, StmtHome},          // HOME
    {0x9B, StmtLocate},        // LOCATE
    {0x9C, StmtCls},           // CLS
    {0x9D, StmtAppendOutput},  // >>
    {0x9E, StmtRedirectOutput},// >
    {0x9F, StmtCommandFile},   // <
};

template <std::size_t N, std::size_t M>
constexpr std::array<CommandHandler, N> BuildTable(const CommandRow (&rows)[M], int firstCode,
                                                   CommandHandler fallback) {
    std::array<CommandHandler, N> table{};
    for (auto& handler : table) handler = fallback;
    for (const CommandRow& row : rows) table[row.Code - firstCode] = row.Handler;
    return table;
}

}  // namespace

constexpr std::array<CommandHandler, CommandTableSize> CommandTable =
    BuildTable<CommandTableSize>(CommandRows, FirstCommandCode, CmdNotSupported);
constexpr std::array<CommandHandler, StatementTableSize> StatementTable =
    BuildTable<StatementTableSize>(StatementRows, FirstStatementCode, StmtNotSupported);
