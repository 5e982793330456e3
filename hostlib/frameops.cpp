/*
 * Joins the frame, its menus and its dialogs to the engine's state through small calls that keep
 * no state of their own. Load errors are drawn from the pending status word, which is released
 * once its text has been copied. Register rows pass through a temporary control record in both
 * directions. Option values are loaded and stored by the width of the item's kind, and a larger
 * switch turns them into edit text.
 */
#include "hostlib/frameops.h"

#include <cstdio>
#include <cstring>

#include "base/hosthooks.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "core/codesearch.h"
#include "base/coroutine.h"
#include "core/guiprotocol.h"
#include "base/report.h"
#include "core/startup.h"
#include "core/statefile.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "resources/version.h"
#include "target/flashbuffer.h"
#include "target/optionitems.h"
#include "target/progress.h"
#include "target/registers.h"

// --- The program's start and end ----------------------------------------------
void InstallWindowSearch() { HostHooks.SearchInWindow = SearchInWindow; }

// Only a result of 0 is replaced: an abnormal core end with result 5 still exits with 5.
int ProgramExitStatus(int result) { return CoreEndedAbnormally() && result == 0 ? UnexpectedEndStatus : result; }

void RunSetupAtExit(bool on) { SetRunSetupAtExit(on ? 1 : 0); }

bool FlashWritesPending() { return FlashBufIsDirty() != 0; }

std::string MemoWindowFile() { return IsMemoReadOnly() ? std::string() : std::string(MemoFileName); }

bool ProgramVersionRow(size_t i, const char** key, const char** value) {
    // The table ends at a null Key, so the walk from the start stops there and a too large `i`
    // gives false without reading beyond it.
    for (size_t n = 0; VersionInfo[n].Key; ++n)
        if (n == i) {
            *key = VersionInfo[n].Key;
            *value = VersionInfo[n].Value;
            return true;
        }
    return false;
}

// --- The frame's menus ------------------------------------------------------------
bool ProgramFilesAreElf() { return ToolchainKind == ToolchainCW; }

bool TakeLoadError(std::string* message) {
    const uint16_t status = PendingStatusWord();
    // No pending word, or one with StatusBitString set, is not taken as a load error and stays
    // pending.
    if (!status || (status & StatusBitString)) return false;
    *message = status & StatusBitText ? CoreMessageText() : LoadString(status);
    // One line break and then the blanks after it are dropped: "\n  No file" becomes "No file". A
    // second line break would stay.
    size_t p = 0;
    if (p < message->size() && (*message)[p] == '\n') ++p;
    while (p < message->size() && (*message)[p] == ' ') ++p;
    message->erase(0, p);
    // A box without its reason tells nothing: the emulator's last text, else
    // the status number.
    if (message->empty()) {
        *message = TargetStatusText();
        // The two flag bits are masked out so that the number shown is the bare status.
        if (message->empty()) *message = "error " + std::to_string(status & ~(StatusBitString | StatusBitText));
    }
    // Taken last, after the text has been fetched, since this lets the core report its next
    // status.
    TakeStatusWord();
    return true;
}

void EndFailedLoadProgress() { CloseProgress(1); }

std::string InspectedValuePlace() {
    char location[32];
    FormatVarLocation(location, sizeof location);
    return location;
}

// --- The register dialog -------------------------------------------------------------
static_assert(RegisterEditLimit == RegisterControlTextSize - 1);

std::string RegisterRowText(int row) {
    // The record starts zeroed, so its text is empty unless RegisterAccess fills it.
    RegisterControlRec control{};
    RegisterAccess(&control, 0, RegModeToControl, row);
    return control.Text;
}

bool SetRegisterRowText(int row, const std::string& text) {
    RegisterControlRec control{};
    // Text longer than the control's buffer is cut to fit and still terminated.
    std::snprintf(control.Text, sizeof control.Text, "%s", text.c_str());
    return RegisterAccess(&control, 0, RegModeFromControl, row) != 0;
}

// --- The option dialog over an option table --------------------------------------------
namespace {
// Type holds other bits beside the kind; without the mask, an item carrying them would match no
// case and get the wrong width.
uint8_t KindOf(const OptionItem& item) { return item.Type & OptKindMask; }
}  // namespace

uint32_t OptionItemValue(const OptionItem& item) { return LoadOptionValue(item.Target, OptionKindWidth(KindOf(item))); }

void SetOptionItemValue(const OptionItem& item, uint32_t value) {
    StoreOptionValue(item.Target, OptionKindWidth(KindOf(item)), value);
}

std::string OptionItemValueText(const OptionItem& item) {
    const std::string prefix = item.Text ? item.Text : "";
    char text[160];
    // The variable's own width: a byte or a halfword is never read as a word.
    const uint32_t v = LoadOptionValue(item.Target, OptionKindWidth(KindOf(item)));
    switch (KindOf(item)) {
    // Companion supplies the upper eight digits and Target the lower eight: Companion 1 and Target
    // 2 give "0000000100000002".
    case OptHex64: std::snprintf(text, sizeof text, "%08X%08X", LoadOptionValue(item.Companion, 4), v); break;
    case OptNumber32:
        // Value is the least number of digits here: 1F with Value 4 gives "001F". A larger number
        // is not cut, so 1234 with Value 2 still shows "1234".
        std::snprintf(text, sizeof text, item.Value == 2 ? "%02X" : item.Value == 4 ? "%04X" : "%08X", v);
        break;
    case OptGroupStep: std::snprintf(text, sizeof text, "%08X", v); break;
    case OptNumber16: std::snprintf(text, sizeof text, item.Value == 2 ? "%02X" : "%04X", LoadOptionValue(item.Target, 2)); break;
    case OptNumber8: std::snprintf(text, sizeof text, "%02X", LoadOptionValue(item.Target, 1)); break;
    case OptDecimal8: std::snprintf(text, sizeof text, "%d", LoadOptionValue(item.Target, 1)); break;
    case OptDecimal16: std::snprintf(text, sizeof text, "%d", LoadOptionValue(item.Target, 2)); break;
    // The cast brings the sign back: FFFFFFFF shows as -1.
    case OptDecimal32: std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<int32_t>(v))); break;
    case OptFloat: {
        // Unlike the 64-bit hex case, Target is the upper half of the double and Companion the
        // lower: 3FF80000 with 0 gives 1.5.
        const uint64_t bits = uint64_t{v} << 32 | LoadOptionValue(item.Companion, 4);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        std::snprintf(text, sizeof text, "%.8g", d);
        break;
    }
    case OptMasked32: FormatMaskedValue(text, v, LoadOptionValue(item.Companion, 4), 8); break;
    case OptBits8: FormatMaskedValue(text, LoadOptionValue(item.Target, 1), LoadOptionValue(item.Companion, 1), 4); break;
    case OptBits16: FormatMaskedValue(text, LoadOptionValue(item.Target, 2), LoadOptionValue(item.Companion, 2), 4); break;
    case OptMasked64: {
        // Target and Companion each point to two words. Word 1 is formatted first, so it stands on
        // the left, and word 0 is appended in the room that remains.
        const auto* values = static_cast<const uint32_t*>(item.Target);
        const auto* masks = static_cast<const uint32_t*>(item.Companion);
        char low[80];
        FormatMaskedValue(text, values[1], masks[1], 8);
        FormatMaskedValue(low, values[0], masks[0], 8);
        std::strncat(text, low, sizeof text - std::strlen(text) - 1);
        break;
    }
    // An unlisted kind has no value text, so only the prefix is returned.
    default: text[0] = 0; break;
    }
    return prefix + text;
}
