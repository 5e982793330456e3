// The numbered messages of the string table. Message n is string n + 1
// (resources/strings.cpp); ReportError, PrintMessage, AbortCommand and
// SetStatusMessage(.., StatusMessage) take the message number. Every number
// a unit reports is named here, once; a test checks that each name has its
// string and that each numbered string has a name.
#pragma once
#include <cstdint>

enum MessageNumber : uint16_t {
    MsgBadAddress = 0,         // "アドレス指定が誤りです"
    MsgBadData = 1,            // "データ指定が誤りです"
    MsgBadFormat = 2,          // "コマンドのフォーマットが不正です"
    MsgChecksum = 3,           // "チェックサム エラー"
    MsgDefineInMacro = 4,      // "マクロ内ではマクロを定義できません"
    MsgKillInMacro = 5,        // "マクロ内でのマクロ削除はできません"
    MsgMacroNameBuiltin = 6,   // "マクロ名が内部コマンドと重複しています"
    MsgVerifyError = 8,        // "Ｖｅｒｉｆｙエラー"
    MsgMacroBufferFull = 9,    // "マクロ バッファがいっぱいです"
    MsgMacroNotClosed = 10,    // "マクロ定義が正しく終了していません　｛　｝"
    MsgMacroTooDeep = 11,      // "マクロが１６レベル以上入れ子になっています"
    MsgSourceNotOpened = 12,   // "ソースファイルがオープンできません"
    MsgBadEntryNumber = 13,    // "番号指定が誤りです"
    MsgBreakTableFull = 14,    // "ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません（最大15ポイント）"
    MsgBadArgument = 16,       // "コマンドのフォーマットが不正です" (the same words as 2)
    MsgSymbolDefined = 18,     // "シンボルを登録しました"
    MsgPausePrompt = 25,       // "中断：＾Ｃキー，継続：その他のキー"
    MsgSearchNotFound = 28,    // "サーチ データは見つかりません"
    MsgCompareStart = 29,      // "Ｃｏｍｐａｒｅ 開始"
    MsgCompareEnd = 30,        // "Ｃｏｍｐａｒｅ 終了"
    MsgCompareOk = 31,         // "Ｃｏｍｐａｒｅ ＯＫ"
    MsgCommandError = 34,      // "コマンド エラー"
    MsgFileNotFound = 35,      // "指定ファイルがありません"
    MsgFileFormat = 38,        // "ファイル フォーマットが不正です"
    MsgCannotCreate = 39,      // "ファイルがクリエートできません"
    MsgDiskFull = 40,          // "ディスクがいっぱいです"
    MsgNoDebugInfo = 43,       // "デバッグ情報がありません"
    MsgDebugInfoFormat = 44,   // "デバッグ情報のフォーマットが不正です"
    MsgDebugInfoFull = 45,     // "デバッグ情報領域がいっぱいです(起動時の-Bｵﾌﾟｼｮﾝ参照)"
    MsgExpressionError = 49,   // "Ｃの式計算エラー"
    MsgDuplicateWatch = 50,    // "ウォッチ指定が重複しています"
    MsgNoTraceData = 65,       // "トレースデータがありません"
    MsgNotDefined = 66,        // " は登録されていません" (follows the name)
    MsgSideEffect = 73,        // "副作用のある演算子は使用できません"
    MsgNoVariable = 74,        // "Ｃの変数が見つかりません"
    MsgFunctionCall = 77,      // "関数呼び出しは評価できません"
    MsgFloatingOperand = 78,   // "浮動小数点数には使えない演算子です"
    MsgRunningNotice = 89,     // "   ターゲット実行中   "
    MsgNoWatchSlot = 107,      // "ウォッチの設定ができません"
    MsgBusError = 108,         // "バス／アドレス／マップエラー"
    MsgBreakNumber = 110,      // "ﾌﾞﾚｰｸ No.= "
    MsgInternalError = 114,    // "デバッガ内部エラーです"
    MsgTargetRunning = 125,    // "ターゲット実行中は使用できません"
};

// The status strings: SetStatusMessage(code, StatusString) shows string
// 721 + code on the status bar.
enum StatusStringCode : uint16_t {
    StsCpuStop = 0,               // "警告 ***  CPU STOP  ***"
    StsSearchNotFound = 1,        // "検索文字列が見つかりませんでした"
    StsCannotInspect = 2,         // "ｲﾝｽﾍﾟｸﾄできません"
    StsCannotSetBreak = 3,        // "ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません"
    StsCannotWatch = 4,           // "ｳｫｯﾁ登録できません"
    StsTargetRunning = 5,         // "ﾀｰｹﾞｯﾄCPUは実行中です"
    StsHardwareBreakInUse = 6,    // "ﾊｰﾄﾞｳｪｱﾌﾞﾚｰｸﾎﾟｲﾝﾄは使用されています"
    StsCommandUnavailable = 7,    // "現在使用できないコマンドです"
    StsSysCommandError = 8,       // "win3_syscmd Error"
    StsTraceSampling = 9,         // "ヒストリトレースサンプル中です"
    StsNoDisasmWhileRunning = 10, // "CPUが実行中のため逆ｱｾﾝﾌﾞﾙ表示ができません"
    StsPowerFailed = 11,          // "電源断がありました"
    StsTraceEnded = 12,           // "トレースが終了しました。ブレークをしてください"
    StsCannotStep = 13,           // "ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できないため、ｽﾃｯﾌﾟができません"
    StsSyscallRegistered = 14,    // "Sysc ON：talvo_syscallを登録しました"
};

// Not a message: ReportError and ShowErrorBox take it for the emulator
// unit's own status text.
constexpr uint16_t MsgEmulatorText = 0xFFFF;
