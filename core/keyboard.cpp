#include "core/keyboard.h"
#include "core/coroutine.h"
#include "core/guiprotocol.h"

// Until the key maps and the key reader are built, a key is the character of
// the next input event.
KeyFileStateRec KeyFiles;

int GetKey() {
    for (;;) {
        if (TypeAheadText && *TypeAheadText) return static_cast<unsigned char>(*TypeAheadText++);
        TypeAheadText = nullptr;
        CoreWaitState = 1;
        YieldToGui();
        CoreWaitState = 0;
        int c = GuiInputEvent.Character;
        int key = GuiInputEvent.KeyCode;
        GuiInputEvent.Character = 0;
        GuiInputEvent.KeyCode = 0;
        if (c || key) return c;
    }
}

int PollKey() { return 0; }
void PostKeyLabels() {}
void SetCtrlKeyAction(int, int) {}
