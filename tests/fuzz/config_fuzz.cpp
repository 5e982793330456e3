// The target configuration file reader over the input as the file. Its
// messages go to a message box that answers at once.
#include "fuzzinput.h"
#include "target/flashareas.h"
#include "target/targetinit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzinput::FreshStore store;
    const std::string path = fuzzinput::WriteInputFile(ConfigFileName, data, size);
    std::snprintf(ConfigFilePath, sizeof ConfigFilePath, "%s", path.c_str());
    ReadConfigFile(1);
    return 0;
}
