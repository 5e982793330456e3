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
    {CodeA, CmdA},                  // A: line assembler
    {CodeBP, CmdBP},                // BP: execution break points
    {CodePrmpt, CmdPrmpt},          // PRMPT: prompt character
    {CodeD, CmdD},                  // D, DB, DW, DL, DS, DD, DT: memory dump
    {CodeX, CmdX},                  // X: program-information dumps
    {CodeS, CmdS},                  // S, SB, SW, SL: memory search
    {CodeF, CmdF},                  // F, FB, FW, FL: memory fill
    {CodeG, CmdG},                  // G: go
    {CodeH, CmdH},                  // H: calculator
    {CodeK, CmdK},                  // K: call stack
    {CodeU, CmdU},                  // U: code listing
    {CodeM, CmdM},                  // M: memory move
    {CodePI, CmdPI},                // PI, PIB, PIW: port input
    {CodePO, CmdPO},                // PO, POB, POW: port output
    {CodeExit, CmdExit},            // EXIT
    {CodeL, CmdL},                  // L, LS, LA: load a program
    {CodeE, CmdE},                  // E, EB, EW, EL, ES, ED, ET: memory enter
    {CodeT, CmdT},                  // T: trace
    {CodeC, CmdC},                  // C: memory compare
    {CodeR, CmdR},                  // R: registers
    {CodeOption, CmdOption},        // OPTION: case of symbol names
    {CodeHelp, CmdHelp},            // HELP
    {CodeShell, CmdNotSupported},   // !: not supported
    {CodeUnnamedB7, CmdNotSupported},// (no keyword)
    {CodeVal, CmdVAL},              // ?, VAL: C values
    {CodeIns, CmdINS},              // INS: inspect
    {CodeVer, CmdVer},              // VER: banner
    {CodeProf, CmdNotSupported},    // PROF: not supported
    {CodeReset, CmdReset},          // RESET
    {CodeBH, CmdBH},                // BH: access breaks
    {CodeRTM, CmdNotSupported},     // RTM: not supported
    {CodeTD, CmdTD},                // TD: trace display
    {CodeInit, CmdInit},            // INIT
    {CodeFS, CmdNotSupported},      // FS: not supported
    {CodeZQW, CmdNotSupported},     // %ZQW: not supported
    {CodeRTC, CmdNotSupported},     // RTC
    {CodeNdp, CmdNdp},              // NDP: register display
    {CodeUpush, CmdUpush},          // UPUSH
    {CodeUpop, CmdUpop},            // UPOP
    {CodeUend, CmdUend},            // UEND
    {CodeDef, CmdDEF},              // DEF, #DEFINE: text macros
    {CodeN, CmdN},                  // N: default radix
    {CodeBreakSwitch, CmdBreakSwitch},// BE, BD, BS, BL, BC: break point switches
    {CodeWR, CmdWR},                // WR: write a memory image
    {CodeRD, CmdRD},                // RD: read a memory image
    {CodeMem, CmdMem},              // MEM
    {CodeTask, CmdNotSupported},    // TASK: not supported
    {CodeTime, CmdTime},            // TIME
    {CodeV, CmdV},                  // V: source listing
    {CodeP, CmdP},                  // P: step
    {CodeW, CmdW},                  // W: watch
    {CodeY, CmdY},                  // Y: watch removal
    {CodeStat, CmdStat},            // STAT
    {CodeRegisterGroups, CmdRegisterGroups},// (no keyword) register groups
    {CodeTS, CmdTS},                // TS
    {CodeTG, CmdTG},                // TG
    {CodeCPR, CmdNotSupported},     // CPR
    {CodeEsc, CmdEsc},              // ESC
    {CodeMap, CmdMap},              // MAP
    {CodePath, CmdPath},            // PATH
    {CodeEV, CmdEV},                // EV: events
    {CodeEP, CmdEP},                // EP: event points
    {CodeTRC, CmdTRC},              // TRC
    {CodeTRG, CmdTRG},              // TRG: trace settings
    {CodeSysc, CmdSysc},            // SYSC: target system calls
    {CodeROM, CmdROM},              // ROM: emulation ROM areas
    {CodeENV, CmdENV},              // ENV: CPU environment
    {CodeNC, CmdNc},                // NC
    {CodeZ, CmdZ},                  // Z: flash sector buffer
    {CodeNrom, CmdNrom},            // NROM
    {CodeNromd, CmdNromd},          // NROMD
    {CodeNsbp, CmdNsbp},            // NSBP
    {CodeNsbpd, CmdNsbpd},          // NSBPD
    {CodeTENV, CmdTENV},            // TENV
};

// The statements of the macro language. A row left at StmtNotSupported sets
// the error flag, so that the line ends with "コマンド エラー".
constexpr CommandRow StatementRows[] = {
    {CodeWhile, StmtWhile},         // WHILE{
    {CodeDo, StmtDo},               // DO{
    {CodeRepeat, StmtRepeat},       // REPEAT{
    {CodeIf, StmtIf},               // IF{
    {CodeElse, StmtElse},           // }ELSE{
    {CodeElseIf, StmtElse},         // }ELSEIF{
    {CodeFor, StmtFor},             // FOR{
    {CodeKill, StmtKill},           // KILL
    {CodeMlist, StmtMlist},         // MLIST
    {CodeBreak, StmtBreak},         // BREAK
    {CodeUserSymbol, StmtUserSymbol},   // . user symbols
    {CodeWait, StmtWait},           // WAIT
    {CodeSall, StmtSall},           // SALL
    {CodeLall, StmtLall},           // LALL
    {CodePrintf, StmtPrintf},       // PRINTF, PF
    {CodeComment, StmtComment},     // * comment
    {CodeList, StmtList},           // LIST
    {CodeNlist, StmtNlist},         // NLIST
    {CodeBel, StmtBel},             // BEL
    {CodeHome, StmtHome},           // HOME
    {CodeLocate, StmtLocate},       // LOCATE
    {CodeCls, StmtCls},             // CLS
    {CodeAppendOutput, StmtAppendOutput},// >>
    {CodeRedirectOutput, StmtRedirectOutput},// >
    {CodeCommandFile, StmtCommandFile},// <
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
