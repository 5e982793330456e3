/* The bodies of the library functions the generated programs use, for the
   freestanding target builds (declared by the headers in libc/). Built with
   -fno-builtin -fno-tree-loop-distribute-patterns, so that the loops below
   do not become calls of themselves. */
#include <stddef.h>
#include <string.h>
#include <stdlib.h>
#include <stdio.h>
#include <math.h>

void *memcpy(void *to, const void *from, size_t count)
{
    unsigned char *d = to;
    const unsigned char *s = from;
    while (count--)
        *d++ = *s++;
    return to;
}

void *memmove(void *to, const void *from, size_t count)
{
    unsigned char *d = to;
    const unsigned char *s = from;
    if (d < s) {
        while (count--)
            *d++ = *s++;
    } else {
        while (count--)
            d[count] = s[count];
    }
    return to;
}

void *memset(void *to, int byte, size_t count)
{
    unsigned char *d = to;
    while (count--)
        *d++ = (unsigned char)byte;
    return to;
}

int memcmp(const void *a, const void *b, size_t count)
{
    const unsigned char *p = a, *q = b;
    for (; count; count--, p++, q++)
        if (*p != *q)
            return *p < *q ? -1 : 1;
    return 0;
}

int strcmp(const char *a, const char *b)
{
    for (; *a == *b; a++, b++)
        if (*a == 0)
            return 0;
    return *(const unsigned char *)a < *(const unsigned char *)b ? -1 : 1;
}

size_t strlen(const char *text)
{
    size_t n = 0;
    while (text[n])
        n++;
    return n;
}

/* The target has no output: the programs print only when asked to. */
int printf(const char *format, ...)
{
    (void)format;
    return 0;
}

int putchar(int c)
{
    return c;
}

/* A failed assertion or an exit stops here, where a break point can catch
   it. */
void abort(void)
{
    for (;;)
        ;
}

void exit(int status)
{
    (void)status;
    abort();
}

int abs(int value)
{
    return value < 0 ? -value : value;
}

float fabsf(float x)
{
    return x < 0 ? -x : x;
}

double fabs(double x)
{
    return x < 0 ? -x : x;
}

float ldexpf(float x, int exponent)
{
    return (float)ldexp(x, exponent);
}

double ldexp(double x, int exponent)
{
    for (; exponent > 0; exponent--)
        x *= 2;
    for (; exponent < 0; exponent++)
        x /= 2;
    return x;
}
