#!/usr/bin/env python3
"""Generated differential test of the debugger on random C programs.

Programs come from Csmith (Debian packages csmith and libcsmith-dev); each is
built for -mv850, -mv850e1 and -mv850e2 at -O0, -O1, -O2 and -Os with classic
DWARF 2, run under the real delvaro-cli (deterministic step mode, commands
from a file) and its answers are checked against truths that do not come
from the debugger:

  globals  every global the program hashes at its end reaches
           transparent_crc(value, name, flag), a call the compiler cannot see
           through (tests/proginfo/generated/runtime.c); at each call `?` of
           the name must show the value passed (r6), and the value passed
           must be what a native build of the same source printed (native).
  frames   at a break on each function of the program, `K` must list the
           chain of out-of-line functions that the reference simulator's
           trace of the same build shows (v850-elf-run --trace-insn, turned
           into a call stack); `P n` must stop where the trace went after n
           instructions of the function, and `G @` (then a second `G @` from
           the caller, when no break lies between) at the instruction after
           the call.
  trace    at each of those breaks the newest frames of the debugger's own
           trace (`TD`, listed with `L`) must be the fetches of the last
           instructions the reference simulator ran before the arrival.
  values   at the same arrival (the k-th call of a function that every build
           calls equally often) the callers' arguments in `K` and their
           scalar locals (`? name,return address`) must show what the -O0
           build of the same CPU shows: "????" or "not available" is
           allowed, a different number is not.

Subcommands:
  generate DIR SEED...  runs Csmith for the seeds (a seed whose program runs
                        too long or calls too few functions is skipped) and
                        builds them (below).
  build DIR [NAME...]   builds the programs DIR/NAME.c (all by default): the
                        ELF files, the native list NAME.native and the trace
                        truth of each build BUILD.truth.
  check DIR             runs the checks over every program and build in DIR.
  run WORKDIR FIRST COUNT
                        a large run: generate seeds FIRST.. until COUNT
                        programs are kept, build, check.

check prints how many stops, values and frames were checked, and every
mismatch with the command line that reproduces it. With --expected FILE,
mismatches listed there (program, build, check, the defect) are expected;
any other mismatch fails (exit status 1). A mismatch the compiler caused
(its debug information says what the code does not do) is listed apart and
not counted against the debugger.

generate, build and run need csmith, the V850 tool chain (/opt/v850/bin or
V850_BIN) and a host gcc; check needs only python3 and the built
delvaro-cli.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNTIME = os.path.join(ROOT, 'tests', 'proginfo', 'generated')
V850_BIN = os.environ.get('V850_BIN', '/opt/v850/bin')
CSMITH_INCLUDE = '/usr/include/csmith'

# The generator's options: no long long (the debugger shows no 8-byte
# integers), small programs that run quickly.
CSMITH_OPTIONS = ['--no-longlong', '--max-funcs', '6', '--max-array-dim', '2', '--max-array-len-per-dim', '4',
                  '--max-block-depth', '3', '--max-struct-fields', '5', '--max-expr-complexity', '6']

CPUS = [('v850', '-mv850'), ('e1', '-mv850e1'), ('e2', '-mv850e2')]
LEVELS = ['O0', 'O1', 'O2', 'Os']
DWARF2 = ['-g', '-gdwarf-2', '-gstrict-dwarf', '-fno-merge-debug-strings']
DWARF3 = ['-g', '-gdwarf-3', '-gstrict-dwarf', '-fno-merge-debug-strings']
COMMON = ['-mgcc-abi', '-mdisable-callt', '-ffreestanding', '-nostdlib', '-DNO_PRINTF', '-DNO_LONGLONG', '-w']
LDFLAGS = ['-Wl,-Ttext=0x0', '-Wl,-Tdata=0xFEDE0000', '-Wl,-e,_start']
SIM_MEMORY = ['--memory-delete', 'all', '--memory-region', '0,0x100000', '--memory-region', '0xfede0000,0x20000']
CONFIG = 'MAP 00000000,000FFFFF\nMAP FEDE0000,FEDFFFFF\nMAP FFFF0000,FFFFFFFF\nINIT_PC 00000000\nINIT_SP FEDFFFF0\n'

# A seed is kept when its -O0 build ends within this many instructions and
# calls at least this many functions of its own.
MAX_INSTRUCTIONS = 3000000
MIN_FUNCTIONS = 3
# Arrivals recorded in a truth file.
MAX_ARRIVALS = 400
# The instructions before an arrival whose fetches the trace must show.
TRACE_CHECKED = 8


def builds(dwarf3=False):
    """The builds: (name, CPU option, level, debug options)."""
    out = [(f'{cpu}_{level}', flag, level, DWARF2) for cpu, flag in CPUS for level in LEVELS]
    if dwarf3:
        out += [(f'e2_{level}_dw3', '-mv850e2', level, DWARF3) for level in ('O0', 'O2')]
    return out


# ---------------------------------------------------------------- ELF files

class Elf:
    """Symbols and loaded bytes of a little-endian ELF32 file."""

    def __init__(self, path):
        with open(path, 'rb') as f:
            self.data = f.read()
        d = self.data
        shoff, = struct.unpack_from('<I', d, 0x20)
        shentsize, shnum, shstrndx = struct.unpack_from('<HHH', d, 0x2E)
        self.sections = []
        for i in range(shnum):
            self.sections.append(struct.unpack_from('<IIIIIIIIII', d, shoff + i * shentsize))
        self.symbols = []   # (name, value, size, type)
        for s in self.sections:
            if s[1] != 2:   # SHT_SYMTAB
                continue
            strtab = self.sections[s[6]]
            for off in range(s[4], s[4] + s[5], 16):
                name, value, size, info, _, shndx = struct.unpack_from('<IIIBBH', d, off)
                start = strtab[4] + name
                text = d[start:d.index(b'\0', start)].decode('latin-1')
                self.symbols.append((text, value, size, info & 15))

    def functions(self):
        return {value: name for name, value, size, kind in self.symbols if kind == 2}

    def address(self, name):
        for n, value, _, _ in self.symbols:
            if n == name:
                return value
        raise KeyError(name)

    def halfword(self, address):
        for s in self.sections:
            if s[1] == 1 and s[2] & 2 and s[3] <= address < s[3] + s[5]:
                return struct.unpack_from('<H', self.data, s[4] + address - s[3])[0]
        return 0


def base_name(name):
    """A function's name as C has it: no leading '_', no clone suffix."""
    name = name.lstrip('_') if name.startswith('_') else name
    return name.split('.')[0]


def program_function(name):
    return re.match(r'^_(func_\d+|main)(\..*)?$', name) is not None


# ------------------------------------------------------------ trace truth

def trace_truth(elf_path, out_path):
    """Runs the build in the reference simulator with an instruction trace
    and writes, for each arrival at a function of the program (and at
    transparent_crc), the call chain, the instructions the function ran at
    its own level, its return address and whether a break of another
    arrival lies before its return (or, for the second return, before its
    caller's)."""
    elf = Elf(elf_path)
    entries = elf.functions()
    breaks = {a for a, n in entries.items() if program_function(n) or n == '_transparent_crc'}
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, 'trace.txt')
        subprocess.run([os.path.join(V850_BIN, 'v850-elf-run')] + SIM_MEMORY +
                       ['--trace-insn', '--trace-alu', '--trace-file', trace, elf_path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        # Each instruction with the value of r6 before it (from the
        # results the trace shows of the instructions that write r6).
        insns = []
        r6 = None
        line_re = re.compile(r'0x([0-9a-f]+) (\S+)\s*([^-]*)')
        with open(trace) as f:
            for line in f:
                m = line_re.search(line)
                if not m:
                    continue
                if line.startswith('insn:'):
                    insns.append((int(m.group(1), 16), m.group(2), m.group(3).strip(), r6))
                elif line.startswith('alu:'):
                    dest = m.group(3).replace(' ', '').split(',')[-1]
                    v = re.search(r'::\s*0x([0-9a-f]+)', line)
                    if dest == 'r6':
                        r6 = int(v.group(1), 16) if v else None

    class Frame:
        def __init__(self, func, ret):
            self.func, self.ret = func, ret
            self.popped_at = None   # arrivals counted when it returned
            self.arrival = None

    stack = [Frame('_start', None)]
    arrivals = []
    counts = {}
    for i in range(len(insns) - 1):
        pc, mnem, ops, _ = insns[i]
        nxt = insns[i + 1][0]
        top = stack[-1]
        # The instructions a function runs at its own level, for P: they end
        # at a call that P would not step over (a JMP through a register).
        if top.arrival is not None and top.arrival['open']:
            top.arrival['steps'].append(pc)
        pushed = False
        if nxt in entries and mnem in ('jarl', 'jr', 'jmp'):
            if mnem == 'jarl':
                ret = pc + (6 if elf.halfword(pc) & 0xFFE0 == 0x02E0 else 4)
                stack.append(Frame(entries[nxt], ret))
                pushed = True
            elif mnem == 'jmp' and i >= 2 and insns[i - 1][1] == 'add' and insns[i - 1][2].replace(' ', '').startswith('4,r31') \
                    and insns[i - 2][1] == 'jarl':
                if top.arrival is not None:
                    top.arrival['open'] = False
                stack.append(Frame(entries[nxt], pc + 2))
                pushed = True
            else:   # a jump to a function: a tail call (or the jump into a
                # shared epilogue), in the caller's place
                if top.arrival is not None:
                    top.arrival['open'] = False
                    top.arrival['nested'] |= nxt in breaks
                f = Frame(entries[nxt], top.ret)
                f.arrival = top.arrival if nxt not in breaks else None
                stack[-1] = f
                top.popped_at = len(arrivals)
                pushed = True
        elif top.ret is not None and nxt == top.ret and mnem in ('jmp', 'dispose', 'jr', 'ctret', 'reti'):
            top.popped_at = len(arrivals)
            if top.arrival is not None:
                top.arrival['open'] = False
            stack.pop()
        if pushed and nxt in breaks:
            for f in stack[1:-1]:
                if f.arrival is not None:
                    f.arrival['nested'] = True
            name = entries[nxt]
            counts[base_name(name)] = counts.get(base_name(name), 0) + 1
            a = {'index': len(arrivals) + 1, 'address': nxt, 'func': name, 'ordinal': counts[base_name(name)],
                 'chain': [f.func for f in stack[1:]], 'rets': [f.ret for f in stack[1:]],
                 'steps': [], 'open': True, 'nested': False, 'frame': stack[-1],
                 'caller': stack[-2] if len(stack) > 2 else None, 'r6': insns[i + 1][3],
                 'last': [p for p, _, _, _ in insns[max(0, i - TRACE_CHECKED + 1):i + 1]]}
            stack[-1].arrival = a
            arrivals.append(a)
    with open(out_path, 'w') as out:
        out.write('# Arrivals at the functions of the program in the reference simulator: index, address,\n'
                  '# function, its ordinal among that function\'s arrivals, the chain from main, the return\n'
                  '# addresses (the last the function\'s own), its first instructions at its own level,\n'
                  '# whether another arrival comes before its return, and the caller\'s return address when\n'
                  '# no arrival comes between the two returns, r6 (a first argument) at the arrival, and the\n'
                  '# addresses of the last instructions run before it, oldest first.\n')
        out.write('counts ' + ' '.join(f'{k}={v}' for k, v in sorted(counts.items())) + '\n')
        out.write('crc ' + ' '.join('-' if a['r6'] is None else format(a['r6'], 'X')
                                    for a in arrivals if a['func'] == '_transparent_crc') + '\n')
        for a in arrivals[:MAX_ARRIVALS]:
            caller = a['caller']
            frame = a['frame']
            ret2 = '-'
            if not a['nested'] and caller is not None and caller.ret is not None and \
                    caller.popped_at is not None and caller.popped_at == frame.popped_at:
                ret2 = f'{caller.ret:X}'
            out.write(f"A {a['index']} {a['address']:X} {a['func']} {a['ordinal']} "
                      f"{','.join(a['chain'])} {','.join(f'{r:X}' for r in a['rets'])} "
                      f"{','.join(f'{p:X}' for p in a['steps'][:8]) or '-'} {int(a['nested'])} {ret2} "
                      f"{'-' if a['r6'] is None else format(a['r6'], 'X')} "
                      f"{','.join(f'{p:X}' for p in a['last']) or '-'}\n")
    return len(insns), counts


def read_truth(path):
    counts, arrivals, crc = {}, [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w or w[0] == '#':
                continue
            if w[0] == 'crc':
                crc = [None if x == '-' else int(x, 16) for x in w[1:]]
            elif w[0] == 'counts':
                counts = {k: int(v) for k, v in (x.split('=') for x in w[1:])}
            elif w[0] == 'A':
                arrivals.append({'index': int(w[1]), 'address': int(w[2], 16), 'func': w[3], 'ordinal': int(w[4]),
                                 'chain': w[5].split(','), 'rets': [int(x, 16) for x in w[6].split(',')],
                                 'steps': [] if w[7] == '-' else [int(x, 16) for x in w[7].split(',')],
                                 'nested': w[8] == '1', 'ret2': None if w[9] == '-' else int(w[9], 16),
                                 'r6': None if len(w) < 11 or w[10] == '-' else int(w[10], 16),
                                 'last': [] if len(w) < 12 or w[11] == '-' else [int(x, 16) for x in w[11].split(',')]})
    return counts, arrivals, crc


# --------------------------------------------------------------- building

def tool(name):
    return os.path.join(V850_BIN, name)


def compile_build(dir_, name, build):
    bname, cpu, level, debug = build
    dir_ = os.path.abspath(dir_)
    src = os.path.join(dir_, name + '.c')
    elf = os.path.join(dir_, f'{name}_{bname}.elf')
    # No builder directory in the debug information: the program's folder and
    # the run-time's are /src.
    prefix = [f'-fdebug-prefix-map={dir_}=/src', f'-fdebug-prefix-map={RUNTIME}=/src']
    flags = [cpu, '-' + level] + COMMON + debug + prefix + \
        ['-I' + os.path.join(RUNTIME, 'include'), '-I' + os.path.join(RUNTIME, 'libc'), '-I' + CSMITH_INCLUDE]
    with tempfile.TemporaryDirectory() as tmp:
        objs = []
        for s, extra in ((src, []), (os.path.join(RUNTIME, 'runtime.c'), []),
                         (os.path.join(RUNTIME, 'libc.c'), ['-fno-builtin', '-fno-tree-loop-distribute-patterns']),
                         (os.path.join(RUNTIME, 'crt0.S'), [])):
            o = os.path.join(tmp, os.path.basename(s) + '.o')
            subprocess.run([tool('v850-elf-gcc')] + flags + extra + ['-c', s, '-o', o], check=True, cwd=dir_)
            objs.append(o)
        # crt0 first: _start at address 0.
        objs = objs[-1:] + objs[:-1]
        subprocess.run([tool('v850-elf-gcc')] + flags + LDFLAGS + ['-o', elf] + objs + ['-lgcc'], check=True,
                       cwd=dir_)
    return elf


def native_list(dir_, name, out_path=None):
    """Builds the program for the host and lists each hashed global as
    'NAME VALUE', array indices filled in."""
    src = os.path.join(dir_, name + '.c')
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, 'native')
        subprocess.run(['gcc', '-w', '-O0', '-DNO_LONGLONG', '-I' + os.path.join(RUNTIME, 'include'),
                        '-I' + CSMITH_INCLUDE, src, os.path.join(RUNTIME, 'runtime.c'), '-o', exe], check=True)
        out = subprocess.run([exe, '1'], capture_output=True, text=True, timeout=60).stdout
    rows = []
    pending = []   # the rows an index line names: every one since the last
    for line in out.splitlines():
        if line.startswith('crc '):
            _, n, v = line.split()
            rows.append([n, int(v)])
            pending.append(rows[-1])
        elif line.startswith('index = ') and rows:
            indices = re.findall(r'\[(\d+)\]', line)
            for row in pending:
                parts = re.split(r'\[[ijk]\]', row[0])
                n = parts[0]
                for idx, rest in zip(indices, parts[1:]):
                    n += f'[{idx}]' + rest
                row[0] = n
            pending = []
    if out_path:
        with open(out_path, 'w') as f:
            for n, v in rows:
                f.write(f'{n} {v}\n')
    return rows


def read_native(path):
    rows = []
    with open(path) as f:
        for line in f:
            n, v = line.split()
            rows.append((n, int(v)))
    return rows


def build_program(dir_, name, dwarf3=False):
    native_list(dir_, name, os.path.join(dir_, name + '.native'))
    for b in builds(dwarf3):
        elf = compile_build(dir_, name, b)
        trace_truth(elf, elf[:-4] + '.truth')


def generate(dir_, seeds, want=None, dwarf3=False, log=print):
    """Runs Csmith for the seeds, keeps the programs that end quickly and
    call enough functions, builds them; returns the names kept."""
    os.makedirs(dir_, exist_ok=True)
    kept = []
    for seed in seeds:
        if want is not None and len(kept) >= want:
            break
        name = f'gen_{seed}'
        src = os.path.join(dir_, name + '.c')
        if not os.path.exists(src):
            # (Csmith writes platform.info where it runs: in the work folder.)
            subprocess.run(['csmith', '--seed', str(seed)] + CSMITH_OPTIONS + ['-o', os.path.abspath(src)],
                           check=True, stdout=subprocess.DEVNULL, cwd=dir_)
        try:
            elf = compile_build(dir_, name, ('e2_O0', '-mv850e2', 'O0', DWARF2))
            sim = subprocess.run([tool('v850-elf-run')] + SIM_MEMORY + ['-p', '-v', elf], capture_output=True,
                                 text=True, timeout=5)
            m = re.search(r'exec:\s+([\d,]+)', sim.stdout + sim.stderr)
            count = int(m.group(1).replace(',', '')) if m else None
            # (The simulator may crash after printing its figures.)
            if count is None or count > MAX_INSTRUCTIONS:
                raise RuntimeError(f'runs too long or fails ({count} instructions)')
            _, counts = trace_truth(elf, elf[:-4] + '.truth')
            own = [f for f in counts if f.startswith('func_')]
            if len(own) < MIN_FUNCTIONS:
                raise RuntimeError(f'calls {len(own)} functions')
            if not native_list(dir_, name):
                raise RuntimeError('hashes nothing')
        except (RuntimeError, subprocess.SubprocessError) as e:
            log(f'seed {seed}: skipped: {e}')
            for f in os.listdir(dir_):
                if f == name + '.c' or f.startswith(name + '_') or f.startswith(name + '.'):
                    os.remove(os.path.join(dir_, f))
            continue
        build_program(dir_, name, dwarf3)
        log(f'seed {seed}: kept')
        kept.append(name)
    return kept


# --------------------------------------------------------------- checking

def program_source_locals(src):
    """The scalar locals declared at each function's top level: function ->
    [name]."""
    out = {}
    func = None
    with open(src) as f:
        for line in f:
            m = re.match(r'^(?:static )?[\w ]+?\**\s*(func_\d+|main)\s*\(', line)
            if m and not line.rstrip().endswith(';'):
                func = m.group(1)
                out[func] = []
                continue
            if line.startswith('}'):
                func = None
                continue
            if func:
                m = re.match(r'^    (?:const )?(?:volatile )?u?int(?:8|16|32)_t (?:const )?(?:volatile )?(l_\d+)'
                             r'(?: = [^;]*)?;', line)
                if m:
                    out[func].append(m.group(1))
    return out


class Session:
    """One run of delvaro-cli over a command file; answers by command."""

    def __init__(self, cli, elf, src, commands, keep=None):
        self.commands = commands
        self.tmp = tempfile.mkdtemp(prefix='gentest_')
        with open(os.path.join(self.tmp, 'DLVV850E2T.CFG'), 'w') as f:
            f.write(CONFIG)
        shutil.copy(elf, os.path.join(self.tmp, 'PROG.ELF'))
        shutil.copy(src, os.path.join(self.tmp, os.path.basename(src)))
        with open(os.path.join(self.tmp, 'cmds.txt'), 'w') as f:
            f.write('\n'.join(commands) + '\n')
        env = dict(os.environ, HVXSIM_MODE='step:1000')
        with open(os.path.join(self.tmp, 'cmds.txt')) as stdin:
            r = subprocess.run(['timeout', '300', cli, '-XG', 'PROG.ELF'], stdin=stdin, capture_output=True,
                               cwd=self.tmp, env=env)
        out = r.stdout.decode('utf-8', 'replace').replace('\r', '')
        self.out = ''.join(c for c in out if c not in '\ufffd')
        self.err = r.stderr.decode('utf-8', 'replace')
        if keep:
            shutil.copy(os.path.join(self.tmp, 'cmds.txt'), keep)
        shutil.rmtree(self.tmp, ignore_errors=True)
        # The answer of each command: from its echo to the next prompt.
        self.answers = []
        pos = 0
        for c in commands:
            at = self.out.find('>' + c + '\n', pos)
            if at < 0:
                self.answers.append(None)
                continue
            start = at + len(c) + 2
            end = self.out.find('\n>', start)
            end = len(self.out) if end < 0 else end
            self.answers.append(self.out[start:end])
            pos = start


def registers(answer):
    """PC and r0..r31 from the register lines of an answer."""
    regs = {}
    if answer is None:
        return regs
    for line in answer.splitlines():
        m = re.match(r'^R\s*(\d+)-\s*(\d+):(.*)$', line)
        if m:
            for i, w in enumerate(m.group(3).split()):
                regs[int(m.group(1)) + i] = int(w, 16)
        m = re.match(r'^\s*PC:([0-9A-F]+)', line)
        if m:
            regs['pc'] = int(m.group(1), 16)
    return regs


def frames(answer):
    """K's lines: [(function, {argument: value text})], outermost first."""
    out = []
    if answer is None:
        return out
    for line in answer.splitlines():
        m = re.match(r'^ (\S+?)(?:\+[0-9A-F]+)?\((.*)\)\s*$', line)
        if not m:
            continue
        args = {}
        for part in re.split(r',(?=\w+=)', m.group(2)):
            if '=' in part:
                k, v = part.split('=', 1)
                args[k] = v
        out.append((base_name(m.group(1)), args))
    return out


def traced_fetches(answer):
    """The instruction addresses of TD's listing, oldest first."""
    if answer is None:
        return []
    return [int(m.group(1), 16) for m in re.finditer(r'^\s*-?\d+\s+([0-9A-F]{8})\s+[0-9A-F]{4,8}\s', answer, re.M)]


def shown_value(answer):
    """What `?` showed: ('value', text without addresses), ('unavailable',
    text) or ('error', text)."""
    if answer is None:
        return ('error', '<no answer>')
    text = '\n'.join(l for l in answer.splitlines() if l.strip() and not l.startswith(('  0', '=>')))
    text = text.strip()
    if not text.startswith('('):
        return ('error', text)
    if '????' in text or 'not available' in text.lower():
        return ('unavailable', text)
    return ('value', re.sub(r'[*@][0-9A-F]{8}', '<address>', text))


def shown_number(text):
    """The decimal number before ' (0x' in a full-mode value."""
    m = re.search(r'(-?\d+) \(0x[0-9a-fA-F]+\)\s*$', text)
    return int(m.group(1)) if m else None


class Results:
    def __init__(self):
        self.stops = self.values = self.frames = self.returns = self.traces = 0
        self.mismatches = []   # (program, build, check, text, command line)
        self.compiler = []
        self.wrong_globals = []   # (program, build, name, passed the native value)
        self.right_globals = set()

    def mismatch(self, program, build, check, text, repro):
        self.mismatches.append((program, build, check, text, repro))


def repro_line(dir_, program, build, cli):
    return (f'python3 tools/gentest.py check {dir_} --only {program}_{build} --keep-commands '
            f'/tmp/{program}_{build}.cmds  (the commands it gave: HVXSIM_MODE=step:1000 delvaro-cli '
            f'-XG {program}_{build}.elf <{program}_{build}.cmds, with DLVV850E2T.CFG as in the script)')


def check_build(dir_, program, build, cli, res, limit, keep=None, log=print):
    """Runs one build; returns what the value comparison needs: arrival
    (function, ordinal) -> (frames, {(frame index, local): shown})."""
    elf_path = os.path.join(dir_, f'{program}_{build}.elf')
    src = os.path.join(dir_, program + '.c')
    elf = Elf(elf_path)
    counts, arrivals, reference = read_truth(elf_path[:-4] + '.truth')
    natives = read_native(os.path.join(dir_, program + '.native'))
    locals_of = program_source_locals(src)
    entries = elf.functions()
    bps = sorted(a for a, n in entries.items() if program_function(n))
    if len(bps) > 13:
        # Fifteen break points at most: the trace's arrivals would not match.
        log(f'{program} {build}: {len(bps)} functions, more than the break points: no frames checked')
        bps, limit = [], 0
    crc = elf.address('_transparent_crc')
    exit_point = elf.address('_exit_point')
    main = elf.address('_main')
    repro = repro_line(dir_, program, build, cli)

    cmds = [f'BP {a:X}' for a in bps] + [f'BP {crc:X}', f'BP {exit_point:X}']
    plan = []   # (kind, arrival, command index, extra)

    def add(kind, a, c, extra=None):
        plan.append((kind, a, len(cmds), extra))
        cmds.append(c)

    for a in arrivals[:limit]:
        add('go', a, 'G')
        add('pc', a, 'R')
        add('k', a, 'K')
        if a['last']:
            # The trace's newest frames (TD's listing, then its end).
            add('trace', a, 'TD', a['last'])
            cmds.append(f'L -{len(a["last"]) - 1},0')
            cmds.append('Q')
        for fi, (fname, ret) in enumerate(zip(a['chain'][:-1], a['rets'][1:])):
            for l in locals_of.get(base_name(fname), [])[:6]:
                add('local', a, f'? {l},{ret:X}', (fi, l))
        steps = a['steps']
        if not a['nested'] and len(steps) > 2 and base_name(a['func']) != 'transparent_crc':
            n = min(4, len(steps) - 2)
            add('step', a, f'P {n}', steps[n])
            add('steppc', a, 'R', steps[n])
            add('k2', a, 'K')
            add('return', a, 'G @')
            add('returnpc', a, 'R', a['rets'][-1])
            if a['ret2'] is not None:
                add('return2', a, 'G @')
                add('return2pc', a, 'R', a['ret2'])
    # The globals from a fresh start (the load clears the break points), so
    # that a run the frames left off its trace does not shift them.
    cmds.append('L PROG.ELF')
    cmds.append(f'BP {crc:X}')
    cmds.append(f'BP {exit_point:X}')
    for i, (n, v) in enumerate(natives):
        add('crcgo', i, 'G')
        add('crcpc', i, 'R', v)
        add('global', i, f'? {n},{main:X}', (n, v))
    s = Session(cli, elf_path, src, cmds, keep)
    first_mismatch = len(res.mismatches)
    if s.answers and all(x is None for x in s.answers[-3:]):
        res.mismatch(program, build, 'run', 'delvaro-cli ended early: ' + s.out[-300:].replace('\n', ' | '), repro)

    seen = {}
    lost = None   # the arrival where the run left the trace
    passed = None
    for kind, a, ci, extra in plan:
        ans = s.answers[ci]
        if kind in ('go', 'pc', 'k', 'trace', 'local', 'step', 'steppc', 'k2', 'return', 'returnpc', 'return2',
                    'return2pc'):
            if lost is not None:
                continue
            key = (base_name(a['func']), a['ordinal'])
            where = f"arrival {a['index']} ({a['func']})"
            if kind == 'pc':
                res.stops += 1
                pc = registers(ans).get('pc')
                if pc != a['address']:
                    res.mismatch(program, build, 'arrivals',
                                 f'{where}: the run stopped at {pc if pc is None else hex(pc)}, '
                                 f'the trace arrived at {a["address"]:#x}', repro)
                    lost = a
            elif kind in ('k', 'k2'):
                fr = frames(ans)
                got = [f for f, _ in fr]
                want = [base_name(f) for f in a['chain']]
                res.frames += 1
                if got != want:
                    res.mismatch(program, build, 'frames',
                                 f'{where}{" after P" if kind == "k2" else ""}: K lists {",".join(got) or "nothing"}, '
                                 f'the trace {",".join(want)}', repro)
                if kind == 'k':
                    seen.setdefault(key, [None, {}])[0] = fr
            elif kind == 'trace':
                got = traced_fetches(ans)
                res.traces += 1
                # (A trace shorter than the stretch compares what it holds.)
                want = extra[-len(got):] if got else extra
                if not got or got != want:
                    res.mismatch(program, build, 'trace',
                                 f'{where}: the trace ends with {",".join(f"{p:X}" for p in got) or "nothing"}, '
                                 f'the reference ran {",".join(f"{p:X}" for p in extra)}', repro)
            elif kind == 'local':
                seen.setdefault(key, [None, {}])[1][extra] = shown_value(ans)
            elif kind in ('steppc', 'returnpc', 'return2pc'):
                pc = registers(ans).get('pc')
                check = {'steppc': 'step', 'returnpc': 'return', 'return2pc': 'return2'}[kind]
                res.returns += 1
                if pc != extra:
                    what = {'step': 'P', 'return': 'G @', 'return2': 'the second G @'}[check]
                    res.mismatch(program, build, check,
                                 f'{where}: {what} stopped at {pc if pc is None else hex(pc)}, '
                                 f'the trace went to {extra:#x}', repro)
                    lost = a
        elif kind == 'crcpc':
            regs = registers(ans)
            res.stops += 1
            if regs.get('pc') != crc:
                res.mismatch(program, build, 'global', f'call {a + 1} of transparent_crc: the run stopped at '
                             f'{regs.get("pc")}, not in transparent_crc', repro)
                break
            passed = regs.get(6)
            if passed != extra % (1 << 32):
                text = f'call {a + 1} of transparent_crc: the program passed {passed}, the native build {extra}'
                if a < len(reference) and reference[a] == passed:
                    # The reference simulator runs the same code to the same
                    # value: the compiled code differs from C, not the target.
                    res.compiler.append((program, build, 'native', text + '; the reference simulator passes '
                                         f'{passed} too (the compiled code computes it)', repro))
                else:
                    res.mismatch(program, build, 'native', text + f'; the reference simulator passes '
                                 f'{reference[a] if a < len(reference) else "?"}', repro)
        elif kind == 'global':
            name, _ = extra
            res.values += 1
            kind_, text = shown_value(ans)
            n = shown_number(text) if kind_ == 'value' else None
            if passed is None:
                continue
            if kind_ == 'value' and n is not None and n % (1 << 32) != passed and \
                    passed != extra[1] % (1 << 32):
                # The compiled code does not compute C's value here (the
                # native mismatch above): its memory is no reference. The
                # reference simulator says whether the code or the target.
                if a < len(reference) and reference[a] == passed:
                    res.compiler.append((program, build, 'global', f'? {name}: {n}; the compiled program passed '
                                         f'{passed} where C gives {extra[1]}, as on the reference simulator',
                                         repro))
            elif kind_ == 'unavailable':
                pass   # allowed: the compiler may keep a global nowhere
            elif kind_ != 'value' or n is None:
                res.mismatch(program, build, 'global-error', f'? {name}: "{text}", the program passed {passed}',
                             repro)
            elif n % (1 << 32) != passed:
                res.mismatch(program, build, 'global', f'? {name}: {n}, the program passed {passed}', repro)
                res.wrong_globals.append((program, build, name, passed == extra[1] % (1 << 32)))
            else:
                res.right_globals.add((program, build, name))
    # An instruction no CPU decodes that the reference simulator ran past: the
    # assembler of this tool chain writes set1/clr1/not1/tst1 with lo() of an
    # odd address as a split offset (the address's bit 0 in bit 5 of the first
    # half word); the simulator takes it as the illegal opcode it is.
    if 'illegal instruction' in s.err and len(res.mismatches) > first_mismatch:
        bad = undecodable_instructions(elf_path)
        if bad:
            for m in res.mismatches[first_mismatch:]:
                res.compiler.append((m[0], m[1], m[2], m[3] + f'; the program runs an instruction the tool chain '
                                     f'encoded wrongly (at {bad[0]:#x}, which no CPU decodes)', m[4]))
            del res.mismatches[first_mismatch:]
    return seen, counts


def undecodable_instructions(elf_path):
    """Addresses in .text where the disassembler finds no instruction."""
    out = subprocess.run([tool('v850-elf-objdump'), '-d', '-j', '.text', elf_path], capture_output=True,
                         text=True).stdout
    return [int(m.group(1), 16) for m in re.finditer(r'^\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} )+\s*\.(?:long|short|word)',
                                                          out, re.M)]


def compare_values(program, build, base, mine, counts_base, counts_mine, res, repro):
    """The callers' arguments and locals at the same arrival: what `build`
    shows must be what the -O0 build shows, or not available."""
    for key, (fr, locals_) in mine.items():
        func = key[0]
        if counts_base.get(func) != counts_mine.get(func) or key not in base:
            continue
        bfr, blocals = base[key]
        if fr is None or bfr is None:
            continue
        where = f'{func} arrival {key[1]}'
        # Callers matched by name in order (inlined callers are missing).
        j = 0
        for i, (fname, args) in enumerate(fr[:-1]):
            while j < len(bfr) - 1 and bfr[j][0] != fname:
                j += 1
            if j >= len(bfr) - 1:
                break
            for arg, v in args.items():
                bv = bfr[j][1].get(arg)
                if bv is None or '????' in bv or re.match(r'^[*@]', bv):
                    continue
                res.values += 1
                if '????' not in v and v != bv:
                    res.mismatch(program, build, 'args', f'{where}: {fname} {arg}={v}, at -O0 {arg}={bv}', repro)
            for (fi, l), shown in locals_.items():
                if fi != i:
                    continue
                bshown = blocals.get((j, l))
                if bshown is None or bshown[0] != 'value':
                    continue
                res.values += 1
                if shown[0] == 'value' and shown[1] != bshown[1]:
                    res.mismatch(program, build, 'locals', f'{where}: {fname} ? {l}: {shown[1]}, at -O0 {bshown[1]}',
                                 repro)
                elif shown[0] == 'error':
                    res.mismatch(program, build, 'locals-error', f'{where}: {fname} ? {l}: "{shown[1]}", '
                                 f'at -O0 {bshown[1]}', repro)
            j += 1


def read_expected(path):
    rows = []
    if path:
        with open(path) as f:
            for line in f:
                line = line.split('#', 1)[0].strip()
                if line:
                    w = line.split(None, 3)
                    rows.append((w[0], w[1], w[2], w[3] if len(w) > 3 else ''))
    return rows


def expected_row(rows, m):
    for r in rows:
        if all(p == '*' or p == v for p, v in zip(r[:3], m[:3])):
            return r
    return None


def check(dir_, cli, limit, expected, only=None, keep=None, dwarf3=False, log=print):
    res = Results()
    programs = sorted(f[:-2] for f in os.listdir(dir_) if re.match(r'^gen_\d+\.c$', f))
    done = 0
    for program in programs:
        per_cpu = {}
        for b in builds(dwarf3):
            name = b[0]
            if only and f'{program}_{name}' != only:
                continue
            if not os.path.exists(os.path.join(dir_, f'{program}_{name}.elf')):
                continue
            seen, counts = check_build(dir_, program, name, cli, res, limit, keep, log)
            done += 1
            per_cpu[name] = (seen, counts)
        for name, (seen, counts) in per_cpu.items():
            cpu = name.split('_')[0]
            base = per_cpu.get(f'{cpu}_O0')
            if base and name != f'{cpu}_O0':
                compare_values(program, name, base[0], seen, base[1], counts, res,
                               repro_line(dir_, program, name, cli))
    # A global that the optimised build shows wrong, though the program
    # passed the right value and the -O0 build of the CPU shows it right: the
    # code keeps the value elsewhere at the call while the debug information
    # names only the variable's address (GCC writes no location list for a
    # global): the compiler's.
    for program, build, name, native_ok in res.wrong_globals:
        base = build.split('_')[0] + '_O0'
        if native_ok and (program, base, name) in res.right_globals:
            for m in res.mismatches:
                if m[:3] == (program, build, 'global') and m[3].startswith(f'? {name}:'):
                    res.mismatches.remove(m)
                    res.compiler.append((m[0], m[1], m[2], m[3] + f'; at -O0 ? {name} shows it: the value is not '
                                         'in the variable\'s home at the call, which is all its debug information '
                                         'names', m[4]))
                    break
    rows = read_expected(expected)
    unexpected = []
    known = {}
    for m in res.mismatches:
        r = expected_row(rows, m)
        if r:
            known[r] = known.get(r, 0) + 1
        else:
            unexpected.append(m)
    log(f'{len(programs) if not only else 1} programs, {done} builds: {res.stops} stops, {res.values} values, '
        f'{res.frames} frames, {res.returns} steps and returns, {res.traces} traces checked; {len(res.mismatches)} mismatches '
        f'({len(res.mismatches) - len(unexpected)} expected, {len(unexpected)} not); '
        f'{len(res.compiler)} the compiler\'s')
    kinds = {}
    for m in res.mismatches:
        kinds[m[2]] = kinds.get(m[2], 0) + 1
    for k, v in sorted(kinds.items()):
        log(f'  {k}: {v}')
    for r, v in known.items():
        log(f'expected: {r[0]} {r[1]} {r[2]} ({v}): {r[3]}')
    for r in rows:
        if r not in known and (not only or f'{r[0]}_{r[1]}' == only):
            log(f'no longer seen (delete the row when its fix has landed): {r[0]} {r[1]} {r[2]}')
    for m in unexpected:
        log(f'MISMATCH {m[0]} {m[1]} {m[2]}: {m[3]}\n  reproduce: {m[4]}')
    for m in res.compiler:
        log(f'COMPILER {m[0]} {m[1]} {m[2]}: {m[3]}\n  reproduce: {m[4]}')
    return res, unexpected


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest='command', required=True)
    g = sub.add_parser('generate')
    g.add_argument('dir')
    g.add_argument('seeds', nargs='+', type=int)
    g.add_argument('--dwarf3', action='store_true')
    b = sub.add_parser('build')
    b.add_argument('dir')
    b.add_argument('names', nargs='*')
    b.add_argument('--dwarf3', action='store_true')
    c = sub.add_parser('check')
    c.add_argument('dir')
    r = sub.add_parser('run')
    r.add_argument('dir')
    r.add_argument('first', type=int)
    r.add_argument('count', type=int)
    r.add_argument('--dwarf3', action='store_true')
    for x in (c, r):
        x.add_argument('--cli', default=os.path.join(ROOT, 'build', 'bin', 'delvaro-cli'))
        x.add_argument('--arrivals', type=int, default=60, help='arrivals checked per build')
        x.add_argument('--expected', help='the table of expected mismatches')
        x.add_argument('--only', help='one build: PROGRAM_BUILD')
        x.add_argument('--keep-commands', help='write the command file of the (last) run here')
    c.add_argument('--dwarf3', action='store_true')
    a = p.parse_args()
    if a.command == 'generate':
        generate(a.dir, a.seeds, dwarf3=a.dwarf3)
        return 0
    if a.command == 'build':
        names = a.names or sorted(f[:-2] for f in os.listdir(a.dir) if re.match(r'^gen_\d+\.c$', f))
        for n in names:
            build_program(a.dir, n, a.dwarf3)
        return 0
    if a.command == 'run':
        generate(a.dir, range(a.first, a.first + 50 * a.count), want=a.count, dwarf3=a.dwarf3)
    cli = os.path.abspath(a.cli)
    _, unexpected = check(a.dir, cli, a.arrivals, a.expected, a.only, a.keep_commands, a.dwarf3)
    return 1 if unexpected else 0


if __name__ == '__main__':
    sys.exit(main())
