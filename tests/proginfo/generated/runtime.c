/* The checksum of the generated programs, out of line in a unit of its own:
   every global the program computed reaches transparent_crc as a call the
   compiler cannot see through (the harness stops there and compares the
   debugger's value of the name with the value passed). Built for the target
   and for the host; the host build lists each name and value. Built with
   NO_LONGLONG as the programs are (they are generated without long long). */
#define RUNTIME_ONLY
#include "csmith.h"

#ifndef NO_PRINTF
#include <stdio.h>
#endif

uint32_t crc32_context = 0xFFFFFFFFUL;
static uint32_t crc32_tab[256];

void crc32_gentab(void)
{
    uint32_t i;
    for (i = 0; i < 256; i++) {
        uint32_t crc = i;
        int bit;
        for (bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
        crc32_tab[i] = crc;
    }
}

static void crc32_byte(uint8_t b)
{
    crc32_context = (crc32_context >> 8) ^ crc32_tab[(crc32_context ^ b) & 0xFF];
}

void transparent_crc(uint32_t value, char *name, int flag)
{
    int i;
    for (i = 0; i < 4; i++)
        crc32_byte((uint8_t)(value >> (8 * i)));
#ifndef NO_PRINTF
    if (flag)
        printf("crc %s %lu\n", name, (unsigned long)value);
#endif
}

void transparent_crc_bytes(char *bytes, int count, char *name, int flag)
{
    int i;
    for (i = 0; i < count; i++)
        crc32_byte((uint8_t)bytes[i]);
#ifndef NO_PRINTF
    if (flag)
        printf("crcbytes %s %d\n", name, count);
#endif
}
