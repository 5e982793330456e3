// The classes of the list windows by their kinds.
#include "core/guiprotocol.h"
#include "hostlib/enginereads.h"
#include "windows/historywindow.h"
#include "windows/inspectwindow.h"
#include "windows/memorywindow.h"
#include "windows/registerwindow.h"
#include "windows/stackwindows.h"
#include "windows/watchwindows.h"

// Makes the window object for a kind, handing parent and title to its constructor. An inspect
// window also takes the text and expression of the core's current inspect request, so that request
// must be filled in before the call.
TDVWindow* CreateListWindow(int kind, QWidget* parent, const QString& title) {
    switch (kind) {
    case KindWatch: return new TWatchWindow(parent, title);
    case KindMemory: return new TMemoryWindow(parent, title);
    case KindRegister: return new TRegWindow(parent, title);
    case KindStack: return new TStackWindow(parent, title);
    case KindLocal: return new TLocalWindow(parent, title);
    case KindBacktrace: return new TBtraceWindow(parent, title);
    case KindBreak: return new TBreakWindow(parent, title);
    case KindHistory: return new THistoryWindow(parent, title);
    // An inspect window shows what the core's inspect request describes.
    case KindInspect: return new TInsWindow(parent, title, GuiRequest.Text, InspectRequestExpression());
    // A kind without a case, KindIO among them, gives null, so the caller must test the result.
    default: return nullptr;
    }
}
