/* What the generated programs' safe-arithmetic helpers use of <math.h>
   (bodies in libc.c, on the compiler's soft-float routines). */
#ifndef GENERATED_MATH_H
#define GENERATED_MATH_H
float fabsf(float x);
double fabs(double x);
float ldexpf(float x, int exponent);
double ldexp(double x, int exponent);
#endif
