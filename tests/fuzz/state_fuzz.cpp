// The state file reader over the input as the file's image.
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/statefile.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzinput::FreshStore store;
    ResetLineEditorState();
    ResetKeyboardState();
    StateFile = StateFileRec{};
    TakeStateImage(data, static_cast<uint32_t>(size));
    ResetLineEditorState();
    ResetKeyboardState();
    StateFile = StateFileRec{};
    return 0;
}
