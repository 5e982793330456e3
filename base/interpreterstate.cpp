/*
 * Holds the interpreter's shared state and two ways to give up a command.
 */
#include "base/interpreterstate.h"

#include "base/coroutine.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "resources/messages.h"

InterpreterStateRec InterpreterState = InitialInterpreterState;
InterpreterLineRec InterpreterLine;

void CmdNotSupported() {
    InterpreterLine.CommandCode = 0;
    ReportError(MsgCommandError);
}

void AbortInternalError() {
    // Must come first, since AbortCommand does not come back here.
    SelectCommandContext();
    AbortCommand(MsgInternalError);
}
