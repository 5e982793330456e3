/* <assert.h> for the generated programs: a failed assertion stops the
   program in abort (libc.c). */
#ifndef GENERATED_ASSERT_H
#define GENERATED_ASSERT_H
void abort(void);
#define assert(condition) ((condition) ? (void)0 : abort())
#endif
