// The emulator access library: the C interface through which the debugger
// drives its target. This library implements it with a V850E2 instruction-set
// simulator; a driver for real hardware could offer the same functions.
//
// Every call but HvxSetIFNo and HvxOpen takes the connection handle first and
// returns 0 for success or a result code whose text HvxGetErrorString gives.
// Host and target are little-endian; multi-byte fields of the blocks below are
// stored in that order and nothing is ever swapped.
#ifndef DELVARO_PLATFORM_EMULATOR_HVX_H
#define DELVARO_PLATFORM_EMULATOR_HVX_H

#include <stdint.h>

#if defined(__GNUC__)
#define HVX_API __attribute__((visibility("default")))
#else
#define HVX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Result codes. Codes 22, 95, 101, 116, 117, 229 and 160..183 carry the
// meanings the debugger relies on; the library's own codes avoid them.
enum {
    HVX_OK = 0,
    HVX_E_HANDLE = 2,       // no such connection
    HVX_E_RUNNING = 3,      // the target is running
    HVX_E_PARAM = 4,        // bad argument (width, length, pattern, interface)
    HVX_E_NOMEM = 5,        // no memory at the address (a hole: outside the MAP ranges, or "hole")
    HVX_E_FLASHWRITE = 6,   // flash memory takes no plain writes
    HVX_E_REGISTER = 7,     // no such register
    HVX_E_BLOCK = 8,        // no such data block
    HVX_E_BLOCKSIZE = 9,    // data block size does not fit
    HVX_E_BREAKFULL = 10,   // no room for another execution break
    HVX_E_BREAKREFUSED = 11,// the unit refused the execution break
    HVX_E_NOUNIT = 12,      // emulator unit not found (open failed)
    HVX_E_FLASHDEV = 13,    // flash device error
    HVX_E_TRACE = 14,       // trace memory not available
    HVX_STEPPED = 22,       // HvxStep: stepped, no error
    HVX_TRACE_NODATA = 95,  // trace read: no data
    HVX_E_LOST = 101,       // the target is lost (communication)
    HVX_E_IGNORED = 116,    // request ignored; sets no error word
    HVX_E_LOSTTIMEOUT = 117,// the target is lost (time-out)
    HVX_CAUSE_BASE = 160,   // break cause bit n has code 160 + n
    HVX_TRACE_END = 229     // trace read: end of the recorded frames
};

// Break status word (HvxGetBreakStatus). Bits 5..23 are stop causes; the
// lowest set bit n has the text code 160 + n. Bit 3 reports a stopped trace.
enum {
    HVX_BS_TRACE_STOPPED = 1u << 3,
    HVX_BS_EXEC_BREAK = 1u << 12,    // 172
    HVX_BS_FORCED_BREAK = 1u << 14,  // 174
    HVX_BS_OTHER_STOP = 1u << 15,    // 175
    HVX_BS_ACCESS_BREAK1 = 1u << 16, // 176 .. 179 for access breaks 1..4
    HVX_BS_EVENT_BREAK = 1u << 20,   // 180
    HVX_BS_ILLEGAL = 1u << 21,       // 181: illegal instruction (exception taken)
    HVX_BS_UNMAPPED = 1u << 22,      // 182: fetch or access to unmapped memory
    HVX_BS_TRACE_FULL = 1u << 23,    // 183
    HVX_BS_CAUSE_MASK = 0x00FFFFE0u
};

// HvxInfo status block, first byte.
enum { HVX_ST_RUNNING = 0x08, HVX_ST_POWER_FAULT = 0x20 };

// Register numbers of HvxGetReg/HvxSetReg: 0..31 r0..r31, 32 PC,
// 33 + n system register n.
enum {
    HVX_REG_PC = 32,
    HVX_REG_SYS = 33,
    HVX_REG_EIPC = 33, HVX_REG_EIPSW = 34, HVX_REG_FEPC = 35, HVX_REG_FEPSW = 36,
    HVX_REG_ECR = 37, HVX_REG_PSW = 38, HVX_REG_CTPC = 49, HVX_REG_CTPSW = 50,
    HVX_REG_DBPC = 51, HVX_REG_DBPSW = 52, HVX_REG_CTBP = 53, HVX_REG_ASID = 56,
    HVX_REG_COUNT = 65
};

// HvxReadAllReg: 45 words, r0..r31, PC, EIPC, EIPSW, FEPC, FEPSW, ECR, PSW,
// ASID, CTPC, CTPSW, DBPC, DBPSW, CTBP (the two debug words are not used by
// the debugger).
enum { HVX_ALLREG_WORDS = 45 };

// HvxCommand: the buffer holds at least this many bytes.
enum { HVX_COMMAND_BUFFER_SIZE = 4096 };
enum { HVX_CMD_VERSION = 0x0D, HVX_CMD_TEXT = 0xFC };

// Data block ids and sizes (HvxGetDataEx with size 0 fills the whole block;
// block 55 is read with size 52 and the area number set at +0).
enum {
    HVX_BLOCK_TRACE_COND = 17, HVX_BLOCK_TRACE_COND_SIZE = 160,
    HVX_BLOCK_EVENTS = 18, HVX_BLOCK_EVENTS_SIZE = 1088,
    HVX_BLOCK_EVENT_COND = 19, HVX_BLOCK_EVENT_COND_SIZE = 326,
    HVX_BLOCK_EVENT_COUNTS = 20, HVX_BLOCK_EVENT_COUNTS_SIZE = 4,
    HVX_BLOCK_FLASH_AREAS = 22, HVX_BLOCK_FLASH_AREAS_SIZE = 1028,
    HVX_BLOCK_FLASH_PROGRAM = 23, HVX_BLOCK_FLASH_PROGRAM_SIZE = 12 + 1024,
    HVX_BLOCK_FLASH_ERASE = 24, HVX_BLOCK_FLASH_ERASE_SIZE = 12,
    HVX_BLOCK_FLASH_STATUS = 25, HVX_BLOCK_FLASH_STATUS_SIZE = 8,
    HVX_BLOCK_FLASH_ABORT = 26, HVX_BLOCK_FLASH_ABORT_SIZE = 8,
    HVX_BLOCK_ROM_INFO = 54, HVX_BLOCK_ROM_INFO_SIZE = 84,
    HVX_BLOCK_ROM_AREA = 55, HVX_BLOCK_ROM_AREA_SIZE = 52,
    HVX_BLOCK_TRACE_ENV = 67, HVX_BLOCK_TRACE_ENV_SIZE = 484,
    HVX_BLOCK_ACCESS_BREAKS = 68, HVX_BLOCK_ACCESS_BREAKS_SIZE = 1212
};

// ---------------------------------------------------------------------------
// Blocks.

typedef struct HvxOpenParams {   // 44 bytes: +0 u32 1, +10 u16 error code out
    uint32_t version;
    uint8_t reserved4[6];
    uint16_t errorCode;
    uint8_t reserved12[32];
} HvxOpenParams;

typedef struct HvxMemDesc {      // 8 bytes
    uint16_t width;              // access width 1, 2, 4 or 8
    uint16_t reserved;
    uint32_t address;
} HvxMemDesc;

typedef struct HvxBreakParam {   // 8 bytes
    uint16_t kind;
    uint16_t reserved;
    uint32_t address;
} HvxBreakParam;

typedef struct HvxStatusBlock {  // HvxInfo; the debugger reads the first byte
    uint8_t state;               // HVX_ST_RUNNING, HVX_ST_POWER_FAULT
    uint8_t reserved[3];
    uint32_t pc;                 // PC at the last instruction boundary
    uint32_t cyclesLow;          // cycle counter (one cycle per instruction)
    uint32_t cyclesHigh;
} HvxStatusBlock;

typedef struct HvxUnitInfo {     // 16 bytes: +4 u16 chip code
    uint16_t unitType;
    uint16_t reserved2;
    uint16_t chipCode;
    uint8_t reserved6[10];
} HvxUnitInfo;

typedef struct HvxEnvBlock {     // 56 bytes, see the CPU environment settings
    uint8_t bytes[56];           // +19 timer kind byte, +20 u16 capability flags
} HvxEnvBlock;

typedef struct HvxTraceOpenParams { // 20 bytes
    int32_t startFrame;
    uint32_t reserved4;
    uint8_t reserved8[8];
    uint16_t readMode;
    uint16_t frameSize;          // 128 from the debugger
} HvxTraceOpenParams;

typedef struct HvxTraceFrame {   // 80 bytes
    uint32_t frameNumber;        // +0
    uint32_t address;            // +4
    uint32_t data;               // +8
    uint32_t asid;               // +12
    uint16_t frameType;          // +16: 12 WRT, 13 RD, 16 OPCODE, ...
    uint16_t cycleKind;          // +18: 5 instruction fetch
    uint16_t dataSize;           // +20
    uint16_t width;              // +22
    uint16_t flags;              // +24
    uint16_t status;             // +26
    int16_t subFrames;           // +28
    uint16_t extFlags;           // +30
    uint8_t raw[16];             // +32: instruction halfwords of a fetch
    uint32_t timeLow;            // +48
    uint32_t timeHigh;           // +52: 8 more bits of the time stamp
    uint8_t reserved56[16];      // +56
    uint16_t dataChannel;        // +72
    uint8_t reserved74[6];       // +74
} HvxTraceFrame;

#ifdef __cplusplus
static_assert(sizeof(HvxOpenParams) == 44, "HvxOpenParams is 44 bytes");
static_assert(sizeof(HvxMemDesc) == 8, "HvxMemDesc is 8 bytes");
static_assert(sizeof(HvxBreakParam) == 8, "HvxBreakParam is 8 bytes");
static_assert(sizeof(HvxStatusBlock) == 16, "HvxStatusBlock is 16 bytes");
static_assert(sizeof(HvxUnitInfo) == 16, "HvxUnitInfo is 16 bytes");
static_assert(sizeof(HvxEnvBlock) == 56, "HvxEnvBlock is 56 bytes");
static_assert(sizeof(HvxTraceOpenParams) == 20, "HvxTraceOpenParams is 20 bytes");
static_assert(sizeof(HvxTraceFrame) == 80, "HvxTraceFrame is 80 bytes");
#endif

// ---------------------------------------------------------------------------
// Calls.

HVX_API int32_t HvxSetIFNo(uint32_t interfaceNumber);
HVX_API uint32_t HvxOpen(HvxOpenParams* params);
HVX_API int32_t HvxClose(uint32_t handle);
HVX_API int32_t HvxReset(uint32_t handle);
HVX_API int32_t HvxInit(uint32_t handle);
HVX_API int32_t HvxRun(uint32_t handle);
HVX_API int32_t HvxStep(uint32_t handle);
HVX_API int32_t HvxBreak(uint32_t handle);
HVX_API int32_t HvxCommand(uint32_t handle, uint8_t* buffer, uint32_t count);
HVX_API int32_t HvxGetErrorString(uint32_t handle, int32_t code, char* buffer, uint32_t size);
HVX_API int32_t HvxReadMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t count, void* buffer);
HVX_API int32_t HvxWriteMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t count, const void* buffer);
HVX_API int32_t HvxFillMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t length,
                              uint32_t patternLength, const void* pattern);
HVX_API int32_t HvxSetBreakpoint(uint32_t handle, const HvxBreakParam* param);
HVX_API int32_t HvxRemoveBreakPoint(uint32_t handle, const HvxBreakParam* param);
HVX_API int32_t HvxInfo(uint32_t handle, HvxStatusBlock* status);
HVX_API int32_t HvxGetBreakStatus(uint32_t handle, uint32_t* status);
HVX_API int32_t HvxGetEnv(uint32_t handle, HvxUnitInfo* unit, HvxEnvBlock* env);
HVX_API int32_t HvxSetEnv(uint32_t handle, const HvxEnvBlock* env);
HVX_API int32_t HvxReadAllReg(uint32_t handle, uint32_t* words45);
HVX_API int32_t HvxGetReg(uint32_t handle, int32_t reg, uint32_t* value);
HVX_API int32_t HvxSetReg(uint32_t handle, int32_t reg, uint32_t value);
HVX_API int32_t HvxGetReg64(uint32_t handle, int32_t reg, uint64_t* value);
HVX_API int32_t HvxSetReg64(uint32_t handle, int32_t reg, uint64_t value);
HVX_API int32_t HvxTrace(uint32_t handle, uint32_t on);
HVX_API int32_t HvxOpenTraceEx2(uint32_t handle, const HvxTraceOpenParams* params);
HVX_API int32_t HvxReadTraceEx2(uint32_t handle, HvxTraceFrame* frame);
HVX_API int32_t HvxGetDataEx(uint32_t handle, uint32_t block, void* buffer, uint32_t size);
HVX_API int32_t HvxSetDataEx(uint32_t handle, uint32_t block, const void* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
