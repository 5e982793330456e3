// Helpers of the load tests: the compiled programs of the other test folders
// and the example, a small ELF32 reader of the tests' own (so that what the
// loader did is checked against the file, not against itself), and a core
// started on the simulated target in a directory of the test's own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/argparse.h"
#include "core/startup.h"
#include "proginfo/loader.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "target/calllayer.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"
#include "hostlib/corehost.h"
#include "tests/testmain/typedline.h"

namespace fs = std::filesystem;

// The compiled programs the load tests read.
inline fs::path ProgramFile(const std::string& name) {
    const fs::path fixtures = FIXTURE_DIR;
    if (name == "SAMPLE.ELF") return fixtures / ".." / ".." / ".." / "examples" / name;
    if (name.rfind("calls", 0) == 0) return fixtures / ".." / ".." / "target" / "fixtures" / name;
    return fixtures / ".." / ".." / "platform" / "fixtures" / name;
}

inline std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the tests need of an ELF32 file, read independently of the loader.
struct TestElf {
    struct Section {
        std::string Name;
        uint32_t Type, Flags, Addr, Offset, Size;
        uint32_t HeaderAt;   // file offset of the section header
    };
    struct Symbol {
        std::string Name;
        uint32_t Value;
        uint8_t Info;
        uint32_t EntryAt;    // file offset of the symbol entry
    };
    std::string Bytes;
    uint32_t ShOff = 0;
    uint16_t ShNum = 0, ShStrNdx = 0;
    std::vector<Section> Sections;
    std::vector<Symbol> Symbols;

    uint32_t U32(size_t at) const {
        return static_cast<uint8_t>(Bytes[at]) | static_cast<uint8_t>(Bytes[at + 1]) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(Bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(Bytes[at + 3])) << 24;
    }
    uint16_t U16(size_t at) const {
        return static_cast<uint16_t>(static_cast<uint8_t>(Bytes[at]) | static_cast<uint8_t>(Bytes[at + 1]) << 8);
    }
    const Section* Find(const std::string& name) const {
        for (const Section& s : Sections)
            if (s.Name == name) return &s;
        return nullptr;
    }
    const Symbol* FindSymbol(const std::string& name) const {
        for (const Symbol& s : Symbols)
            if (s.Name == name) return &s;
        return nullptr;
    }
    // The global and weak symbols: the ones the loader enters.
    std::vector<Symbol> GlobalSymbols() const {
        std::vector<Symbol> out;
        for (const Symbol& s : Symbols)
            if ((s.Info >> 4) == 1 || (s.Info >> 4) == 2) out.push_back(s);
        return out;
    }
};

inline TestElf ReadTestElf(const fs::path& file) {
    TestElf e;
    e.Bytes = FileBytes(file);
    e.ShOff = e.U32(32);
    e.ShNum = e.U16(48);
    e.ShStrNdx = e.U16(50);
    auto cstr = [&](uint32_t at) { return std::string(e.Bytes.c_str() + at); };
    const uint32_t names = e.U32(e.ShOff + e.ShStrNdx * 40 + 16);
    for (uint32_t i = 0; i < e.ShNum; ++i) {
        const uint32_t h = e.ShOff + i * 40;
        e.Sections.push_back({cstr(names + e.U32(h)), e.U32(h + 4), e.U32(h + 8), e.U32(h + 12), e.U32(h + 16),
                              e.U32(h + 20), h});
    }
    const TestElf::Section* symtab = nullptr;
    for (const auto& s : e.Sections)
        if (s.Type == 2) symtab = &s;
    const TestElf::Section* strtab = e.Find(".strtab");
    if (symtab && strtab) {
        for (uint32_t at = symtab->Offset; at + 16 <= symtab->Offset + symtab->Size; at += 16)
            e.Symbols.push_back({cstr(strtab->Offset + e.U32(at)), e.U32(at + 4),
                                 static_cast<uint8_t>(e.Bytes[at + 12]), at});
    }
    return e;
}

// Target memory straight from the simulated unit.
inline std::string TargetBytes(uint32_t address, uint32_t count) {
    std::string bytes(count, '\0');
    HvxMemDesc d{1, 0, address};
    EXPECT_EQ(HvxReadMemory(HvxHandle, &d, count, bytes.data()), 0);
    return bytes;
}
inline void FillTarget(uint32_t address, uint32_t count, uint8_t value) {
    std::string bytes(count, static_cast<char>(value));
    HvxMemDesc d{1, 0, address};
    ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, count, bytes.data()), 0);
}

// A core started with -XG (the tool chain of every compiled fixture) in a
// directory of the test's own.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("delvaro_loader_" + std::to_string(getpid()));
        fs::create_directories(dir);
        ProjectBase.Directory[0] = 0;
        HostStartCore("-XG");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void TearDown() override {
        HostShutdown();
        ProjectBase.Directory[0] = 0;
        LastLoadName[0] = 0;
        fs::remove_all(dir);
    }

    // A fixture program copied into the test's directory.
    fs::path Copy(const std::string& name, const std::string& as = "") {
        const fs::path to = dir / (as.empty() ? name : as);
        fs::copy_file(ProgramFile(name), to, fs::copy_options::overwrite_existing);
        return to;
    }
    // Types a line and returns what it printed. A run the line started is
    // followed to its stop: in the unit's interactive mode its own thread
    // runs the target, and the host's resumptions per line are a count, which
    // a busy machine can use up before the target reaches its break. A run
    // that has not stopped within a minute is left running.
    std::string Type(const std::string& line) {
        const size_t before = CoreHost.CommandOutput.size();
        HostTypeLine(line);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((TargetRunState & TargetRunning) && !CoreHalted() && std::chrono::steady_clock::now() < deadline)
            HostRunCore();
        return HostPlainText(CoreHost.CommandOutput.substr(before));
    }
    static uint32_t SymbolValue(const char* name) {
        const uint32_t n = FindSymbolByName(name, LookupExact);
        return n ? GlobalSymbolRecord(n - 1)->Value : 0xFFFFFFFFu;
    }

    fs::path dir;
};
