// The I/O definition database: the peripheral registers of the current CPU
// as a tree of groups, registers and layouts, loaded from the CPU's I/O
// definition file in two passes (the tree at load time, one item's fields
// when it is selected). Every public entry except IoDefClose and
// IoDefFileName runs under an abort point of its own and keeps the error
// flag of ArgParseState as it found it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "iodef/iolanguage.h"
#include "iodef/iopools.h"

struct IoDefDatabaseRec {
    std::string Directory;       // where the definition files lie ("" the current directory)
    IoDefNodeRec CurrentNode;    // IoDefCurrentNode: the node last detail-loaded
    char InputText[9];           // IoDefInputText: the last text of a layout "str" item
    bool AccessFailed;           // the last register read or write was not done (see IoDefAccessFailed)
};
extern IoDefDatabaseRec IoDefDatabase;

constexpr char IoPoolFileName[] = "vudod.$$$";

uint16_t IoDefLoad();
uint16_t IoDefRevealNode(uint16_t node, uint16_t* line);
void IoDefClose();
const char* IoDefFileName();
uint16_t IoDefCountLines();
uint16_t IoDefExpandLine(uint16_t line);
uint16_t IoDefCollapseLine(uint16_t line);
int IoDefLoadRegister(uint16_t lineOrNode, uint16_t byNode);
int IoDefEvaluate(const char* text, uint32_t* value, uint16_t radix);
void IoDefSeek(uint32_t offset);
int IoDefNextHelpString(char* buffer, int16_t maximum);
void IoDefSavePools();
void IoDefRestorePools();
uint32_t IoDefReadRegister(uint32_t address, int16_t size);
uint32_t IoDefReadRegister2(uint32_t address, int16_t size);
void IoDefWriteRegister(uint32_t address, uint32_t value, int16_t size);
void IoDefWriteRegister2(uint32_t address, uint32_t value, int16_t size);
// Whether the last of the four register entries failed: the register lies
// (partly) outside every accessible range of the configuration, which the
// memory layer refuses as a bus, address or map error, or the emulator
// refused the access. A failed read returns 0, which is no value of the
// register; a failed write did not reach it.
bool IoDefAccessFailed();
// The same check before an access: whether a register of the size at the
// address lies within the accessible ranges.
bool IoDefRegisterAccessible(uint32_t address, int16_t size);
IoDefNodeRec* IoDefNodeAtLine(uint16_t line, uint16_t* node);
IoDefNodeRec* IoDefNode(uint16_t node);
IoDefFieldRec* IoDefField(uint16_t index);
IoDefValueRec* IoDefValueName(uint16_t index);
char* IoDefString(IoDefStringHandle handle, char* out);
uint16_t IoDefError(uint16_t* argument, uint32_t* line);
// The directory searched for the definition file (absolute, ending in "/").
std::string IoDefDirectory();
// How the definition file of the last load looks encoded: code page 932 as
// it should be, or UTF-8 or UTF-16 (whose texts the scanner cannot read).
enum class IoDefEncoding : uint8_t { Cp932, Utf8, Utf16 };
IoDefEncoding IoDefFileEncoding();
int IoDefGetInput(uint16_t, char* out);
int IoDefSetInput(uint16_t, const char* text);
// The bytes of a code page 932 text that fit into maxBytes without cutting
// a double-byte character in half.
size_t IoTextCutLength(const char* text, size_t length, size_t maxBytes);

// Called by the store's reset around the page store's reset.
void SaveIOPools();
void RestoreIOPools();

// Start-up state: no node, the default input text. The directory is the
// host's setting and stays, as the host's configuration file does.
void ResetIoDefDatabase();
