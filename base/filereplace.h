// Writing a file's whole content so that nothing the user had is lost: the
// new content goes into a new file beside the old one, reaches the disk, and
// is then renamed over it. A crash, a kill or a full disk part-way leaves
// the old content; a failure is reported with its reason and keeps the old
// file. Every file the debugger writes as a whole goes through here.
#pragma once
#include <cstddef>
#include <string>

// Replaces the content of `name` with `size` bytes from `data`. A symbolic
// link is written through: the file it names is replaced and the link stays.
// The file keeps its permission bits; a file without write permission is not
// replaced (a read-only file is the user's choice). False on failure, with
// the reason (FileErrorText, e.g. "ディスクがいっぱいです") in *reason.
bool ReplaceFileContent(const std::string& name, const void* data, size_t size, std::string* reason = nullptr);
inline bool ReplaceFileContent(const std::string& name, const std::string& content, std::string* reason = nullptr) {
    return ReplaceFileContent(name, content.data(), content.size(), reason);
}

// The same in steps, for content too large to hold whole: BeginReplacement
// creates the new file (exclusively, beside the old one, following no link
// planted under its name), WriteReplacement appends to it, CommitReplacement
// makes it reach the disk and renames it over the old file, and
// AbandonReplacement (also after any failure) removes it and keeps the old.
// A device or a FIFO is not replaced: it is opened and written in place.
// Each step is false on failure, with the reason in *reason and the
// system's error number in Error.
struct FileReplacement {
    int Fd = -1;
    bool Direct = false;     // a device or FIFO written in place
    std::string Path;        // the file replaced (links followed)
    std::string Temporary;   // the new file while it is ours
    unsigned Mode = 0644;
    int Error = 0;
};
bool BeginReplacement(FileReplacement& r, const std::string& name, std::string* reason = nullptr);
bool WriteReplacement(FileReplacement& r, const void* data, size_t size, std::string* reason = nullptr);
bool CommitReplacement(FileReplacement& r, std::string* reason = nullptr);
void AbandonReplacement(FileReplacement& r);

// The name of the new file that ReplaceFileContent writes for `name`.
std::string ReplacementName(const std::string& name);

// Removes a new file that a write cut off (a kill between writing and
// renaming) left beside `name`; the program calls it at start for its files.
void RemoveStaleReplacement(const std::string& name);

// The reason of a failed file operation in the words of the interface (code
// page 932), for the boxes that report it.
std::string FileErrorText(int error);
