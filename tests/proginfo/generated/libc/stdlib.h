/* What the generated programs use of <stdlib.h> (bodies in libc.c). */
#ifndef GENERATED_STDLIB_H
#define GENERATED_STDLIB_H
#include <stddef.h>
void abort(void);
void exit(int status);
int abs(int value);
#endif
