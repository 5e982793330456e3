#include "hostlib/coreglobals.h"

#include "core/argparse.h"
#include "core/codesearch.h"
#include "core/codeview.h"
#include "core/coroutine.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/output.h"
#include "core/report.h"
#include "core/syslayer.h"
#include "target/breakpoints.h"
#include "target/hwsettings.h"
#include "target/memaccess.h"
#include "target/runcontrol.h"
#include "target/stopwatchdog.h"

void ResetCoreGlobals() {
    ShutdownCore();
    ResetCoroutineState();
    ResetGuiProtocolState();
    ResetReportState();
    ResetArgParseState();
    CloseKeyLog();
    CloseKeyScript();
    ResetKeyboardState();
    ResetLineEditorState();
    ResetCodeViewMode();
    ResetCodeSearch();
    ResetOutputState();
    ResetStopWatchdog();
    ResetRunControl();
    ResetBreakPoints();
    ResetHardwareSettings();
    ResetMemAccessError();
}
