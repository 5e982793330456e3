#!/usr/bin/env python3
"""Runs every figure of the benchmark against its reference in one run and
prints each as a time ratio (ours / reference; below 1 is faster).

Each pair runs ours and the reference one after the other, alternating which
goes first; a figure is the median of the pairs' ratios.

Usage: run_bench.py --build DIR --sim-program ELF --list-program ELF
                    [--memory-region ADDR,SIZE ...] [--pairs N] [--only sim|list]

  --sim-program     the program the simulator figures and the debugger's G
                    run (from _start to _exit_point)
  --list-program    the program the listing and loading figures use (the
                    loading figure wants one of at least 10 MB of DWARF)
  --memory-region   the reference simulator's memory map (as v850-elf-run
                    takes it); the debugger's configuration maps the same
  --only            just the simulator figures or just the listing and
                    loading figures
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOOLS = "/opt/v850/bin"


def tool(name):
    found = shutil.which(name) or os.path.join(TOOLS, name)
    if not os.access(found, os.X_OK):
        sys.exit(f"{name} not found (PATH or {TOOLS})")
    return found


def timed(args, stdin=None, cwd=None):
    """Seconds a command takes, its output thrown away."""
    start = time.perf_counter()
    subprocess.run(args, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd, check=False)
    return time.perf_counter() - start


def usage(args, stdin=None, cwd=None, env=None):
    """Wall seconds and CPU seconds (user and system, every thread) of a
    command, its output thrown away."""
    start = time.perf_counter()
    child = subprocess.Popen(args, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd, env=env)
    _, _, used = os.wait4(child.pid, 0)
    return time.perf_counter() - start, used.ru_utime + used.ru_stime


def at_terminal(args, stdin=None, cwd=None):
    """Seconds a command takes with its output going to a terminal (a
    pseudo-terminal read as fast as it writes)."""
    import pty
    import threading
    master, slave = pty.openpty()
    done = threading.Event()

    def drain():
        while True:
            try:
                if not os.read(master, 1 << 16):
                    break
            except OSError:
                break
        done.set()

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    start = time.perf_counter()
    subprocess.run(args, stdin=stdin, stdout=slave, stderr=subprocess.DEVNULL, cwd=cwd, check=False)
    elapsed = time.perf_counter() - start
    os.close(slave)
    done.wait(5)
    os.close(master)
    return elapsed


def into_file(args, path, stdin=None, cwd=None):
    """Seconds a command takes with its output going into a file."""
    with open(path, "wb") as out:
        start = time.perf_counter()
        subprocess.run(args, stdin=stdin, stdout=out, stderr=subprocess.DEVNULL, cwd=cwd, check=False)
        return time.perf_counter() - start


def peak_memory(args, stdin=None, cwd=None):
    """Peak resident memory of a command in bytes, its output thrown away."""
    child = subprocess.Popen(args, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_maxrss * 1024


def sim_run(bench, program, *flags):
    out = subprocess.run([bench, *flags, program], capture_output=True, text=True, check=True).stdout.split()
    return int(out[0]), float(out[1])


def reference_count(run, program, regions):
    out = subprocess.run([run, *regions, "-p", "-v", program], capture_output=True, text=True).stdout
    out += subprocess.run([run, *regions, "-p", "-v", program], capture_output=True, text=True).stderr
    for line in out.splitlines():
        if "Total:" in line and "insns" in line:
            return int("".join(c for c in line.split("Total:")[1].split("insns")[0] if c.isdigit()))
    return 0


def pairs(n, ours, reference):
    """Median of ours/reference over n alternating pairs, and the medians."""
    ratios, a, b = [], [], []
    for i in range(n):
        if i % 2 == 0:
            x, y = ours(), reference()
        else:
            y, x = reference(), ours()
        a.append(x)
        b.append(y)
        ratios.append(x / y)
    return statistics.median(ratios), statistics.median(a), statistics.median(b)


def text_range(program):
    """Start and end (inclusive) of .text."""
    out = subprocess.run([tool("v850-elf-readelf"), "-S", "-W", program], capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.replace("[", " ").replace("]", " ").split()
        if ".text" in fields:
            i = fields.index(".text")
            addr, size = int(fields[i + 2], 16), int(fields[i + 4], 16)
            return addr, addr + size - 1
    sys.exit(f"no .text in {program}")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", required=True)
    p.add_argument("--sim-program", required=True)
    p.add_argument("--list-program", required=True)
    p.add_argument("--memory-region", action="append", default=[])
    p.add_argument("--pairs", type=int, default=5)
    p.add_argument("--only", choices=("sim", "list"))
    a = p.parse_args()
    n = max(a.pairs, 5)
    bench = os.path.abspath(os.path.join(a.build, "bin", "hvxsim_bench"))
    cli = os.path.abspath(os.path.join(a.build, "bin", "delvaro-cli"))
    run, objdump, readelf = tool("v850-elf-run"), tool("v850-elf-objdump"), shutil.which("readelf") or tool("v850-elf-readelf")
    regions = [f"--memory-region={r}" for r in a.memory_region]
    sim = os.path.abspath(a.sim_program)
    big = os.path.abspath(a.list_program)

    rows = []
    if a.only != "list":
        simulator_rows(rows, n, bench, run, sim, regions)
        debugger_rows(rows, n, cli, run, sim, regions, a.memory_region)
        window_rows(rows, a.build)
        painting_rows(rows, a.build, big)
    if a.only != "sim":
        listing_rows(rows, n, cli, objdump, readelf, big, a.memory_region)

    print(f"{'work':52} {'ratio':>7} {'goal':>6}  medians of {n} pairs")
    for label, ratio, detail in rows:
        goal = GOALS.get(label)
        mark = "-" if goal is None else ("met" if ratio <= goal else "NOT MET")
        goal_text = "-" if goal is None else f"{goal:.2f}"
        print(f"{label:52} {ratio:7.2f} {goal_text:>6} {mark:>7}  {detail}")


# The goal of each row, as the most its ratio may be; rows without one are
# there to explain the others.
GOALS = {
    "simulator, deterministic mode": 0.10,
    "simulator, worker-thread mode": 0.08,
    "simulator, trace recording on": 0.12,
    "debugger G, real-time mode / v850-elf-run": 0.10,
    "windowed G: ESC to the stop, worst / 100 ms": 1.0,
    "windowed G: window thread CPU / 5% of a core": 1.0,
    "full repaint of a 200 x 78 command window": 1.5,
    "scroll of one line": 1.2,
    "step key to paint / 16 ms": 1.0,
    "every window open: step key, median / 8 ms": 1.0,
    "every window open: step key, worst / 16 ms": 1.0,
    "every window open: held F10, mean step / 40 ms": 1.0,
    "UX over the whole .text / objdump -d": 0.8,
    "the same UX into a file / objdump -d into a file": 0.8,
    "the same UX at a terminal / objdump -d at a terminal": 0.8,
    "loading the program / readelf -wi -wl": 0.07,
    "loading and LS: peak memory / program file size": 1.2,
}


def simulator_rows(rows, n, bench, run, sim, regions):
    count = reference_count(run, sim, regions)
    ours_count = sim_run(bench, sim)[0]
    ref = lambda: timed([run, *regions, sim])
    for label, flags in (("simulator, deterministic mode", ()), ("simulator, worker-thread mode", ("--worker",)),
                         ("simulator, trace recording on", ("--trace",))):
        r, x, y = pairs(n, lambda: sim_run(bench, sim, *flags)[1], ref)
        rows.append((label, r, f"{ours_count / x / 1e6:.0f} M/s vs v850-elf-run {count / y / 1e6:.0f} M/s"))
    r, x, y = pairs(n, lambda: sim_run(bench, sim, "--worker")[1], lambda: sim_run(bench, sim)[1])
    rows.append(("worker-thread / deterministic mode", r, f"{x:.3f} s vs {y:.3f} s"))


def debugger_config(work, memory_regions, program):
    """The debugger's configuration in work: it maps what the reference
    simulator maps; without regions, the whole of the program's image."""
    first, last = text_range(program)
    with open(os.path.join(work, "DLVV850E2T.CFG"), "w") as cfg:
        for region in memory_regions or [f"0,{max(last + 1, 0x1000000):#x}"]:
            start, size = (int(v, 0) for v in region.split(","))
            cfg.write(f"MAP {start:08X},{start + size - 1:08X}\n")


def debugger_rows(rows, n, cli, run, sim, regions, memory_regions):
    # What a user runs: the debugger's own G from the start to the program's
    # end, as a whole session of delvaro-cli (start, load, G, exit), in the
    # default real-time mode and in deterministic mode.
    work = tempfile.mkdtemp(prefix="delvaro-bench-")
    debugger_config(work, memory_regions, sim)
    path = os.path.join(work, "commands.txt")
    with open(path, "w") as f:
        f.write("G =_start,_exit_point\n")
    realtime = {k: v for k, v in os.environ.items() if k != "HVXSIM_MODE"}
    deterministic = dict(realtime, HVXSIM_MODE="step:100000")
    cpu_rates, cpu_seconds = [], {id(realtime): [], id(deterministic): []}

    def session(env):
        with open(path) as f:
            wall, cpu = usage([cli, "-XG", "-B1000000", sim], stdin=f, cwd=work, env=env)
        cpu_seconds[id(env)].append(cpu)
        if env is realtime:
            cpu_rates.append(cpu / wall)
        return wall

    r, x, y = pairs(n, lambda: session(realtime), lambda: timed([run, *regions, sim]))
    rows.append(("debugger G, real-time mode / v850-elf-run", r, f"{x:.3f} s vs {y:.3f} s"))
    r, x, y = pairs(n, lambda: session(realtime), lambda: session(deterministic))
    # On a loaded machine the wall time is mostly waiting for a core; the
    # CPU seconds show the work itself.
    cpu_x, cpu_y = (statistics.median(cpu_seconds[id(e)]) for e in (realtime, deterministic))
    rows.append(("debugger G, real-time / deterministic mode", r,
                 f"{x:.3f} s vs {y:.3f} s (CPU {cpu_x:.3f} s vs {cpu_y:.3f} s)"))
    rows.append(("debugger G: CPU seconds per wall second", statistics.median(cpu_rates),
                 f"real-time mode, {min(cpu_rates):.2f} to {max(cpu_rates):.2f}"))
    shutil.rmtree(work, ignore_errors=True)


def window_rows(rows, build):
    # The windowed program while its target runs (real-time mode): ESC to the
    # stopped target against the 100 ms goal (the worst of the rounds), and
    # the window thread's CPU against 5% of a core.
    bench = os.path.abspath(os.path.join(build, "bin", "escape_bench"))
    if not os.access(bench, os.X_OK):
        return
    env = {k: v for k, v in os.environ.items() if k != "HVXSIM_MODE"}
    out = subprocess.run([bench, "20"], capture_output=True, text=True, env=env).stdout
    for line in out.splitlines():
        f = line.split()
        if line.startswith("ESC to stopped target"):
            median, worst = float(f[f.index("median") + 1]), float(f[f.index("max") + 1])
            rows.append(("windowed G: ESC to the stop, worst / 100 ms", worst / 100.0,
                         f"median {median:.1f} ms, worst {worst:.1f} ms of 20"))
        elif line.startswith("window thread CPU"):
            share = float(f[f.index("running") + 1].rstrip("%"))
            rows.append(("windowed G: window thread CPU / 5% of a core", share / 5.0, f"{share:.1f}% of a core"))


def painting_rows(rows, build, big):
    # The console windows' painting against the plain drawing of the same
    # cells, the step key to the repainted windows against one 60 Hz frame,
    # and the step with every list window open on the large program against
    # its goals (windows_bench alternates each figure with its reference).
    bench = os.path.abspath(os.path.join(build, "bin", "windows_bench"))
    if not os.access(bench, os.X_OK):
        return
    env = {k: v for k, v in os.environ.items() if k != "HVXSIM_MODE"}
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    out = subprocess.run([bench, "50", big], capture_output=True, text=True, env=env).stdout
    for line in out.splitlines():
        f = line.split()
        if line.startswith("full repaint"):
            rows.append(("full repaint of a 200 x 78 command window", float(f[-1]), f"{f[2]} us vs {f[5]} us"))
        elif line.startswith("scroll one line"):
            rows.append(("scroll of one line", float(f[-1]), f"{f[3]} us vs {f[6]} us"))
        elif line.startswith("step key to paint"):
            rows.append(("step key to paint / 16 ms", float(f[-1]), f"{f[4]} us, example program"))
        elif line.startswith("every window: step"):
            steps = int(f[3])
            median, worst, mean = (float(f[f.index(k) + 1]) / 1000 for k in ("median", "worst", "mean"))
            rows.append(("every window open: step key, median / 8 ms", median / 8, f"{median:.1f} ms of {steps} F10"))
            rows.append(("every window open: step key, worst / 16 ms", worst / 16, f"{worst:.1f} ms"))
            rows.append(("every window open: held F10, mean step / 40 ms", mean / 40,
                         f"{mean:.1f} ms, {1000 / mean:.0f} steps a second"))


def listing_rows(rows, n, cli, objdump, readelf, big, memory_regions):
    work = tempfile.mkdtemp(prefix="delvaro-bench-")
    first, last = text_range(big)
    debugger_config(work, memory_regions, big)
    base = [cli, "-XG", "-B1000000", big]

    def session(commands, measure=timed):
        path = os.path.join(work, "commands.txt")
        with open(path, "w") as f:
            f.write(commands)
        with open(path) as f:
            return measure(base, stdin=f, cwd=work)

    ux = f"UX {first:X},{last:X}\n"
    r, x, y = pairs(n, lambda: session(ux), lambda: timed([objdump, "-d", big]))
    rows.append(("UX over the whole .text / objdump -d", r, f"{x:.2f} s vs {y:.2f} s"))
    # The debugger's redirection (">") writes the listing into a file; the
    # same listing shown at a terminal goes through a pseudo-terminal. Each
    # against objdump's listing taken the same way.
    listing = os.path.join(work, "OBJDUMP.TXT")
    r, x, y = pairs(n, lambda: session("> UX.TXT\n" + ux + ">\n"),
                    lambda: into_file([objdump, "-d", big], listing))
    rows.append(("the same UX into a file / objdump -d into a file", r, f"{x:.2f} s vs {y:.2f} s"))
    r, x, y = pairs(n, lambda: session(ux, measure=at_terminal), lambda: at_terminal([objdump, "-d", big]))
    rows.append(("the same UX at a terminal / objdump -d at a terminal", r, f"{x:.2f} s vs {y:.2f} s"))
    # Loading is the whole run of the debugger with the program on its
    # command line and no commands: start, load, exit.
    r, x, y = pairs(n, lambda: session(""), lambda: timed([readelf, "-wi", "-wl", big]))
    rows.append(("loading the program / readelf -wi -wl", r, f"{x:.2f} s vs {y:.2f} s"))
    size = os.path.getsize(big)
    peak = session("", measure=peak_memory)
    rows.append(("loading: peak memory / program file size", peak / size,
                 f"{peak / 2**20:.1f} MB vs {size / 2**20:.1f} MB"))
    # The same load followed by LS of the program (its symbols again).
    peak = session(f"LS {big}\n", measure=peak_memory)
    rows.append(("loading and LS: peak memory / program file size", peak / size,
                 f"{peak / 2**20:.1f} MB vs {size / 2**20:.1f} MB"))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
