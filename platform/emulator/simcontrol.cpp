// Run control and the worker thread.
#include "platform/emulator/simcontrol.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simcpu.h"
#include "platform/emulator/simlazy.h"
#include "platform/emulator/simtrace.h"
#include "platform/emulator/simunit.h"

SimControlRec SimControl;

SimCallLock::SimCallLock() {
    ++SimControl.callersWaiting;
    SimControl.lock.lock();
    --SimControl.callersWaiting;
}

SimCallLock::~SimCallLock() {
    ControlPublish();
    const bool last = SimControl.callersWaiting.load() == 0 && !SimControl.workerIdle;
    SimControl.lock.unlock();
    // The worker waits for the callers to be done before its next batch.
    if (last) SimControl.wake.notify_all();
}

uint32_t ControlBreakStatus() {
    uint32_t word = SimControl.causes;
    if (!SimTrace.recording && (SimTrace.written > 0 || LazyWrote())) word |= HVX_BS_TRACE_STOPPED;
    return word;
}

void ControlPublish() {
    SimShownRec& shown = SimControl.shown;
    shown.cycles.store(SimCpu.cycles, std::memory_order_relaxed);
    shown.pc.store(SimCpu.pc, std::memory_order_relaxed);
    shown.status.store(ControlBreakStatus(), std::memory_order_relaxed);
    // A stop wakes a status poll sleeping on the word (a wake nobody waits
    // for costs one system call per stop).
    if (shown.running.exchange(SimControl.running ? 1 : 0, std::memory_order_release) && !SimControl.running)
        syscall(SYS_futex, &shown.running, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

bool ControlWaitShownStop() {
    std::atomic<uint32_t>& word = SimControl.shown.running;
    if (!word.load(std::memory_order_acquire)) return true;
    timespec wait = {0, static_cast<long>(StatusPollWaitUs) * 1000L};
    // Returns at the wake, at the timeout, on a signal, or at once when the
    // word is no longer 1.
    syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 1, &wait, nullptr, 0);
    return !word.load(std::memory_order_acquire);
}

namespace {

// Executes up to budget instructions of a running target and takes a stop.
void RunSlice(uint64_t budget) {
    if (!SimControl.running || SimCpu.halted) return;
    // A unit without power executes nothing: a run started then ends at once.
    if (SimUnit.faultPower) {
        SimControl.running = false;
        return;
    }
    const CpuRunResult r = CpuRun(budget, SimControl.firstOfRun);
    if (r.executed > 0 || r.stop) SimControl.firstOfRun = false;
    if (r.stop == CpuStopHalt) return;  // runs on without progress
    if (r.stop) {
        SimControl.causes |= r.stop;
        SimControl.running = false;
    }
}

void WorkerMain() {
    std::unique_lock<std::mutex> lk(SimControl.lock);
    while (!SimControl.workerQuit) {
        if (!SimControl.running || SimControl.deterministic) {
            SimControl.workerIdle = true;
            SimControl.wake.wait(lk);
            SimControl.workerIdle = false;
            continue;
        }
        if (SimCpu.halted) {
            SimControl.wake.wait_for(lk, std::chrono::milliseconds(2));
            continue;
        }
        RunSlice(InteractiveBatch);
        ControlPublish();
        // Callers waiting for the lock go first; the wait hands it over and
        // the last caller's unlock wakes the worker again.
        if (SimControl.callersWaiting.load() > 0)
            SimControl.wake.wait(lk, [] { return SimControl.callersWaiting.load() == 0 || SimControl.workerQuit; });
    }
}

}  // namespace

void ControlRun() {
    SimControl.causes = 0;
    SimControl.running = true;
    SimControl.firstOfRun = true;
    SimCpu.halted = false;
    SimControl.wake.notify_all();
}

void ControlStep() {
    SimControl.causes = 0;
    if (SimUnit.faultPower) return;   // no power, no instruction
    SimCpu.halted = false;
    const CpuRunResult r = CpuRun(1, true);
    // A step reports no break, access break or event; faults of the
    // instruction itself still show, and so does a full trace that kept it
    // from executing.
    constexpr uint32_t StepCauses = HVX_BS_ILLEGAL | HVX_BS_UNMAPPED | HVX_BS_TRACE_FULL;
    if (r.stop != CpuStopHalt) SimControl.causes |= r.stop & StepCauses;
    SimCpu.halted = false;
}

void ControlBreak() {
    if (!SimControl.running) return;
    SimControl.running = false;
    SimControl.causes |= HVX_BS_FORCED_BREAK;
    SimCpu.halted = false;
}

void ControlStop() {
    SimControl.running = false;
    SimControl.causes = 0;
    SimCpu.halted = false;
}

void ControlPoll() {
    if (SimControl.deterministic) RunSlice(SimControl.stepBudget);
}

void ControlSetMode(bool deterministic, uint64_t budget) {
    SimControl.deterministic = deterministic;
    SimControl.stepBudget = budget ? budget : DefaultStepBudget;
    SimControl.wake.notify_all();
}

void ControlStartWorker() {
    if (SimControl.worker.joinable()) return;
    // A program that ends without closing the connection must not leave the
    // thread running into the destruction of the simulator's state; handlers
    // registered now run before those static objects are destroyed.
    static const bool registered = [] {
        std::atexit([] {
            if (!SimControl.worker.joinable()) return;
            SimControl.lock.lock();
            SimControl.workerQuit = true;
            SimControl.lock.unlock();
            SimControl.wake.notify_all();
            SimControl.worker.join();
        });
        return true;
    }();
    (void)registered;
    SimControl.workerQuit = false;
    SimControl.worker = std::thread(WorkerMain);
}

void ControlEndWorker() {
    if (!SimControl.worker.joinable()) return;
    {
        std::lock_guard<std::mutex> lk(SimControl.lock);
        SimControl.workerQuit = true;
    }
    SimControl.wake.notify_all();
    SimControl.worker.join();
}
