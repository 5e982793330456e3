// The lazily recorded trace: runs without the trace, checkpoints, the log
// of what the debugger did between the runs, and the runs again with the
// trace recording when the trace is needed.
#include "platform/emulator/simlazy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simtrace.h"
#include "platform/emulator/simwatch.h"

SimLazyRec SimLazy;

namespace {

// The trace can show TraceFrameLimit frames; the checkpoint a replay starts
// from lies at least this many instructions back, so that the frames it
// cannot make (and the instruction at the checkpoint, which may have taken
// its frame before it) are all older than those.
constexpr uint64_t ReplayReach = TraceFrameLimit + 2;

LazyCpuState CpuNow() {
    LazyCpuState s{};
    std::memcpy(s.r, SimCpu.r, sizeof s.r);
    s.pc = SimCpu.pc;
    std::memcpy(s.sr, SimCpu.sr, sizeof s.sr);
    s.cycles = SimCpu.cycles;
    s.halted = SimCpu.halted;
    return s;
}

void SetCpu(const LazyCpuState& s) {
    std::memcpy(SimCpu.r, s.r, sizeof s.r);
    SimCpu.pc = s.pc;
    std::memcpy(SimCpu.sr, s.sr, sizeof s.sr);
    SimCpu.cycles = s.cycles;
    SimCpu.halted = s.halted;
    SimCpu.pendingStop = 0;
}

std::vector<uint32_t> BreaksNow() { return {SimCpu.breaks.begin(), SimCpu.breaks.end()}; }

void DropKept(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) SimLazy.spare.push_back(std::move(SimLazy.kept[i].bytes));
    SimLazy.kept.erase(SimLazy.kept.begin() + static_cast<std::ptrdiff_t>(from),
                       SimLazy.kept.begin() + static_cast<std::ptrdiff_t>(to));
}

// Forgets the checkpoints that no replay can start from any more: those
// before the newest one that lies far enough back already, with the log
// before it. Returns the count of log entries dropped.
size_t DropOldCheckpoints() {
    std::vector<LazyCheckpoint>& cps = SimLazy.checkpoints;
    size_t keep = 0;
    for (size_t i = cps.size(); i-- > 0;)
        if (SimCpu.cycles - cps[i].cpu.cycles >= ReplayReach) {
            keep = i;
            break;
        }
    if (keep == 0) return 0;
    const size_t entry = cps[keep].entry, kept = cps[keep].kept;
    DropKept(0, kept);
    SimLazy.log.erase(SimLazy.log.begin(), SimLazy.log.begin() + static_cast<std::ptrdiff_t>(entry));
    cps.erase(cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(keep));
    for (LazyCheckpoint& c : cps) {
        c.entry -= entry;
        c.kept -= kept;
    }
    SimLazy.fromBase = false;
    return entry;
}

// A checkpoint in the run at log entry `entry`, after `done` of its
// instructions; every page is kept again at its next write. Returns the
// count of log entries dropped.
size_t TakeCheckpoint(size_t entry, uint64_t done, bool reframed) {
    MemNextWriteStamp();
    // The frames of the run so far count from its first instruction, which
    // took one already when it was reframed.
    const uint64_t frames = done - (done > 0 && reframed ? 1 : 0);
    SimLazy.checkpoints.push_back(LazyCheckpoint{entry, done, CpuNow(), SimLazy.kept.size(), BreaksNow(),
                                                 SimLazy.frames + static_cast<uint32_t>(frames),
                                                 SimLazy.framesSinceOn + frames, done == 0 && reframed});
    SimLazy.nextCheckpoint = SimCpu.cycles + LazyCheckpointInstructions;
    return DropOldCheckpoints();
}

void Begin() {
    SimLazyRec& z = SimLazy;
    const SimTraceRec& t = SimTrace;
    z.active = true;
    z.fromBase = true;
    z.log.clear();
    z.written.clear();
    z.checkpoints.clear();
    z.frames = t.frames;
    z.framesSinceOn = t.framesSinceOn;
    z.framedTime = t.framedTime;
    z.wrote = false;
    z.baseCapturing = t.capturing;
    z.baseStopCountdown = t.stopCountdown;
    z.baseFramesSinceOn = t.framesSinceOn;
    z.baseWrittenAtOn = t.writtenAtOn;
    z.nextCheckpoint = SimCpu.cycles;
}

// Page copies kept for the next runs, at most (the rest go back).
constexpr size_t SparePages = 256;

void End() {
    SimLazyRec& z = SimLazy;
    DropKept(0, z.kept.size());
    if (z.spare.size() > SparePages) z.spare.resize(SparePages);
    z.log.clear();
    z.written.clear();
    if (z.written.capacity() > (size_t{64} << 10)) z.written.shrink_to_fit();
    z.checkpoints.clear();
    z.active = false;
}

// Counts the frames that the run just ended would have given the trace: one
// for each instruction, less one when its first instruction had taken its
// frame before (it faulted then), and one for an instruction that faulted
// on a data access (its fetch is recorded, it runs again in that frame).
void CountFrames(uint64_t executed, uint32_t stop, bool reframed) {
    SimLazyRec& z = SimLazy;
    const bool faulted = stop == HVX_BS_UNMAPPED && !(SimMemory.hasHoles && MemInHole(SimCpu.pc, 2));
    if (executed == 0 && !faulted) return;
    const uint64_t fresh = executed + (faulted ? 1 : 0) - (reframed ? 1 : 0);
    z.frames += static_cast<uint32_t>(fresh);
    z.framesSinceOn += fresh;
    z.framedTime = faulted ? SimCpu.cycles : SimCpu.cycles - 1;
    z.wrote = true;
}

// A page's bytes for a copy.
std::unique_ptr<uint8_t[]> PageCopy() {
    if (SimLazy.spare.empty()) return std::make_unique<uint8_t[]>(SimPageSize);
    std::unique_ptr<uint8_t[]> bytes = std::move(SimLazy.spare.back());
    SimLazy.spare.pop_back();
    return bytes;
}

}  // namespace

bool LazyEligible(uint64_t budget) {
    const SimLazyRec& z = SimLazy;
    if (!z.enabled || z.replaying || z.declined || budget < LazyShortestRun) return false;
    const SimTraceRec& t = SimTrace;
    const TraceSettingsRec& s = t.settings;
    return t.recording && TraceQuick() && s.forceStart && s.dataAll && !s.dataPoints && !SimWatch.dataActive &&
           !SimWatch.execActive && !SimCpu.blockHook && t.images.size() < TraceImageLimit / 2;
}

CpuRunResult LazyRun(uint64_t budget, bool ignoreFirstBreak) {
    SimLazyRec& z = SimLazy;
    if (!z.active) Begin();
    LazyEntry run{LazyEntryKind::Run};
    run.flag = ignoreFirstBreak;
    run.budget = budget;
    run.before = CpuNow();
    z.log.push_back(run);
    size_t entry = z.log.size() - 1;
    const bool reframed = z.framedTime == SimCpu.cycles;
    uint64_t done = 0;
    uint32_t stop = 0;
    bool tooLarge = false;
    SimTrace.recording = false;
    z.inRun = true;
    for (;;) {
        if (SimCpu.cycles >= z.nextCheckpoint) entry -= TakeCheckpoint(entry, done, reframed);
        const uint64_t piece =
            std::min({budget - done, LazyPieceInstructions, z.nextCheckpoint - SimCpu.cycles});
        const CpuRunResult r = CpuRunEager(piece, ignoreFirstBreak && done == 0);
        done += r.executed;
        if (r.stop || r.executed < piece || done == budget) {
            stop = r.stop;
            break;
        }
        if (z.kept.size() > LazyKeptPageLimit) {
            tooLarge = true;
            break;
        }
    }
    z.inRun = false;
    SimTrace.recording = true;
    CpuUpdateHooks();
    LazyEntry& e = z.log[entry];
    e.result = CpuRunResult{done, stop};
    e.after = CpuNow();
    CountFrames(done, stop, reframed);
    if (tooLarge) {
        // The pages written are too many to keep: the trace is made of the
        // run so far (as a run that ended here), and the rest records as it
        // goes.
        e.budget = done;
        LazySettle();
        z.declined = true;
        const CpuRunResult rest = CpuRunEager(budget - done, false);
        return CpuRunResult{done + rest.executed, rest.stop};
    }
    if (z.log.size() > LazyLogLimit) LazySettle();
    return CpuRunResult{done, stop};
}

void LazySettle() {
    SimLazyRec& z = SimLazy;
    if (!z.active || z.replaying) return;
    z.replaying = true;
    const LazyCpuState now = CpuNow();
    const std::vector<uint32_t> breaksNow = BreaksNow();
    const bool recordingNow = SimTrace.recording;

    // The newest checkpoint far enough back (the first, the segment's
    // start, when none is).
    size_t c = 0;
    for (size_t i = z.checkpoints.size(); i-- > 0;)
        if (now.cycles - z.checkpoints[i].cpu.cycles >= ReplayReach) {
            c = i;
            break;
        }
    const LazyCheckpoint cp = z.checkpoints[c];

    // The pages as they are now, to compare with what the runs leave again
    // (and to put back should they not).
    std::vector<uint32_t> addresses;
    for (size_t i = cp.kept; i < z.kept.size(); ++i) addresses.push_back(z.kept[i].address);
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    std::vector<LazyKeptPage> present;
    for (const uint32_t address : addresses) {
        LazyKeptPage p{address, PageCopy()};
        std::memcpy(p.bytes.get(), MemPageIfPresent(address)->bytes, SimPageSize);
        present.push_back(std::move(p));
    }
    const auto putPages = [](const std::vector<LazyKeptPage>& pages, size_t from, size_t to, bool backwards) {
        for (size_t n = from; n < to; ++n) {
            const LazyKeptPage& p = pages[backwards ? to - 1 - (n - from) : n];
            SimPage* page = MemPageIfPresent(p.address);
            std::memcpy(page->bytes, p.bytes.get(), SimPageSize);
            if (page->decode) MemInvalidateDecode(p.address, SimPageSize);
        }
    };
    // Memory back as it was at the checkpoint: the copies kept since, newest
    // first, so that each page ends with its copy from the checkpoint on.
    putPages(z.kept, cp.kept, z.kept.size(), true);
    CpuClearBreaks();
    for (const uint32_t a : cp.breaks) CpuSetBreak(a);

    // The trace as it was there: as left at the segment's start, or with
    // all it holds dropped (every frame that the runs since would have left
    // before the checkpoint is too old to read) and its counters as
    // recording would have left them.
    SimTraceRec& t = SimTrace;
    t.recording = true;
    if (c == 0 && z.fromBase) {
        t.capturing = z.baseCapturing;
        t.stopCountdown = z.baseStopCountdown;
        t.framesSinceOn = z.baseFramesSinceOn;
        t.writtenAtOn = z.baseWrittenAtOn;
    } else {
        t.capturing = true;
        t.stopCountdown = -1;
        t.ringFrom = t.written;
        t.frames = cp.frames;
        t.framesSinceOn = cp.framesSinceOn;
        t.writtenAtOn = t.written;
        t.framedTime = t.fetchedTime = cp.reframed ? cp.cpu.cycles : ~0ull;
    }

    // The runs again, with what the debugger did between them.
    SetCpu(cp.cpu);
    bool same = true;
    for (size_t i = cp.entry; i < z.log.size(); ++i) {
        const LazyEntry& e = z.log[i];
        switch (e.kind) {
        case LazyEntryKind::Run: {
            const uint64_t from = i == cp.entry ? cp.done : 0;
            if (from == 0) SetCpu(e.before);
            const CpuRunResult r = CpuRunEager(e.budget - from, e.flag && from == 0);
            same = same && r.executed == e.result.executed - from && r.stop == e.result.stop && CpuNow() == e.after;
            break;
        }
        case LazyEntryKind::Write: MemWriteRaw(e.address, z.written.data() + e.offset, e.count); break;
        case LazyEntryKind::SetBreak: CpuSetBreak(e.address); break;
        case LazyEntryKind::RemoveBreak: CpuRemoveBreak(e.address); break;
        case LazyEntryKind::ClearBreaks: CpuClearBreaks(); break;
        case LazyEntryKind::TraceSwitch: TraceSetRecording(e.flag); break;
        }
    }
    for (const LazyKeptPage& p : present)
        same = same && std::memcmp(MemPageIfPresent(p.address)->bytes, p.bytes.get(), SimPageSize) == 0;
    same = same && BreaksNow() == breaksNow && t.recording == recordingNow && t.frames == z.frames &&
           t.framesSinceOn == z.framesSinceOn;
    if (!same) {
        // A fault of the simulator: the program's memory stays as the run
        // left it; the trace's frames may be wrong.
        ++z.mismatches;
        putPages(present, 0, present.size(), false);
        std::fprintf(stderr, "hvxsim: the trace made again from cycle %llu went another way than the run\n",
                     static_cast<unsigned long long>(cp.cpu.cycles));
    }
    SetCpu(now);
    for (LazyKeptPage& p : present) z.spare.push_back(std::move(p.bytes));
    End();
    CpuUpdateHooks();
    ++z.replays;
    z.replaying = false;
}

void LazyDiscard() {
    if (!SimLazy.active || SimLazy.replaying) return;
    End();
    SimLazy.declined = false;
}

void LazyKeepPage(SimPage* page, uint32_t address) {
    if (page->savedStamp == SimMemory.writeStamp) return;
    page->savedStamp = SimMemory.writeStamp;
    LazyKeptPage p{address, PageCopy()};
    std::memcpy(p.bytes.get(), page->bytes, SimPageSize);
    SimLazy.kept.push_back(std::move(p));
}

void LazyNoteWrite(uint32_t address, const void* bytes, uint32_t count) {
    SimLazyRec& z = SimLazy;
    if (z.written.size() + count > LazyWrittenLimit || z.log.size() >= LazyLogLimit) {
        LazySettle();
        return;
    }
    LazyEntry e{LazyEntryKind::Write};
    e.address = address;
    e.count = count;
    e.offset = z.written.size();
    const auto* b = static_cast<const uint8_t*>(bytes);
    z.written.insert(z.written.end(), b, b + count);
    z.log.push_back(e);
}

void LazyNoteBreak(LazyEntryKind kind, uint32_t address) {
    LazyEntry e{kind};
    e.address = address;
    SimLazy.log.push_back(e);
}

void LazyNoteTraceSwitch(bool on) {
    SimLazyRec& z = SimLazy;
    LazyEntry e{LazyEntryKind::TraceSwitch};
    e.flag = on;
    z.log.push_back(e);
    // Switched on, the trace counts its frames afresh.
    if (on && !SimTrace.recording) z.framesSinceOn = 0;
}
