// Run control of the simulator: the two time models, the latched break
// causes and the one lock under which every library call is served.
//
// Interactive mode: a worker thread executes instructions in batches while
// the target runs; library calls take the lock between batches, so they
// always see the machine at an instruction boundary. Deterministic mode: no
// thread; each status poll while the target runs executes up to a fixed
// number of instructions.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMCONTROL_H
#define DELVARO_PLATFORM_EMULATOR_SIMCONTROL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

constexpr uint64_t DefaultStepBudget = 100000;
constexpr uint64_t InteractiveBatch = 20000;
// How long a status poll of a running target waits for its stop before it
// answers "running": the caller's poll loop sleeps instead of spinning, and
// its break key and clock are looked at this often.
constexpr uint32_t StatusPollWaitUs = 5000;

// What a status poll reports of a running target, as the last batch left it,
// so that a poll in interactive mode needs not wait for the lock. The worker
// writes it once a batch and the debugger's thread reads it at every poll:
// it has a cache line of its own, away from the lock and the CPU's state.
struct alignas(64) SimShownRec {
    std::atomic<uint32_t> running{0};   // 1 while running; the word a waiting poll sleeps on
    std::atomic<uint32_t> pc{0};
    std::atomic<uint32_t> status{0};    // the break status word
    std::atomic<uint64_t> cycles{0};
};

struct SimControlRec {
    std::mutex lock;
    std::condition_variable wake;         // the worker: a run starts, a mode changes, callers are done
    std::atomic<int> callersWaiting{0};   // library calls waiting for the lock
    std::thread worker;
    bool workerQuit = false;
    // The worker waits with nothing to run (the target stopped, or
    // deterministic mode): only a run, a mode change or the end wakes it, and
    // those notify it themselves, so a library call's unlock leaves it asleep.
    bool workerIdle = false;

    bool running = false;      // the target runs (possibly halted)
    bool firstOfRun = false;   // the next instruction ignores its break
    uint32_t causes = 0;       // latched break status word
    bool deterministic = false;
    uint64_t stepBudget = DefaultStepBudget;

    SimShownRec shown;
};

extern SimControlRec SimControl;

// Held by every library call: takes the lock ahead of the worker's next
// batch.
class SimCallLock {
public:
    SimCallLock();
    ~SimCallLock();
    SimCallLock(const SimCallLock&) = delete;
    SimCallLock& operator=(const SimCallLock&) = delete;
};

// All of these are called with the lock held.
void ControlRun();                 // start running from the PC
void ControlStep();                // one instruction, no break test
void ControlBreak();               // forced stop at the next boundary
void ControlStop();                // stop without a cause (reset, init)
void ControlPoll();                // deterministic mode: advance a slice
void ControlSetMode(bool deterministic, uint64_t budget);
// Updates the shown state from the machine (called with the lock held after
// anything that changes it).
void ControlPublish();
// Waits up to StatusPollWaitUs for the shown state to leave "running" (called
// without the lock, from the debugger's thread); true when it has stopped.
bool ControlWaitShownStop();
// The break status word of the machine now.
uint32_t ControlBreakStatus();

// Starts or ends the worker thread (called without the lock held).
void ControlStartWorker();
void ControlEndWorker();

#endif
