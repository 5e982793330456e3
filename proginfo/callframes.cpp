/*
 * Keeps the raw call-frame section together with a sorted index of the functions it describes, and
 * works out one function's unwinding rules at one PC on demand. Loading copies the bytes into
 * CallFrames.Section, walks the entries once to count them and once to index them, then sorts the
 * index by start address. A look-up finds the function by binary search, parses its CIE, runs the
 * CIE's instructions for the starting rules, and then runs the function's own up to the PC. No
 * computed rows are stored, so the section bytes must stay as long as the index does.
 */
#include "proginfo/callframes.h"

#include <algorithm>
#include <cstring>

#include "base/bytereader.h"
#include "proginfo/dwarf2.h"
#include "proginfo/elfloader.h"
#include "proginfo/loader.h"

// The index holds offsets into Section, not pointers, so appending another program may move the
// bytes without spoiling earlier entries. Section and Fdes must be replaced or cleared together.
CallFramesRec CallFrames;

namespace {

// The word after an entry's length: this value marks a CIE, and in an FDE the same word is the
// offset of the CIE it uses.
constexpr uint32_t CieId = 0xFFFFFFFF;
constexpr uint32_t LongFormat = 0xFFFFFFFF;   // a 64-bit unit: not written for this target
constexpr int RememberDepth = 8;
constexpr int StepLimit = 4096;               // instructions run for one row

// The call-frame instructions (DWARF 2 and 3).
enum CfaOp : uint8_t {
    CfaNop = 0x00, CfaSetLoc = 0x01, CfaAdvanceLoc1 = 0x02, CfaAdvanceLoc2 = 0x03, CfaAdvanceLoc4 = 0x04,
    CfaOffsetExtended = 0x05, CfaRestoreExtended = 0x06, CfaUndefined = 0x07, CfaSameValue = 0x08,
    CfaRegister = 0x09, CfaRememberState = 0x0A, CfaRestoreState = 0x0B, CfaDefCfa = 0x0C,
    CfaDefCfaRegister = 0x0D, CfaDefCfaOffset = 0x0E, CfaDefCfaExpression = 0x0F, CfaExpression = 0x10,
    CfaOffsetExtendedSf = 0x11, CfaDefCfaSf = 0x12, CfaDefCfaOffsetSf = 0x13, CfaValOffset = 0x14,
    CfaValOffsetSf = 0x15, CfaValExpression = 0x16, CfaGnuArgsSize = 0x2E, CfaGnuNegativeOffsetExtended = 0x2F,
    // These three carry an operand in their low six bits, so they are recognised by the top two
    // bits alone: 0x43 advances by 3 code units, and 0x9F has 31 as its register.
    CfaAdvanceLoc = 0x40, CfaOffset = 0x80, CfaRestore = 0xC0,
};

struct Cie {
    uint32_t CodeAlign = 1;
    int32_t DataAlign = 1;
    uint32_t ReturnColumn = 31;
    uint32_t Instructions = 0, InstructionsEnd = 0;
};

// A factored offset times the data alignment, in the 32 bits of the target's
// addresses (a damaged factor wraps instead of overflowing).
int32_t Factored(int64_t factor, int32_t align) {
    // The product is formed in unsigned arithmetic, where wrapping is defined, and then cut to 32
    // bits. Factor 2 with alignment -4 gives -8.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(factor) * static_cast<uint64_t>(static_cast<int64_t>(align))));
}

// The CIE at offset: false when it is malformed or of a kind this reader
// does not take (an augmentation, 64-bit, an address size other than 4).
bool ReadCie(uint32_t offset, Cie& cie) {
    const std::vector<uint8_t>& s = CallFrames.Section;
    // Room for the length and the id. The offset is compared first, so that the subtraction cannot
    // wrap.
    if (offset > s.size() || s.size() - offset < 8) return false;
    ByteCursor c{s.data() + offset, s.data() + s.size()};
    const uint32_t length = c.U32();
    if (length == LongFormat || length < 4 || length > c.Left()) return false;
    // From here the cursor ends with this entry rather than with the section, which also gives
    // InstructionsEnd below.
    c.End = c.P + length;
    if (c.U32() != CieId) return false;
    const uint32_t version = c.U8();
    if (version != 1 && version != 3 && version != 4) return false;
    const char* augmentation = c.CString();
    if (!augmentation || *augmentation) return false;
    // Version 4 adds two bytes here, the address size and the segment selector size. They must be
    // read in this order, before the alignments.
    if (version == 4 && (c.U8() != 4 || c.U8() != 0)) return false;
    cie.CodeAlign = c.Uleb();
    cie.DataAlign = c.Sleb();
    // Version 1 stores the column as a single byte, later versions as a ULEB128 number.
    cie.ReturnColumn = version == 1 ? c.U8() : c.Uleb();
    if (!c.Ok) return false;
    cie.Instructions = static_cast<uint32_t>(c.P - s.data());
    cie.InstructionsEnd = static_cast<uint32_t>(c.End - s.data());
    return true;
}

// The register rules the instructions build: the CFA and the saved slots.
struct RuleState {
    // These defaults hold until an instruction defines the CFA: register 3 with offset 0, and no
    // register saved.
    uint32_t CfaRegister = 3;
    int32_t CfaOffset = 0;
    bool CfaByExpression = false;
    uint32_t SavedMask = 0;
    int32_t SavedOffset[32] = {};
};

// Registers from 32 up have no bit in the mask, and shifting by that much would be undefined, so
// their rules are dropped. Callers have read the operands by then, so the cursor stays in step.
void SetSaved(RuleState& r, uint32_t reg, int32_t offset) {
    if (reg >= 32) return;
    r.SavedMask |= 1u << reg;
    r.SavedOffset[reg] = offset;
}
// Only the bit is cleared. The old offset stays in SavedOffset, which has meaning only where the
// mask bit is set.
void SetNotSaved(RuleState& r, uint32_t reg) {
    if (reg < 32) r.SavedMask &= ~(1u << reg);
}
// Puts back both the bit and the offset the CIE's instructions left for this register. While those
// instructions themselves run, initial and r are the same object, so this changes nothing.
void RestoreInitial(RuleState& r, const RuleState& initial, uint32_t reg) {
    if (reg >= 32) return;
    r.SavedMask = (r.SavedMask & ~(1u << reg)) | (initial.SavedMask & (1u << reg));
    r.SavedOffset[reg] = initial.SavedOffset[reg];
}

// Runs instructions [from, to) while the location stays at or below pc (the
// CIE's initial instructions run with no pc limit). False when they are
// malformed.
bool RunInstructions(uint32_t from, uint32_t to, const Cie& cie, uint32_t start, uint32_t pc, bool limited,
                     const RuleState& initial, RuleState& r) {
    const std::vector<uint8_t>& s = CallFrames.Section;
    ByteCursor c{s.data() + from, s.data() + to};
    uint32_t loc = start;
    RuleState remembered[RememberDepth];
    int depth = 0;
    // Moves the location and tells whether the rules that follow still apply at pc. With start
    // 0x1000 and CodeAlign 4, a delta of 3 gives 0x100C: a look-up at 0x1008 stops there with the
    // rules built so far, while one at 0x100C goes on.
    const auto advance = [&](uint32_t delta) {
        loc += delta * cie.CodeAlign;
        return !limited || loc <= pc;
    };
    for (int step = 0; step < StepLimit && c.Ok && c.Left(); ++step) {
        const uint8_t op = static_cast<uint8_t>(c.U8());
        const uint8_t high = op & 0xC0, low = op & 0x3F;
        if (high == CfaAdvanceLoc) {
            if (!advance(low)) return true;
            continue;
        }
        if (high == CfaOffset) {
            SetSaved(r, low, Factored(c.Uleb(), cie.DataAlign));
            continue;
        }
        if (high == CfaRestore) {
            RestoreInitial(r, initial, low);
            continue;
        }
        switch (op) {
        case CfaNop: break;
        case CfaSetLoc: {
            // An absolute address, neither scaled by CodeAlign nor added to loc. The name hides
            // the parameter, whose value the cursor already holds as its end.
            const uint32_t to = c.U32();
            if (limited && to > pc) return c.Ok;
            loc = to;
            break;
        }
        case CfaAdvanceLoc1:
            if (!advance(c.U8())) return c.Ok;
            break;
        case CfaAdvanceLoc2:
            if (!advance(c.U16())) return c.Ok;
            break;
        case CfaAdvanceLoc4:
            if (!advance(c.U32())) return c.Ok;
            break;
        case CfaOffsetExtended: {
            const uint32_t reg = c.Uleb();
            SetSaved(r, reg, Factored(c.Uleb(), cie.DataAlign));
            break;
        }
        case CfaOffsetExtendedSf: {
            const uint32_t reg = c.Uleb();
            SetSaved(r, reg, Factored(c.Sleb(), cie.DataAlign));
            break;
        }
        case CfaGnuNegativeOffsetExtended: {
            const uint32_t reg = c.Uleb();
            // The factor is widened to signed 64 bits before it is negated, since negating an
            // unsigned value would give a large positive one. Factor 2 with alignment -4 becomes
            // -2 times -4, so the slot is at CFA + 8.
            SetSaved(r, reg, Factored(-static_cast<int64_t>(c.Uleb()), cie.DataAlign));
            break;
        }
        case CfaRestoreExtended: RestoreInitial(r, initial, c.Uleb()); break;
        case CfaUndefined:
        case CfaSameValue: SetNotSaved(r, c.Uleb()); break;
        case CfaRegister:
        case CfaValOffset: {
            // The value kept in another register, or computed: not a slot.
            SetNotSaved(r, c.Uleb());
            c.Uleb();
            break;
        }
        case CfaValOffsetSf:
            SetNotSaved(r, c.Uleb());
            c.Sleb();
            break;
        case CfaRememberState:
            if (depth >= RememberDepth) return false;
            // The whole state is pushed, CFA included, so the matching restore brings back the CFA
            // rule as well as the saved slots. Pairs may nest up to RememberDepth.
            remembered[depth++] = r;
            break;
        case CfaRestoreState:
            if (!depth) return false;
            r = remembered[--depth];
            break;
        case CfaDefCfa:
            r.CfaRegister = c.Uleb();
            // This offset is in bytes already. Only the Sf forms multiply theirs by the data
            // alignment.
            r.CfaOffset = static_cast<int32_t>(c.Uleb());
            r.CfaByExpression = false;
            break;
        case CfaDefCfaSf:
            r.CfaRegister = c.Uleb();
            r.CfaOffset = Factored(c.Sleb(), cie.DataAlign);
            r.CfaByExpression = false;
            break;
        case CfaDefCfaRegister:
            // The offset stays as it was; only the register it is added to changes.
            r.CfaRegister = c.Uleb();
            r.CfaByExpression = false;
            break;
        case CfaDefCfaOffset: r.CfaOffset = static_cast<int32_t>(c.Uleb()); break;
        case CfaDefCfaOffsetSf: r.CfaOffset = Factored(c.Sleb(), cie.DataAlign); break;
        case CfaDefCfaExpression:
            r.CfaByExpression = true;
            // The expression is not evaluated, but its length must be read and its bytes passed
            // over, or they would be run as instructions.
            c.Skip(c.Uleb());
            break;
        case CfaExpression:
        case CfaValExpression:
            // A slot whose address comes from an expression does not fit SavedOffset, so the
            // register is reported as not saved.
            SetNotSaved(r, c.Uleb());
            c.Skip(c.Uleb());
            break;
        case CfaGnuArgsSize: c.Uleb(); break;
        default: return false;
        }
    }
    return c.Ok;
}

}  // namespace

int ReadCallFramesFrom(const uint8_t* data, uint32_t size, const std::function<void(uint32_t)>& copied) {
    if (!size) return 0;
    // A program added to the loaded one brings its rules beside theirs.
    const uint32_t base = static_cast<uint32_t>(CallFrames.Section.size());
    CallFrames.Section.reserve(base + size);
    constexpr uint32_t CopyPiece = ObjectDropPiece;
    for (uint32_t at = 0; at < size;) {
        const uint32_t n = std::min(CopyPiece, size - at);
        CallFrames.Section.insert(CallFrames.Section.end(), data + at, data + at + n);
        at += n;
        if (copied) copied(at);
    }
    const std::vector<uint8_t>& s = CallFrames.Section;
    // From here size is the end of the whole section, matching at, which starts at base. Entries
    // of programs read earlier are not walked again.
    size += base;
    // The entries are counted first, so that the list takes its memory once
    // rather than doubling as it grows (a large program has tens of
    // thousands of them).
    uint32_t entries = 0;
    // Applies the same length tests as the reading loop below. A length of at least 4 covers the
    // id and keeps the walk moving, and comparing with the space left avoids a sum that could
    // wrap. The count is an upper bound, as ranges are not looked at here.
    for (uint32_t at = base; size - at >= 8;) {
        const uint32_t length = LoadLe32(s.data() + at);
        if (length == LongFormat || length < 4 || length > size - at - 4) break;
        entries += LoadLe32(s.data() + at + 4) != CieId;
        at += 4 + length;
    }
    CallFrames.Fdes.reserve(CallFrames.Fdes.size() + entries);
    uint32_t at = base;
    while (size - at >= 8) {
        const uint32_t length = LoadLe32(s.data() + at);
        if (length == LongFormat || length < 4 || length > size - at - 4) break;
        const uint32_t end = at + 4 + length;
        const uint32_t id = LoadLe32(s.data() + at + 4);
        if (id != CieId) {
            // The id, start address and range take 12 bytes, so the instructions begin 16 bytes
            // after at. A length of exactly 12 leaves an empty instruction range, which is valid.
            if (length < 12) break;
            CallFrameFde f{};
            f.Start = LoadLe32(s.data() + at + 8);
            const uint32_t range = LoadLe32(s.data() + at + 12);
            f.End = f.Start + range;
            // The id counts from the start of its own program's section, so base is added: with
            // base 0x100, id 0x20 means offset 0x120. The test below catches a sum that wrapped.
            f.Cie = base + id;
            if (f.Cie < base) break;
            f.Instructions = at + 16;
            f.InstructionsEnd = end;
            // An empty range, or one that wraps, covers no code.
            if (range && f.End > f.Start) CallFrames.Fdes.push_back(f);
        }
        at = end;
    }
    // CallFrameRowAt searches by start address and needs this order. Among equal starts the
    // reading order is kept, and the search takes the last of them, so a program added later wins
    // over an earlier one.
    std::stable_sort(CallFrames.Fdes.begin(), CallFrames.Fdes.end(),
                     [](const CallFrameFde& a, const CallFrameFde& b) { return a.Start < b.Start; });
    return 0;
}

int ReadCallFrames() {
    // A reload reads the rules anew; an added program's go beside the others.
    if (LoadMode != LoadModeAdd) CallFrames = CallFramesRec{};
    if (!ElfSections.DebugFrame.Size) return 0;
    ObjectBytes buffer{};
    Dwarf2Section section{};
    const int result = ReadDebugSection(ElfSections.DebugFrame, buffer, section, true);
    // A negative result is not passed on as an error: the load continues without call-frame rules.
    // Positive results go back to the caller.
    if (result < 0) return 0;
    if (result) return result;
    // The file's pages go back as they are copied, so that the section is
    // not held twice.
    return ReadCallFramesFrom(section.Data, section.Size, [&](uint32_t done) { DropObjectBytes(buffer, done); });
}

// The row is written only after both instruction runs succeed, so on false the caller's row is
// unchanged.
bool CallFrameRowAt(uint32_t pc, CallFrameRow& row) {
    const std::vector<CallFrameFde>& fdes = CallFrames.Fdes;
    // Finds the first function starting above pc; the one before it is the only candidate. With
    // starts 0x1000 and 0x2000, pc 0x2000 gives the second and 0x1FFF the first, which must still
    // pass the End test because there may be a gap between them.
    auto it = std::upper_bound(fdes.begin(), fdes.end(), pc,
                               [](uint32_t a, const CallFrameFde& f) { return a < f.Start; });
    if (it == fdes.begin()) return false;
    const CallFrameFde& f = *--it;
    if (pc >= f.End) return false;
    Cie cie;
    if (!ReadCie(f.Cie, cie)) return false;
    RuleState initial;
    if (!RunInstructions(cie.Instructions, cie.InstructionsEnd, cie, f.Start, pc, false, initial, initial))
        return false;
    // The function works on a copy, because its restore instructions need the CIE's rules
    // unchanged.
    RuleState r = initial;
    if (!RunInstructions(f.Instructions, f.InstructionsEnd, cie, f.Start, pc, true, initial, r)) return false;
    row.FunctionStart = f.Start;
    row.FunctionEnd = f.End;
    row.CfaRegister = r.CfaRegister;
    row.CfaOffset = r.CfaOffset;
    row.CfaByExpression = r.CfaByExpression;
    row.SavedMask = r.SavedMask;
    std::memcpy(row.SavedOffset, r.SavedOffset, sizeof row.SavedOffset);
    row.ReturnColumn = cie.ReturnColumn;
    return true;
}

void ResetCallFrames() { CallFrames = CallFramesRec{}; }
