#include "proginfo/coffloader.h"

#include "proginfo/elfloader.h"
#include "proginfo/loader.h"

int LoadCoffFile(const char* name, uint16_t flags) {
    const int32_t opened = OpenObjectFile(name);
    if (opened != LoadOk) return opened;
    uint8_t magic[4] = {};
    if (ReadObjectFile(HandleDebug, magic, sizeof magic) == sizeof magic && magic[0] == 0x7F && magic[1] == 'E' &&
        magic[2] == 'L' && magic[3] == 'F')
        return LoadElfFile(name, static_cast<uint16_t>(flags | ElfHandlesOpen));
    // COFF executables are not read yet: the file counts as malformed.
    CloseObjectFile();
    return LoadBadFormat;
}
