#include "core/smallcommands.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "core/commandcodes.h"
#include "core/definitions.h"
#include "core/startup.h"
#include "proginfo/symbols.h"
#include "target/flashbuffer.h"

namespace {


// Leaves a request for the window side and lets it serve it.
void LeaveRequest(uint16_t code, uint32_t arg0) {
    GuiRequest.Code = code;
    GuiRequest.Arg0 = arg0;
    YieldToGui();
}

}  // namespace

void CmdPrmpt() {
    const unsigned char c = static_cast<unsigned char>(*SkipBlanks());
    if (c > 0x20) StartupSettings.PromptChar = c;
}

void CmdVer() { PrintBanner(); }

int RequestedExitStatus = -1;

void CmdExit() {
    // "EXIT n" names the program's exit status (decimal), for a script run
    // in a build: an argument that is no number of 0 to 255 is an error, and
    // the program goes on.
    if (*SkipBlanks()) {
        const uint32_t status = ParseDecimalValue();
        if (ArgParseState.ErrorFlag || status > 255 || *SkipBlanks()) {
            ReportError(MsgBadData);
            return;
        }
        RequestedExitStatus = static_cast<int>(status);
    }
    // The flash sector buffer is written back first; the frame then asks for
    // confirmation (and warns of sectors left unwritten) and ends the
    // program, or resumes the core when the user declines.
    FlashBufSync(2);
    LeaveRequest(ReqCloseFrame, 0);
}

void PrintTimeStamp(int reset) {
    static uint32_t reference = 0;
    static bool haveReference = false;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    ScrPrintf("\n%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
              static_cast<int>(ts.tv_nsec / 1000000));
    uint32_t now = GetTicks();
    if (reset || !haveReference) {
        reference = now;
        haveReference = true;
    }
    uint32_t lap = now - reference;
    ScrPrintf("  (LapTime= %d.%03d sec)", lap / 1000, lap % 1000);
}

void CmdTime() {
    SkipBlanks();
    PrintTimeStamp(MatchKeyword("CLR") == 0 ? 1 : 0);
}

void CmdOption() {
    const char* p = SkipBlanks();
    if (*p == ',') return;   // a text beginning with "," changes nothing and says nothing
    if (*p && MatchKeyword("ON") == 0) {
        SymbolCaseSensitive = 1;
    } else if (*p && MatchKeyword("OFF") == 0) {
        SymbolCaseSensitive = 0;
    } else {
        ReportError(MsgBadData);
    }
}

void CmdMem() {}

namespace {

// The forms of the commands, as HELP with a command word prints them under
// the command's names.
struct CommandSyntaxRow {
    uint8_t Code;
    TextPair Line;   // the syntax as it stands, described in either language
};
constexpr CommandSyntaxRow CommandSyntax[] = {
    {CodeBP, {"BP                            ブレークポイントの一覧",
             "BP                            list the break points"}},
    {CodeBP, {"BP addr[,pass][,command]      addr: 名前, 名前+オフセット, .FILE.C:行, 数値",
             "BP addr[,pass][,command]      addr: name, name+offset, .FILE.C:line or a number;"}},
    {CodeBP, {"                              pass: pass回目の到達で停止 (10進数, 0 で削除)",
             "                              stop at the pass-th arrival (decimal, 0 removes);"}},
    {CodeBP, {"                              command: 行の残り, 停止時に実行",
             "                              command: the rest of the line, run at the stop"}},
    {CodeBreakSwitch, {"BE n[,n..] or BE *             ブレークポイントを有効にする",
                      "BE n[,n..] or BE *             enable break points"}},
    {CodeBreakSwitch, {"BD n[,n..] or BD *             ブレークポイントを無効にする",
                      "BD n[,n..] or BD *             disable break points"}},
    {CodeBreakSwitch, {"BC n[,n..] or BC *             ブレークポイントを削除する",
                      "BC n[,n..] or BC *             clear break points"}},
    {CodeBreakSwitch, {"BS                             ブレークポイントを保存する (指定したとおりに)",
                      "BS                             save the break points (as given)"}},
    {CodeBreakSwitch, {"BL                             保存したブレークポイントを設定し直す",
                      "BL                             set the saved break points again"}},
    {CodeBH, {"BH                            アクセスブレーク ABP1 から ABP4 の一覧",
             "BH                            list the access breaks ABP1 to ABP4"}},
    {CodeBH, {"BH ABPn|!ABPn [addr[,addrmask[,data[,datamask]]]] [IE|DR|DW|DA] [/B|/W|/D|/A]",
             "BH ABPn|!ABPn [addr[,addrmask[,data[,datamask]]]] [IE|DR|DW|DA] [/B|/W|/D|/A]"}},
    {CodeBH, {"   [!INV|INVA|INVD|INVB] [ASID n|!ASID] [OR1|AFTER1|OR2|AFTER2]",
             "   [!INV|INVA|INVD|INVB] [ASID n|!ASID] [OR1|AFTER1|OR2|AFTER2]"}},
    {CodeG, {"G [=start][,address | @][,/C][,/W]   実行 (address まで; @ は呼び出し元まで)",
            "G [=start][,address | @][,/C][,/W]   run (to address; @ the caller)"}},
    {CodeT, {"T [n]                         n 命令 (ソース表示では n 行) トレース (関数内へ)",
            "T [n]                         trace n instructions or source lines (into calls)"}},
    {CodeP, {"P [n]                         n 命令 (ソース表示では n 行) ステップ (関数ごと)",
            "P [n]                         step n instructions or source lines (over calls)"}},
    {CodeVal, {"? expr[,scope]                C の式の値 (副作用なし)",
              "? expr[,scope]                a C expression's value (no side effects)"}},
    {CodeVal, {"VAL expr[,scope]              C の式の値 (代入もできる)",
              "VAL expr[,scope]              the same, assignments allowed"}},
    {CodeW, {"W ?expr | W start[,[end][,count]]   C の式 | メモリ (D と同じ形) をウォッチする",
            "W ?expr | W start[,[end][,count]]   watch a C expression | memory (D's form)"}},
    {CodeD, {"D[width] [start][,[end][,count]][,/O | ,/D | ,/H]   width: B, W, D, S, L",
            "D[width] [start][,[end][,count]][,/O | ,/D | ,/H]   width: B, W, D, S, L"}},
    {CodeE, {"E[width] [address][,value-list]",
            "E[width] [address][,value-list]"}},
    {CodeTD, {"TD                            トレースの表示; * のプロンプトで:",
             "TD                            page through the trace; then, at the * prompt:"}},
    {CodeTD, {"   Enter 次のページ | . または Q 終了 | B 先頭 | -B 最後 | P [n] | -P | N n",
             "   Enter next page | . or Q leave | B first | -B last | P [n] | -P | N n"}},
    {CodeTD, {"   L または U [start][,end] 逆アセンブル | D [start][,end] 生データ | T 時間",
             "   L or U [start][,end] decoded | D [start][,end] raw | T time display"}},
    {CodeL, {"L[S|A] [file]                  ロード (LS シンボルのみ, LA シンボルを追加)",
            "L[S|A] [file]                  load (LS symbols only, LA add symbols)"}},
    {CodeExit, {"EXIT [status]                 終了 (delvaro-cli は status (10進数) で終わる)",
               "EXIT [status]                 end (delvaro-cli ends with the status, decimal)"}},
};

}  // namespace

void CmdHelp() {
    const char* word = SkipBlanks();
    uint32_t topic = 0;
    if (*word) {
        const int32_t index = FindDefinition(word);
        if (index >= 0) {
            const char* body = EntryBody(static_cast<uint32_t>(index));
            if (IsBuiltinBody(body)) topic = static_cast<uint8_t>(body[0]) - 0x80u;
        }
    }
    // No help file comes with the program on this platform: the command
    // lists the command names (with a known command word, the names of
    // that command), in lines of up to HelpLineWidth characters.
    constexpr size_t HelpLineWidth = 72;
    std::string line;
    for (const BuiltinRow& row : BuiltinVocabulary) {
        if (!row.Name || (topic && row.Code != topic + 0x80u)) continue;
        if (!line.empty() && line.size() + 1 + std::strlen(row.Name) > HelpLineWidth) {
            ConsolePutc('\n');
            ConsolePuts(line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(row.Name);
    }
    ConsolePutc('\n');
    ConsolePuts(line.c_str());
    for (const CommandSyntaxRow& row : CommandSyntax) {
        if (!topic || row.Code != topic + 0x80u) continue;
        ConsolePutc('\n');
        ConsolePuts(PairText(row.Line));
    }
}
