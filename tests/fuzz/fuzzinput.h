// What the fuzz targets share: the input cut into the parts a reader takes,
// a fresh program-information store around each input (its blocks reused),
// and files of the input for the readers that open files.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/hosthooks.h"
#include "base/report.h"
#include "proginfo/symstore.h"

namespace fuzzinput {

// The input as: a selector byte, then parts each preceded by a 2-byte
// length (cut to what is left), the last part taking the rest. Each part is
// a copy of exactly its length, so that the sanitizer sees any overrun.
struct Parts {
    uint8_t Selector = 0;
    std::vector<std::vector<uint8_t>> Bytes;

    Parts(const uint8_t* data, size_t size, int count) {
        size_t at = 0;
        if (size) Selector = data[at++];
        for (int i = 0; i < count; ++i) {
            size_t length = size - at;
            if (i + 1 < count) {
                length = at + 2 <= size ? (data[at] | data[at + 1] << 8) : 0;
                at = at + 2 <= size ? at + 2 : size;
                if (length > size - at) length = size - at;
            }
            Bytes.emplace_back(data + at, data + at + length);
            at += length;
        }
    }
    // {data, size} of part i; an empty part is a valid empty section.
    template <class Section>
    Section Part(int i) const {
        static const uint8_t none = 0;
        const std::vector<uint8_t>& b = Bytes[i];
        return {b.empty() ? &none : b.data(), static_cast<uint32_t>(b.size())};
    }
};

inline int NoMessageBox(const char*, const char*, unsigned) { return IdOk; }

// A fresh store for one input (the tables are taken once).
struct FreshStore {
    FreshStore() {
        static const bool tables = [] {
            HostHooks.MessageBox = NoMessageBox;
            StoreBlockLimit = 4;
            AllocSymbolTables();
            return true;
        }();
        (void)tables;
        ResetSymbolTables();
    }
};

// A directory of this process for the files of the inputs, removed when the
// process ends (its name kept in a plain array, which outlives the exit).
inline std::string WorkDirectory() {
    static char dir[32] = "";
    if (!dir[0]) {
        std::snprintf(dir, sizeof dir, "/tmp/delvaro_fuzz_XXXXXX");
        if (!mkdtemp(dir)) std::snprintf(dir, sizeof dir, "/tmp");
        else std::atexit([] { std::filesystem::remove_all(dir); });
    }
    return dir;
}

// The input as the file name in the work directory. The file stays open
// from one input to the next and is rewritten in place: creating and
// truncating it anew for every input costs more than most readers take.
inline std::string WriteInputFile(const std::string& name, const uint8_t* data, size_t size) {
    static std::map<std::string, int> files;
    const std::string path = WorkDirectory() + "/" + name;
    int& fd = files[path];
    if (fd <= 0) fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd > 0) {
        for (size_t done = 0; done < size;) {
            const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) std::fputs("fuzz: input file not cut\n", stderr);
    }
    return path;
}

}  // namespace fuzzinput
