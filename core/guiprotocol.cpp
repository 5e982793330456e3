#include "core/guiprotocol.h"

GuiInputEventRec GuiInputEvent;
GuiRequestRec GuiRequest;
char GuiCommandBuffer[1024];
const char* TypeAheadText = nullptr;
char StartupCommandBuffer[StartupCommandBufferSize];
