/* Shapes of optimised code: an IPA clone with locals, an inlined call,
   variables the compiler removed (one with a constant value), a static
   function named like a global function of release_b.c, and main (in
   .text.startup when optimised). Each function writes its values into
   truth[] and calls stop(id), where the tests break. */
#define NOINLINE __attribute__((noinline))

struct req {
    int len;
    const char *name;
    int mode;
};

volatile int truth[16];
volatile int sink;
volatile int input[4] = {3, 2, 9, 5};

int pick(int v);

NOINLINE void stop(int id) { sink = id; }

/* Called with a constant mode and an argument it never uses: -O2 makes it
   handle_set.constprop.isra, an instance of an abstract routine. */
static NOINLINE int handle_set(struct req *r, int mode, int unused) {
    int len = r->len;
    int i, acc = 0;
    for (i = 0; i < len; ++i) acc += r->name[i] * (i + mode);
    truth[0] = len;
    truth[1] = acc;
    truth[2] = i;
    stop(1);
    return acc + len + i + sink;
}

static inline int scaled(int v, int by) {
    int t = v * by + input[3];
    truth[5] = t;
    stop(4);
    return t + sink;
}

/* k, ratio and big are folded to constants, gone is never computed. */
NOINLINE int folded(int a) {
    int k = 42;
    int gone = a * 3;
    double ratio = 1.5;
    long long big = 0x123456789LL;
    truth[4] = a;
    stop(3);
    return a + k + (int)(ratio * 2) + (int)(big >> 32) + scaled(a, input[1]);
}

/* A global function of release_b.c has the same name. */
static NOINLINE int counter(int v) {
    truth[6] = v;
    stop(5);
    return v * 2 + sink;
}

int main(void) {
    struct req q;
    int r;
    q.len = input[0];
    q.name = "abc";
    q.mode = 0;
    r = handle_set(&q, 2, input[2]);
    r += handle_set(&q, 2, input[3]);
    r += folded(r & 7);
    r += counter(r & 15);
    r += pick(r & 31);
    truth[15] = r;
    stop(99);
    return r & 0x7F;
}
