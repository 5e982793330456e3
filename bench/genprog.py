#!/usr/bin/env python3
"""Writes the sources of the benchmark's large program: MODULES C files of
FUNCTIONS functions each, with structs, locals, loops and calls between
modules, plus a main module that calls into every module.

Usage: genprog.py OUTDIR [MODULES [FUNCTIONS]]
"""
import os
import sys


def module_text(m, functions, modules):
    lines = [f"/* generated module {m} */", "#include \"common.h\"", ""]
    lines.append(f"struct rec{m} {{ int id; short parts[6]; unsigned char tag; struct pair where; }};")
    lines.append(f"static struct rec{m} table{m}[16];")
    lines.append(f"int total{m};")
    lines.append("")
    for f in range(functions):
        name = f"m{m}_f{f}"
        lines.append(f"int {name}(int a, int b)")
        lines.append("{")
        lines.append(f"    struct rec{m} *r = &table{m}[(a + {f}) & 15];")
        lines.append("    int sum = 0, i;")
        lines.append("    struct pair p;")
        lines.append(f"    p.x = a * {f + 3};")
        lines.append("    p.y = b - a;")
        lines.append(f"    for (i = 0; i < {2 + f % 5}; ++i) {{")
        lines.append("        int step = i * p.x + b;")
        lines.append(f"        r->parts[i % 6] = (short)(step ^ {m * 7 + f});")
        lines.append("        sum += r->parts[i % 6];")
        lines.append("    }")
        lines.append("    if (sum & 1) {")
        lines.append("        int odd = sum * 3 + 1;")
        lines.append("        r->where = p;")
        lines.append("        sum = odd >> 1;")
        lines.append("    } else {")
        lines.append(f"        sum += r->tag + {f};")
        lines.append("    }")
        if f > 0:
            lines.append(f"    sum += m{m}_f{f - 1}(a & 3, sum & 7);")
        lines.append(f"    total{m} += sum;")
        lines.append("    r->id = sum;")
        lines.append("    return sum;")
        lines.append("}")
        lines.append("")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    modules = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    functions = int(sys.argv[3]) if len(sys.argv) > 3 else 24
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "common.h"), "w") as f:
        f.write("struct pair { int x, y; };\n")
    for m in range(modules):
        with open(os.path.join(out, f"mod{m:03d}.c"), "w") as f:
            f.write(module_text(m, functions, modules))
    with open(os.path.join(out, "main.c"), "w") as f:
        f.write("#include \"common.h\"\n")
        for m in range(modules):
            f.write(f"int m{m}_f{functions - 1}(int a, int b);\n")
        # An array of 100 elements for the inspect window, one element set
        # after each module's call.
        f.write("int samples[100];\n")
        f.write("unsigned prog_main(unsigned *out)\n{\n    int sum = 0;\n")
        for m in range(modules):
            f.write(f"    sum += m{m}_f{functions - 1}({m}, sum & 255);\n")
            f.write(f"    samples[{m % 100}] = sum;\n")
        f.write("    out[0] = (unsigned)sum;\n    return 1;\n}\n")


if __name__ == "__main__":
    main()
