// The registry of the engine's resets: every record that a header of the
// engine (core, target, proginfo, the I/O definition database) or of the
// host library declares `extern` is restored by one row of EngineResets or
// kept on purpose by a row of KeptRecords, and the rows name nothing that is
// not declared. A new global record without its reset fails here.
#include "hostlib/coreglobals.h"

#include <gtest/gtest.h>

#include <concepts>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/codeview.h"
#include "core/lineeditor.h"
#include "core/redirection.h"
#include "enginerecords.h"
#include "recordcontents.h"
#include "hostlib/corehost.h"
#include "hostlib/enginewrites.h"
#include "target/breakpoints.h"
#include "target/registers.h"

namespace fs = std::filesystem;

namespace {

// The names a declaration line declares: "extern T Name;", "extern T A, B;",
// "extern T Name[N];", "extern R (*Name)(args);". A constant (const at the
// top level: "extern const T Name", "extern const char* const Name") is no
// state and gives nothing.
std::vector<std::string> DeclaredNames(std::string line) {
    if (const size_t comment = line.find("//"); comment != std::string::npos) line.erase(comment);
    const size_t end = line.find(';');
    if (end == std::string::npos) return {};
    line = line.substr(0, end);
    static const std::regex functionPointer(R"(\(\s*\*\s*(\w+)\s*\))");
    std::smatch m;
    if (std::regex_search(line, m, functionPointer)) return {m[1]};
    line = std::regex_replace(line, std::regex(R"(\[[^\]]*\])"), "");
    line = std::regex_replace(line, std::regex(R"(<[^<>]*(<[^<>]*>[^<>]*)*>)"), "<>");
    std::vector<std::string> names;
    std::stringstream parts(line.substr(std::string("extern ").size()));
    bool first = true;
    for (std::string part; std::getline(parts, part, ',');) {
        static const std::regex lastWord(R"((\w+)\s*$)");
        if (!std::regex_search(part, m, lastWord)) continue;
        const std::string before = part.substr(0, static_cast<size_t>(m.position(1)));
        // The type is written once, before the first name.
        static const std::regex constPointer(R"(\*\s*const\s*$)");
        const bool constant = std::regex_search(before, constPointer) ||
                              (first && before.find('*') == std::string::npos &&
                               std::regex_search(before, std::regex(R"(^\s*(const|constexpr)\b)")));
        if (!constant) names.push_back(m[1]);
        first = false;
    }
    return names;
}

struct Declaration {
    std::string Header;
    int Line;
};

// Every `extern` record of the base's, the engine's and the host library's headers.
std::map<std::string, Declaration> EngineRecords() {
    const fs::path root = fs::path(TESTS_DIR).parent_path();
    std::map<std::string, Declaration> records;
    for (const char* folder : {"base", "core", "target", "proginfo", "iodef", "hostlib"}) {
        for (const fs::directory_entry& e : fs::directory_iterator(root / folder)) {
            if (e.path().extension() != ".h") continue;
            std::ifstream in(e.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                if (line.rfind("extern ", 0) != 0 || line.rfind("extern \"C\"", 0) == 0) continue;
                for (const std::string& name : DeclaredNames(line))
                    records[name] = {std::string(folder) + "/" + e.path().filename().string(), number};
            }
        }
    }
    return records;
}

std::vector<std::string> Words(const char* text) {
    std::stringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(EngineResetRegistry, TheScannerReadsEveryFormOfDeclaration) {
    struct Case {
        const char* Line;
        std::vector<std::string> Names;
    } cases[] = {
        {"extern CodeViewRec CodeView;", {"CodeView"}},
        {"extern uint16_t CodeFocus;     // the text cursor", {"CodeFocus"}},
        {"extern char MessageBuffer[1024];", {"MessageBuffer"}},
        {"extern const char* TypeAheadText;", {"TypeAheadText"}},
        {"extern const char* FunctionKeyStrings[10];", {"FunctionKeyStrings"}},
        {"extern uint32_t (*ScopeTypeSize)(uint32_t type);", {"ScopeTypeSize"}},
        {"extern std::array<HostRequestHandler, HostRequestCodeLimit> HostRequestHandlers;", {"HostRequestHandlers"}},
        {"extern std::vector<std::string> InspectRangeHistory, InspectChangeHistory;",
         {"InspectRangeHistory", "InspectChangeHistory"}},
        {"extern const KeyAction KeyActionTable[KeyActionCount];", {}},
        {"extern const char* const SystemRegisterNames[SystemRegisterNumbers];", {}},
        {"extern const std::array<CommandHandler, CommandTableSize> CommandTable;", {}},
        {"extern const uint8_t OperandFormatTable[OperandFormats][MaxOperandKinds];", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DeclaredNames(c.Line), c.Names) << c.Line;
}

TEST(EngineResetRegistry, EveryDeclaredRecordHasItsResetOrItsReasonToStay) {
    const std::map<std::string, Declaration> declared = EngineRecords();
    // The scan found the engine (a wrong directory would pass trivially).
    ASSERT_GT(declared.size(), 150u);
    ASSERT_TRUE(declared.count("CodeView"));
    std::map<std::string, int> listed;
    for (size_t i = 0; i < EngineResetCount; ++i) {
        ASSERT_NE(EngineResets[i].Reset, nullptr) << EngineResets[i].Records;
        for (const std::string& name : Words(EngineResets[i].Records)) ++listed[name];
    }
    for (size_t i = 0; i < KeptRecordCount; ++i) {
        EXPECT_STRNE(KeptRecords[i].Reason, "") << KeptRecords[i].Records;
        for (const std::string& name : Words(KeptRecords[i].Records)) ++listed[name];
    }
    for (const auto& [name, where] : declared)
        EXPECT_EQ(listed.count(name), 1u) << name << " (" << where.Header << ":" << where.Line
                                          << ") has no row in EngineResets or KeptRecords";
    for (const auto& [name, rows] : listed) {
        EXPECT_EQ(rows, 1) << name << " is named by " << rows << " rows";
        EXPECT_EQ(declared.count(name), 1u) << name << " is listed but no header declares it";
    }
}

// What a session leaves behind is gone after the reset: the rows do run.
TEST(EngineResetRegistry, AResetUndoesWhatASessionLeft) {
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    HostTypeLine("BP 100");
    ASSERT_EQ(BreakPointTable.Count, 1);
    std::snprintf(CodeView.ReportedMissing, sizeof CodeView.ReportedMissing, "gone.c");
    RegWindowOptions = RegOptSystemGroup;
    RegisterImage[5] = 0x1234;
    HostReset();
    EXPECT_EQ(BreakPointTable.Count, 0);
    EXPECT_STREQ(CodeView.ReportedMissing, "");
    EXPECT_EQ(RegWindowOptions, 0);
    EXPECT_EQ(RegisterImage[5], 0u);
}

// An image of a record: its bytes, for a record that owns storage (a
// string, a vector) a copy compared by its own equality, or the contents
// listed member by member (recordcontents.h). The image answers what differs
// now: "" when nothing does.
template <class T>
std::function<std::string()> ImageOf(T& record) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(sizeof(T));
        std::memcpy(bytes->data(), static_cast<const void*>(&record), sizeof(T));
        return [&record, bytes] {
            return std::memcmp(bytes->data(), static_cast<const void*>(&record), sizeof(T)) == 0 ? "" : "its bytes";
        };
    } else if constexpr (std::equality_comparable<T> && std::copy_constructible<T>) {
        auto copy = std::make_shared<T>(record);
        return [&record, copy] { return record == *copy ? "" : "its value"; };
    } else if constexpr (recordcontents::Listed<T>) {
        auto contents = std::make_shared<recordcontents::Contents>(recordcontents::ContentsOf(record));
        return [&record, contents] {
            const std::string member = recordcontents::ContentsOf(record).FirstDifference(*contents);
            return member.empty() ? "" : "its member " + member;
        };
    } else {
        return {};
    }
}

struct RecordImage {
    std::string Name;
    std::function<std::string()> Difference;
};

std::vector<RecordImage> ImageEveryRecord() {
    std::vector<RecordImage> images;
#define DELVARO_IMAGE(name) images.push_back({#name, ImageOf(name)});
    ENGINE_RECORDS(DELVARO_IMAGE)
#undef DELVARO_IMAGE
    return images;
}

// Every record a row names is imaged: the list of the test is the rows'.
TEST(EngineResetRegistry, TheImagesCoverEveryRowsRecords) {
    std::set<std::string> rows, imaged;
    for (size_t i = 0; i < EngineResetCount; ++i)
        for (const std::string& name : Words(EngineResets[i].Records)) rows.insert(name);
    for (const RecordImage& image : ImageEveryRecord()) {
        imaged.insert(image.Name);
        EXPECT_TRUE(image.Difference)
            << image.Name << " has no image: give its type a comparison, or list its members in recordcontents.h";
    }
    EXPECT_EQ(imaged, rows);
}

// A reset leaves every record as the reset before a busy session left it:
// a program loaded, breaks, watches, the windows' options, a trace and its
// display, the command history, a walk of symbol completion and the I/O
// window's definitions, then the reset, and each record compared with its
// image (a record that owns storage by what it holds, member by member).
TEST(EngineResetRegistry, AResetRestoresEveryRecordABusySessionChanged) {
    HostReset();
    const std::vector<RecordImage> images = ImageEveryRecord();
    const fs::path dir = fs::temp_directory_path() / ("delvaro_busy_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path examples = fs::path(TESTS_DIR).parent_path() / "examples";
    for (const char* file : {"SAMPLE.ELF", "sample.c", "DLVV850E2T.CFG", "DLVV850E2.IO"})
        fs::copy_file(examples / file, dir / file);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    HostStartCore("-XG");
    ASSERT_TRUE(CoreWaitsForInput());
    for (const char* line : {"L SAMPLE.ELF", "BP fib", "BP distance2,3", "W counter", "W path[1]", "G main", "T", "T", "P",
                             "TD", "G", "K", "? path[2].x", "D 0 20", "U main", "R", "MAP"})
        HostTypeLine(line);
    char completed[256] = {};
    CompleteSymbolName(completed, "fi", 0);
    CompleteSymbolName(completed, "fi", 0);
    SetLocalLineOptions(1);
    SetRegisterLineOptions(RegOptSystemGroup);
    SetStackLineOptions(1);
    // The I/O window's work: the definitions loaded, a register's detail
    // read, the detail grid taken, a hook of the window set.
    IoDefLoad();
    IoDefLoadRegister(1, 0);
    IoInfoCreate();
    IoViewHooks.Beep = [] {};
    // Output redirected, and some of it still buffered when the core ends.
    HostTypeLine("> busy.txt");
    RedirectOutPlain("left", 4);
    ASSERT_TRUE(CoreWaitsForInput());
    // The session was busy: the program loaded, its breaks set, the walk on.
    EXPECT_EQ(BreakPointTable.Count, 2) << HostPlainText(CoreHost.CommandOutput);
    EXPECT_NE(SymbolWalkPosition, 0u);
    HostReset();
    fs::current_path(before);
    fs::remove_all(dir);
    for (const RecordImage& image : images) {
        ASSERT_TRUE(image.Difference) << image.Name;
        EXPECT_EQ(image.Difference(), "") << image.Name << " outlived the reset";
    }
}

}  // namespace
