// The COFF loader: the loader of every tool-chain kind but 3. A file that
// turns out to be ELF (0x7F and "ELF" in its first four bytes) goes on to the
// ELF loader with its handles open; anything else is read as a little-endian
// COFF executable: its sections are downloaded, its symbol table becomes
// global symbols, scopes, type records and line tables, and the PC is set to
// "__start".
//
// Every offset and count taken from the file is checked against the file's
// size before it is used; a file that does not hold what its headers claim
// is LoadBadFormat.
#pragma once
#include <cstdint>

// Record sizes of the format.
constexpr uint32_t CoffFileHeaderSize = 20;
constexpr uint32_t CoffSectionHeaderSize = 40;
constexpr uint32_t CoffSymbolSize = 18;
constexpr uint32_t CoffLineSize = 6;
constexpr uint16_t CoffMaxSections = 256;            // f_nscns must stay below
constexpr uint16_t CoffMinOptionalHeader = 28;
constexpr uint16_t CoffMaxOptionalHeader = 4096;     // f_opthdr must stay below
constexpr uint32_t CoffLowAddressLimit = 0x100000;   // below it s_vaddr is the load address
constexpr int CoffMaxLineRanges = 128;
constexpr int CoffMaxNesting = 10;

// Storage classes the loader reads.
enum CoffStorageClass : uint8_t {
    CoffAuto = 1, CoffExternal = 2, CoffStatic = 3, CoffRegister = 4, CoffStructMember = 8,
    CoffArgument = 9, CoffStructTag = 10, CoffUnionMember = 11, CoffUnionTag = 12, CoffTypedef = 13,
    CoffEnumTag = 15, CoffEnumMember = 16, CoffRegisterArgument = 17, CoffBitField = 18,
    CoffBlock = 100, CoffFunction = 101, CoffEndOfStruct = 102, CoffFile = 103,
};

// Derived-type levels of a COFF type word (2 bits each above the basic type).
enum CoffDerived : uint16_t { CoffDerivedNone = 0, CoffDerivedPointer = 1, CoffDerivedFunction = 2, CoffDerivedArray = 3 };

struct CoffHeaderRec {
    uint16_t SectionCount;    // f_nscns
    uint32_t SymbolPointer;   // f_symptr
    uint32_t SymbolCount;     // f_nsyms
    uint16_t OptionalSize;    // f_opthdr
    uint32_t StringTable;     // f_symptr + 18 x f_nsyms
};

// A part of the file holding line-number entries: [Start, End).
struct CoffLineRange {
    uint32_t Start, End;
};

struct CoffLoaderRec {
    CoffHeaderRec Header;
    CoffLineRange LineRanges[CoffMaxLineRanges];
    int LineRangeCount;
};
extern CoffLoaderRec CoffLoader;

// flags bit 0: read symbols (ElfReadSymbols); bit 15 is given on to the ELF
// loader. Returns a LoadResult (proginfo/loader.h).
int LoadCoffFile(const char* name, uint16_t flags);
int ReadCoffHeader();
int LoadCoffSection(uint32_t index, bool download);
int ReadCoffSymbols();
// True for addresses below 1 MB: there a section's link address is its load address.
constexpr bool IsLowAddress(uint32_t address) { return address < CoffLowAddressLimit; }

// Start-up state: nothing read.
void ResetCoffLoader();
