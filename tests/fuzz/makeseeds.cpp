// Writes the seed inputs of the fuzz targets into seeds/<name>/ (run by hand
// after a change of an input's framing; the seeds are committed and CI never
// rebuilds them): the classic test program in DWARF 1 and ".vdebug" from the
// fixture writers, the compiled DWARF test program, a small COFF program, the
// example configuration, a state image and a small I/O definition file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/statefile.h"
#include "proginfo/coffloader.h"
#include "proginfo/symstore.h"
#include "tests/proginfo/coffwriter.h"
#include "tests/proginfo/dwarf1writer.h"
#include "tests/proginfo/vdebugwriter.h"

namespace fs = std::filesystem;

namespace {

// Set once by main before the first Write; left empty, the seeds would land under the current
// directory.
fs::path Root;

// Replaces a seed of the same name. Binary mode keeps NUL bytes and \r\n unchanged, so the lengths
// inside a seed stay right.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(Root / target);
    std::ofstream(Root / target / name, std::ios::binary) << bytes;
}

// A selector byte and the parts, each but the last after a 2-byte length.
std::string Framed(uint8_t selector, const std::vector<std::string>& parts) {
    // The mirror of fuzzinput::Parts, which reads each length low byte first. Selector 0 with the
    // parts "ab" and "c" becomes 00, 02 00, 61 62, 63. A part before the last must stay under
    // 65536 bytes, and the number of parts must equal the count its fuzz target passes, or the
    // later parts are cut in the wrong places.
    std::string out(1, static_cast<char>(selector));
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size()) elfwriter::Append16(out, static_cast<uint32_t>(parts[i].size()));
        out += parts[i];
    }
    return out;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Section(const dwarftest::ElfImage& elf, const char* name) {
    // When there is no data the result is empty, which Framed writes as a part of length 0, so the
    // parts after it keep their places.
    const uint8_t* d = elf.Data(name);
    return d ? std::string(reinterpret_cast<const char*>(d), elf.Size(name)) : std::string();
}

std::string CoffProgram() {
    namespace cw = coffwriter;
    const std::vector<cw::Section> sections = {
        {".text", 0x1000, 0x1000, std::string(32, '\x01'), {{2, 0}, {0x1004, 2}, {0x1008, 3}}},
        {".data", 0xF000, 0xF000, std::string(8, '\x02'), {}},
    };
    // 2 << 4 | 4 is 0x24, COFF's function returning int. Its size 0x20 covers the 32 bytes of
    // .text, so .ef stands on the last one, 0x101F.
    cw::Symbol main{"_main", 0x1000, 1, 2 << 4 | 4, CoffExternal, {cw::FunctionAux(0x20)}};
    main.LinesOf = 1;
    const std::vector<cw::Symbol> symbols = {
        {".file", 0, -2, 0, CoffFile, {cw::FileAux("main.c")}},
        main,
        {".bf", 0x1000, 1, 0, CoffFunction, {cw::LineBaseAux(10)}},
        {"_argc", 4, 0, 4, CoffArgument, {}},
        {".ef", 0x101F, 1, 0, CoffFunction, {cw::LineBaseAux(20)}},
        {"_point", 0, -1, 8, CoffStructTag, {cw::TagAux(0, 8)}},
        {"_x", 0, -1, 4, CoffStructMember, {}},
        {".eos", 8, -1, 0, CoffEndOfStruct, {cw::TagAux(10, 8)}},
        {"_origin", 0xF000, 2, 8, CoffExternal, {cw::TagAux(10, 8)}},
        {"__start", 0x1000, 1, 0, CoffExternal, {}},
    };
    return cw::Build(sections, symbols).Bytes;
}

std::string StateImage() {
    StoreBlockLimit = 4;
    AllocSymbolTables();
    ResetLineEditorState();
    ResetKeyboardState();
    HistoryAdd("D 100");
    HistoryAdd("G main");
    SetFunctionKeyString(0, "G main\r");
    StateFile.DefMacros[0] = StoreName("N 10");
    // Built while the history, key string and macro are still set; the resets after it clear them
    // but leave this copy alone.
    const std::vector<uint8_t> image = BuildStateImage();
    ResetLineEditorState();
    ResetKeyboardState();
    StateFile = StateFileRec{};
    ResetSymbolTables();
    return std::string(image.begin(), image.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-DIRECTORY\n", argv[0]);
        return 2;
    }
    Root = argv[1];
    const fs::path fixtures = FIXTURE_DIR;

    const dwarf1writer::ClassicSections d1 = dwarf1writer::ClassicDwarf1();
    Write("dwarf1", "classic-kind4", Framed(0, {d1.Debug, d1.Line, "", ""}));
    Write("dwarf1", "classic-kind5", Framed(1, {d1.Debug, d1.Line, "", ""}));
    // Selector 4 gives 4 % 4 = 0, ToolchainG again, but its bit 2 turns FullModulePaths on. The
    // length 10 keeps the NUL after the nine characters of the name.
    Write("dwarf1", "srcinfo-kind4", Framed(4, {d1.Debug, d1.Line, dwarf1writer::SrcInfoUnit(0, 0, classic::UnitLow, classic::UnitHigh, {{8, 0}}),
                                                      std::string("dwtypes.c\0", 10)}));

    const vdebugwriter::ClassicSections vd = vdebugwriter::ClassicVDebug();
    Write("vdebug", "classic", Framed(0, {vd.Debug, vd.Strings, vd.Line}));

    for (const char* name : {"dwarf_classic", "dwarf_plain", "dwarf_o2"}) {
        const dwarftest::ElfImage elf((fixtures / (std::string(name) + ".elf")).string());
        // The order must be that of Part(0) to Part(4) in dwarf2_fuzz.
        Write("dwarf2", name,
              Framed(0, {Section(elf, ".debug_info"), Section(elf, ".debug_abbrev"), Section(elf, ".debug_loc"),
                         Section(elf, ".debug_line"), Section(elf, ".debug_str")}));
    }

    // The ELF loader takes the kind from the first byte (0 kind 4, 1 kind 3).
    std::string elf = FileText(fixtures / "dwarf_classic.elf");
    // Left at 0x7F, the byte would choose 127 % 4 = 3, ToolchainCW. display_fuzz puts 0x7F back
    // before it loads the file.
    elf[0] = 0;
    Write("elf", "dwarf2", elf);
    std::string d1elf = dwarf1writer::ClassicDwarf1Elf();
    d1elf[0] = 0;
    Write("elf", "dwarf1", d1elf);
    std::string vdelf = vdebugwriter::ClassicVDebugElf();
    vdelf[0] = 1;
    Write("elf", "vdebug", vdelf);
    // The display target takes the same files.
    Write("display", "dwarf2", elf);
    Write("display", "dwarf1", d1elf);
    Write("display", "vdebug", vdelf);

    Write("coff", "program", CoffProgram());
    // The fixture directory must lie three levels below the one that holds examples.
    Write("config", "example", FileText(fixtures / ".." / ".." / ".." / "examples" / "DLVV850E2T.CFG") +
                                   "FLASH_MEM 0,FFFFF\r\n");
    Write("state", "image", StateImage());
    // The condition carries the number 83 that iodef_fuzz sets as ChipCode.
    Write("iodef", "tree",
          "$A : \"a\" = {\r\n"
          "  R1 : \"r1\" = { address 4; }, { flag (0) \"F\" = 0 : \"no\", 1 : \"yes\"; };\r\n"
          "  help = \"first\", \"second line\";\r\n"
          "};\r\n"
          "#if CPUID_0083\r\n"
          "TOP : \"top\" = { }, { };\r\n"
          "#endif\r\n");
    return 0;
}
