// What the code windows ask of the engine's code view beside the operations
// of every window (engineops.h): where the view stood when a window gave it
// to its twin, and whether an address lies in a window's fixed range.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CodeViewSaveRec;

// Where the code view stood when a code window last gave it to its twin;
// the host library keeps the engine's record of it.
class CodeViewPlace {
public:
    CodeViewPlace();
    ~CodeViewPlace();
    CodeViewPlace(const CodeViewPlace&) = delete;
    CodeViewPlace& operator=(const CodeViewPlace&) = delete;

    // A place was kept and not forgotten since.
    bool Kept() const;
    // The window takes the view as it is when it gets it again.
    void Forget();
    // Keeps where the code view stands now.
    void Keep();
    // Puts the code view where it was kept.
    void Restore();

private:
    std::unique_ptr<CodeViewSaveRec> Rec;
};

// Whether `address` lies in the range a code window is fixed to: `length`
// bytes from `start`, or the pieces of a function's range list.
bool InFixedCodeRange(uint32_t address, uint32_t start, uint32_t length);

// The names the module dialog lists: the `count` modules the core's request
// offers, each as the list shows it (its path, or the file alone as the
// module option asks), in code page 932.
std::vector<std::string> ModuleDialogNames(uint32_t count);
