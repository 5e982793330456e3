/*
 * This is a RANDOMLY GENERATED PROGRAM.
 *
 * Generator: csmith 2.3.0
 * Git version: 30dccd7
 * Options:   --seed 19 --no-longlong --max-funcs 6 --max-array-dim 2 --max-array-len-per-dim 4 --max-block-depth 3 --max-struct-fields 5 --max-expr-complexity 6 -o /tmp/gt/w2/gen_19.c
 * Seed:      19
 */


#define NO_LONGLONG

#include "csmith.h"


static long __undefined;

/* --- Struct/Union Declarations --- */
/* --- GLOBAL VARIABLES --- */
static int32_t g_3 = (-8);
static int32_t g_4[3] = {(-1),(-1),(-1)};
static int32_t g_45[3][4] = {{0,0,0,0},{0,0,0,0},{0,0,0,0}};
static int32_t * volatile g_44 = &g_45[1][0];/* VOLATILE GLOBAL g_44 */
static volatile int32_t g_46 = 0;/* VOLATILE GLOBAL g_46 */
static volatile int32_t g_47 = 0x377963F6;/* VOLATILE GLOBAL g_47 */
static volatile int32_t g_48 = 0x89E17716;/* VOLATILE GLOBAL g_48 */
static int32_t g_49 = 0x13783312;
static const int32_t ** const  volatile g_53 = (void*)0;/* VOLATILE GLOBAL g_53 */
static const int32_t *g_55[4] = {&g_4[1],&g_4[1],&g_4[1],&g_4[1]};
static const int32_t ** volatile g_54 = &g_55[1];/* VOLATILE GLOBAL g_54 */
static int32_t g_56 = (-1);
static int32_t * const g_63 = &g_56;
static int32_t * const *g_62 = &g_63;
static int16_t g_66 = 0xA0A8;
static int16_t *g_120 = (void*)0;
static uint8_t g_128 = 0x22;
static int8_t g_131 = 0x57;
static uint32_t g_134 = 4294967288U;
static uint32_t g_152 = 0U;
static int8_t g_159 = 0;
static int32_t g_162 = 7;
static int32_t g_168 = 0x479D400E;
static int32_t g_170 = (-6);
static uint16_t g_178[2] = {0x0452,0x0452};
static int32_t *g_227[4][2] = {{&g_3,(void*)0},{&g_3,(void*)0},{&g_3,(void*)0},{&g_3,(void*)0}};
static int32_t ** volatile g_226 = &g_227[0][1];/* VOLATILE GLOBAL g_226 */


/* --- FORWARD DECLARATIONS --- */
static int16_t  func_1(void);
static int8_t  func_18(int8_t  p_19, int16_t  p_20, int16_t  p_21, uint8_t  p_22, int8_t  p_23);
static int16_t  func_24(uint8_t  p_25);
static uint16_t  func_26(const uint32_t  p_27, uint16_t  p_28, int16_t  p_29, int32_t  p_30, int32_t  p_31);
static uint8_t  func_32(int32_t  p_33, const int16_t  p_34, uint32_t  p_35, int32_t  p_36, uint32_t  p_37);
static int16_t  func_39(uint16_t  p_40, const uint16_t  p_41);


/* --- FUNCTIONS --- */
/* ------------------------------------------ */
/* 
 * reads : g_3 g_4 g_44 g_45 g_54 g_62 g_56 g_48 g_49 g_63 g_131 g_46 g_66 g_128 g_47 g_159 g_168 g_178 g_162 g_134 g_226
 * writes: g_3 g_4 g_45 g_49 g_55 g_56 g_62 g_120 g_128 g_131 g_134 g_46 g_152 g_159 g_162 g_178 g_227
 */
static int16_t  func_1(void)
{ /* block id: 0 */
    int32_t l_2[2];
    int i;
    for (i = 0; i < 2; i++)
        l_2[i] = 0x99FF6065;
    for (g_3 = 1; (g_3 >= 0); g_3 -= 1)
    { /* block id: 3 */
        int32_t l_143 = 0x8CAD771B;
        uint8_t l_198[3][3] = {{246U,0x97,0x97},{246U,0x97,0x97},{246U,0x97,0x97}};
        int32_t l_210 = 0;
        int i, j;
        for (g_4[2] = 1; (g_4[2] >= 0); g_4[2] -= 1)
        { /* block id: 6 */
            int32_t *l_217 = (void*)0;
            int i;
            if (((l_2[g_4[2]] || 0x3F1A) ^ l_2[g_4[2]]))
            { /* block id: 7 */
                uint32_t l_144 = 4294967289U;
                int8_t *l_195 = &g_131;
                int i;
                l_2[g_3] = (safe_lshift_func_int8_t_s_u((~((*l_195) = (safe_add_func_int32_t_s_s((safe_rshift_func_int16_t_s_s((safe_lshift_func_uint8_t_u_u((safe_mod_func_int32_t_s_s((safe_sub_func_int8_t_s_s(func_18(((func_24(g_4[2]) , (safe_mod_func_int8_t_s_s(l_2[g_4[2]], (safe_rshift_func_uint16_t_u_s((safe_lshift_func_int16_t_s_u(0x1A5E, 13)), (safe_sub_func_int8_t_s_s(g_46, l_143))))))) & g_3), l_144, g_66, l_2[g_4[2]], l_144), g_3)), l_2[g_4[2]])), 2)), l_143)), 0x86818F9B)))), 2));
            }
            else
            { /* block id: 84 */
                int32_t *l_196[2];
                int8_t l_197 = 0xC6;
                uint8_t *l_211 = &l_198[2][1];
                int32_t **l_216[4] = {&l_196[0],&l_196[0],&l_196[0],&l_196[0]};
                uint32_t *l_223 = &g_134;
                int i;
                for (i = 0; i < 2; i++)
                    l_196[i] = &g_45[0][2];
                --l_198[2][1];
                (*g_63) = (((safe_add_func_uint16_t_u_u((safe_add_func_uint8_t_u_u(g_128, ((*l_211) &= ((~(0x50EA & 65532U)) , (g_131 & ((safe_add_func_uint16_t_u_u((safe_div_func_uint8_t_u_u(((7 || l_210) != g_56), l_2[1])), l_2[1])) , l_210)))))), (-3))) != g_178[0]) , l_2[0]);
                l_2[1] |= (safe_lshift_func_int16_t_s_u((safe_rshift_func_int16_t_s_s(((*g_62) == (l_217 = &g_162)), 9)), (safe_sub_func_uint16_t_u_u((safe_mod_func_uint16_t_u_u(g_162, l_143)), (safe_unary_minus_func_uint32_t_u((++(*l_223))))))));
                if ((*l_217))
                    continue;
            }
        }
        (*g_226) = &l_2[1];
    }
    return l_2[0];
}


/* ------------------------------------------ */
/* 
 * reads : g_131 g_128 g_45 g_63 g_56 g_47 g_3 g_49 g_159 g_168 g_178 g_162 g_4 g_134 g_62 g_54
 * writes: g_131 g_152 g_45 g_56 g_159 g_49 g_162 g_178 g_55
 */
static int8_t  func_18(int8_t  p_19, int16_t  p_20, int16_t  p_21, uint8_t  p_22, int8_t  p_23)
{ /* block id: 47 */
    uint32_t l_148 = 0U;
    int32_t l_163 = 0x44CA3D7B;
    int8_t l_194 = 0x62;
    for (g_131 = 17; (g_131 < (-8)); g_131 = safe_sub_func_uint8_t_u_u(g_131, 4))
    { /* block id: 50 */
        int32_t *l_147 = &g_45[1][0];
        uint32_t *l_151 = &g_152;
        uint8_t *l_157[1];
        int8_t l_158 = 9;
        int32_t *l_160 = &g_49;
        int32_t *l_161 = &g_162;
        int i;
        for (i = 0; i < 1; i++)
            l_157[i] = &g_128;
        ++l_148;
        (*l_161) = (((*l_151) = p_20) , ((*l_160) = (safe_mul_func_uint16_t_u_u(((safe_div_func_uint8_t_u_u((l_158 = g_128), (g_159 = ((((*g_63) &= ((*l_147) ^= 0)) >= p_20) , ((p_21 , p_21) | (*l_147)))))) >= g_47), g_3))));
        if ((*g_63))
        { /* block id: 59 */
            uint32_t l_176[3];
            const int32_t ** const  volatile *l_186 = &g_54;
            int i;
            for (i = 0; i < 3; i++)
                l_176[i] = 4294967286U;
            if ((l_163 = p_22))
            { /* block id: 61 */
                int32_t *l_169[2];
                int i;
                for (i = 0; i < 2; i++)
                    l_169[i] = &g_170;
                (*g_63) &= (safe_rshift_func_uint16_t_u_s((((*l_160) | (safe_sub_func_uint32_t_u_u(((g_159 <= (((*l_147) = g_168) , (safe_mul_func_int8_t_s_s(((void*)0 != &g_134), 0x96)))) == l_163), l_148))) && 0xB315D791), 1));
            }
            else
            { /* block id: 64 */
                uint16_t *l_177 = &g_178[1];
                uint32_t l_185[1][1];
                int i, j;
                for (i = 0; i < 1; i++)
                {
                    for (j = 0; j < 1; j++)
                        l_185[i][j] = 0x23EF36B2;
                }
                (**g_62) ^= (((!(p_23 = (safe_add_func_uint8_t_u_u((l_176[2] & (((l_163 = ((*l_177)++)) , ((void*)0 == l_177)) < ((*l_161) = ((safe_lshift_func_int8_t_s_s(0x79, (safe_rshift_func_int16_t_s_s(((*l_161) == p_23), g_4[2])))) > g_134)))), l_185[0][0])))) , p_19) && 248U);
                (*l_147) &= p_22;
            }
            (*l_147) = p_23;
            (*g_54) = &l_163;
            l_186 = &g_53;
        }
        else
        { /* block id: 75 */
            (*l_147) = ((safe_mul_func_int16_t_s_s((&g_170 != (((((safe_mul_func_int8_t_s_s((safe_mod_func_uint8_t_u_u((l_151 == (void*)0), (0x18EF && l_148))), g_56)) | p_23) || p_19) && (*l_160)) , &g_170)), 1U)) < g_4[2]);
        }
    }
    (**g_62) = (((safe_unary_minus_func_uint32_t_u(l_148)) , (&g_53 == (void*)0)) , ((((l_194 = 0U) >= (p_23 && 1U)) < 8U) >= l_148));
    return g_56;
}


/* ------------------------------------------ */
/* 
 * reads : g_4 g_3 g_44 g_45 g_54 g_56 g_62 g_48 g_49 g_63 g_131
 * writes: g_45 g_49 g_55 g_56 g_62 g_120 g_128 g_131 g_134 g_46
 */
static int16_t  func_24(uint8_t  p_25)
{ /* block id: 8 */
    int32_t l_38 = (-1);
    int32_t l_111 = 1;
    (*g_63) = (func_26(g_4[2], g_4[1], (l_111 |= ((func_32(l_38, func_39((p_25 != p_25), g_4[0]), p_25, l_38, g_3) & 0x11) < l_38)), p_25, g_4[1]) <= l_38);
    for (g_134 = 0; g_134 < 3; g_134 += 1)
    {
        for (g_46 = 0; g_46 < 4; g_46 += 1)
        {
            g_45[g_134][g_46] = 1;
        }
    }
    return p_25;
}


/* ------------------------------------------ */
/* 
 * reads : g_56 g_63 g_4 g_62 g_131 g_45 g_44 g_49
 * writes: g_120 g_56 g_128 g_131 g_134 g_49
 */
static uint16_t  func_26(const uint32_t  p_27, uint16_t  p_28, int16_t  p_29, int32_t  p_30, int32_t  p_31)
{ /* block id: 34 */
    int32_t *l_113 = (void*)0;
    int32_t **l_112 = &l_113;
    uint8_t *l_127[2][4];
    int16_t *l_129 = (void*)0;
    int8_t *l_130 = &g_131;
    uint32_t *l_132 = (void*)0;
    uint32_t *l_133[1][4];
    int i, j;
    for (i = 0; i < 2; i++)
    {
        for (j = 0; j < 4; j++)
            l_127[i][j] = &g_128;
    }
    for (i = 0; i < 1; i++)
    {
        for (j = 0; j < 4; j++)
            l_133[i][j] = &g_134;
    }
    (**g_62) = (((l_112 != (void*)0) || ((safe_add_func_uint16_t_u_u((++p_28), (safe_add_func_int8_t_s_s(((&l_112 == ((&g_66 != (g_120 = &p_29)) , (void*)0)) , g_56), p_31)))) , (*g_63))) < g_4[2]);
    g_49 |= ((safe_add_func_uint32_t_u_u(0xD6573483, (((safe_add_func_uint32_t_u_u(((((**g_62) &= p_30) | (safe_mod_func_uint32_t_u_u((g_134 = (p_30 != (((*l_130) |= ((g_128 = 254U) <= (l_129 == (void*)0))) > p_27))), g_45[2][1]))) != 0), 0xE7668186)) >= 7) || (*g_44)))) == p_28);
    return p_28;
}


/* ------------------------------------------ */
/* 
 * reads :
 * writes:
 */
static uint8_t  func_32(int32_t  p_33, const int16_t  p_34, uint32_t  p_35, int32_t  p_36, uint32_t  p_37)
{ /* block id: 31 */
    int8_t l_110 = 0x81;
    return l_110;
}


/* ------------------------------------------ */
/* 
 * reads : g_3 g_44 g_45 g_54 g_56 g_62 g_48 g_49
 * writes: g_45 g_49 g_55 g_56 g_62
 */
static int16_t  func_39(uint16_t  p_40, const uint16_t  p_41)
{ /* block id: 9 */
    const int32_t *l_52[4][1];
    int32_t l_87 = 0xB5077743;
    int32_t l_90 = 0;
    int32_t l_91 = (-10);
    int32_t l_92 = 0xB0923341;
    int32_t *l_96 = &g_49;
    int32_t *l_97 = (void*)0;
    int32_t *l_98 = &g_45[1][0];
    int32_t *l_99 = (void*)0;
    int32_t *l_100 = &l_91;
    int32_t *l_101 = &l_92;
    int32_t *l_102 = &g_56;
    int32_t *l_103 = (void*)0;
    int32_t *l_104 = &l_92;
    int32_t *l_105[4][1];
    int8_t l_106 = (-1);
    uint32_t l_107 = 4294967290U;
    int i, j;
    for (i = 0; i < 4; i++)
    {
        for (j = 0; j < 1; j++)
            l_52[i][j] = &g_49;
    }
    for (i = 0; i < 4; i++)
    {
        for (j = 0; j < 1; j++)
            l_105[i][j] = &l_91;
    }
    for (p_40 = 23; (p_40 >= 51); p_40 = safe_add_func_uint8_t_u_u(p_40, 5))
    { /* block id: 12 */
        int32_t l_61 = 5;
        int32_t l_67[2];
        int32_t l_75 = 0xC772A30F;
        int i;
        for (i = 0; i < 2; i++)
            l_67[i] = 5;
        (*g_44) ^= g_3;
        for (g_49 = 0; (g_49 <= 17); ++g_49)
        { /* block id: 16 */
            uint32_t l_74 = 0xEAB2DD2C;
            int32_t l_80 = 0xFA536CA9;
            int32_t l_83 = 5;
            int32_t l_89 = 0xB0C02EE3;
            (*g_54) = l_52[1][0];
            for (g_56 = 0; (g_56 < 22); g_56 = safe_add_func_uint8_t_u_u(g_56, 4))
            { /* block id: 20 */
                int32_t * const **l_64 = &g_62;
                int16_t *l_65[4] = {&g_66,&g_66,&g_66,&g_66};
                int32_t *l_76 = &l_67[1];
                int32_t *l_77 = &g_45[1][0];
                int32_t *l_78 = &l_67[1];
                int32_t *l_79 = &g_45[1][0];
                int32_t *l_81 = &l_80;
                int32_t *l_82 = &l_67[1];
                int32_t *l_84 = &l_83;
                int32_t *l_85 = &g_45[1][2];
                int32_t *l_86[1][4];
                int8_t l_88 = 0x8C;
                uint32_t l_93 = 0xD4008F4F;
                int i, j;
                for (i = 0; i < 1; i++)
                {
                    for (j = 0; j < 4; j++)
                        l_86[i][j] = &l_80;
                }
                l_75 = (safe_mul_func_uint16_t_u_u((l_61 ^ (l_67[1] ^= (((*l_64) = g_62) != (void*)0))), (safe_rshift_func_uint16_t_u_u(((l_61 >= (((l_74 &= (safe_add_func_uint16_t_u_u(((safe_lshift_func_int8_t_s_s(g_56, 7)) < p_41), l_61))) ^ g_48) <= g_56)) > p_40), g_49))));
                l_93++;
            }
        }
    }
    ++l_107;
    return g_45[1][1];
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
    transparent_crc(g_3, "g_3", print_hash_value);
    for (i = 0; i < 3; i++)
    {
        transparent_crc(g_4[i], "g_4[i]", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    for (i = 0; i < 3; i++)
    {
        for (j = 0; j < 4; j++)
        {
            transparent_crc(g_45[i][j], "g_45[i][j]", print_hash_value);
            if (print_hash_value) printf("index = [%d][%d]\n", i, j);

        }
    }
    transparent_crc(g_46, "g_46", print_hash_value);
    transparent_crc(g_47, "g_47", print_hash_value);
    transparent_crc(g_48, "g_48", print_hash_value);
    transparent_crc(g_49, "g_49", print_hash_value);
    transparent_crc(g_56, "g_56", print_hash_value);
    transparent_crc(g_66, "g_66", print_hash_value);
    transparent_crc(g_128, "g_128", print_hash_value);
    transparent_crc(g_131, "g_131", print_hash_value);
    transparent_crc(g_134, "g_134", print_hash_value);
    transparent_crc(g_152, "g_152", print_hash_value);
    transparent_crc(g_159, "g_159", print_hash_value);
    transparent_crc(g_162, "g_162", print_hash_value);
    transparent_crc(g_168, "g_168", print_hash_value);
    transparent_crc(g_170, "g_170", print_hash_value);
    for (i = 0; i < 2; i++)
    {
        transparent_crc(g_178[i], "g_178[i]", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    platform_main_end(crc32_context ^ 0xFFFFFFFFUL, print_hash_value);
    return 0;
}

/************************ statistics *************************
XXX max struct depth: 0
breakdown:
   depth: 0, occurrence: 38
XXX total union variables: 0

XXX non-zero bitfields defined in structs: 0
XXX zero bitfields defined in structs: 0
XXX const bitfields defined in structs: 0
XXX volatile bitfields defined in structs: 0
XXX structs with bitfields in the program: 0
breakdown:
XXX full-bitfields structs in the program: 0
breakdown:
XXX times a bitfields struct's address is taken: 0
XXX times a bitfields struct on LHS: 0
XXX times a bitfields struct on RHS: 0
XXX times a single bitfield on LHS: 0
XXX times a single bitfield on RHS: 0

XXX max expression depth: 20
breakdown:
   depth: 1, occurrence: 43
   depth: 2, occurrence: 7
   depth: 3, occurrence: 1
   depth: 8, occurrence: 1
   depth: 9, occurrence: 1
   depth: 11, occurrence: 1
   depth: 12, occurrence: 1
   depth: 13, occurrence: 1
   depth: 14, occurrence: 1
   depth: 15, occurrence: 2
   depth: 16, occurrence: 1
   depth: 17, occurrence: 1
   depth: 18, occurrence: 1
   depth: 20, occurrence: 1

XXX total number of pointers: 52

XXX times a variable address is taken: 58
XXX times a pointer is dereferenced on RHS: 9
breakdown:
   depth: 1, occurrence: 9
XXX times a pointer is dereferenced on LHS: 27
breakdown:
   depth: 1, occurrence: 23
   depth: 2, occurrence: 4
XXX times a pointer is compared with null: 6
XXX times a pointer is compared with address of another variable: 0
XXX times a pointer is compared with another pointer: 0
XXX times a pointer is qualified to be dereferenced: 373

XXX max dereference level: 3
breakdown:
   level: 0, occurrence: 0
   level: 1, occurrence: 202
   level: 2, occurrence: 31
   level: 3, occurrence: 1
XXX number of pointers point to pointers: 8
XXX number of pointers point to scalars: 44
XXX number of pointers point to structs: 0
XXX percent of pointers has null in alias set: 21.2
XXX average alias set size: 1.25

XXX times a non-volatile is read: 117
XXX times a non-volatile is write: 83
XXX times a volatile is read: 4
XXX    times read thru a pointer: 0
XXX times a volatile is write: 4
XXX    times written thru a pointer: 0
XXX times a volatile is available for access: 67
XXX percentage of non-volatile access: 96.2

XXX forward jumps: 0
XXX backward jumps: 0

XXX stmts: 40
XXX max block depth: 3
breakdown:
   depth: 0, occurrence: 15
   depth: 1, occurrence: 7
   depth: 2, occurrence: 8
   depth: 3, occurrence: 10

XXX percentage a fresh-made variable is used: 19
XXX percentage an existing variable is used: 81
********************* end of statistics **********************/

