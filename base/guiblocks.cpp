/*
 * Storage for the shared blocks, which start with no event or request.
 */
#include "base/guiblocks.h"

GuiInputEventRec GuiInputEvent;
GuiRequestRec GuiRequest;
char GuiCommandBuffer[1024];
const char* TypeAheadText = nullptr;
char StartupCommandBuffer[StartupCommandBufferSize];
uint16_t WindowsCreated = 0;
