/* The sample program of the simulated target: a few functions, globals and a
   structure to run, step, break in and look at. */

struct point {
    int x;
    int y;
};

struct point path[8];
volatile int counter;
unsigned short checksum;

static int square(int v)
{
    return v * v;
}

int distance2(const struct point *a, const struct point *b)
{
    int dx = a->x - b->x;
    int dy = a->y - b->y;
    return square(dx) + square(dy);
}

int fib(int n)
{
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

void fill_path(void)
{
    int i;
    for (i = 0; i < 8; i++) {
        path[i].x = fib(i);
        path[i].y = i * 3 - 7;
    }
}

int main(void)
{
    int i, total = 0;
    fill_path();
    for (i = 1; i < 8; i++) {
        total += distance2(&path[i - 1], &path[i]);
        counter++;
    }
    checksum = (unsigned short)(total ^ 0x5A5A);
    return total & 0xFF;
}
