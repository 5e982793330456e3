#include "iodef/iodefdb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "base/coroutine.h"
#include "base/filereplace.h"
#include "base/guiblocks.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "iodef/iopreproc.h"
#include "target/memaccess.h"
#include "target/memcommands.h"
#include "target/targetinit.h"

IoDefDatabaseRec IoDefDatabase = {"", {}, "12345678", false};

void ResetIoDefDatabase() {
    const std::string directory = IoDefDatabase.Directory;
    IoDefDatabase = {directory, {}, "12345678", false};
}

namespace {

IoDefStateRec& S = IoDefState;

// Runs `work` under an abort point of its own; an abandoned run gives `fail`.
template <typename R, typename F>
R Guarded(R fail, F&& work) {
    uint16_t savedFlag = ArgParseState.ErrorFlag;
    ArgParseState.ErrorFlag = 0;
    R result = fail;
    bool started = false;
    PushAbortPoint();
    SetAbortPoint([&] {
        if (started) return;   // back from an abort
        started = true;
        result = work();
    });
    PopAbortPoint();
    ArgParseState.ErrorFlag = savedFlag;
    return result;
}

IoDefNodeRec* NodeRec(uint16_t n) { return IoDefNodePtr(n); }
bool Loaded() { return S.RootNode != 0 && S.ErrorCode == 0; }

// The parent of a node: the first predecessor whose next link is not the
// node just left; 0 at the top.
uint16_t ParentOf(uint16_t n) {
    uint16_t cur = n, p = NodeRec(n)->Previous;
    while (p && NodeRec(p)->Next == cur) {
        cur = p;
        p = NodeRec(p)->Previous;
    }
    return p;
}

// The node after `n` in display order; `all` walks into collapsed groups too.
uint16_t NextInDisplay(uint16_t n, bool all) {
    const IoDefNodeRec* r = NodeRec(n);
    if (r->FirstChild && (all || !r->Collapsed)) return r->FirstChild;
    while (n) {
        if (NodeRec(n)->Next) return NodeRec(n)->Next;
        n = ParentOf(n);
    }
    return 0;
}

uint16_t NodeAtLine(uint16_t line) {
    if (!Loaded() || line == 0) return 0;
    uint16_t n = S.RootNode;
    for (uint16_t counter = 1; n && counter < line; ++counter) n = NextInDisplay(n, false);
    return n;
}

uint16_t CountLines() {
    if (!Loaded()) return 0;
    uint16_t counter = 1;
    for (uint16_t n = NextInDisplay(S.RootNode, false); n && counter < 10000; n = NextInDisplay(n, false)) ++counter;
    return counter;
}

void PoolPagesOut(std::string& out, StorePage* table) {
    for (int i = 0; i < IoPoolPages && table[i]; ++i)
        out.append(reinterpret_cast<const char*>(PagePtr(table[i])), StorePageSize);
}

int32_t PoolPagesIn(int32_t file, StorePage* table) {
    for (int i = 0; i < IoPoolPages && table[i]; ++i) {
        table[i] = AllocStorePage();
        if (!table[i]) return -1;
        for (uint32_t piece = 0; piece < StorePageSize; piece += 4096)
            if (FileRead(file, PagePtr(table[i]) + piece, 4096) != 4096) return -1;
    }
    return 0;
}

StorePage* const PoolTables[] = {IoDefPools.NodePages, IoDefPools.FieldPages, IoDefPools.ValuePages,
                                 IoDefPools.StringPages};

// Pools that could not be carried across a reset name pages of the old
// store: the database forgets them and counts as not loaded.
// The window then shows why its tree went away.
void DropPools() {
    ForgetIOPages();
    if (S.RootNode && !S.ErrorCode) {
        S.ErrorCode = IoErrPoolsLost;
        S.ErrorArgument = 0;
        S.ErrorLine = 0;
    }
    S.RootNode = 0;
}

// How the definition file's text looks encoded: UTF-16 (a BOM, or the NUL
// bytes that ASCII characters carry in it and code page 932 text never
// holds), UTF-8 (a BOM, or multi-byte sequences and no byte that breaks
// one), else code page 932 as it should be.
IoDefEncoding FileEncoding(const std::string& path) {
    int32_t file = FileOpen(path.c_str(), 0);
    if (file < 0) return IoDefEncoding::Cp932;
    uint8_t buffer[4096];
    int32_t n = 0;
    int need = 0;         // continuation bytes still due
    bool first = true, multi = false, broken = false, bom = false, utf16 = false;
    while (!broken && !utf16 && (n = FileRead(file, buffer, sizeof buffer)) > 0) {
        if (first && n >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) bom = true;
        if (first && n >= 2 && ((buffer[0] == 0xFF && buffer[1] == 0xFE) || (buffer[0] == 0xFE && buffer[1] == 0xFF)))
            utf16 = true;
        if (first && std::count(buffer, buffer + n, uint8_t{0}) * 4 >= n) utf16 = true;
        first = false;
        for (int32_t i = 0; i < n && !broken; ++i) {
            const uint8_t b = buffer[i];
            if (need) {
                if ((b & 0xC0) != 0x80) broken = true;
                --need;
            } else if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
                multi = true;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                multi = true;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                multi = true;
            } else if (b >= 0x80) {
                broken = true;
            }
        }
    }
    FileClose(file);
    if (utf16) return IoDefEncoding::Utf16;
    return bom || (multi && !broken) ? IoDefEncoding::Utf8 : IoDefEncoding::Cp932;
}

// A help read only shows text. What it finds wrong (an offset that names no
// help list any more, in a file loaded since it was taken) ends the list it
// reads; it never puts the database into its error state, which would take
// the tree away for a fault of no item.
template <typename F>
int HelpRead(F&& read) {
    const bool hadError = S.ErrorCode != 0;
    const int result = read();
    if (!hadError && S.ErrorCode) {
        S.ErrorCode = S.ErrorArgument = 0;
        S.ErrorLine = 0;
        return 1;
    }
    return result;
}

// Whether a register of the size lies within the configuration's accessible
// ranges (the check of the memory layer, whose error word is kept as it was).
// Other sizes are never accessed.
bool RegisterAccessible(uint32_t address, int16_t size) {
    if (size != 1 && size != 2 && size != 4) return false;
    const uint16_t kept = AccessErrorCode;
    const bool inside = ClipToAccessibleRange(address, static_cast<uint32_t>(size), 0) == static_cast<uint32_t>(size);
    AccessErrorCode = kept;
    return inside;
}

// Known after a load: how its file looks encoded.
std::optional<IoDefEncoding> KnownEncoding;

}  // namespace

void SaveIOPools() {
    // Written whole (a new file renamed over the old); a failure is reported
    // and the pools are given up, to be read again from the definitions.
    std::string pools;
    for (StorePage* table : PoolTables) PoolPagesOut(pools, table);
    char path[256];
    ResolveFileName(IoPoolFileName, path, sizeof path);
    std::string reason;
    if (!ReplaceFileContent(path, pools, &reason)) {
        const std::string text = std::string("Can't Write ") + IoPoolFileName + ": " + reason;
        ShowErrorBox(0, text.c_str());
        DropPools();
    }
}

void RestoreIOPools() {
    int32_t file = FileOpen(IoPoolFileName, 0);
    if (file < 0) {
        DropPools();
        return;
    }
    int32_t r = 0;
    for (StorePage* table : PoolTables)
        if (r == 0) r = PoolPagesIn(file, table);
    FileClose(file);
    FileDelete(IoPoolFileName);
    if (r) DropPools();
}

std::string IoDefDirectory() {
    std::error_code ignored;
    std::filesystem::path dir = std::filesystem::absolute(
        IoDefDatabase.Directory.empty() ? std::filesystem::path(".") : std::filesystem::path(IoDefDatabase.Directory),
        ignored);
    std::string text = dir.lexically_normal().string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

IoDefEncoding IoDefFileEncoding() {
    if (!KnownEncoding) KnownEncoding = FileEncoding(IoDefDatabase.Directory + IoDefFileName());
    return *KnownEncoding;
}

const char* IoDefFileName() {
    struct Row {
        uint16_t codes[2];
        const char* file;
    };
    static constexpr Row Table[] = {
        {{0, 6}, "DLVV851.IO"},       {{15, 15}, "DLVV851.IO"},      {{5, 8}, "DLVV853.IO"},
        {{7, 12}, "DLVV852.IO"},      {{9, 13}, "DLVV854.IO"},       {{16, 19}, "DLVV831.IO"},
        {{22, 22}, "DLVV850SA1.IO"},  {{28, 29}, "DLVV832.IO"},      {{47, 47}, "DLVV850SB1.IO"},
        {{50, 50}, "DLVV850EMA1.IO"}, {{51, 51}, "DLVV850EIA1.IO"},  {{53, 54}, "DLVVR4122.IO"},
        {{67, 68}, "DLVARM9.IO"},     {{70, 71}, "DLVVR4131.IO"},    {{72, 73}, "DLVVR4181A.IO"},
        {{76, 76}, "DLVV850EANNA.IO"}, {{77, 78}, "DLVARM925.IO"},   {{83, 83}, "DLVV850EME2.IO"},
        {{84, 85}, "DLVV850EMA3.IO"}, {{88, 89}, "DLVVR4133.IO"},    {{90, 91}, "DLVARM922.IO"},
        {{92, 93}, "DLVARM926.IO"},   {{114, 114}, "DLVV850E2ME3.IO"},
    };
    for (const Row& row : Table)
        if (TargetCaps.ChipCode == row.codes[0] || TargetCaps.ChipCode == row.codes[1]) return row.file;
    return "DLVV850E2.IO";
}

uint16_t IoDefLoad() {
    return Guarded<uint16_t>(0, [] () -> uint16_t {
        RegisterStoreTenant(TenantIoPools, SaveIOPools, RestoreIOPools);
        S.ErrorCode = S.ErrorArgument = 0;
        S.ErrorLine = 0;
        S.LineKnown = 0;
        S.RootNode = 0;
        KnownEncoding.reset();
        ResetIOPools();
        ClosePreprocessor();
        S.FileHandle = -1;
        std::string path = IoDefDatabase.Directory + IoDefFileName();
        int32_t out = OpenPreprocessor(path.c_str());
        if (out < 0) {
            SetIODefError(IoErrNoFile, 0);
            return 0;
        }
        char symbol[32];
        std::snprintf(symbol, sizeof symbol, "CPUID_%04u 1", static_cast<unsigned>(TargetCaps.ChipCode));
        DefineMacroText(symbol);
        RunPreprocessor();
        S.FileHandle = Preproc.Output;
        // What the preprocessor could not take in is named as such: the
        // parser would only find a line it cannot read there ("Symbol Area
        // Full", or the #if left in the output).
        const uint32_t full = Preproc.SymbolFullLine, deep = Preproc.DeepLine;
        if (full || deep) {
            const bool deepFirst = deep && (!full || deep < full);
            S.ErrorCode = deepFirst ? IoErrTooDeep : IoErrSymbolsFull;
            S.ErrorLine = deepFirst ? deep : full;
            return 0;
        }
        if (ParseIODefinition()) {
            // A line cut to the line buffer stands in the output as a text
            // that no item reads; an error on it is the line's length.
            for (uint32_t line : Preproc.LongLines)
                if (line == S.ErrorLine) {
                    S.ErrorCode = IoErrLongLine;
                    S.ErrorArgument = 0;
                }
            return 0;
        }
        return CountLines();
    });
}

void IoDefClose() {
    ClosePreprocessor();
    S.FileHandle = -1;
    if (!Preproc.OutputPath.empty()) FileDelete(Preproc.OutputPath.c_str());
}

uint16_t IoDefCountLines() {
    return Guarded<uint16_t>(0, [] { return CountLines(); });
}

uint16_t IoDefExpandLine(uint16_t line) {
    return Guarded<uint16_t>(0, [line] {
        if (uint16_t n = NodeAtLine(line)) NodeRec(n)->Collapsed = 0;
        return CountLines();
    });
}

uint16_t IoDefCollapseLine(uint16_t line) {
    return Guarded<uint16_t>(0, [line] {
        if (uint16_t n = NodeAtLine(line)) NodeRec(n)->Collapsed = 1;
        return CountLines();
    });
}

uint16_t IoDefRevealNode(uint16_t node, uint16_t* line) {
    *line = 0;
    return Guarded<uint16_t>(0, [node, line] () -> uint16_t {
        if (!Loaded()) return 0;
        uint16_t n = S.RootNode;
        while (n && n != node) n = NextInDisplay(n, true);
        if (!n) return CountLines();
        for (uint16_t p = ParentOf(node); p; p = ParentOf(p)) NodeRec(p)->Collapsed = 0;
        uint16_t counter = 1;
        for (n = S.RootNode; n && n != node; n = NextInDisplay(n, false)) ++counter;
        *line = counter;
        return CountLines();
    });
}

int IoDefLoadRegister(uint16_t lineOrNode, uint16_t byNode) {
    return Guarded<int>(-1, [=] {
        if (S.ErrorCode) return -1;
        uint16_t node = byNode ? lineOrNode : NodeAtLine(lineOrNode);
        if (!Loaded() || node == 0 || node >= S.NextNode) {
            SetIODefError(IoErrInternal, 0);
            return -1;
        }
        IoDefDatabase.CurrentNode = *NodeRec(node);
        return ParseIOItemDetail(node);
    });
}

int IoDefEvaluate(const char* text, uint32_t* value, uint16_t radix) {
    return Guarded<int>(1, [=] {
        char buffer[100];
        std::snprintf(buffer, sizeof buffer, "%s", text);
        const char* savedPtr = ArgParseState.Ptr;
        ArgParseState.Ptr = buffer;
        *value = radix == 16 ? ParseValue() : ParseDecimalValue();
        ArgParseState.Ptr = savedPtr;
        int failed = ArgParseState.ErrorFlag != 0;
        ArgParseState.ErrorFlag = 0;
        return failed;
    });
}

void IoDefSeek(uint32_t offset) {
    Guarded<int>(0, [offset] {
        HelpRead([offset] {
            StartIOScanner(S.FileHandle, offset);
            RewindIOStrings();
            InitIOLexer();
            return 0;
        });
        return 0;
    });
}

int IoDefNextHelpString(char* buffer, int16_t maximum) {
    return Guarded<int>(1, [=] {
        return HelpRead([=] {
            uint16_t n = maximum < 0 ? 0 : std::min<uint16_t>(static_cast<uint16_t>(maximum), S.TokenLength);
            std::memcpy(buffer, S.TokenText, n);
            buffer[n] = 0;
            if (NextIOToken() || S.Token == ';') return 1;
            if (S.Token != ',') {
                SetIODefError(IoErrMissing, ',');
                return 1;
            }
            if (NextIOToken()) return 1;
            return S.Token == IoTokString ? 0 : 1;
        });
    });
}

void IoDefSavePools() {
    Guarded<int>(0, [] {
        SaveIOPools();
        return 0;
    });
}

void IoDefRestorePools() {
    Guarded<int>(0, [] {
        RestoreIOPools();
        return 0;
    });
}

uint32_t IoDefReadRegister(uint32_t address, int16_t size) {
    // Failed until the access is done: an access abandoned through the abort
    // point leaves it so.
    IoDefDatabase.AccessFailed = true;
    return Guarded<uint32_t>(0, [=] () -> uint32_t {
        if (CoreErrorCode || !RegisterAccessible(address, size)) return 0;
        uint32_t value = 0;
        switch (size) {
        case 1: value = IoRead8(address); break;
        case 2: value = IoRead16(address); break;
        default: value = IoRead32(address); break;
        }
        if (ArgParseState.ErrorFlag) return 0;
        IoDefDatabase.AccessFailed = false;
        return value;
    });
}

uint32_t IoDefReadRegister2(uint32_t address, int16_t size) { return IoDefReadRegister(address, size); }

void IoDefWriteRegister(uint32_t address, uint32_t value, int16_t size) {
    IoDefDatabase.AccessFailed = true;
    Guarded<int>(0, [=] {
        if (CoreErrorCode || !RegisterAccessible(address, size)) return 0;
        switch (size) {
        case 1: IoWrite8(address, static_cast<uint8_t>(value)); break;
        case 2: IoWrite16(address, static_cast<uint16_t>(value)); break;
        default: IoWrite32(address, value); break;
        }
        if (!ArgParseState.ErrorFlag) IoDefDatabase.AccessFailed = false;
        return 0;
    });
}

bool IoDefRegisterAccessible(uint32_t address, int16_t size) { return RegisterAccessible(address, size); }

bool IoDefAccessFailed() { return IoDefDatabase.AccessFailed; }

void IoDefWriteRegister2(uint32_t address, uint32_t value, int16_t size) { IoDefWriteRegister(address, value, size); }

IoDefNodeRec* IoDefNodeAtLine(uint16_t line, uint16_t* node) {
    *node = 0;
    return Guarded<IoDefNodeRec*>(nullptr, [=] () -> IoDefNodeRec* {
        uint16_t n = NodeAtLine(line);
        *node = n;
        return n ? NodeRec(n) : nullptr;
    });
}

IoDefNodeRec* IoDefNode(uint16_t node) {
    return Guarded<IoDefNodeRec*>(nullptr, [=] { return IoDefNodePtr(node); });
}

IoDefFieldRec* IoDefField(uint16_t index) {
    return Guarded<IoDefFieldRec*>(nullptr, [=] { return IoDefFieldPtr(index); });
}

IoDefValueRec* IoDefValueName(uint16_t index) {
    return Guarded<IoDefValueRec*>(nullptr, [=] { return IoDefValuePtr(index); });
}

char* IoDefString(IoDefStringHandle handle, char* out) {
    return Guarded<char*>(out, [=] {
        std::snprintf(out, 200, "%s", IoDefStringPtr(handle));
        return out;
    });
}

uint16_t IoDefError(uint16_t* argument, uint32_t* line) {
    return Guarded<uint16_t>(0, [=] {
        *argument = S.ErrorArgument;
        *line = S.ErrorLine;
        return S.ErrorCode;
    });
}

int IoDefGetInput(uint16_t, char* out) {
    return Guarded<int>(0, [=] {
        std::memcpy(out, IoDefDatabase.InputText, sizeof IoDefDatabase.InputText);
        return 0;
    });
}

int IoDefSetInput(uint16_t, const char* text) {
    return Guarded<int>(0, [=] {
        const size_t length = IoTextCutLength(text, std::strlen(text), sizeof IoDefDatabase.InputText - 1);
        std::memcpy(IoDefDatabase.InputText, text, length);
        IoDefDatabase.InputText[length] = 0;
        return 0;
    });
}

size_t IoTextCutLength(const char* text, size_t length, size_t maxBytes) {
    size_t at = 0;
    while (at < length) {
        const size_t step = IsDoubleByteLead(static_cast<uint8_t>(text[at])) && at + 1 < length ? 2 : 1;
        if (at + step > maxBytes) break;
        at += step;
    }
    return at;
}
