// The ELF32 loader: reads a little-endian ELF32 executable of the V850 tool
// chains, downloads its bytes into target memory, records where its symbol,
// string and debug sections lie (ElfSections), loads the prepared common type
// file "__elfcom.elf" when there is one, reads the global symbols, hands the
// debug sections to the reader of the tool-chain kind and sets the PC.
//
// Every offset and size taken from the file is checked against the file's
// size before it is used; a file that does not hold what its headers claim is
// LoadBadFormat.
#pragma once
#include <cstdint>
#include <vector>

// The header fields the loader uses.
struct ElfHeaderRec {
    uint32_t PhOff;      // e_phoff
    uint32_t ShOff;      // e_shoff
    uint16_t PhNum;      // e_phnum
    uint16_t ShNum;      // e_shnum
    uint16_t ShStrNdx;   // e_shstrndx
    uint16_t Machine;    // e_machine of the loaded program; 0 when it is no ELF file
};
// The calling conventions the machine numbers stand for: GCC's own (-mgcc-abi)
// returns a structure of up to 8 bytes in registers and passes one of more
// than 8 bytes by reference; the RH850 convention (GCC's default, machine
// number 36) returns every structure in memory through a hidden pointer in
// r6 and passes structures by value.
enum ElfCallConvention : int { CallConventionUnknown, CallConventionGcc, CallConventionRh850 };
ElfCallConvention ProgramCallConvention();
extern ElfHeaderRec ElfHeader;
constexpr uint32_t ElfHeaderSize = 52;
constexpr uint32_t ElfSectionHeaderSize = 40;
constexpr uint32_t ElfProgramHeaderSize = 32;
constexpr uint32_t ElfSymbolSize = 16;

struct ElfSectionHeader {
    uint32_t Name, Type, Flags, Addr, Offset, Size;
};
struct ElfProgramHeader {
    uint32_t Offset, VAddr, PAddr, FileSz, MemSz;
};

enum ElfSectionType : uint32_t {
    ElfProgBits = 1, ElfSymTab = 2, ElfStrTab = 3,
    ElfVendorDebug = 0x70000005, ElfVendorDebugInfo = 0x7000001E,
};
constexpr uint32_t ElfSectionAlloc = 2;   // sh_flags bit 1
constexpr uint32_t ElfSectionExec = 4;    // sh_flags bit 2
constexpr uint32_t ElfSectionAbsolute = 0xFFF1;  // st_shndx of an absolute symbol (SHN_ABS)

// A part of the file: offset and size (both 0 when the section is absent).
struct FileRange {
    uint32_t Offset, Size;
};

// Debug-kind word bits.
constexpr uint16_t DebugHasLine = 1;     // ".debug_line"
constexpr uint16_t DebugHasDwarf2 = 2;   // ".debug_info", ".debug_abbrev" or ".debug_loc"

// What the section scan found.
struct ElfSectionsRec {
    FileRange SymbolTable;
    uint32_t SymbolCount;       // SymbolTable.Size / 16
    FileRange StringTable;      // ".strtab"
    FileRange VdbStringTable;   // ".vdbstrtab"
    FileRange Debug;            // ".vdebug" or ".debug"
    FileRange Line;             // ".vline" or ".line"
    FileRange DebugSrcInfo, DebugSfnames, DebugLine, DebugInfo, DebugAbbrev, DebugLoc;
    FileRange DebugStr;         // ".debug_str", for the DW_FORM_strp of newer compilers
    FileRange DebugFrame;       // ".debug_frame": the compiler's call-frame information
    FileRange DebugRanges;      // ".debug_ranges": code of blocks and inlined calls in pieces
    uint16_t DebugKind;
    uint32_t FirstCodeAddress;  // sh_addr of the first ".text"; all ones until found
    uint16_t CodeAtZero;        // an executable section holds code at address 0
    char Drive[3];              // "X:" at the front of the loaded name, else empty
    // The DWARF version of debug information that was left unread because
    // the readers take versions 2 and 3 only (today's compilers write 5 by
    // default); 0 when there was none. The ELF symbols are read all the same.
    uint16_t UnreadDwarfVersion;
    // The debug information that could not be read (a damaged section): the
    // part's name, null when none failed.
    const char* DamagedDebugPart;
    // The symbol table could not be read whole (entries past the end of the
    // file, names outside the string table): the symbols read are kept.
    uint16_t DamagedSymbols;
};
extern ElfSectionsRec ElfSections;

// The executable sections of the loaded ELF programs, [Start, End): kept
// from one load to the next added to it, emptied by every other load.
struct CodeSectionRec {
    uint32_t Start, End;
    bool operator==(const CodeSectionRec&) const = default;
};
extern std::vector<CodeSectionRec> ProgramCodeSections;
// Whether address lies in one of them; any address does while none is known
// (a program of another format).
bool InProgramCode(uint32_t address);

// Kind 4 programs copy initialised data from ROM to RAM: program headers
// whose run and load addresses differ.
constexpr int SegmentMapMax = 64;
struct SegmentRec {
    uint32_t Run, Load, Size;
};
struct SegmentMapRec {
    SegmentRec Records[SegmentMapMax];
    int16_t Count;
};
extern SegmentMapRec SegmentMap;

// Kind 4: "__xfer" (0 when absent), "__erdata", "__data", "__edata".
struct RomCopySymbolsRec {
    uint32_t Xfer, Erdata, Data, Edata;
};
extern RomCopySymbolsRec RomCopySymbols;

// Flags of LoadElfFile.
constexpr uint16_t ElfReadSymbols = 1;       // symbols and debug information
constexpr uint16_t ElfSkipDebugInfo = 2;     // the symbols only (the debug information was found damaged)
constexpr uint16_t ElfHandlesOpen = 0x8000;  // the caller opened the four handles

// The readers of the older debug formats (proginfo/vdebug.h and
// proginfo/dwarf1.h); an empty entry reads nothing (result 0).
struct ElfDebugReadersRec {
    int (*ReadVDebugInfo)();     // ".vdebug" (kind 3)
    int (*ReadVLineSection)();   // ".vline" (kind 3)
    int (*ReadDwarf1Info)();     // ".debug" (DWARF 1)
    int (*ReadDwarf1SrcInfo)();  // ".debug_srcinfo" and ".debug_sfnames" (kind 4)
};
extern ElfDebugReadersRec ElfDebugReaders;

// The common type file and the environment variable naming its directory.
constexpr char CommonTypeFileName[] = "__elfcom.elf";
constexpr char CommonTypeDirVariable[] = "GCC_ELF_TBL";
constexpr uint32_t CommonTypeHeaderSize = 256;
// The result of LoadCommonTypeFile when there is no such file.
constexpr int CommonTypeNotFound = 1;

// Returns a LoadResult.
int LoadElfFile(const char* name, uint16_t flags);
int ReadElfHeader();
// The highest DWARF version of the first unit of ".debug_info" and the first
// line program of ".debug_line" (0 for an empty or unreadable section).
uint16_t DwarfVersionFound();
int LoadElfSegments();
void BuildSegmentMap();
uint32_t RunToLoadAddress(uint32_t address);
int ScanElfSections(int download);
int ReadElfSymbols();
// LoadOk, CommonTypeNotFound, or a LoadResult failure.
int LoadCommonTypeFile(const char* objectName);

// Start-up state: no file read, the debug readers the loader calls by default.
void ResetElfLoader();
