// Memory images: RD and WR through the simulated target, with S-record and
// binary files written and read back byte for byte, the choice of the form,
// the argument rules, and malformed S-record files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/filereplace.h"
#include "target/memimages.h"
#include "tests/target/targetfixture.h"
#include "tests/testmain/typedline.h"

namespace {

// An S-record of any type with its count and checksum filled in.
std::string Record(char type, const std::vector<uint8_t>& addressAndData) {
    char hex[4];
    const uint8_t count = static_cast<uint8_t>(addressAndData.size() + 1);
    unsigned sum = count;
    std::snprintf(hex, sizeof hex, "%02X", count);
    std::string out = std::string("S") + type + hex;
    for (uint8_t b : addressAndData) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        out += hex;
        sum += b;
    }
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
    return out + hex + "\r\n";
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

class MemImageTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        HostStartCore("");
    }
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
    std::string PathOf(const std::string& name) { return (dir / name).string(); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(MemImageTest, SRecordsOfFortyBytesEndWithAShortRecordAndReadBackExactly) {
    const std::vector<uint8_t> bytes = Pattern(40, 0x11);
    WriteBytes(0x1000, bytes);
    const std::string out = Run("WR " + PathOf("img.s") + ",1000,1027");
    EXPECT_NE(out.find("Complete: 00001000-00001027"), std::string::npos) << out;

    // 32 bytes, then the 8 that are left: nothing past the range.
    std::vector<uint8_t> first = {0, 0, 0x10, 0x00}, second = {0, 0, 0x10, 0x20};
    first.insert(first.end(), bytes.begin(), bytes.begin() + 32);
    second.insert(second.end(), bytes.begin() + 32, bytes.end());
    EXPECT_EQ(Read("img.s"), Record('3', first) + Record('3', second) + "S70500000000FA\r\n");

    // Read back over other bytes: the range returns, the bytes after it stay.
    WriteBytes(0x1000, std::vector<uint8_t>(64, 0xEE));
    const std::string back = Run("RD " + PathOf("img.s"));
    EXPECT_NE(back.find("Complete: 00001000-00001027"), std::string::npos) << back;
    std::vector<uint8_t> expected = bytes;
    expected.resize(64, 0xEE);
    EXPECT_EQ(ReadBytes(0x1000, 64), expected);

    // A file whose last record was filled up to 32 bytes reads as it stands.
    second.resize(4 + 32, 0);
    Write("padded.s", Record('3', first) + Record('3', second) + "S70500000000FA\r\n");
    const std::string padded = Run("RD " + PathOf("padded.s"));
    EXPECT_NE(padded.find("Complete: 00001000-0000103F"), std::string::npos) << padded;
    expected.assign(bytes.begin(), bytes.end());
    expected.resize(64, 0);
    EXPECT_EQ(ReadBytes(0x1000, 64), expected);
}

TEST_F(MemImageTest, OffsetsMoveRecordsBothWays) {
    const std::vector<uint8_t> bytes = Pattern(100, 0x40);
    WriteBytes(0x3000, bytes);
    // Written with offset 1000: the records name 2000..; read with offset 5000: 7000...
    Run("WR " + PathOf("moved.mx") + ",3000,3063,1000");
    EXPECT_EQ(Read("moved.mx").substr(0, 12), "S32500002000");
    const std::string back = Run("RD " + PathOf("moved.mx") + ",5000");
    EXPECT_NE(back.find("Complete: 00007000-00007063"), std::string::npos) << back;
    EXPECT_EQ(ReadBytes(0x7000, 100), bytes);
}

TEST_F(MemImageTest, BinaryImagesAreExactAndNeedAnOffset) {
    // More than one 512-byte piece, not a multiple of it.
    const std::vector<uint8_t> bytes = Pattern(1300, 3);
    WriteBytes(0x4000, bytes);
    const std::string out = Run("WR " + PathOf("raw.bin") + ",4000,4513");
    EXPECT_NE(out.find("Complete: 00004000-00004513"), std::string::npos) << out;
    const std::string file = Read("raw.bin");
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), bytes);

    EXPECT_NE(Run("RD " + PathOf("raw.bin")).find("コマンドのフォーマットが不正です"), std::string::npos);
    const std::string back = Run("RD " + PathOf("raw.bin") + ",8000");
    EXPECT_NE(back.find("Complete: 00008000-00008513"), std::string::npos) << back;
    EXPECT_EQ(ReadBytes(0x8000, 1300), bytes);
}

// WR writes the image whole and renames it over the file: a file it may not
// replace (made read-only) is reported with its name and reason and keeps
// its content, and no new file stays beside it.
TEST_F(MemImageTest, AnImageThatCannotReplaceItsFileIsReportedAndTheFileKept) {
    WriteBytes(0x4000, Pattern(64, 5));
    const std::string path = PathOf("kept.bin");
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("old", f);
        std::fclose(f);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const std::string out = Run("WR " + path + ",4000,403F");
    EXPECT_NE(out.find("Can't Write " + path + ": " + HostPlainText(FileErrorText(EACCES))), std::string::npos) << out;
    EXPECT_EQ(Read("kept.bin"), "old");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// A failed WR says why and gives the message that fits: a full disk (a
// file-size limit stands in for it) is "disk full", a file that cannot be
// made is not. The old file stays.
TEST_F(MemImageTest, AFailedWriteGivesTheMessageThatFits) {
    WriteBytes(0x4000, Pattern(64, 5));
    Write("kept.bin", "old");
    fs::create_directory(dir / "folder.bin");
    struct Case {
        std::string Line;
        std::string Reason;
        const char* Message;
        bool Limit;
    } cases[] = {
        {"WR " + PathOf("kept.bin") + ",0,FFFF", HostPlainText(FileErrorText(EFBIG)), "ディスクがいっぱいです", true},
        {"WR " + PathOf("kept.s") + ",0,FFFF", HostPlainText(FileErrorText(EFBIG)), "ディスクがいっぱいです", true},
        {"WR " + PathOf("folder.bin") + ",4000,403F", HostPlainText(FileErrorText(EISDIR)), "ファイルがクリエートできません", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        Write("kept.s", "old");
        struct rlimit old, small = {4096, 4096};
        getrlimit(RLIMIT_FSIZE, &old);
        small.rlim_max = old.rlim_max;
        // The unit's call log must not end the test at the limit.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        if (c.Limit) setrlimit(RLIMIT_FSIZE, &small);
        const std::string out = Run(c.Line);
        if (c.Limit) setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_NE(out.find(c.Reason), std::string::npos) << out;
        EXPECT_NE(out.find(c.Message), std::string::npos) << out;
        EXPECT_EQ(out.find(c.Message == std::string("ディスクがいっぱいです") ? "クリエート" : "いっぱい"), std::string::npos)
            << out;
        EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
        EXPECT_EQ(Read("kept.bin"), "old");
        EXPECT_EQ(Read("kept.s"), "old");
        EXPECT_TRUE(fs::is_directory(dir / "folder.bin"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(PathOf("kept.bin.new"))));
    }
}

// WR onto a FIFO writes into it and leaves it a FIFO; with nobody reading it
// the write fails at once and says so.
TEST_F(MemImageTest, WritingOntoAFifoNeverReplacesIt) {
    WriteBytes(0x4000, Pattern(40, 3));
    const std::string fifo = PathOf("pipe.s");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string out = Run("WR " + fifo + ",4000,4027");
    EXPECT_NE(out.find("Can't Write"), std::string::npos) << out;
    EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_fifo(fifo));

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    out = Run("WR " + fifo + ",4000,4027");
    EXPECT_NE(out.find("Complete: 00004000-00004027"), std::string::npos) << out;
    char got[256] = {};
    EXPECT_GT(read(reader, got, sizeof got - 1), 0);
    close(reader);
    EXPECT_EQ(std::string(got).substr(0, 12), "S32500004000");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fifo + ".new")));
}

// WR reads nothing outside the map: a range that leaves it ends with the map
// error and no file; the whole 4 GB is no longer "Complete" with nothing.
TEST_F(MemImageTest, WritingARangeOutsideTheMapEndsWithTheMapError) {
    Write("DLVV850E2T.CFG", "MAP 00000000,000FFFFF\r\nMAP FFFF0000,FFFFFFFF\r\n");
    CoreHost.ConfigFile = PathOf("DLVV850E2T.CFG");
    HostStartCore("");
    Write("kept.bin", "old");
    for (const std::string& line : {"WR " + PathOf("kept.bin") + ",0,FFFFFFFF", "WR " + PathOf("kept.bin") + ",FF000,100FFF",
                                    "WR " + PathOf("new.s") + ",FFF00,FFFF0000"}) {
        SCOPED_TRACE(line);
        const std::string out = Run(line);
        EXPECT_NE(out.find("\nバス／アドレス／マップエラー"), std::string::npos) << out;
        EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
        EXPECT_EQ(Read("kept.bin"), "old");
        EXPECT_FALSE(fs::exists(dir / "new.s"));
        EXPECT_EQ(AccessErrorCode, 0);
    }
    CoreHost.ConfigFile.clear();
}

TEST_F(MemImageTest, SRecordFilesAreRecognisedByTheirLines) {
    // Four "S" lines ending in CR LF make S-records whatever the name says;
    // S1 and S2 records carry data too, S0 and S5 are skipped.
    Write("prog.mot", Record('0', {0, 0, 'h', 'i'}) + Record('1', {0x20, 0x00, 1, 2, 3}) +
                          Record('2', {0x00, 0x20, 0x10, 4, 5}) + Record('5', {0, 2}) + Record('9', {0, 0}));
    const std::string out = Run("RD " + PathOf("prog.mot"));
    EXPECT_NE(out.find("Complete: 00002000-00002011"), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(0x2000, 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadBytes(0x2010, 2), (std::vector<uint8_t>{4, 5}));

    // Lines ending in LF alone are not S-record lines: the file counts as
    // binary and needs an offset.
    Write("unix.mot", "S1050000AABB95\nS1050000AABB95\nS1050000AABB95\nS9030000FC\n");
    EXPECT_NE(Run("RD " + PathOf("unix.mot")).find("コマンドのフォーマットが不正です"), std::string::npos);
}

TEST_F(MemImageTest, MalformedRecordsStopBeforeTheirData) {
    const std::string good = Record('1', {0x50, 0x00, 0xA1, 0xA2});
    std::string badSum = Record('1', {0x50, 0x10, 0xB1, 0xB2});
    badSum[badSum.size() - 3] ^= 1;
    struct Case {
        const char* Name;
        std::string Second;    // the record after the good one
        const char* Message;
    } cases[] = {
        {"checksum", badSum, "チェックサム エラー"},
        {"non-hex", "S1055010B1ZZ00\r\n", "チェックサム エラー"},
        {"short count", "S1015010\r\n", "チェックサム エラー"},
        {"S4", Record('4', {0x50, 0x10, 0xB1}), "チェックサム エラー"},
        {"no end record", Record('1', {0x50, 0x10, 0xB1, 0xB2}), "ファイル フォーマットが不正です"},
        {"cut short", "S1055010B1", "ファイル フォーマットが不正です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(0x5000, std::vector<uint8_t>(32, 0));
        Write("bad.s", good + c.Second);
        const std::string out = Run("RD " + PathOf("bad.s"));
        EXPECT_NE(out.find(c.Message), std::string::npos) << out;
        EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
        EXPECT_EQ(ReadBytes(0x5000, 2), (std::vector<uint8_t>{0xA1, 0xA2}));
        // Only a record that passed its checks reaches memory.
        const bool secondWritten = std::string(c.Name) == "no end record";
        EXPECT_EQ(ReadBytes(0x5010, 2), secondWritten ? (std::vector<uint8_t>{0xB1, 0xB2})
                                                      : (std::vector<uint8_t>{0, 0}));
        EXPECT_EQ(MemImage.ErrorWord, ImageNoError);
    }
}

// Records outside the map, and records or images that run past the top of
// the address space, are not written: RD ends with the map error there and
// never wraps onto the low addresses.
TEST_F(MemImageTest, ImagesOutsideTheMapOrPastFourGigabytesEndWithTheMapError) {
    Write("DLVV850E2T.CFG", "MAP 00000000,000FFFFF\r\nMAP FFFF0000,FFFFFFFF\r\n");
    const std::string end = Record('7', {0, 0, 0, 0});
    const std::string good = Record('1', {0x50, 0x00, 0xA1, 0xA2});
    struct Case {
        const char* Name;
        std::string File;
        const char* Offset;
    } cases[] = {
        {"unmapped.s", good + Record('3', {0x50, 0, 0, 0, 1, 2, 3, 4}) + end, ""},
        {"top.s", good + Record('3', [] {
             std::vector<uint8_t> r = {0xFF, 0xFF, 0xFF, 0xF8};
             for (int i = 0; i < 32; ++i) r.push_back(0xEE);
             return r;
         }()) + end, ""},
        {"offset.s", good + Record('1', {0x00, 0x10, 0xEE, 0xEE}) + end, ",FFFFFFF8"},
        {"image.bin", std::string(32, '\xEE'), ",FFFFFFF0"},
        {"gap.bin", std::string(0x20, '\xEE'), ",FFFF0"},
    };
    for (bool mapped : {true, false}) {
        CoreHost.ConfigFile = mapped ? PathOf("DLVV850E2T.CFG") : std::string();
        HostStartCore("");
        for (const Case& c : cases) {
            if (!mapped && std::string(c.Name) == "unmapped.s") continue;
            if (!mapped && std::string(c.Name) == "gap.bin") continue;
            SCOPED_TRACE(std::string(c.Name) + (mapped ? " with a map" : " without"));
            WriteBytes(0, std::vector<uint8_t>(0x20, 0x11));
            WriteBytes(0x5000, {0, 0});
            Write(c.Name, c.File);
            const std::string out = Run("RD " + PathOf(c.Name) + c.Offset);
            EXPECT_NE(out.find("\nバス／アドレス／マップエラー"), std::string::npos) << out;
            EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
            EXPECT_EQ(ReadBytes(0, 0x20), std::vector<uint8_t>(0x20, 0x11));
            if (c.File[0] == 'S' && c.Offset[0] == 0) {   // the good record before it was written
                EXPECT_EQ(ReadBytes(0x5000, 2), (std::vector<uint8_t>{0xA1, 0xA2}));
            }
            EXPECT_EQ(AccessErrorCode, 0);
            EXPECT_TRUE(CoreWaitsForInput());
        }
    }
    CoreHost.ConfigFile.clear();
}

TEST_F(MemImageTest, ArgumentErrors) {
    WriteBytes(0x1000, Pattern(16, 1));
    struct Case {
        std::string Line;
        const char* Message;
    } cases[] = {
        {"RD " + PathOf("none.s"), "指定ファイルがありません"},
        {"RD", "コマンドのフォーマットが不正です"},
        {"RD " + PathOf("none.s") + ",zz!", "コマンドのフォーマットが不正です"},
        {"WR " + PathOf("w.s") + ",1000,1000", "コマンドのフォーマットが不正です"},
        {"WR " + PathOf("w.s") + ",1000,0FFF", "コマンドのフォーマットが不正です"},
        {"WR " + PathOf("w.s") + ",1000", "コマンドのフォーマットが不正です"},
        {"WR " + PathOf("w.s") + ",1000,1010 junk", "コマンドのフォーマットが不正です"},
        {"WR " + PathOf("no/such/dir/w.s") + ",1000,1010", "ファイルがクリエートできません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::string out = Run(c.Line);
        EXPECT_NE(out.find(c.Message), std::string::npos) << out;
        EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
    }
    EXPECT_FALSE(fs::exists(dir / "w.s"));
    EXPECT_TRUE(CoreWaitsForInput());
}

}  // namespace
