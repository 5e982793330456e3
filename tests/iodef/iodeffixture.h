// Definition files written by the tests, run through the preprocessor and
// the parser, with a fresh program-information store for the pools.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/syslayer.h"
#include "iodef/iolanguage.h"
#include "iodef/iopreproc.h"
#include "proginfo/symstore.h"
#include "target/targetinit.h"

class IoDefTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoreBlockLimit = 4;
        AllocSymbolTables();
        std::filesystem::create_directories("tmp");
        // Absolute, so that TMP stays right if the current directory changes.
        tmpDir_ = std::filesystem::absolute("tmp").string();
        setenv("TMP", tmpDir_.c_str(), 1);
        // Leaves TMP as the one setting for the temporary directory, on which OutputHostPath
        // relies.
        unsetenv("TEMP");
        IoDefState = {};
        // Clearing the state leaves 0, which counts as a valid handle here (OpenPreprocessor fails
        // with a negative one), so "no file" has to be set by hand.
        IoDefState.FileHandle = -1;
        TargetConfig.BasePio = 0;
    }
    void TearDown() override {
        // Closes the output before its directory is removed below.
        ClosePreprocessor();
        // The pools' pages go with the store.
        ForgetIOPages();
        // Takes the pools' functions out before the store is reset, so that the reset does not try
        // to save pools whose pages were just forgotten.
        RegisterStoreTenant(TenantIoPools, nullptr, nullptr);
        ResetSymbolTables();
        unsetenv("TMP");
        std::error_code ignored;
        std::filesystem::remove_all("tmp", ignored);
    }

    // Writes lines ended by CR LF.
    static std::string Dos(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        return text;
    }
    static void WriteRaw(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    std::string OutputHostPath() const { return tmpDir_ + "/" + PreprocOutputName; }

    // Preprocesses the bytes (with the chip symbol when chip >= 0); the output lines.
    std::vector<std::string> Preprocess(const std::string& bytes, int chip = -1) {
        WriteRaw("def.io", bytes);
        int32_t h = OpenPreprocessor("def.io");
        EXPECT_GE(h, 0);
        if (h < 0) return {};
        if (chip >= 0) {
            char text[32];
            // Four digits with leading zeros: chip 83 defines CPUID_0083 as 1. It must come after
            // opening and before the run, while the conditions are still to be decided.
            std::snprintf(text, sizeof text, "CPUID_%04u 1", static_cast<unsigned>(chip));
            DefineMacroText(text);
        }
        EXPECT_EQ(RunPreprocessor(), 0);
        std::string out;
        char buffer[4096];
        int32_t n;
        while ((n = FileRead(h, buffer, sizeof buffer)) > 0) out.append(buffer, n);
        // Back to the start, because the parser reads the same output after this.
        FileSeek(h, 0, 0);
        std::vector<std::string> lines;
        size_t pos = 0, end;
        while ((end = out.find("\r\n", pos)) != std::string::npos) {
            lines.push_back(out.substr(pos, end - pos));
            pos = end + 2;
        }
        // "a\r\nb\r\n" ends with pos at 6, its size; "a\r\nb" would stop at 3 of 4 and fail.
        EXPECT_EQ(pos, out.size()) << "output ends inside a line";
        return lines;
    }

    // Preprocesses and runs the structural pass; the parser's result.
    int Load(const std::vector<std::string>& lines) { return LoadBytes(Dos(lines)); }
    int LoadBytes(const std::string& bytes) {
        Preprocess(bytes, 83);
        // Cleared so that an error found afterwards comes from this parse.
        IoDefState.ErrorCode = IoDefState.ErrorArgument = IoDefState.ErrorLine = 0;
        IoDefState.FileHandle = Preproc.Output;
        return ParseIODefinition();
    }

    static std::string Str(IoDefStringHandle h) { return IoDefStringPtr(h); }
    static IoDefNodeRec& Node(uint16_t i) { return *IoDefNodePtr(i); }
    static IoDefFieldRec& Field(uint16_t i) { return *IoDefFieldPtr(i); }
    static IoDefValueRec& Value(uint16_t i) { return *IoDefValuePtr(i); }
    // The node whose name is `name`, 0 when none.
    static uint16_t Find(const std::string& name) {
        // Node numbers start at 1, which leaves 0 free for "none"; NextNode is one past the last.
        // Of nodes with the same name the first is found.
        for (uint16_t i = 1; i < IoDefState.NextNode; ++i)
            if (Str(Node(i).Name) == name) return i;
        return 0;
    }

    std::string tmpDir_;
};
