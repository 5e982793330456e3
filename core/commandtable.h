// The command table: the handler of each built-in command code 0xA0..0xFF,
// and the statement table for the codes 0x82..0x9F of the macro language.
//
// A handler takes no arguments: it reads its arguments through ArgParseState,
// whose parse pointer stands just after the keyword in DispatcherBuffer. A
// unit that brings a command fills its row in CommandRows (commandtable.cpp)
// with its handler; every code without a row answers CmdNotSupported.
#pragma once
#include <array>
#include <cstdint>

#include "core/commandcodes.h"

using CommandHandler = void (*)();

struct CommandRow {
    CommandCode Code;
    CommandHandler Handler;
};

constexpr int FirstCommandCode = 0xA0;
constexpr int CommandTableSize = 96;      // codes 0xA0..0xFF
constexpr int FirstStatementCode = 0x82;
constexpr int StatementTableSize = 30;    // codes 0x82..0x9F

extern const std::array<CommandHandler, CommandTableSize> CommandTable;
extern const std::array<CommandHandler, StatementTableSize> StatementTable;
