// The command interpreter: reading command lines, tokenizing them and running
// each as a statement, a user macro or a built-in command.
//
// The chain of one line: ReadCommandInput (the main loop's read) ->
// ExecuteLine (tokens, per-line state) -> ExecuteStatement ("&", "{", "}",
// name=value, else ExecuteKeyword) -> ExecuteKeyword (definition-table lookup:
// a statement, a user macro, or RunBuiltinCommand) -> DispatchCommand (the
// command table entry of the code, with the parse pointer after the keyword).
#pragma once
#include <cstdint>

#include "base/interpreterstate.h"
#include "base/parsestate.h"
#include "core/definitions.h"

constexpr int CommandLineSize = 1024;
constexpr int MaxTokens = 40;

// The line read by ReadCommandLine; ExecuteKeyword rebuilds it for built-ins.
extern char CommandLine[CommandLineSize];

// The tokens of the command line. With fewer than MaxTokens tokens the
// pointer after the last one is null. The first token holds the command word
// and its first argument ("D 100" of "D 100,200").
struct CommandArgsRec {
    const char* Tokens[MaxTokens];
    int8_t Count;
    char Text[CommandLineSize + MaxTokens];
};
extern CommandArgsRec CommandArgs;


void InitMacroStore();
// The main loop's read: the next line into the command line and the
// dispatcher buffer, the parse pointer at its start. A macro ended by ESC or
// BREAK, or a failed read, abandons to the main loop.
void ReadCommandInput();
// The next line into CommandLine: from the built-in definitions while they
// load, else from the running macro, else from the line editor (which takes
// the "<" command file, type-ahead text and the keyboard). Returns 1 with a
// line, 0 when a macro body ended or was stopped.
int ReadCommandLine();
// A line of a block body: a line feed and "?" as prompt, then ReadCommandLine.
int ReadContinuationLine();

void ExecuteLine();
void ExecuteStatement();
void ExecuteKeyword();
void RunBuiltinCommand(int code, int keywordLength);
void DispatchCommand(int code);

// Splits CommandLine into CommandArgs; a malformed line abandons the command
// with message 2.
void TokenizeLine();


// Statements the interpreter runs itself.
void StmtUserSymbol();   // "." name[=value]
void StmtComment();      // "*"
void StmtNotSupported(); // statements not built yet: the line ends with message 34
// Defines, changes or removes a user symbol from "name[=value]".
void SetUserSymbolFromText(const char* text);

// Start-up state: no line, no arguments.
void ResetInterpreterLine();
