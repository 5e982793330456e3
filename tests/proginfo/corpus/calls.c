/* Calls of one to six arguments, recursion, a structure by value and by
   pointer, a static local and a loop. Each function writes its arguments and
   locals into truth[] and then calls stop(id): the tests break in stop and
   compare what the debugger shows with what the program wrote. Every value
   is used again after stop() returns, so that optimised code keeps it. */
#define NOINLINE __attribute__((noinline))

struct pt {
    int x;
    int y;
};

volatile int truth[16];
volatile int sink;

NOINLINE void stop(int id) { sink = id; }

NOINLINE int one(int a) {
    truth[0] = a;
    stop(1);
    return a * 3;
}

NOINLINE int three(int a, int b, int c) {
    int s = a * b + c;
    truth[0] = a;
    truth[1] = b;
    truth[2] = c;
    truth[3] = s;
    stop(3);
    return s + a - b + c;
}

NOINLINE int sum5(int a, int b, int c, int d, int e) {
    int s = a + b + c + d + e;
    truth[0] = a;
    truth[1] = b;
    truth[2] = c;
    truth[3] = d;
    truth[4] = e;
    truth[5] = s;
    stop(5);
    return s * a + e * b + d - c;
}

NOINLINE int six(int a, int b, int c, int d, int e, int f) {
    truth[0] = a;
    truth[1] = b;
    truth[2] = c;
    truth[3] = d;
    truth[4] = e;
    truth[5] = f;
    stop(6);
    return a - b + c - d + e - f + a * f;
}

/* Recursion that cannot become a loop: the store after the call. */
NOINLINE int depth(int n) {
    int r;
    if (n <= 1) {
        truth[0] = n;
        stop(7);
        return 1;
    }
    r = depth(n - 1);
    truth[8 + n] = r;
    return r + n;
}

NOINLINE int bypoint(struct pt p) {
    truth[0] = p.x;
    truth[1] = p.y;
    stop(8);
    return p.x * 10 + p.y;
}

NOINLINE int byptr(struct pt *p) {
    p->x += 1;
    truth[0] = p->x;
    truth[1] = p->y;
    stop(9);
    return p->x * p->y;
}

NOINLINE int counter(int step) {
    static int calls;
    int i, total = 0;
    ++calls;
    for (i = 0; i < step; ++i) total += i * calls;
    truth[0] = calls;
    truth[1] = total;
    truth[2] = step;
    stop(10);
    return total + calls * step;
}

int main(void) {
    struct pt p = {3, 4};
    int r = 0;
    r += one(7);
    r += three(2, 5, 11);
    r += sum5(1, 2, 3, 4, 5);
    r += six(10, 20, 30, 40, 50, 60);
    r += depth(4);
    r += bypoint(p);
    r += byptr(&p);
    r += counter(4);
    r += counter(5);
    truth[15] = r;
    stop(99);
    return r & 0x7F;
}
