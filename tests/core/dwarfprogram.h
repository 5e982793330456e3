// The DWARF 2 program of the program-information fixtures (dwarf_classic.elf
// and its sources), used by the tests of the code view and of loading.
#pragma once
#include <filesystem>

inline std::filesystem::path DwarfProgramDir() { return std::filesystem::path(TESTS_DIR) / "proginfo" / "fixtures"; }

// Copies the program and its source files into dir.
inline void CopyDwarfProgram(const std::filesystem::path& dir) {
    for (const char* f : {"dwarf_classic.elf", "dwtypes.c", "dwlines.c", "dwlines.h"})
        std::filesystem::copy_file(DwarfProgramDir() / f, dir / f,
                                   std::filesystem::copy_options::overwrite_existing);
}
