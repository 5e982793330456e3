/* Shapes of release builds and of bugs for the unwinder and the return
   command: functions returning structures (the result's address comes
   first) and taking a structure of more than 8 bytes, a recursive function
   whose first work is clearing a global (optimised code stores r0 in the
   middle of its prologue), a line with two calls, and a frame whose saved
   return address the program overwrites. Each function writes what it got
   into truth[] and then calls stop(id) (branchy.S is a function whose
   prologue only its call-frame information describes): the tests break in stop and compare
   what the debugger shows with what the program wrote. */
#define NOINLINE __attribute__((noinline))

struct pt {
    int x;
    int y;
};

struct big {
    int a;
    int b;
    int c;
};

volatile int truth[16];
volatile int sink;
volatile int errors;
/* Set to 1 by a test: main then ends in a smashed frame. Not 0, so that
   it is loaded with the program (nothing clears .bss here). */
volatile int crash = -1;
int sq_calls;

NOINLINE void stop(int id) { sink = id; }

NOINLINE struct big mkbig(int s) {
    struct big b;
    b.a = s;
    b.b = s * 2;
    b.c = s * 3;
    truth[0] = s;
    stop(1);
    return b;
}

NOINLINE struct pt swap(struct pt p) {
    struct pt q;
    q.x = p.y;
    q.y = p.x;
    truth[0] = p.x;
    truth[1] = p.y;
    stop(2);
    return q;
}

NOINLINE int lvl4(struct big b, int k) {
    truth[0] = b.a;
    truth[1] = b.b;
    truth[2] = b.c;
    truth[3] = k;
    stop(3);
    return b.a + b.c + k;
}

NOINLINE int sq(int v) {
    sq_calls++;
    return v * v;
}

NOINLINE int eval(const char *s, int depth) {
    errors = 0;
    if (*s == 0 || depth == 0) {
        truth[0] = depth;
        stop(4);
        return 1;
    }
    return eval(s + 1, depth - 1) + sq(*s);
}

NOINLINE int vsum(int a, int b) {
    truth[0] = a;
    truth[1] = b;
    stop(5);
    return a + b;
}

NOINLINE int compute(int a, int b) {
    int r = vsum(a, b) + sq(b);
    truth[2] = r;
    return r;
}

int branchy(int n);   /* branchy.S */

NOINLINE void smash(volatile int *p, int n) {
    int i;
    for (i = 0; i < n; i++) p[i] = 0x6D707278;
}

NOINLINE int victim(void) {
    volatile int buf[2];
    smash(buf, 12);
    stop(6);
    return buf[0];
}

int main(void) {
    struct big b;
    struct pt p = {-3, 77};
    int r;
    b = mkbig(5);
    p = swap(p);
    r = lvl4(b, 9) + p.x;
    r += eval("abc", 3);
    r += compute(4, 6);
    r += branchy(3);
    if (crash > 0) r += victim();
    truth[15] = r;
    stop(99);
    return r & 0x7F;
}
