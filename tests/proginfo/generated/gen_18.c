/*
 * This is a RANDOMLY GENERATED PROGRAM.
 *
 * Generator: csmith 2.3.0
 * Git version: 30dccd7
 * Options:   --seed 18 --no-longlong --max-funcs 6 --max-array-dim 2 --max-array-len-per-dim 4 --max-block-depth 3 --max-struct-fields 5 --max-expr-complexity 6 -o /tmp/gt/w2/gen_18.c
 * Seed:      18
 */


#define NO_LONGLONG

#include "csmith.h"


static long __undefined;

/* --- Struct/Union Declarations --- */
#pragma pack(push)
#pragma pack(1)
struct S0 {
   int32_t  f0;
};
#pragma pack(pop)

#pragma pack(push)
#pragma pack(1)
struct S1 {
   uint8_t  f0;
   const uint32_t  f1;
   volatile struct S0  f2;
   volatile int16_t  f3;
   int32_t  f4;
};
#pragma pack(pop)

struct S2 {
   volatile signed f0 : 7;
   const uint32_t  f1;
   volatile signed f2 : 19;
   unsigned f3 : 4;
   signed f4 : 31;
};

#pragma pack(push)
#pragma pack(1)
struct S3 {
   volatile int8_t  f0;
   const int8_t  f1;
   const volatile uint32_t  f2;
   const volatile uint16_t  f3;
   const uint16_t  f4;
};
#pragma pack(pop)

/* --- GLOBAL VARIABLES --- */
static int32_t g_25 = 5;
static int8_t g_38 = (-10);
static int16_t g_41 = 0x35A6;
static const volatile struct S1 g_44 = {1U,0xDDA259C4,{0xFA43DEE6},-1,1};/* VOLATILE GLOBAL g_44 */
static const volatile struct S1 * volatile g_43[4] = {&g_44,&g_44,&g_44,&g_44};
static volatile uint32_t g_52 = 0x309061E9;/* VOLATILE GLOBAL g_52 */
static int32_t *g_57 = (void*)0;
static int32_t ** volatile g_56 = &g_57;/* VOLATILE GLOBAL g_56 */
static uint8_t g_68 = 0x95;
static uint32_t g_74 = 4294967295U;
static struct S1 g_82 = {0U,4294967290U,{7},8,6};/* VOLATILE GLOBAL g_82 */
static int32_t ** const  volatile g_84 = (void*)0;/* VOLATILE GLOBAL g_84 */
static int32_t ** volatile g_85[2][3] = {{(void*)0,(void*)0,(void*)0},{(void*)0,(void*)0,(void*)0}};
static int32_t ** volatile g_86 = &g_57;/* VOLATILE GLOBAL g_86 */
static int16_t g_99[1] = {0};
static uint8_t g_100 = 0U;
static const int16_t g_101 = 4;
static uint16_t g_123 = 0x7457;
static const struct S2 g_128 = {3,0U,-356,0,-1733};/* VOLATILE GLOBAL g_128 */
static uint32_t g_130 = 0xCAA49FFA;
static int32_t g_175[3] = {0xB93CCABF,0xB93CCABF,0xB93CCABF};
static struct S1 g_232 = {0xFA,0U,{0xE1613166},0,0xCA16ACC4};/* VOLATILE GLOBAL g_232 */
static int32_t ** volatile g_253 = &g_57;/* VOLATILE GLOBAL g_253 */
static struct S0 g_258 = {0x3B6EB939};
static uint16_t g_271 = 0x1EDE;
static uint16_t g_278 = 0x5444;
static volatile int32_t g_285[3][3] = {{0xB25D94A3,0xB25D94A3,0xB25D94A3},{0xB25D94A3,0xB25D94A3,0xB25D94A3},{0xB25D94A3,0xB25D94A3,0xB25D94A3}};
static volatile int32_t *g_284 = &g_285[2][1];
static volatile int32_t * volatile * const g_283 = &g_284;
static volatile int32_t * volatile * const *g_282[3][4] = {{&g_283,&g_283,&g_283,(void*)0},{&g_283,(void*)0,(void*)0,&g_283},{&g_283,(void*)0,&g_283,(void*)0}};
static volatile int32_t * volatile * const **g_281 = &g_282[1][3];
static volatile int32_t * volatile * const *** volatile g_286 = (void*)0;/* VOLATILE GLOBAL g_286 */
static struct S0 *g_302 = &g_258;
static struct S0 **g_301 = &g_302;
static struct S0 ***g_300 = &g_301;
static struct S0 ****g_299 = &g_300;
static struct S0 ***** volatile g_298 = &g_299;/* VOLATILE GLOBAL g_298 */
static int32_t ** volatile g_306 = &g_57;/* VOLATILE GLOBAL g_306 */
static struct S2 g_314 = {5,9U,-547,0,-11352};/* VOLATILE GLOBAL g_314 */
static int32_t ** volatile g_320[4] = {&g_57,&g_57,&g_57,&g_57};
static int32_t ** volatile g_321[2] = {&g_57,&g_57};
static struct S3 g_323 = {0xBF,0xFE,1U,0xB87F,7U};/* VOLATILE GLOBAL g_323 */


/* --- FORWARD DECLARATIONS --- */
static struct S3  func_1(void);
static int32_t * func_2(uint32_t  p_3, int32_t  p_4, int32_t * p_5, uint16_t  p_6);
static uint32_t  func_7(int32_t * const  p_8);
static int32_t * func_9(int16_t  p_10);
static struct S1  func_11(uint8_t  p_12, int32_t  p_13, const int32_t * p_14, int32_t * p_15, uint8_t  p_16);
static const int32_t  func_22(int32_t * p_23);


/* --- FUNCTIONS --- */
/* ------------------------------------------ */
/* 
 * reads : g_25 g_101 g_38 g_44.f3 g_57 g_68 g_232 g_56 g_74 g_82.f2.f0 g_99 g_175 g_100 g_253 g_41 g_82.f0 g_123 g_278 g_281 g_258 g_298 g_284 g_285 g_306 g_299 g_314 g_283 g_44.f4 g_323
 * writes: g_25 g_57 g_100 g_41 g_82.f0 g_123 g_271 g_278 g_281 g_232.f4 g_258 g_299 g_285
 */
static struct S3  func_1(void)
{ /* block id: 0 */
    uint16_t l_17 = 0xEBEC;
    int32_t *l_24 = &g_25;
    uint16_t *l_231 = &l_17;
    int32_t **l_322[3];
    int i;
    for (i = 0; i < 3; i++)
        l_322[i] = &g_57;
    (*g_253) = func_2(func_7(func_9((func_11(((l_17 && (safe_mul_func_uint8_t_u_u((safe_add_func_uint16_t_u_u((func_22(l_24) >= ((+g_101) != ((*l_231) = (safe_rshift_func_uint16_t_u_u((safe_rshift_func_int8_t_s_u((safe_add_func_int8_t_s_s(0x54, g_38)), 2)), 4))))), 65534U)), 0x70))) , 0xA0), g_44.f3, g_57, l_24, g_68) , g_68))), g_99[0], l_24, g_232.f1);
    return g_323;
}


/* ------------------------------------------ */
/* 
 * reads : g_283 g_284
 * writes: g_25 g_285
 */
static int32_t * func_2(uint32_t  p_3, int32_t  p_4, int32_t * p_5, uint16_t  p_6)
{ /* block id: 139 */
    uint8_t l_318 = 4U;
    int32_t *l_319 = &g_25;
    (**g_283) = ((*p_5) = l_318);
    return l_319;
}


/* ------------------------------------------ */
/* 
 * reads : g_74 g_82.f2.f0 g_68 g_99 g_175 g_100 g_56 g_57 g_253 g_41 g_82.f0 g_123 g_278 g_25 g_281 g_232.f4 g_258 g_298 g_284 g_285 g_306 g_299 g_314 g_283 g_44.f4
 * writes: g_25 g_57 g_100 g_41 g_82.f0 g_123 g_271 g_278 g_281 g_232.f4 g_258 g_299 g_285
 */
static uint32_t  func_7(int32_t * const  p_8)
{ /* block id: 79 */
    int32_t * const *l_247 = (void*)0;
    int32_t **l_249 = &g_57;
    int32_t ***l_248 = &l_249;
    uint32_t l_250 = 1U;
    uint8_t *l_251 = &g_100;
    struct S0 ****l_297 = (void*)0;
lbl_260:
    for (g_25 = 0; (g_25 < 4); g_25 = safe_add_func_int32_t_s_s(g_25, 5))
    { /* block id: 82 */
        int32_t **l_235 = &g_57;
        (*l_235) = p_8;
    }
    if ((g_74 || (1 ^ ((((safe_rshift_func_uint8_t_u_u(((*l_251) |= (safe_div_func_int32_t_s_s((safe_sub_func_int16_t_s_s((safe_div_func_int8_t_s_s(((g_82.f2.f0 <= (safe_unary_minus_func_int16_t_s((((safe_rshift_func_uint8_t_u_u(((l_247 != ((*l_248) = (void*)0)) && g_68), g_99[0])) > g_175[0]) || l_250)))) , (-5)), 250U)), 0xF948)), 0xF69CA4C6))), l_250)) <= (-2)) < l_250) | 0xC101E7BA))))
    { /* block id: 87 */
        uint32_t l_252 = 4294967292U;
        (*g_253) = func_9(l_252);
    }
    else
    { /* block id: 89 */
        int8_t l_263 = 5;
        int32_t l_273 = (-4);
        int32_t l_276 = 1;
        struct S0 l_296 = {0x36676456};
        for (l_250 = 0; (l_250 > 16); l_250 = safe_add_func_int8_t_s_s(l_250, 3))
        { /* block id: 92 */
            struct S0 *l_257 = &g_258;
            for (g_41 = 0; (g_41 >= 0); g_41 -= 1)
            { /* block id: 95 */
                int32_t *l_256 = &g_25;
                struct S0 *l_259 = &g_258;
                (*l_256) = 0;
                l_259 = l_257;
                if (g_41)
                    goto lbl_260;
            }
        }
        for (g_82.f0 = (-9); (g_82.f0 != 47); g_82.f0 = safe_add_func_int8_t_s_s(g_82.f0, 4))
        { /* block id: 103 */
            int32_t *l_264 = &g_25;
            uint16_t *l_267 = &g_123;
            uint16_t *l_270 = &g_271;
            int16_t *l_272[3][1];
            uint16_t *l_277[3];
            volatile int32_t * volatile * const ***l_287 = &g_281;
            struct S0 *l_289[2];
            struct S0 **l_288 = &l_289[1];
            struct S0 ***l_290 = &l_288;
            int i, j;
            for (i = 0; i < 3; i++)
            {
                for (j = 0; j < 1; j++)
                    l_272[i][j] = (void*)0;
            }
            for (i = 0; i < 3; i++)
                l_277[i] = &g_278;
            for (i = 0; i < 2; i++)
                l_289[i] = (void*)0;
            (*l_264) = l_263;
            (*l_287) = ((safe_lshift_func_uint16_t_u_u(((*l_270) = (--(*l_267))), ((l_273 &= (&g_57 != (void*)0)) <= ((safe_sub_func_uint16_t_u_u((l_276 = (&l_264 != (void*)0)), (g_278++))) , (*l_264))))) , g_281);
            (*l_290) = l_288;
            return (*l_264);
        }
        for (g_232.f4 = 26; (g_232.f4 >= 18); --g_232.f4)
        { /* block id: 116 */
            uint32_t l_303[3][1];
            int32_t l_304 = 0x29B2AEEA;
            uint32_t l_316[1][3];
            int i, j;
            for (i = 0; i < 3; i++)
            {
                for (j = 0; j < 1; j++)
                    l_303[i][j] = 0xCDC3D9E7;
            }
            for (i = 0; i < 1; i++)
            {
                for (j = 0; j < 3; j++)
                    l_316[i][j] = 0xE04991E0;
            }
            for (g_271 = 0; (g_271 <= 43); ++g_271)
            { /* block id: 119 */
                struct S0 *l_295 = &g_258;
                l_296 = ((*l_295) = g_258);
            }
            (*g_298) = l_297;
            if (l_303[2][0])
            { /* block id: 124 */
                int32_t **l_305 = (void*)0;
                uint32_t *l_309 = &l_303[0][0];
                uint16_t *l_310 = (void*)0;
                uint16_t *l_311[4];
                uint8_t l_315 = 254U;
                int i;
                for (i = 0; i < 4; i++)
                    l_311[i] = (void*)0;
                l_304 ^= (*g_284);
                (*g_306) = p_8;
                l_304 |= ((void*)0 != (*g_298));
                (**g_283) = (safe_mod_func_uint8_t_u_u(((l_309 == &g_52) , (((++g_278) ^ ((((((g_314 , (l_304 || 0xF83D)) , g_123) && l_296.f0) >= 0xDD62C0C1) , l_263) , l_315)) != l_316[0][1])), 1));
            }
            else
            { /* block id: 130 */
                int8_t l_317 = 9;
                l_317 = (l_273 = 9);
                if (l_317)
                    continue;
            }
            (**g_283) = (g_99[0] | g_82.f0);
        }
    }
    return g_44.f4;
}


/* ------------------------------------------ */
/* 
 * reads : g_56 g_57
 * writes:
 */
static int32_t * func_9(int16_t  p_10)
{ /* block id: 77 */
    return (*g_56);
}


/* ------------------------------------------ */
/* 
 * reads : g_232
 * writes:
 */
static struct S1  func_11(uint8_t  p_12, int32_t  p_13, const int32_t * p_14, int32_t * p_15, uint8_t  p_16)
{ /* block id: 75 */
    return g_232;
}


/* ------------------------------------------ */
/* 
 * reads : g_25
 * writes: g_25
 */
static const int32_t  func_22(int32_t * p_23)
{ /* block id: 1 */
    uint16_t l_34 = 0U;
    int32_t *l_36 = (void*)0;
    struct S1 *l_83[2];
    uint32_t l_121[3][3] = {{0x6DC7391A,0U,0U},{0x6DC7391A,0U,8U},{0U,8U,8U}};
    uint32_t l_170 = 0xBAECA1BB;
    int32_t l_174 = 1;
    int32_t l_177[2];
    uint16_t l_214 = 0x507F;
    const uint32_t l_219[2][1] = {{4294967295U},{4294967295U}};
    uint8_t *l_220[3][2] = {{(void*)0,(void*)0},{&g_82.f0,(void*)0},{(void*)0,&g_82.f0}};
    uint8_t l_221 = 253U;
    int i, j;
    for (i = 0; i < 2; i++)
        l_83[i] = &g_82;
    for (i = 0; i < 2; i++)
        l_177[i] = 0x100DB346;
    for (g_25 = 0; (g_25 != (-15)); --g_25)
    { /* block id: 4 */
        int8_t *l_37 = &g_38;
        int32_t l_39 = (-9);
        int16_t *l_40 = &g_41;
        uint16_t *l_42 = &l_34;
        int32_t l_51 = 0x392FB38A;
        struct S1 *l_81 = &g_82;
        uint16_t l_120 = 0x86BE;
        struct S0 l_135 = {0xF6C93038};
        int32_t *l_161 = (void*)0;
        int32_t *l_162 = &l_51;
        uint32_t l_167 = 4U;
        int32_t l_198 = 0x78895D7F;
        int32_t l_199 = 0;
        int32_t l_200 = (-1);
        int32_t l_201 = 8;
        int32_t l_202 = (-2);
        int32_t l_209 = (-1);
        int32_t l_210 = 0x07A3B2D8;
        int32_t l_211 = 0;
        int32_t l_212[4][1];
        int i, j;
        for (i = 0; i < 4; i++)
        {
            for (j = 0; j < 1; j++)
                l_212[i][j] = 0x2D639CEC;
        }
    }
    (*p_23) = ((&l_83[1] == &g_43[1]) && (l_221--));
    return l_214;
}




/* ---------------------------------------- */
int main (int argc, char* argv[])
{
    int i, j;
    int print_hash_value = 0;
    if (argc == 2 && strcmp(argv[1], "1") == 0) print_hash_value = 1;
    platform_main_begin();
    crc32_gentab();
    func_1();
    transparent_crc(g_25, "g_25", print_hash_value);
    transparent_crc(g_38, "g_38", print_hash_value);
    transparent_crc(g_41, "g_41", print_hash_value);
    transparent_crc(g_44.f0, "g_44.f0", print_hash_value);
    transparent_crc(g_44.f1, "g_44.f1", print_hash_value);
    transparent_crc(g_44.f2.f0, "g_44.f2.f0", print_hash_value);
    transparent_crc(g_44.f3, "g_44.f3", print_hash_value);
    transparent_crc(g_44.f4, "g_44.f4", print_hash_value);
    transparent_crc(g_52, "g_52", print_hash_value);
    transparent_crc(g_68, "g_68", print_hash_value);
    transparent_crc(g_74, "g_74", print_hash_value);
    transparent_crc(g_82.f0, "g_82.f0", print_hash_value);
    transparent_crc(g_82.f1, "g_82.f1", print_hash_value);
    transparent_crc(g_82.f2.f0, "g_82.f2.f0", print_hash_value);
    transparent_crc(g_82.f3, "g_82.f3", print_hash_value);
    transparent_crc(g_82.f4, "g_82.f4", print_hash_value);
    for (i = 0; i < 1; i++)
    {
        transparent_crc(g_99[i], "g_99[i]", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    transparent_crc(g_100, "g_100", print_hash_value);
    transparent_crc(g_101, "g_101", print_hash_value);
    transparent_crc(g_123, "g_123", print_hash_value);
    transparent_crc(g_128.f0, "g_128.f0", print_hash_value);
    transparent_crc(g_128.f1, "g_128.f1", print_hash_value);
    transparent_crc(g_128.f2, "g_128.f2", print_hash_value);
    transparent_crc(g_128.f3, "g_128.f3", print_hash_value);
    transparent_crc(g_128.f4, "g_128.f4", print_hash_value);
    transparent_crc(g_130, "g_130", print_hash_value);
    for (i = 0; i < 3; i++)
    {
        transparent_crc(g_175[i], "g_175[i]", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    transparent_crc(g_232.f0, "g_232.f0", print_hash_value);
    transparent_crc(g_232.f1, "g_232.f1", print_hash_value);
    transparent_crc(g_232.f2.f0, "g_232.f2.f0", print_hash_value);
    transparent_crc(g_232.f3, "g_232.f3", print_hash_value);
    transparent_crc(g_232.f4, "g_232.f4", print_hash_value);
    transparent_crc(g_258.f0, "g_258.f0", print_hash_value);
    transparent_crc(g_271, "g_271", print_hash_value);
    transparent_crc(g_278, "g_278", print_hash_value);
    for (i = 0; i < 3; i++)
    {
        for (j = 0; j < 3; j++)
        {
            transparent_crc(g_285[i][j], "g_285[i][j]", print_hash_value);
            if (print_hash_value) printf("index = [%d][%d]\n", i, j);

        }
    }
    transparent_crc(g_314.f0, "g_314.f0", print_hash_value);
    transparent_crc(g_314.f1, "g_314.f1", print_hash_value);
    transparent_crc(g_314.f2, "g_314.f2", print_hash_value);
    transparent_crc(g_314.f3, "g_314.f3", print_hash_value);
    transparent_crc(g_314.f4, "g_314.f4", print_hash_value);
    transparent_crc(g_323.f0, "g_323.f0", print_hash_value);
    transparent_crc(g_323.f1, "g_323.f1", print_hash_value);
    transparent_crc(g_323.f2, "g_323.f2", print_hash_value);
    transparent_crc(g_323.f3, "g_323.f3", print_hash_value);
    transparent_crc(g_323.f4, "g_323.f4", print_hash_value);
    platform_main_end(crc32_context ^ 0xFFFFFFFFUL, print_hash_value);
    return 0;
}

/************************ statistics *************************
XXX max struct depth: 2
breakdown:
   depth: 0, occurrence: 65
   depth: 1, occurrence: 6
   depth: 2, occurrence: 1
XXX total union variables: 0

XXX non-zero bitfields defined in structs: 4
XXX zero bitfields defined in structs: 0
XXX const bitfields defined in structs: 0
XXX volatile bitfields defined in structs: 2
XXX structs with bitfields in the program: 2
breakdown:
   indirect level: 0, occurrence: 2
XXX full-bitfields structs in the program: 0
breakdown:
XXX times a bitfields struct's address is taken: 0
XXX times a bitfields struct on LHS: 0
XXX times a bitfields struct on RHS: 2
XXX times a single bitfield on LHS: 0
XXX times a single bitfield on RHS: 5

XXX max expression depth: 24
breakdown:
   depth: 1, occurrence: 36
   depth: 2, occurrence: 13
   depth: 4, occurrence: 1
   depth: 13, occurrence: 1
   depth: 14, occurrence: 1
   depth: 19, occurrence: 1
   depth: 24, occurrence: 1

XXX total number of pointers: 85

XXX times a variable address is taken: 79
XXX times a pointer is dereferenced on RHS: 15
breakdown:
   depth: 1, occurrence: 13
   depth: 2, occurrence: 2
XXX times a pointer is dereferenced on LHS: 45
breakdown:
   depth: 1, occurrence: 42
   depth: 2, occurrence: 3
XXX times a pointer is compared with null: 5
XXX times a pointer is compared with address of another variable: 2
XXX times a pointer is compared with another pointer: 3
XXX times a pointer is qualified to be dereferenced: 860

XXX max dereference level: 4
breakdown:
   level: 0, occurrence: 0
   level: 1, occurrence: 100
   level: 2, occurrence: 15
   level: 3, occurrence: 15
   level: 4, occurrence: 2
XXX number of pointers point to pointers: 30
XXX number of pointers point to scalars: 47
XXX number of pointers point to structs: 8
XXX percent of pointers has null in alias set: 29.4
XXX average alias set size: 1.15

XXX times a non-volatile is read: 155
XXX times a non-volatile is write: 115
XXX times a volatile is read: 18
XXX    times read thru a pointer: 1
XXX times a volatile is write: 14
XXX    times written thru a pointer: 6
XXX times a volatile is available for access: 662
XXX percentage of non-volatile access: 89.4

XXX forward jumps: 0
XXX backward jumps: 1

XXX stmts: 36
XXX max block depth: 3
breakdown:
   depth: 0, occurrence: 12
   depth: 1, occurrence: 5
   depth: 2, occurrence: 9
   depth: 3, occurrence: 10

XXX percentage a fresh-made variable is used: 17.3
XXX percentage an existing variable is used: 82.7
FYI: the random generator makes assumptions about the integer size. See platform.info for more details.
********************* end of statistics **********************/

