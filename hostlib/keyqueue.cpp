#include "hostlib/keyqueue.h"

#include <deque>

#include "core/guiprotocol.h"

namespace {

struct WaitingKey {
    uint16_t Character, KeyCode, Modifiers;
};

struct KeyQueueRec {
    std::deque<WaitingKey> Keys;
};
KeyQueueRec KeyQueue;

// The block has room for the key: the core took the last key. A window
// event (codes from 0x100 up: a click, an inspect) the core takes apart
// from a character, so a character may go in beside one; a key code not.
bool RoomFor(const WaitingKey& k) {
    if (GuiInputEvent.Character != 0) return false;
    const uint16_t code = GuiInputEvent.KeyCode;
    return k.KeyCode == 0 ? code == 0 || code >= 0x100 : code == 0;
}

void Store(const WaitingKey& k) {
    GuiInputEvent.Character = k.Character;
    if (k.KeyCode) GuiInputEvent.KeyCode = k.KeyCode;
    GuiInputEvent.Modifiers = k.Modifiers;
}

}  // namespace

void PostKeyEvent(uint16_t character, uint16_t keyCode, uint16_t modifiers) {
    const WaitingKey k{character, keyCode, modifiers};
    if (KeyQueue.Keys.empty() && RoomFor(k)) Store(k);
    else KeyQueue.Keys.push_back(k);
}

bool HandOverWaitingKey() {
    if (KeyQueue.Keys.empty() || !RoomFor(KeyQueue.Keys.front())) return false;
    Store(KeyQueue.Keys.front());
    KeyQueue.Keys.pop_front();
    return true;
}

size_t WaitingKeyCount() { return KeyQueue.Keys.size(); }

void DropWaitingKeys() { KeyQueue.Keys.clear(); }
