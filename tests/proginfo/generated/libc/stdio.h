/* What the generated programs use of <stdio.h> (bodies in libc.c): printf
   prints nothing on the target; the programs call it only when asked to list
   their checksums, which the target builds are not. */
#ifndef GENERATED_STDIO_H
#define GENERATED_STDIO_H
int printf(const char *format, ...);
int putchar(int c);
#endif
