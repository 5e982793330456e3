// Files, and the core's string and memory routines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/hosthooks.h"
#include "base/strings.h"
#include "base/syslayer.h"

namespace {

std::string MakeDir(const std::string& name) {
    const std::string dir = ::testing::TempDir() + name;
    mkdir(dir.c_str(), 0755);
    return dir;
}

void WriteFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(SysFiles, OpenModesAndResults) {
    const std::string name = MakeDir("sysfiles") + "/data.bin";
    WriteFile(name, "abcdef");
    EXPECT_EQ(FileOpen(name.c_str(), 3), -1);
    EXPECT_EQ(FileOpen(name.c_str(), -1), -1);
    EXPECT_EQ(FileOpen((name + ".missing").c_str(), 0), -1);

    int32_t h = FileOpen(name.c_str(), 2);
    ASSERT_GT(h, 0);
    EXPECT_EQ(FileWrite(h, "", 0), 0);
    EXPECT_EQ(FileSeek(h, 2, 0), 2);
    EXPECT_EQ(FileWrite(h, "XY", 2), 2);
    EXPECT_EQ(FileSeek(h, 0, 2), 6);
    EXPECT_EQ(FileSeek(h, 0, 7), -1);
    // Write access is exclusive; reading alongside a reader is not.
    EXPECT_EQ(FileOpen(name.c_str(), 1), -1);
    FileClose(h);
    int32_t r1 = FileOpen(name.c_str(), 0), r2 = FileOpen(name.c_str(), 0);
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    char buffer[16] = {};
    EXPECT_EQ(FileRead(r1, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "abXYef");
    EXPECT_EQ(FileRead(r1, buffer, sizeof buffer), 0);
    FileClose(r1);
    FileClose(r2);
    EXPECT_EQ(FileWrite(-5, "x", 1), -1);
    EXPECT_EQ(FileRead(-5, buffer, 1), -1);
    EXPECT_EQ(FileDelete(name.c_str()), 0);
    EXPECT_EQ(FileDelete(name.c_str()), -1);
}

// A mapped range whose pages were given back still reads the file's bytes,
// made present at once or not; FileCutAt cuts an open file.
TEST(SysFiles, MappedRangesAndCuts) {
    const std::string name = MakeDir("sysmap") + "/data.bin";
    std::string text;
    for (int i = 0; i < 5 * 4096; ++i) text += static_cast<char>('a' + i % 26);
    WriteFile(name, text);
    const int32_t h = FileOpen(name.c_str(), 0);
    ASSERT_GT(h, 0);
    for (const bool populate : {true, false}) {
        SCOPED_TRACE(populate);
        const uint32_t offset = 100, size = static_cast<uint32_t>(text.size()) - 200;
        const auto mapped = FileMapRange(h, offset, size, populate);
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(std::memcmp(mapped.get(), text.data() + offset, size), 0);
        FileMapDrop(mapped.get(), 3 * 4096 + 5);
        FileMapDrop(mapped.get() + 1, size - 1);
        EXPECT_EQ(std::memcmp(mapped.get(), text.data() + offset, size), 0);
    }
    FileClose(h);
    const int32_t w = FileOpen(name.c_str(), 2);
    ASSERT_GT(w, 0);
    EXPECT_TRUE(FileCutAt(w, 10));
    EXPECT_EQ(FileSeek(w, 0, 2), 10);
    EXPECT_FALSE(FileCutAt(w, -1));
    FileClose(w);
    EXPECT_FALSE(FileCutAt(-5, 0));
    EXPECT_EQ(FileDelete(name.c_str()), 0);
}

// The resident kilobytes of the mapping that holds `address`
// (/proc/self/smaps); -1 when none does.
long ResidentKilobytesAt(const void* address) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return -1;
    const auto at = reinterpret_cast<uintptr_t>(address);
    char line[512];
    bool inside = false;
    long rss = -1;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            inside = at >= from && at < to;
            continue;
        }
        if (inside && std::sscanf(line, "Rss: %ld kB", &rss) == 1) break;
    }
    std::fclose(f);
    return rss;
}

// A range given back in the pieces a reader has read, each starting where
// the last one ended at no page boundary, leaves none of its pages resident
// but the one the last piece ends inside; the bytes still read as the file's.
TEST(SysFiles, AMappedRangeGivenBackPieceByPieceKeepsNoPageItRead) {
    const std::string name = MakeDir("sysdrop") + "/data.bin";
    constexpr uint32_t page = 4096, pages = 40;
    std::string text;
    for (uint32_t i = 0; i < pages * page; ++i) text += static_cast<char>('a' + i % 23);
    WriteFile(name, text);
    const int32_t h = FileOpen(name.c_str(), 0);
    ASSERT_GT(h, 0);
    const uint32_t offset = 100, size = static_cast<uint32_t>(text.size()) - 300;
    const auto mapped = FileMapRange(h, offset, size, false);
    ASSERT_NE(mapped, nullptr);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; ++i) sum += mapped.get()[i];
    EXPECT_NE(sum, 0u);
    ASSERT_GE(ResidentKilobytesAt(mapped.get()), static_cast<long>((pages - 1) * page / 1024));
    uint32_t done = 0;
    for (const uint32_t piece : {5000u, 4096u, 12345u, 1u, 30000u, 8191u, 40000u}) {
        FileMapDrop(mapped.get() + done, piece);
        done += piece;
    }
    FileMapDrop(mapped.get() + done, size - done);
    EXPECT_LE(ResidentKilobytesAt(mapped.get()), static_cast<long>(page / 1024));
    EXPECT_EQ(std::memcmp(mapped.get(), text.data() + offset, size), 0);
    FileClose(h);
    EXPECT_EQ(FileDelete(name.c_str()), 0);
}

TEST(SysFiles, NamesAreFoundWithoutRegardToCaseAndWithBackslashes) {
    const std::string dir = MakeDir("CaseDir");
    MakeDir("CaseDir/Sub");
    WriteFile(dir + "/Sub/Prog.Elf", "elf");
    const std::string base = ::testing::TempDir();
    const std::string upper = base + "CASEDIR\\SUB\\PROG.ELF";
    int32_t h = FileOpen(upper.c_str(), 0);
    ASSERT_GT(h, 0);
    char buffer[4] = {};
    EXPECT_EQ(FileRead(h, buffer, 3), 3);
    EXPECT_STREQ(buffer, "elf");
    FileClose(h);

    // Creating an existing file under another case rewrites it, not a twin.
    h = FileCreate((base + "casedir/sub/PROG.ELF").c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(FileWrite(h, "new!", 4), 4);
    FileClose(h);
    struct stat st;
    EXPECT_NE(stat((dir + "/Sub/PROG.ELF").c_str(), &st), 0);
    ASSERT_EQ(stat((dir + "/Sub/Prog.Elf").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);

    // A new name in a directory written in another case lands in that directory.
    h = FileCreate((base + "CASEDIR/SUB/Fresh.txt").c_str());
    ASSERT_GT(h, 0);
    FileClose(h);
    EXPECT_EQ(stat((dir + "/Sub/Fresh.txt").c_str(), &st), 0);
}

// A search without regard to case is remembered while the directory stands as
// it was: a file renamed away is no longer found and a new one is, also
// after the searches were answered from what was remembered.
TEST(SysFiles, ASearchWithoutRegardToCaseFollowsTheDirectoryAsItChanges) {
    std::string dir = ::testing::TempDir() + "NoCaseXXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    WriteFile(dir + "/Alpha.txt", "alpha");
    // Searches are remembered only in a directory that has not changed for two seconds.
    struct stat st;
    for (int i = 0; i < 100 && stat(dir.c_str(), &st) == 0 && time(nullptr) - st.st_ctim.tv_sec < 3; ++i) usleep(50000);
    ASSERT_GE(time(nullptr) - st.st_ctim.tv_sec, 3);
    auto opens = [&](const char* name) {
        const int32_t h = FileOpen((dir + "/" + name).c_str(), 0);
        if (h > 0) FileClose(h);
        return h > 0;
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(opens("ALPHA.TXT"));
        EXPECT_FALSE(opens("BETA.TXT"));
    }
    ASSERT_EQ(std::rename((dir + "/Alpha.txt").c_str(), (dir + "/Gamma.txt").c_str()), 0);
    WriteFile(dir + "/Beta.txt", "beta");
    EXPECT_FALSE(opens("ALPHA.TXT"));
    EXPECT_TRUE(opens("BETA.TXT"));
    EXPECT_TRUE(opens("gamma.TXT"));
    // A directory of many files (a program's sources) is read once for all
    // of them; each is found in any case, and one added later too.
    for (int i = 0; i < 40; ++i) WriteFile(dir + "/mod" + std::to_string(i) + ".c", "x");
    for (int i = 0; i < 100 && stat(dir.c_str(), &st) == 0 && time(nullptr) - st.st_ctim.tv_sec < 3; ++i) usleep(50000);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 40; ++i) EXPECT_TRUE(opens(("MOD" + std::to_string(i) + ".C").c_str())) << i;
    EXPECT_FALSE(opens("MOD40.C"));
    WriteFile(dir + "/mod40.c", "x");
    EXPECT_TRUE(opens("MOD40.C"));
    for (int i = 0; i <= 40; ++i) std::remove((dir + "/mod" + std::to_string(i) + ".c").c_str());
    for (const char* name : {"Gamma.txt", "Beta.txt"}) std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

// The current directory's name is code page 932 inside the system, as every
// other name: a Japanese folder's name is no UTF-8 in the project file or
// the PATH output (which show this name), and goes back to the same folder.
TEST(SysFiles, TheCurrentDirectoryIsNamedInCodePage932) {
    const std::string dir = MakeDir("プロジェクト");
    char saved[1024];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char name[256];
    EXPECT_EQ(GetCurDir(name), 0);
    const std::string cp932 = Utf8ToCp932("プロジェクト");
    const std::string shown = name;
    EXPECT_EQ(shown.substr(shown.size() - cp932.size()), cp932) << shown;
    EXPECT_EQ(shown.find("\xE3\x83"), std::string::npos) << "UTF-8 bytes left in " << shown;
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(SetCurDir(name), 0);
    char back[1024];
    ASSERT_NE(getcwd(back, sizeof back), nullptr);
    EXPECT_EQ(std::string(back), dir);
    ASSERT_EQ(chdir(saved), 0);
}

TEST(SysStrings, CopyCompareAndMove) {
    char buffer[32];
    EXPECT_EQ(StrCopy(buffer, "abc"), 4);
    EXPECT_EQ(StrCat(buffer, "de"), 3);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(StrLen(buffer), 5);

    struct Case {
        const char* A;
        const char* B;
        int Sign;
        int SignNoCase;
    };
    const Case cases[] = {
        {"a", "\xE0", 1, 1},     // 0xE0 is negative as a signed byte
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"ab", "abc", -1, -1},
        {"\x81\x40", "\x81\x41", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A);
        EXPECT_EQ((StrCmp(c.A, c.B) > 0) - (StrCmp(c.A, c.B) < 0), c.Sign);
        EXPECT_EQ((StrICmp(c.A, c.B) > 0) - (StrICmp(c.A, c.B) < 0), c.SignNoCase);
        EXPECT_EQ(StrDiffersNoCase(c.A, c.B), c.SignNoCase != 0 ? 1 : 0);
    }

    char overlap[] = "0123456789";
    MemCopy(overlap, overlap + 2, 6);   // source first; destination above the source
    EXPECT_STREQ(overlap, "0101234589");
    char down[] = "0123456789";
    MemMove(down + 3, down, 5);
    EXPECT_STREQ(down, "3456756789");
}

// A bounded copy never writes past its size and always ends the text.
TEST(SysStrings, CopyCutFitsTheTextIntoItsBuffer) {
    struct Case {
        const char* Source;
        size_t Size;
        const char* Expected;
        bool Fitted;
    };
    const Case cases[] = {
        {"abc", 4, "abc", true}, {"abcd", 4, "abc", false}, {"", 1, "", true},
        {"abc", 1, "", false},   {"ab", 8, "ab", true},
    };
    for (const Case& c : cases) {
        char out[10];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(StrCopyCut(out, c.Size, c.Source), c.Fitted) << c.Source << " in " << c.Size;
        EXPECT_STREQ(out, c.Expected);
        EXPECT_EQ(out[c.Size], '#') << "written past the size";
    }
    char untouched = '#';
    EXPECT_FALSE(StrCopyCut(&untouched, 0, "x"));
    EXPECT_EQ(untouched, '#');
}

TEST(SysStrings, CellRoutines) {
    uint8_t cells[8] = {};
    FillCellWords(cells, 2, 0x0741);
    EXPECT_EQ(cells[0], 0x41);
    EXPECT_EQ(cells[1], 0x07);
    EXPECT_EQ(cells[3], 0x07);
    CopyToCellBytes("xyz", cells, 3);
    EXPECT_EQ(cells[2], 'y');
    EXPECT_EQ(cells[4], 'z');
    EXPECT_EQ(cells[1], 0x07);
    char out[4] = {};
    CopyFromCellBytes(cells, out, 3);
    EXPECT_STREQ(out, "xyz");
    FillCellBytes(1, cells, 4, 0x70);
    EXPECT_EQ(cells[7], 0x70);
    EXPECT_EQ(cells[2], 'y');
    EXPECT_EQ(SegToLinear(0x10, 0xF000), 0xF0010u);
    EXPECT_EQ(SegToLinear(0x20, 0xFFFF), 0x00010u);
}

}  // namespace

namespace {

// Memory of static storage, as the records MemZero is used on.
alignas(4096) uint8_t ZeroArea[5 * 4096];
struct ZeroRecord {
    uint32_t Count;
    char Text[3 * 4096];
    void* Pointer;
};
ZeroRecord ZeroTestRecord;

}  // namespace

// Whole pages are given back and the ends written: every byte of the range
// reads zero, and not one byte outside it changes.
TEST(SysMemory, MemZeroClearsItsRangeAndNothingElse) {
    struct Range {
        size_t Offset, Count;
    };
    const Range ranges[] = {{0, 5 * 4096}, {1, 4096}, {4095, 2}, {4096, 4096}, {100, 3 * 4096 + 5}, {7, 0}, {2 * 4096 - 1, 1}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.Offset << "+" << r.Count);
        std::memset(ZeroArea, 0xA5, sizeof ZeroArea);
        MemZero(ZeroArea + r.Offset, r.Count);
        for (size_t i = 0; i < sizeof ZeroArea; ++i) {
            const bool inside = i >= r.Offset && i < r.Offset + r.Count;
            ASSERT_EQ(ZeroArea[i], inside ? 0 : 0xA5) << "byte " << i;
        }
    }
    ZeroTestRecord.Count = 3;
    std::memset(ZeroTestRecord.Text, 'x', sizeof ZeroTestRecord.Text);
    ZeroTestRecord.Pointer = &ZeroTestRecord;
    ResetRecordToZero(ZeroTestRecord);
    EXPECT_EQ(ZeroTestRecord.Count, 0u);
    EXPECT_EQ(ZeroTestRecord.Pointer, nullptr);
    for (char c : ZeroTestRecord.Text) ASSERT_EQ(c, 0);
}
