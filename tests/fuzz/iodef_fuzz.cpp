// The I/O definition database over the input as the definition file of a
// CPU: preprocessed, parsed into the tree, and the first register's
// details loaded.
#include <cstdlib>

#include "fuzzinput.h"
#include "iodef/iodefdb.h"
#include "iodef/iolanguage.h"
#include "iodef/iopools.h"
#include "iodef/iopreproc.h"
#include "target/targetinit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzinput::FreshStore store;
    const std::string dir = fuzzinput::WorkDirectory();
    setenv("TMP", dir.c_str(), 1);
    IoDefState = {};
    IoDefState.FileHandle = -1;
    TargetConfig.BasePio = 0;
    TargetCaps.ChipCode = 83;
    IoDefDatabase.Directory = dir + "/";
    fuzzinput::WriteInputFile(IoDefFileName(), data, size);
    if (IoDefLoad() == 0 && IoDefCountLines()) IoDefLoadRegister(1, 0);
    IoDefClose();
    ClosePreprocessor();
    ForgetIOPages();
    RegisterStoreTenant(TenantIoPools, nullptr, nullptr);
    return 0;
}
