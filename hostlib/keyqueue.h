// Keys on their way from the windows to the core. The protocol block holds
// one key: the core takes it when it next waits for input or polls. A key
// typed before the core took the one before it (the core is busy in a
// command, waiting for the status bar to take a text, say) waits here in
// typing order instead of replacing it, and goes in once the core took the
// last: a line typed while the target starts running arrives whole.
//
// Example: G Enter, then "? x" typed at once while G waits for the status
// bar. '?' goes into the block; ' ' and 'x' wait here. When the core reads
// '?' at its prompt, the next resume hands it ' ', then 'x'.
#pragma once
#include <cstddef>
#include <cstdint>

// A key for the core: a character, or a key code (below 0x100) with the
// modifiers held. It goes into the block at once if the block is free and no
// earlier key waits; otherwise it waits behind them.
void PostKeyEvent(uint16_t character, uint16_t keyCode, uint16_t modifiers);

// Puts the oldest waiting key into the block once the core took the one
// there; true when a key went in (the core should be resumed for it).
bool HandOverWaitingKey();

// Keys not yet in the block.
size_t WaitingKeyCount();

// The waiting keys go unread (the core ends, the host starts afresh).
void DropWaitingKeys();
