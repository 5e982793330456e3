// The state file: its layout, what a damaged file does, and the history,
// function-key strings and DEF macros carried across a reset of the store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/filereplace.h"
#include "base/hosthooks.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/statefile.h"
#include "base/syslayer.h"
#include "proginfo/symstore.h"
#include "workdir.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> HistoryLines() {
    std::vector<std::string> lines;
    HistoryResetWalk();
    char line[EditLineMax + 1];
    while (HistoryFind(line, "", 1)) lines.insert(lines.begin(), line);
    HistoryResetWalk();
    return lines;
}

std::string DefText(int i) {
    char text[256];
    FetchName(StateFile.DefMacros[i], text, sizeof text);
    return text;
}

class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        AllocSymbolTables();
        ResetLineEditorState();
        ResetKeyboardState();
        StateFile = StateFileRec{};
        MemoReadOnly = 0;
    }
    void TearDown() override {
        ResetLineEditorState();
        ResetKeyboardState();
        StateFile = StateFileRec{};
        ResetSymbolTables();
    }
    // Some history, two function keys and two DEF macros.
    void FillState() {
        HistoryAdd("D 100");
        HistoryAdd("PRINTF 'x'");
        ASSERT_TRUE(SetFunctionKeyString(0, "G main\r"));
        ASSERT_TRUE(SetFunctionKeyString(9, "T\r"));
        StateFile.DefMacros[0] = StoreName("N 10");
        StateFile.DefMacros[1] = StoreName("LONGER_NAME some text");
    }
    void ExpectState() {
        EXPECT_EQ(HistoryLines(), (std::vector<std::string>{"D 100", "PRINTF 'x'"}));
        ASSERT_NE(FunctionKeyStrings[0], nullptr);
        EXPECT_STREQ(FunctionKeyStrings[0], "G main\r");
        EXPECT_STREQ(FunctionKeyStrings[9], "T\r");
        for (int i = 1; i < 9; ++i) EXPECT_EQ(FunctionKeyStrings[i], nullptr) << i;
        EXPECT_EQ(DefText(0), "N 10");
        EXPECT_EQ(DefText(1), "LONGER_NAME some text");
        EXPECT_EQ(StateFile.DefMacros[2], 0u);
    }
    ScopedWorkDir work{"delvaro_state_"};
    const fs::path& dir = work.Dir;
};

TEST_F(StateFileTest, LayoutOfTheFile) {
    // A history never used: three zero words and 1400 zero bytes; 42 unset strings.
    std::vector<uint8_t> image = BuildStateImage();
    ASSERT_EQ(image.size(), 1406u + 42u);
    for (uint8_t b : image) ASSERT_EQ(b, 0);

    FillState();
    StateFile.DefMacros[1] = 0;
    StateFile.DefMacros[2] = StoreName("B 2");   // after the first unset entry: not written
    image = BuildStateImage();
    EXPECT_EQ(image[0] | image[1] << 8, CommandHistory.WriteIndex);
    EXPECT_EQ(image[2] | image[3] << 8, CommandHistory.OldestIndex);
    EXPECT_EQ(image[4] | image[5] << 8, 1);
    EXPECT_EQ(std::memcmp(&image[6], CommandHistory.Ring, HistoryRingSize), 0);
    const std::string strings(image.begin() + 1406, image.end());
    EXPECT_EQ(strings, std::string("G main\r") + std::string(9, '\0') + "T\r" + '\0' + "N 10" + std::string(32, '\0'));
}

TEST_F(StateFileTest, SavedStateIsLoadedAgain) {
    FillState();
    SaveStateFile();
    ASSERT_TRUE(fs::exists(dir / StateFileName));
    EXPECT_FALSE(fs::exists(dir / (std::string(StateFileName) + ".new")));
    ResetLineEditorState();
    ResetKeyboardState();
    StateFile = StateFileRec{};
    LoadStateFile();
    ExpectState();
    EXPECT_TRUE(fs::exists(dir / MemoFileName));   // created at the first load
    EXPECT_FALSE(IsMemoReadOnly());
}

// A save that would write what the file holds leaves the file alone (no new
// file renamed over it); any change is written, a file of the same size
// and other bytes included.
TEST_F(StateFileTest, ASaveOfWhatTheFileHoldsWritesNothing) {
    FillState();
    SaveStateFile();
    const fs::path file = dir / StateFileName;
    const auto inode = [&] {
        struct stat st{};
        return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto first = inode();
    ASSERT_NE(first, 0u);
    SaveStateFile();
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(ReadBytes(file), BuildStateImage());

    ASSERT_TRUE(SetFunctionKeyString(0, "G mian\r"));   // the same size, other bytes
    SaveStateFile();
    EXPECT_EQ(ReadBytes(file), BuildStateImage());
    HistoryAdd("R");
    SaveStateFile();
    EXPECT_EQ(ReadBytes(file), BuildStateImage());
    std::vector<uint8_t> longer = BuildStateImage();
    longer.push_back(0);
    WriteBytes(file, longer);   // the image and more: not what a save writes
    SaveStateFile();
    EXPECT_EQ(ReadBytes(file), BuildStateImage());
}

TEST_F(StateFileTest, StoreResetKeepsTheState) {
    FillState();
    // The reset writes the state file, drops every page and reads it back.
    StoreBytes(30000, std::vector<uint8_t>(30000, 'f').data());
    StateFile.DefMacros[1] = StoreName("LONGER_NAME some text");
    const NameHandle before = StateFile.DefMacros[1];
    ResetProgramInfo();
    ExpectState();
    EXPECT_NE(StateFile.DefMacros[1], before);
}

TEST_F(StateFileTest, StoreResetWithoutAFileForgetsTheStoredStrings) {
    FillState();
    ResetSymbolTables();   // no state file in between: the texts' pages are gone
    for (const char* text : FunctionKeyStrings) EXPECT_EQ(text, nullptr);
    EXPECT_EQ(StateFile.DefMacros[0], 0u);
}

TEST_F(StateFileTest, DamagedFilesAreTreatedAsNone) {
    FillState();
    SaveStateFile();
    const std::vector<uint8_t> good = ReadBytes(dir / StateFileName);
    auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> v = good;
        std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<long>(offset));
        return v;
    };
    std::vector<uint8_t> noTerminator = good;
    noTerminator.resize(1406 + 20);   // strings end before the 42nd
    std::vector<uint8_t> ringWithoutLineEnd = good;
    std::fill(ringWithoutLineEnd.begin() + 6, ringWithoutLineEnd.begin() + 1406, 'x');
    std::vector<uint8_t> huge(1406, 0);
    huge.insert(huge.end(), 5000, 'a');   // no zero byte inside the 4096 bytes read

    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"exactly 1400 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 1400)},
        {"no strings area", std::vector<uint8_t>(good.begin(), good.begin() + 1406)},
        {"strings cut short", noTerminator},
        {"write index outside the ring", with(0, {0x78, 0x05})},
        {"oldest index outside the ring", with(2, {0xFF, 0xFF})},
        {"non-empty flag 2", with(4, {2, 0})},
        {"newest line not ended", ringWithoutLineEnd},
        {"strings without end", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetLineEditorState();
        ResetKeyboardState();
        FillState();
        WriteBytes(dir / StateFileName, c.Bytes);
        LoadStateFile();
        EXPECT_EQ(CommandHistory.NonEmpty, 0);
        EXPECT_TRUE(HistoryLines().empty());
        for (const char* text : FunctionKeyStrings) EXPECT_EQ(text, nullptr);
        EXPECT_EQ(StateFile.DefMacros[0], 0u);
        HistoryAdd("still works");   // the ring is usable afterwards
        EXPECT_EQ(HistoryLines(), std::vector<std::string>{"still works"});
    }
}

TEST_F(StateFileTest, ShortFileIsDeletedAndChangesNothing) {
    for (size_t size : {size_t{0}, size_t{10}, size_t{1399}}) {
        ResetLineEditorState();
        HistoryAdd("kept");
        WriteBytes(dir / StateFileName, std::vector<uint8_t>(size, 0));
        LoadStateFile();
        EXPECT_FALSE(fs::exists(dir / StateFileName)) << size;
        EXPECT_EQ(HistoryLines(), std::vector<std::string>{"kept"});
    }
}

TEST_F(StateFileTest, LongStringsStayReadable) {
    // Ten long key strings do not fit the 4096 bytes read back: those that
    // would overflow are saved unset, and the file still loads.
    const std::string longText(1000, 'k');
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(SetFunctionKeyString(i, longText.c_str()));
    StateFile.DefMacros[0] = StoreName("N 10");
    HistoryAdd("D 0");
    const std::vector<uint8_t> image = BuildStateImage();
    EXPECT_LE(image.size(), 1406u + 4096u);
    SaveStateFile();
    ResetLineEditorState();
    ResetKeyboardState();
    LoadStateFile();
    EXPECT_EQ(HistoryLines(), std::vector<std::string>{"D 0"});
    int kept = 0;
    for (const char* text : FunctionKeyStrings) kept += text && longText == text;
    EXPECT_GE(kept, 3);
    EXPECT_LT(kept, 10);
    EXPECT_EQ(DefText(0), "N 10");
}

std::vector<std::string> StateBoxes;
int RecordBox(const char* text, const char* title, unsigned) {
    StateBoxes.push_back(std::string(title) + "|" + text);
    return 1;
}

TEST_F(StateFileTest, FailedSaveLeavesTheOldFileAndSaysWhy) {
    StateBoxes.clear();
    const auto hooks = HostHooks;
    HostHooks.MessageBox = RecordBox;
    FillState();
    SaveStateFile();
    EXPECT_TRUE(StateBoxes.empty());
    const std::vector<uint8_t> before = ReadBytes(dir / StateFileName);
    // The new file cannot be created: the old state file stays as it was.
    fs::create_directory(dir / (std::string(StateFileName) + ".new"));
    HistoryAdd("not saved");
    SaveStateFile();
    EXPECT_EQ(ReadBytes(dir / StateFileName), before);
    fs::remove(dir / (std::string(StateFileName) + ".new"));
    // A read-only state file is the user's: reported, kept, its mode too.
    fs::permissions(dir / StateFileName, fs::perms::owner_read);
    SaveStateFile();
    EXPECT_EQ(ReadBytes(dir / StateFileName), before);
    EXPECT_EQ(fs::status(dir / StateFileName).permissions(), fs::perms::owner_read);
    HostHooks = hooks;
    ASSERT_EQ(StateBoxes.size(), 2u);
    EXPECT_EQ(StateBoxes[0], "DELVARO ERROR|Can't Write DLVV850E2T.DAT\n(" + FileErrorText(EISDIR) + ")");
    EXPECT_EQ(StateBoxes[1], "DELVARO ERROR|Can't Write DLVV850E2T.DAT\n(" + FileErrorText(EACCES) + ")");
}

// A state file that stands for a device (a link to /dev/zero) is not a save:
// it is reported. Saves that fail alike are reported once, until a save
// succeeds; a save that fails another way is reported again.
TEST_F(StateFileTest, FailedSavesAreReportedOnceEach) {
    StateBoxes.clear();
    const auto hooks = HostHooks;
    HostHooks.MessageBox = RecordBox;
    FillState();
    fs::create_symlink("/dev/zero", dir / StateFileName);
    SaveStateFile();
    SaveStateFile();
    ASSERT_EQ(StateBoxes.size(), 1u);
    EXPECT_EQ(StateBoxes[0], "DELVARO ERROR|Can't Write DLVV850E2T.DAT\n(" + FileErrorText(EINVAL) + ")");
    fs::remove(dir / StateFileName);
    SaveStateFile();
    EXPECT_EQ(ReadBytes(dir / StateFileName), BuildStateImage());
    // Read-only: the save before a reset of the store and the one at the
    // exit fail alike, and one box says so.
    // (Each save has something new to write: a file that holds the state
    // already needs no write.)
    fs::permissions(dir / StateFileName, fs::perms::owner_read);
    HistoryAdd("R");
    SaveStateFile();
    SaveStateFile();
    fs::permissions(dir / StateFileName, fs::perms::owner_read | fs::perms::owner_write);
    SaveStateFile();
    fs::permissions(dir / StateFileName, fs::perms::owner_read);
    HistoryAdd("T");
    SaveStateFile();
    HostHooks = hooks;
    ASSERT_EQ(StateBoxes.size(), 3u);
    EXPECT_EQ(StateBoxes[1], "DELVARO ERROR|Can't Write DLVV850E2T.DAT\n(" + FileErrorText(EACCES) + ")");
    EXPECT_EQ(StateBoxes[2], StateBoxes[1]) << "reported again after a save that succeeded";
}

TEST_F(StateFileTest, StartRemovesCutOffWritesAndADirectoryMemoIsReadOnly) {
    WriteBytes(dir / (std::string(StateFileName) + ".new"), {1, 2, 3});
    WriteBytes(dir / (std::string(MemoFileName) + ".new"), {4});
    LoadStateFile();
    EXPECT_FALSE(fs::exists(dir / (std::string(StateFileName) + ".new")));
    EXPECT_FALSE(fs::exists(dir / (std::string(MemoFileName) + ".new")));
    EXPECT_EQ(MemoReadOnly, 0);
    EXPECT_TRUE(fs::is_regular_file(dir / MemoFileName));
    fs::remove(dir / MemoFileName);
    fs::create_directory(dir / MemoFileName);
    LoadStateFile();
    EXPECT_EQ(MemoReadOnly, 1);
}

}  // namespace
