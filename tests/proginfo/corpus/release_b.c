/* The global counter, named like a static function of release.c (linked
   first, so that the global is known when the static one is read). */
#define NOINLINE __attribute__((noinline))

extern volatile int truth[16];
extern volatile int sink;
void stop(int id);

NOINLINE int counter(int v) {
    truth[7] = v;
    stop(6);
    return v + 1 + sink;
}

NOINLINE int pick(int v) {
    int w = counter(v + 1);
    truth[8] = w;
    return w + sink;
}
