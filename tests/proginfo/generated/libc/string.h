/* What the generated programs use of <string.h>, for the freestanding V850
   builds (bodies in libc.c). */
#ifndef GENERATED_STRING_H
#define GENERATED_STRING_H
#include <stddef.h>
void *memcpy(void *to, const void *from, size_t count);
void *memmove(void *to, const void *from, size_t count);
void *memset(void *to, int byte, size_t count);
int memcmp(const void *a, const void *b, size_t count);
int strcmp(const char *a, const char *b);
size_t strlen(const char *text);
#endif
