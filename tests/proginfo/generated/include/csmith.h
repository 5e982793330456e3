/* The run-time of the generated programs, found before the generator's own
   header of this name: the checksum functions are ordinary functions of
   runtime.c, out of line, so that every global's value goes through a real
   call of transparent_crc(value, name, flag), where a debugger can stop and
   compare. The generator's safe-arithmetic helpers come from its own headers
   (random_inc.h) as they are. */
#ifndef GENERATED_RUNTIME_H
#define GENERATED_RUNTIME_H

#ifdef RUNTIME_ONLY
#include <stdint.h>
#else
#include <string.h>
#include <float.h>
#include <math.h>

#ifdef NO_PRINTF
#define NOT_PRINT_CHECKSUM
#endif
#define __STDC_LIMIT_MACROS
#include "random_inc.h"
#endif

extern uint32_t crc32_context;
void crc32_gentab(void);
/* The programs are generated without long long: a value is 32 bits. */
#ifndef NO_LONGLONG
#error "generate the programs with --no-longlong"
#endif
void transparent_crc(uint32_t value, char *name, int flag);
void transparent_crc_bytes(char *bytes, int count, char *name, int flag);

#endif
