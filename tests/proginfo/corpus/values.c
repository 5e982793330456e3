/* float, double and long long arguments and locals, bit fields and an
   enumeration: each function writes its values into the truth arrays and
   calls stop(id), where the tests break. */
#define NOINLINE __attribute__((noinline))

struct flags {
    unsigned ready : 1;
    unsigned level : 3;
    /* Five signed bits hold -16 to 15, so a reader must sign-extend the field to show main's -7
       and -1. */
    int delta : 5;
    unsigned code : 7;
};

enum color { RED, GREEN = 5, BLUE = 9 };

volatile int truth[8];
volatile float ftruth[2];
volatile double dtruth[2];
volatile long long lltruth[2];
volatile int sink;

NOINLINE void stop(int id) { sink = id; }

/* With main's arguments r is 1.5 * 6 - 2.25 = 6.75 and q is 123456789012 / 3 + 6 = 41152263010.
   The return reads all six values after stop(), so they are still needed during the break. */
NOINLINE double mix(float f, double d, long long ll, int k) {
    double r = f * k + d;
    long long q = ll / 3 + k;
    ftruth[0] = f;
    dtruth[0] = d;
    dtruth[1] = r;
    lltruth[0] = ll;
    lltruth[1] = q;
    truth[0] = k;
    stop(1);
    return r + (double)q + f + d + (double)ll + k;
}

NOINLINE int bits(struct flags fl, enum color c) {
    /* The narrow unsigned fields promote to int, so a negative delta subtracts: table[0] with BLUE
       gives 1 + 10 - 21 + 100 + 9 = 99. */
    int sum = fl.ready + fl.level * 2 + fl.delta * 3 + fl.code + c;
    truth[0] = fl.ready;
    truth[1] = fl.level;
    truth[2] = fl.delta;
    truth[3] = fl.code;
    truth[4] = c;
    truth[5] = sum;
    stop(2);
    return sum + fl.delta + c;
}

NOINLINE int walk(const struct flags *list, int count, enum color c) {
    int i, hits = 0;
    for (i = 0; i < count; ++i) {
        if (list[i].ready) hits += list[i].level;
        /* Stops in mid-loop, after element 1 is counted: hits is 5 + 2 = 7. A count below 2 never
           reaches stop(3). */
        if (i == 1) {
            truth[0] = i;
            truth[1] = hits;
            truth[2] = c;
            stop(3);
        }
    }
    return hits + i + c;
}

int main(void) {
    struct flags table[3] = {{1, 5, -7, 100}, {1, 2, 3, 4}, {0, 7, -1, 127}};
    double r = mix(1.5f, -2.25, 123456789012LL, 6);
    int n = bits(table[0], BLUE);
    n += walk(table, 3, GREEN);
    /* bits() returned 99 - 7 + 9 = 101 and walk() 7 + 3 + 5 = 15, so n is 116. */
    truth[7] = n;
    stop(99);
    return (int)r + n;
}
