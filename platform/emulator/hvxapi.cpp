// The library's C entry points. Each call takes the call lock (so it sees the
// machine between two instructions), checks the handle and the injected
// faults, does its work and, when the call log is on, writes one line with
// its arguments, its result and whether the target was running.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simbytes.h"
#include "platform/emulator/simcontrol.h"
#include "platform/emulator/simcpu.h"
#include "platform/emulator/simflash.h"
#include "platform/emulator/simloader.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simtrace.h"
#include "platform/emulator/simunit.h"
#include "platform/emulator/simwatch.h"

// Implements the C interface of hvx.h on one shared simulator state: SimUnit holds the connection,
// settings blocks and injected faults, while the CPU, memory, trace and run control modules do the
// work. A typical entry point builds a Call, which takes the lock, passes the handle through
// Check, validates its arguments and leaves through Done, which logs and returns the result.
// HvxOpen must come before the calls that need a handle, since it builds the default blocks and
// resets the machine. HvxInfo and HvxGetBreakStatus can bypass the lock while a worker runs the
// target, answering from the values published in SimControl.shown.
SimUnitRec SimUnit;

const char* SimVersionText() { return "HVXSIM V850E2 instruction-set simulator 1.0"; }

namespace {

// HvxReadMemory and HvxWriteMemory accept 65535 bytes at most; HvxFillMemory has its own limit of
// 0x10000, one byte more.
constexpr uint32_t MaxTransfer = 0xFFFF;  // bytes per memory call
// Longest fill pattern in bytes; HvxFillMemory also refuses a length of 0, so 1 to 64 are valid.
constexpr uint32_t MaxPattern = 64;

// Data blocks and their sizes. Block 23 is written with 12 bytes of header
// and up to 1024 bytes of data; block 55 is kept once per ROM area.
struct BlockRow {
    uint32_t id;
    // The full length of the block: the upper limit for a get or set, and the length used by a get
    // with size 0.
    uint32_t size;
};

// FillDefaultBlocks allocates a zeroed buffer for each row, and HvxGetDataEx and HvxSetDataEx
// refuse ids not listed here. A new block that must act on the simulator when written also needs a
// case in the switch of HvxSetDataEx.
constexpr BlockRow BlockTable[] = {
    {HVX_BLOCK_TRACE_COND, HVX_BLOCK_TRACE_COND_SIZE},
    {HVX_BLOCK_EVENTS, HVX_BLOCK_EVENTS_SIZE},
    {HVX_BLOCK_EVENT_COND, HVX_BLOCK_EVENT_COND_SIZE},
    {HVX_BLOCK_EVENT_COUNTS, HVX_BLOCK_EVENT_COUNTS_SIZE},
    {HVX_BLOCK_FLASH_AREAS, HVX_BLOCK_FLASH_AREAS_SIZE},
    {HVX_BLOCK_FLASH_PROGRAM, HVX_BLOCK_FLASH_PROGRAM_SIZE},
    {HVX_BLOCK_FLASH_ERASE, HVX_BLOCK_FLASH_ERASE_SIZE},
    {HVX_BLOCK_FLASH_STATUS, HVX_BLOCK_FLASH_STATUS_SIZE},
    {HVX_BLOCK_FLASH_ABORT, HVX_BLOCK_FLASH_ABORT_SIZE},
    {HVX_BLOCK_ROM_INFO, HVX_BLOCK_ROM_INFO_SIZE},
    {HVX_BLOCK_ROM_AREA, HVX_BLOCK_ROM_AREA_SIZE},
    {HVX_BLOCK_TRACE_ENV, HVX_BLOCK_TRACE_ENV_SIZE},
    {HVX_BLOCK_ACCESS_BREAKS, HVX_BLOCK_ACCESS_BREAKS_SIZE},
};

// A null result means an unknown id, which the data block calls turn into HVX_E_BLOCK. The pointer
// refers to the constant table and stays valid.
const BlockRow* FindBlock(uint32_t id) {
    for (const BlockRow& row : BlockTable)
        if (row.id == id) return &row;
    return nullptr;
}

// Texts of the result codes; break causes 160 + n come from CauseTexts.
struct ErrorRow {
    int32_t code;
    const char* text;
};

constexpr ErrorRow ErrorTable[] = {
    {HVX_OK, "no error"},
    {HVX_E_HANDLE, "no connection to the emulator"},
    {HVX_E_RUNNING, "the target is running"},
    {HVX_E_PARAM, "invalid argument"},
    {HVX_E_NOMEM, "no memory at this address"},
    {HVX_E_FLASHWRITE, "flash memory cannot be written directly"},
    {HVX_E_REGISTER, "no such register"},
    {HVX_E_BLOCK, "no such data block"},
    {HVX_E_BLOCKSIZE, "wrong data block size"},
    {HVX_E_BREAKFULL, "too many execution breaks"},
    {HVX_E_BREAKREFUSED, "execution break refused"},
    {HVX_E_NOUNIT, "emulator unit not found"},
    {HVX_E_FLASHDEV, "flash device error"},
    {HVX_E_TRACE, "trace memory not available"},
    {HVX_STEPPED, "stepped"},
    {HVX_TRACE_NODATA, "no trace data"},
    {HVX_E_LOST, "communication with the target lost"},
    {HVX_E_IGNORED, "request ignored"},
    {HVX_E_LOSTTIMEOUT, "target does not answer"},
    {HVX_TRACE_END, "end of trace data"},
};

struct CauseRow {
    // Bit number in the break status word, not a mask: 12 stands for 1u << 12 and so for result
    // code 172.
    uint32_t bit;
    const char* text;
};

constexpr CauseRow CauseTexts[] = {
    {12, "execution break"},
    {14, "forced break"},
    {15, "stopped by the debugger"},
    {16, "access break 1"},
    {17, "access break 2"},
    {18, "access break 3"},
    {19, "access break 4"},
    {20, "event break"},
    {21, "illegal instruction"},
    {22, "access to unmapped memory"},
    {23, "trace memory full"},
};

// Looks in ErrorTable first, then treats 165 to 183 as break causes. Code 172 gives bit 12,
// "execution break"; code 173 gives bit 13, which has no row, so the text becomes "break (cause
// 13)". Anything else, including 160 to 164, is reported as unknown. The text is cut to fit size
// and ends in a NUL, so size must be at least 1.
void ErrorText(int32_t code, char* out, size_t size) {
    for (const ErrorRow& row : ErrorTable)
        if (row.code == code) {
            std::snprintf(out, size, "%s", row.text);
            return;
        }
    if (code >= HVX_CAUSE_BASE + 5 && code <= HVX_CAUSE_BASE + 23) {
        const uint32_t bit = static_cast<uint32_t>(code - HVX_CAUSE_BASE);
        for (const CauseRow& row : CauseTexts)
            if (row.bit == bit) {
                std::snprintf(out, size, "%s", row.text);
                return;
            }
        std::snprintf(out, size, "break (cause %u)", static_cast<unsigned>(bit));
        return;
    }
    std::snprintf(out, size, "unknown result %d", static_cast<int>(code));
}

// Makes the settings blocks take effect: trace conditions, access breaks and
// events.
void TakeTraceBlocks() {
    // Conditions and environment are handed over together, so a change to either block reloads
    // both and the trace module never works with only one of them. Both buffers must already exist
    // at full size.
    TraceLoadSettings(SimUnit.blocks[HVX_BLOCK_TRACE_COND].data(), SimUnit.blocks[HVX_BLOCK_TRACE_ENV].data());
}

void TakeWatchBlocks() {
    WatchLoadBlocks(SimUnit.blocks[HVX_BLOCK_ACCESS_BREAKS].data(), SimUnit.blocks[HVX_BLOCK_EVENTS].data(),
                    SimUnit.blocks[HVX_BLOCK_EVENT_COND].data());
    // Must follow the load: the CPU's hooks are worked out anew after the watch settings have
    // changed.
    CpuUpdateHooks();
}

// Builds the settings of a fresh connection. The order matters: all blocks are allocated first
// because the Take procedures pass on raw pointers to them, and the trace conditions are filled in
// before TakeTraceBlocks reads them. Earlier settings are discarded, so HvxOpen calls it only when
// no connection is open.
void FillDefaultBlocks() {
    SimUnit.blocks.clear();
    for (const BlockRow& row : BlockTable) SimUnit.blocks[row.id].assign(row.size, 0);
    // The trace records from the start, every instruction and every data
    // access, until the debugger sets other conditions.
    std::vector<uint8_t>& trace = SimUnit.blocks[HVX_BLOCK_TRACE_COND];
    SimPut16(trace.data() + 58, 1);              // force start
    SimPut32(trace.data() + 108, 0x7FFF);        // every status kind and every opcode
    SimPut32(trace.data() + 124, 0x70000000u);   // all data accesses
    SimPut32(SimUnit.blocks[HVX_BLOCK_FLASH_STATUS].data(), FlashDone);
    FlashReset();
    TakeTraceBlocks();
    TakeWatchBlocks();
    // The loop includes index RomAreaCount because areas are numbered from 1; romAreas therefore
    // needs RomAreaCount + 1 entries. Entry 0 is filled too, but the data block calls refuse area
    // 0.
    for (uint32_t area = 0; area <= RomAreaCount; ++area) {
        SimUnit.romAreas[area].fill(0);
        // Byte 0 carries the area's own number, so that a read, which overwrites the number the
        // caller put at +0, gives the same number back.
        SimUnit.romAreas[area][0] = static_cast<uint8_t>(area);
    }
    std::memset(&SimUnit.unitInfo, 0, sizeof SimUnit.unitInfo);
    SimUnit.unitInfo.unitType = 2;
    SimUnit.unitInfo.chipCode = SimChipCode;
    std::memset(&SimUnit.env, 0, sizeof SimUnit.env);
    SimUnit.env.bytes[19] = 0x90;  // a time-stamp timer of the newer unit type
    SimUnit.env.bytes[20] = 0x01;  // capability: trace
}

// One library call: holds the lock for its duration and logs itself.
class Call {
public:
    // Members are initialised in the order of their declaration, not of this list, so lock_ is
    // held before SimControl.running is read. Moving lock_ below wasRunning_ would sample the
    // state without the lock.
    explicit Call(const char* name) : name_(name), wasRunning_(SimControl.running) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The handle and fault checks every call but the exempt ones makes.
    int32_t Check(uint32_t handle) {
        // The handle is tested first, so a call with a wrong handle neither reports a lost target
        // nor uses up the lostAfter countdown.
        if (!SimUnit.open || handle != SimHandle) return HVX_E_HANDLE;
        if (SimUnit.lost) return HVX_E_LOST;
        // Counts down the calls that still succeed; a negative value switches the fault off. With
        // lostAfter = 2 two calls pass, leaving 1 and then 0, and the third sets lost and fails.
        // From then on each checked call fails until a fresh open clears the flag.
        if (SimUnit.lostAfter >= 0) {
            if (SimUnit.lostAfter == 0) {
                SimUnit.lost = true;
                return HVX_E_LOST;
            }
            --SimUnit.lostAfter;
        }
        return HVX_OK;
    }

    int32_t Done(int32_t result) {
        Write(result, "");
        return result;
    }

    // Formats the arguments only when a log is open, so calls cost little otherwise. In the format
    // attribute the hidden this pointer counts as argument 1, which makes format number 3 and the
    // first variable argument number 4. Arguments longer than 255 characters are cut in the log;
    // the result is not affected.
    int32_t Done(int32_t result, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        if (!SimUnit.log) return result;
        char args[256];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(args, sizeof args, format, ap);
        va_end(ap);
        Write(result, args);
        return result;
    }

private:
    // Writes lines such as "HvxStep pc=0x00001000 -> 22 [stopped]". The state in brackets was
    // taken when the call began, so a successful HvxRun is logged as stopped.
    void Write(int32_t result, const char* args) {
        if (!SimUnit.log) return;
        std::fprintf(SimUnit.log, "%s%s%s -> %d [%s]\n", name_, *args ? " " : "", args, static_cast<int>(result),
                     wasRunning_ ? "running" : "stopped");
        // Flushed after each line so that the log is complete up to the last call even if the
        // process ends abruptly.
        std::fflush(SimUnit.log);
    }

    // Held from construction until the Call goes out of scope, thus also while Done writes the
    // log. Must stay the first member.
    SimCallLock lock_;
    const char* name_;
    bool wasRunning_;
};

bool ValidWidth(uint16_t width) { return width == 1 || width == 2 || width == 4 || width == 8; }

}  // namespace

extern "C" {

// Needs no handle, so it can be called before HvxOpen. Numbers 0 to 3 are accepted; a refused
// number leaves the earlier choice in place.
int32_t HvxSetIFNo(uint32_t interfaceNumber) {
    Call call("HvxSetIFNo");
    if (interfaceNumber > 3) return call.Done(HVX_E_PARAM, "%u", interfaceNumber);
    SimUnit.interfaceNumber = interfaceNumber;
    return call.Done(HVX_OK, "%u", interfaceNumber);
}

// Returns a handle rather than a result code: 0 means failure, with the reason in
// params->errorCode when params is given. Opening again while connected returns the same handle
// and counts nothing, so a single HvxClose ends the connection for everyone.
uint32_t HvxOpen(HvxOpenParams* params) {
    Call call("HvxOpen");
    if (!params) return 0;
    if (SimUnit.faultOpen) {
        // The fault is used up by the attempt it spoils; the next open goes through unless the
        // fault is set again.
        SimUnit.faultOpen = false;
        params->errorCode = HVX_E_NOUNIT;
        call.Done(0, "fault");
        return 0;
    }
    params->errorCode = 0;
    if (!SimUnit.open) {
        // A fresh connection starts a fresh machine; opening again while
        // connected (the debugger does so at every layout) keeps it.
        MemClear();
        CpuReset();
        CpuClearBreaks();
        WatchReset();
        SimCpu.cycles = 0;
        TraceClear();
        ControlStop();
        ControlSetMode(false, DefaultStepBudget);
        FillDefaultBlocks();
        SimLoader.symbols.clear();
        // Faults left from an earlier connection are cleared before ApplySimEnvironment runs, so
        // that whatever it sets up is not wiped again here.
        SimUnit.faultPower = SimUnit.faultFlashDevice = SimUnit.faultRefuseBreak = false;
        SimUnit.lostAfter = -1;
        SimUnit.lost = false;
        SimUnit.flashSectorSize = 0;
        SimUnit.flashBusyPolls = 0;
        ApplySimEnvironment();
        // Set last, once the machine and its blocks are complete; until then Check and the
        // lock-free polls refuse the handle.
        SimUnit.open = true;
    }
    call.Done(static_cast<int32_t>(SimHandle), "interface=%u", SimUnit.interfaceNumber);
    return SimHandle;
}

int32_t HvxClose(uint32_t handle) {
    {
        Call call("HvxClose");
        // Tests the handle directly instead of using Check, so a connection whose target is lost
        // can still be closed, and closing does not count against lostAfter.
        if (!SimUnit.open || handle != SimHandle) return call.Done(HVX_E_HANDLE);
        ControlStop();
        // Logged before CloseCallLog, as the line could no longer be written afterwards.
        call.Done(HVX_OK);
        SimUnit.open = false;
        CloseCallLog();
        MemClear();
        TraceClear();   // the ring itself stays for the next connection, its pages already mapped
    }
    // Runs after the inner block has released the call lock. Ending the worker with the lock held
    // could leave it waiting for a lock that this thread would not give up.
    ControlEndWorker();
    return HVX_OK;
}

// Stops the target and resets the CPU, but leaves execution breaks, watch settings and recorded
// trace alone; HvxInit is the call that drops those too.
int32_t HvxReset(uint32_t handle) {
    Call call("HvxReset");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    ControlStop();
    CpuReset();
    return call.Done(HVX_OK);
}

int32_t HvxInit(uint32_t handle) {
    Call call("HvxInit");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    ControlStop();
    CpuReset();
    CpuClearBreaks();
    TraceClear();
    WatchReset();
    // Comes after the breaks, trace and watches have been cleared, so the hooks are worked out
    // from the emptied state.
    CpuUpdateHooks();
    return call.Done(HVX_OK);
}

int32_t HvxRun(uint32_t handle) {
    Call call("HvxRun");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (SimControl.running) return call.Done(HVX_E_RUNNING);
    ControlRun();
    // In deterministic mode no worker is started here; HvxInfo and HvxGetBreakStatus then go
    // through the lock and call ControlPoll while the target is running. Otherwise the worker
    // drives the target beside the caller.
    if (!SimControl.deterministic) ControlStartWorker();
    return call.Done(HVX_OK, "pc=0x%08X", SimCpu.pc);
}

int32_t HvxStep(uint32_t handle) {
    Call call("HvxStep");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (SimControl.running) return call.Done(HVX_E_RUNNING);
    // Kept from before the step, so the log names the instruction that was stepped and not the one
    // after it.
    const uint32_t pc = SimCpu.pc;
    ControlStep();
    // Success is 22 here, not 0; a caller that tests for zero would take each good step for an
    // error.
    return call.Done(HVX_STEPPED, "pc=0x%08X", pc);
}

// Does not test whether the target is running, so a caller whose target has just stopped by itself
// gets no error for asking.
int32_t HvxBreak(uint32_t handle) {
    Call call("HvxBreak");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    ControlBreak();
    return call.Done(HVX_OK);
}

int32_t HvxCommand(uint32_t handle, uint8_t* buffer, uint32_t count) {
    Call call("HvxCommand");
    // Skips Check on purpose of the fault counting: simulator commands keep working when the
    // target is lost and do not shorten the lostAfter countdown.
    if (!SimUnit.open || handle != SimHandle) return call.Done(HVX_E_HANDLE);
    if (!buffer) return call.Done(HVX_E_PARAM);
    if (buffer[0] == HVX_CMD_VERSION) {
        // The version text replaces the whole buffer from byte 0, command byte included, whereas a
        // text command leaves byte 0 alone and puts its reply at byte 1.
        std::snprintf(reinterpret_cast<char*>(buffer), HVX_COMMAND_BUFFER_SIZE, "%s", SimVersionText());
        return call.Done(HVX_OK, "version");
    }
    if (buffer[0] != HVX_CMD_TEXT) return call.Done(HVX_E_PARAM, "0x%02X", buffer[0]);
    // The command text ends at its NUL, or at the end of the buffer.
    const char* text = reinterpret_cast<const char*>(buffer + 1);
    // Copied into a string because the reply is written over the same bytes and the command is
    // still needed for the log line.
    const std::string command(text, strnlen(text, HVX_COMMAND_BUFFER_SIZE - 1));
    const std::string reply = RunSimCommand(command);
    // One byte less than the buffer, since the reply starts at offset 1; a longer reply is cut and
    // still ends in a NUL.
    std::snprintf(reinterpret_cast<char*>(buffer + 1), HVX_COMMAND_BUFFER_SIZE - 1, "%s", reply.c_str());
    return call.Done(HVX_OK, "\"%s\"", command.c_str());
}

int32_t HvxGetErrorString(uint32_t handle, int32_t code, char* buffer, uint32_t size) {
    // Answers with or without a connection (handle 0 before open).
    if (!buffer || size == 0) return HVX_E_PARAM;
    // Writes at most 100 bytes with the NUL, even into a larger buffer. No Call is made, so asking
    // for a text takes no lock, leaves no log line and does not disturb the fault countdown.
    ErrorText(code, buffer, size < 100 ? size : 100);
    return HVX_OK;
}

int32_t HvxReadMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t count, void* buffer) {
    Call call("HvxReadMemory");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!desc || !buffer || !ValidWidth(desc->width) || count > MaxTransfer) return call.Done(HVX_E_PARAM);
    // The whole range is tested before anything is copied, so a refused read leaves the caller's
    // buffer untouched. The count is in bytes; the width is checked and logged but does not scale
    // it.
    if (MemInHole(desc->address, count))
        return call.Done(HVX_E_NOMEM, "addr=0x%08X count=%u width=%u", desc->address, count, desc->width);
    MemReadRaw(desc->address, buffer, count);
    return call.Done(HVX_OK, "addr=0x%08X count=%u width=%u", desc->address, count, desc->width);
}

int32_t HvxWriteMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t count, const void* buffer) {
    Call call("HvxWriteMemory");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!desc || !buffer || !ValidWidth(desc->width) || count > MaxTransfer) return call.Done(HVX_E_PARAM);
    if (MemInHole(desc->address, count))
        return call.Done(HVX_E_NOMEM, "addr=0x%08X count=%u width=%u", desc->address, count, desc->width);
    // Tested after the hole check, so a range that meets both conditions reports HVX_E_NOMEM.
    // Flash contents are changed through the flash program and erase blocks instead.
    if (MemInFlash(desc->address, count))
        return call.Done(HVX_E_FLASHWRITE, "addr=0x%08X count=%u width=%u", desc->address, count, desc->width);
    MemWriteRaw(desc->address, buffer, count);
    return call.Done(HVX_OK, "addr=0x%08X count=%u width=%u", desc->address, count, desc->width);
}

int32_t HvxFillMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t length, uint32_t patternLength,
                      const void* pattern) {
    Call call("HvxFillMemory");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    // The length is the number of bytes to fill and need not be a multiple of patternLength.
    if (!desc || !pattern || !ValidWidth(desc->width) || patternLength == 0 || patternLength > MaxPattern ||
        length > 0x10000)
        return call.Done(HVX_E_PARAM);
    if (MemInHole(desc->address, length))
        return call.Done(HVX_E_NOMEM, "addr=0x%08X length=%u", desc->address, length);
    if (MemInFlash(desc->address, length))
        return call.Done(HVX_E_FLASHWRITE, "addr=0x%08X length=%u", desc->address, length);
    MemFillRaw(desc->address, static_cast<const uint8_t*>(pattern), patternLength, length);
    return call.Done(HVX_OK, "addr=0x%08X length=%u pattern=%u", desc->address, length, patternLength);
}

int32_t HvxSetBreakpoint(uint32_t handle, const HvxBreakParam* param) {
    Call call("HvxSetBreakpoint");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!param) return call.Done(HVX_E_PARAM);
    if (SimUnit.faultRefuseBreak) return call.Done(HVX_E_BREAKREFUSED, "addr=0x%08X", param->address);
    // An address that already has a break is let through even when the table is full, because
    // setting it again takes no new entry.
    if (!SimCpu.breaks.count(param->address) && SimCpu.breaks.size() >= MaxExecutionBreaks)
        return call.Done(HVX_E_BREAKFULL, "addr=0x%08X", param->address);
    CpuSetBreak(param->address);
    return call.Done(HVX_OK, "addr=0x%08X", param->address);
}

int32_t HvxRemoveBreakPoint(uint32_t handle, const HvxBreakParam* param) {
    Call call("HvxRemoveBreakPoint");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!param) return call.Done(HVX_E_PARAM);
    // The result is success whether or not a break was set at the address.
    CpuRemoveBreak(param->address);
    return call.Done(HVX_OK, "addr=0x%08X", param->address);
}

namespace {

// A status poll of a running target in interactive mode reads what the
// worker's last batch left, without waiting for the lock: no call log, no
// fault that counts calls, and the connection is the open one.
bool QuickPollAllowed(uint32_t handle) {
    return SimUnit.open && handle == SimHandle && !SimUnit.log && !SimUnit.lost && SimUnit.lostAfter < 0 &&
           !SimControl.deterministic && SimControl.shown.running.load(std::memory_order_acquire);
}

}  // namespace

int32_t HvxInfo(uint32_t handle, HvxStatusBlock* status) {
    // The poll of a running target waits a moment for its stop, as a unit's
    // answer takes its time; a stop meanwhile is answered as any stop.
    if (status && QuickPollAllowed(handle) && !ControlWaitShownStop()) {
        std::memset(status, 0, sizeof *status);
        // Loaded once, so that the low and high words come from the same count. With 0x100000005
        // cycles cyclesLow is 5 and cyclesHigh is 1. The pc is a separate load and may belong to a
        // different moment.
        const uint64_t cycles = SimControl.shown.cycles.load(std::memory_order_relaxed);
        status->state = static_cast<uint8_t>(HVX_ST_RUNNING | (SimUnit.faultPower ? HVX_ST_POWER_FAULT : 0));
        status->pc = SimControl.shown.pc.load(std::memory_order_relaxed);
        status->cyclesLow = static_cast<uint32_t>(cycles);
        status->cyclesHigh = static_cast<uint32_t>(cycles >> 32);
        return HVX_OK;
    }
    Call call("HvxInfo");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!status) return call.Done(HVX_E_PARAM);
    // Polled before the fields are filled in, so a stop found by the poll already shows in this
    // answer.
    if (SimControl.running) ControlPoll();
    std::memset(status, 0, sizeof *status);
    status->state = static_cast<uint8_t>((SimControl.running ? HVX_ST_RUNNING : 0) |
                                         (SimUnit.faultPower ? HVX_ST_POWER_FAULT : 0));
    status->pc = SimCpu.pc;
    status->cyclesLow = static_cast<uint32_t>(SimCpu.cycles);
    status->cyclesHigh = static_cast<uint32_t>(SimCpu.cycles >> 32);
    return call.Done(HVX_OK, "state=0x%02X", status->state);
}

int32_t HvxGetBreakStatus(uint32_t handle, uint32_t* status) {
    // Unlike HvxInfo this does not wait for a stop; it returns the last published word at once.
    if (status && QuickPollAllowed(handle)) {
        *status = SimControl.shown.status.load(std::memory_order_relaxed);
        return HVX_OK;
    }
    Call call("HvxGetBreakStatus");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!status) return call.Done(HVX_E_PARAM);
    if (SimControl.running) ControlPoll();
    // Read after ControlPoll, which may have stopped the target and so changed the causes.
    const uint32_t word = ControlBreakStatus();
    *status = word;
    return call.Done(HVX_OK, "status=0x%08X", word);
}

int32_t HvxGetEnv(uint32_t handle, HvxUnitInfo* unit, HvxEnvBlock* env) {
    Call call("HvxGetEnv");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    // Either pointer may be null when the caller wants only the other block.
    if (unit) *unit = SimUnit.unitInfo;
    if (env) *env = SimUnit.env;
    return call.Done(HVX_OK);
}

int32_t HvxSetEnv(uint32_t handle, const HvxEnvBlock* env) {
    Call call("HvxSetEnv");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!env) return call.Done(HVX_E_PARAM);
    // The block is only stored, to be returned by HvxGetEnv; nothing in the simulator is reloaded
    // here.
    SimUnit.env = *env;
    return call.Done(HVX_OK);
}

int32_t HvxReadAllReg(uint32_t handle, uint32_t* words45) {
    Call call("HvxReadAllReg");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!words45) return call.Done(HVX_E_PARAM);
    // The caller's array must have room for HVX_ALLREG_WORDS (45) words; the length is not passed
    // and cannot be checked.
    CpuReadAllRegs(words45);
    return call.Done(HVX_OK);
}

int32_t HvxGetReg(uint32_t handle, int32_t reg, uint32_t* value) {
    Call call("HvxGetReg");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc, "reg=%d", reg);
    if (!value) return call.Done(HVX_E_PARAM);
    if (!CpuGetReg(reg, *value)) return call.Done(HVX_E_REGISTER, "reg=%d", reg);
    return call.Done(HVX_OK, "reg=%d value=0x%08X", reg, *value);
}

int32_t HvxSetReg(uint32_t handle, int32_t reg, uint32_t value) {
    Call call("HvxSetReg");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc, "reg=%d value=0x%08X", reg, value);
    if (!CpuSetReg(reg, value)) return call.Done(HVX_E_REGISTER, "reg=%d value=0x%08X", reg, value);
    return call.Done(HVX_OK, "reg=%d value=0x%08X", reg, value);
}

int32_t HvxGetReg64(uint32_t handle, int32_t reg, uint64_t* value) {
    Call call("HvxGetReg64");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc, "reg=%d", reg);
    uint32_t v;
    if (!value) return call.Done(HVX_E_PARAM);
    if (!CpuGetReg(reg, v)) return call.Done(HVX_E_REGISTER, "reg=%d", reg);
    *value = v;
    return call.Done(HVX_OK, "reg=%d value=0x%08X", reg, v);
}

int32_t HvxSetReg64(uint32_t handle, int32_t reg, uint64_t value) {
    Call call("HvxSetReg64");
    const auto low = static_cast<uint32_t>(value);
    if (const int32_t rc = call.Check(handle)) return call.Done(rc, "reg=%d value=0x%08X", reg, low);
    // Every register of this CPU is 32 bits wide; the high word is dropped.
    if (!CpuSetReg(reg, low)) return call.Done(HVX_E_REGISTER, "reg=%d value=0x%08X", reg, low);
    return call.Done(HVX_OK, "reg=%d value=0x%08X", reg, low);
}

int32_t HvxTrace(uint32_t handle, uint32_t on) {
    Call call("HvxTrace");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc, "%u", on);
    TraceSetRecording(on != 0);
    // Switching recording changes what the CPU has to report, so the hooks are renewed each time,
    // after the new state is set.
    CpuUpdateHooks();
    return call.Done(HVX_OK, "%u", on);
}

int32_t HvxOpenTraceEx2(uint32_t handle, const HvxTraceOpenParams* params) {
    Call call("HvxOpenTraceEx2");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!params) return call.Done(HVX_E_PARAM);
    return call.Done(TraceOpen(params->startFrame), "start=%d mode=%u", params->startFrame, params->readMode);
}

int32_t HvxReadTraceEx2(uint32_t handle, HvxTraceFrame* frame) {
    Call call("HvxReadTraceEx2");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc);
    if (!frame) return call.Done(HVX_E_PARAM);
    // Hands on the trace module's own code, so callers must expect results such as
    // HVX_TRACE_NODATA and HVX_TRACE_END besides 0.
    return call.Done(TraceRead(*frame));
}

int32_t HvxGetDataEx(uint32_t handle, uint32_t block, void* buffer, uint32_t size) {
    Call call("HvxGetDataEx");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc, "block=%u size=%u", block, size);
    const BlockRow* row = FindBlock(block);
    if (!row) return call.Done(HVX_E_BLOCK, "block=%u size=%u", block, size);
    if (!buffer || size > row->size) return call.Done(HVX_E_BLOCKSIZE, "block=%u size=%u", block, size);
    // Size 0 asks for the whole block, so the buffer must then hold row->size bytes, 1212 for the
    // access breaks for example. A smaller size returns just the start of the block.
    const uint32_t count = size ? size : row->size;
    if (block == HVX_BLOCK_ROM_AREA) {
        // The caller names the area at +0.
        const uint16_t area = SimGet16(static_cast<uint8_t*>(buffer));
        if (area < 1 || area > RomAreaCount) return call.Done(HVX_E_PARAM, "block=%u area=%u", block, area);
        std::memcpy(buffer, SimUnit.romAreas[area].data(), count);
        return call.Done(HVX_OK, "block=%u area=%u", block, area);
    }
    // The stored status is refreshed before the copy, so a caller waiting for a flash operation
    // sees progress by reading this block repeatedly.
    if (block == HVX_BLOCK_FLASH_STATUS) SimPut32(SimUnit.blocks[block].data(), FlashPollStatus());
    std::memcpy(buffer, SimUnit.blocks[block].data(), count);
    return call.Done(HVX_OK, "block=%u size=%u", block, size);
}

int32_t HvxSetDataEx(uint32_t handle, uint32_t block, const void* buffer, uint32_t size) {
    Call call("HvxSetDataEx");
    if (const int32_t rc = call.Check(handle)) return call.Done(rc, "block=%u size=%u", block, size);
    const BlockRow* row = FindBlock(block);
    if (!row) return call.Done(HVX_E_BLOCK, "block=%u size=%u", block, size);
    if (!buffer || size == 0 || size > row->size) return call.Done(HVX_E_BLOCKSIZE, "block=%u size=%u", block, size);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (block == HVX_BLOCK_ROM_AREA) {
        // The area number takes two bytes; a shorter write counts as area 0 and is refused.
        const uint16_t area = size >= 2 ? SimGet16(bytes) : 0;
        if (area < 1 || area > RomAreaCount) return call.Done(HVX_E_PARAM, "block=%u area=%u", block, area);
        std::memcpy(SimUnit.romAreas[area].data(), bytes, size);
        return call.Done(HVX_OK, "block=%u area=%u", block, area);
    }
    // A short write replaces only the start of the block and keeps the rest from earlier writes.
    // The copy comes before the switch because the trace, watch and program cases read the stored
    // block, not the caller's buffer.
    std::memcpy(SimUnit.blocks[block].data(), bytes, size);
    int32_t result = HVX_OK;
    switch (block) {
    case HVX_BLOCK_TRACE_COND: case HVX_BLOCK_TRACE_ENV: TakeTraceBlocks(); break;
    case HVX_BLOCK_ACCESS_BREAKS: case HVX_BLOCK_EVENTS: case HVX_BLOCK_EVENT_COND: TakeWatchBlocks(); break;
    case HVX_BLOCK_FLASH_AREAS: FlashSetAreas(bytes, size); break;
    case HVX_BLOCK_FLASH_PROGRAM:
        // The 12-byte header must be complete: a size of 11 is refused, while 12 passes on a
        // request without data bytes. FlashProgram's own result becomes the result of the call.
        result = size < 12 ? HVX_E_BLOCKSIZE : FlashProgram(SimUnit.blocks[block].data(), size);
        break;
    case HVX_BLOCK_FLASH_ERASE:
        if (size < HVX_BLOCK_FLASH_ERASE_SIZE) result = HVX_E_BLOCKSIZE;
        else FlashStartErase(bytes);
        break;
    case HVX_BLOCK_FLASH_ABORT: FlashAbort(); break;
    default: break;
    }
    return call.Done(result, "block=%u size=%u", block, size);
}

}  // extern "C"
