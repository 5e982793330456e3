/* File-scope variables of optimised code and the bit fields of a packed
   structure. Optimised, the compiler folds the statics that are only read
   into their uses: a scalar keeps its value in the debug information, an
   array or structure whose elements are read by constant indexes is kept
   nowhere, and a constant one keeps its bytes in the debug information. shared is declared here and defined in filescope_b.c. The packed
   structure's fields b and w run on past their storage units (w over five
   bytes). main writes what it read into truth[] and calls stop(1). */
#define NOINLINE __attribute__((noinline))

struct pair {
    int x;
    short y;
};

#pragma pack(push, 1)
struct packed {
    signed a : 20;
    unsigned b : 27;
    short c;
    signed d : 9;
    unsigned e : 3;
    unsigned w : 31;
    signed f : 5;
    unsigned char tail;
};
#pragma pack(pop)

static int limit = 7;
static const short scale = -3;
static int table[3] = {4, 5, 6};
static struct pair origin = {1, 2};
static const struct pair corner = {-4, 9};
static const int steps[5] = {10, 20, 30, 40, 50};
static const char word[6] = "delta";
static int counter;
extern int shared;

struct packed bits = {-5, 100000, 7, -100, 5, 0x5A5A5A5A, -9, 0xEE};
volatile int truth[16];
volatile int sink;

NOINLINE void stop(int id) { sink = id; }

int main(void) {
    counter += limit * scale + table[1] + origin.y + shared + corner.x + steps[3] + word[2];
    truth[0] = bits.a;
    truth[1] = bits.b;
    truth[2] = bits.c;
    truth[3] = bits.d;
    truth[4] = bits.e;
    truth[5] = bits.w;
    truth[6] = bits.f;
    truth[7] = bits.tail;
    truth[8] = counter;
    stop(1);
    return counter + sink;
}
