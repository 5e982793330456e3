/*
 * This is a RANDOMLY GENERATED PROGRAM.
 *
 * Generator: csmith 2.3.0
 * Git version: 30dccd7
 * Options:   --seed 20 --no-longlong --max-funcs 6 --max-array-dim 2 --max-array-len-per-dim 4 --max-block-depth 3 --max-struct-fields 5 --max-expr-complexity 6 -o /tmp/gt/w2/gen_20.c
 * Seed:      20
 */


#define NO_LONGLONG

#include "csmith.h"


static long __undefined;

/* --- Struct/Union Declarations --- */
/* --- GLOBAL VARIABLES --- */
static int16_t g_16 = (-1);
static int32_t g_26[1] = {(-1)};
static volatile uint8_t g_30 = 0U;/* VOLATILE GLOBAL g_30 */
static volatile uint32_t g_33 = 0xFAD7494D;/* VOLATILE GLOBAL g_33 */
static volatile int32_t g_35[3][3] = {{0xD04549C4,0xD04549C4,0xD04549C4},{0x747C914A,0x747C914A,0x747C914A},{0xD04549C4,0xD04549C4,0xD04549C4}};
static uint32_t g_82 = 1U;
static uint16_t g_95 = 0xB2FE;
static uint8_t g_113[4] = {6U,6U,6U,6U};
static int32_t * volatile g_116 = &g_26[0];/* VOLATILE GLOBAL g_116 */
static const int32_t * const  volatile *g_173 = (void*)0;
static int32_t *g_175 = (void*)0;
static int32_t **g_174 = &g_175;
static int16_t g_179[3] = {0xB932,0xB932,0xB932};
static volatile uint16_t g_192 = 0xAF8C;/* VOLATILE GLOBAL g_192 */
static volatile uint16_t *g_191[4][1] = {{&g_192},{&g_192},{&g_192},{&g_192}};
static volatile uint16_t ** volatile g_190 = &g_191[1][0];/* VOLATILE GLOBAL g_190 */
static uint16_t g_202 = 0xF5ED;
static uint16_t *g_205 = &g_202;
static uint16_t **g_204[4] = {(void*)0,(void*)0,(void*)0,(void*)0};
static int32_t *g_222 = &g_26[0];
static int32_t ** const g_221[3][1] = {{&g_222},{&g_222},{&g_222}};
static int32_t ** const *g_220[2] = {&g_221[2][0],&g_221[2][0]};
static int8_t g_271 = 0x5A;
static int32_t g_275 = 0xF6EA9D6E;
static int32_t * const g_280[2] = {(void*)0,(void*)0};
static int32_t ** volatile g_282[3] = {&g_222,&g_222,&g_222};
static uint32_t g_285 = 0xE3A75C54;
static int32_t g_298[4][3] = {{0xCCF519E8,0xCCF519E8,0xCCF519E8},{0xCCF519E8,0xCCF519E8,0xCCF519E8},{0xCCF519E8,0xCCF519E8,0xCCF519E8},{0xCCF519E8,0xCCF519E8,0xCCF519E8}};


/* --- FORWARD DECLARATIONS --- */
static uint16_t  func_1(void);
static uint8_t  func_4(int8_t  p_5, uint32_t  p_6, uint16_t  p_7, int16_t  p_8, int16_t  p_9);
static uint16_t  func_10(int32_t  p_11, uint16_t  p_12, uint32_t  p_13, int32_t  p_14, uint32_t  p_15);
static uint8_t  func_19(uint32_t  p_20, const int32_t  p_21);
static uint16_t  func_22(uint8_t  p_23);
static int32_t * const  func_84(int8_t  p_85, const uint32_t  p_86, uint8_t  p_87);


/* --- FUNCTIONS --- */
/* ------------------------------------------ */
/* 
 * reads : g_16 g_30 g_26 g_33 g_35 g_82 g_95 g_116 g_113 g_173 g_174 g_179 g_190 g_192 g_271 g_191 g_205 g_202 g_222 g_280 g_285
 * writes: g_30 g_35 g_82 g_95 g_16 g_113 g_26 g_174 g_179 g_175 g_190 g_204 g_220 g_202 g_271 g_275
 */
static uint16_t  func_1(void)
{ /* block id: 0 */
    uint32_t *l_81[1][4];
    int32_t l_83 = 0;
    int32_t *l_297[1];
    int16_t l_299 = 0xF267;
    int8_t l_300[1];
    int i, j;
    for (i = 0; i < 1; i++)
    {
        for (j = 0; j < 4; j++)
            l_81[i][j] = &g_82;
    }
    for (i = 0; i < 1; i++)
        l_297[i] = &g_298[0][0];
    for (i = 0; i < 1; i++)
        l_300[i] = 1;
    l_299 ^= (safe_lshift_func_uint8_t_u_s(func_4((func_10((0xFBF2121F || 1), g_16, (g_82 = ((safe_sub_func_uint32_t_u_u(0xCF415D72, ((func_19(g_16, g_16) , 1) < g_26[0]))) >= g_26[0])), l_83, l_83) > l_83), l_83, l_83, g_285, g_285), 6));
    return l_300[0];
}


/* ------------------------------------------ */
/* 
 * reads : g_190 g_191 g_179 g_222
 * writes: g_26
 */
static uint8_t  func_4(int8_t  p_5, uint32_t  p_6, uint16_t  p_7, int16_t  p_8, int16_t  p_9)
{ /* block id: 129 */
    uint16_t *l_291[3];
    uint8_t *l_292[4];
    int32_t l_293 = 0xE368F018;
    int32_t l_296 = 0xD035DC35;
    int i;
    for (i = 0; i < 3; i++)
        l_291[i] = &g_95;
    for (i = 0; i < 4; i++)
        l_292[i] = &g_113[1];
    (*g_222) = (((((&g_220[1] == ((!((safe_rshift_func_uint16_t_u_s((safe_add_func_uint8_t_u_u((l_293 = (l_291[0] == (void*)0)), (safe_mod_func_int16_t_s_s((((((void*)0 == (*g_190)) | l_296) , 0x02) == 0x11), 0x3AA0)))), 6)) != 65535U)) , &g_220[0])) <= l_296) , l_296) , 0x8D) != g_179[2]);
    return l_296;
}


/* ------------------------------------------ */
/* 
 * reads : g_26 g_82 g_16 g_95 g_116 g_33 g_113 g_35 g_173 g_174 g_179 g_190 g_192 g_271 g_191 g_205 g_202 g_222 g_280
 * writes: g_95 g_16 g_113 g_26 g_82 g_174 g_179 g_175 g_190 g_204 g_220 g_202 g_271 g_275
 */
static uint16_t  func_10(int32_t  p_11, uint16_t  p_12, uint32_t  p_13, int32_t  p_14, uint32_t  p_15)
{ /* block id: 32 */
    uint16_t *l_94 = &g_95;
    int32_t l_98 = 0xE8D85B24;
    int32_t **l_281 = (void*)0;
    int32_t **l_283[1];
    int32_t **l_284 = &g_175;
    int i;
    for (i = 0; i < 1; i++)
        l_283[i] = &g_222;
    (*l_284) = func_84(((safe_add_func_int32_t_s_s((safe_mul_func_uint8_t_u_u(((safe_lshift_func_int16_t_s_s(p_13, 0)) >= ((*l_94) = (0x37 <= (4294967290U || 0xFCF68907)))), (safe_mul_func_uint8_t_u_u(l_98, g_26[0])))), l_98)) >= g_82), p_13, l_98);
    (*l_284) = &p_14;
    return p_12;
}


/* ------------------------------------------ */
/* 
 * reads : g_30 g_26 g_33 g_35 g_16
 * writes: g_30 g_35
 */
static uint8_t  func_19(uint32_t  p_20, const int32_t  p_21)
{ /* block id: 1 */
    int8_t l_24[3];
    volatile int32_t *l_34 = &g_35[1][2];
    int32_t *l_36 = (void*)0;
    int32_t *l_37 = &g_26[0];
    int32_t *l_38 = &g_26[0];
    int32_t *l_39 = &g_26[0];
    int32_t *l_40 = &g_26[0];
    int32_t *l_41 = &g_26[0];
    int32_t *l_42[1];
    uint32_t l_43 = 0x72B46FAC;
    int32_t l_53 = 0x8BF394C4;
    int32_t l_76 = 0xB6CDAE68;
    int16_t l_77[1][4];
    uint32_t l_78 = 1U;
    int i, j;
    for (i = 0; i < 3; i++)
        l_24[i] = 0xAF;
    for (i = 0; i < 1; i++)
        l_42[i] = &g_26[0];
    for (i = 0; i < 1; i++)
    {
        for (j = 0; j < 4; j++)
            l_77[i][j] = 1;
    }
    (*l_34) = (func_22((l_24[2] && p_21)) , g_33);
    ++l_43;
    for (p_20 = 28; (p_20 >= 10); p_20--)
    { /* block id: 9 */
        int32_t l_48 = 0;
        int32_t l_49 = 1;
        int32_t l_50 = 0x8E2DC660;
        int32_t l_51 = 0;
        int32_t l_52[2];
        uint32_t l_54 = 0xF077B290;
        int i;
        for (i = 0; i < 2; i++)
            l_52[i] = 0x7A9F6563;
        l_54++;
        for (l_49 = 0; (l_49 < (-27)); l_49 = safe_sub_func_uint32_t_u_u(l_49, 2))
        { /* block id: 13 */
            int16_t l_71 = (-1);
            int32_t l_74 = 0x101EF9C6;
            for (l_54 = 0; (l_54 <= 2); l_54 = safe_add_func_uint16_t_u_u(l_54, 9))
            { /* block id: 16 */
                int32_t **l_61 = (void*)0;
                int32_t **l_62 = &l_42[0];
                (*l_62) = &g_26[0];
                if (p_20)
                    break;
            }
            l_74 |= (((safe_lshift_func_uint8_t_u_s(p_21, (p_20 ^ (safe_rshift_func_uint8_t_u_u((safe_div_func_int8_t_s_s((((safe_rshift_func_int8_t_s_s(l_71, (0x95DD02E5 & (((safe_mul_func_uint16_t_u_u(((void*)0 != &g_26[0]), g_35[1][2])) < l_52[1]) == g_16)))) , g_30) > g_26[0]), (*l_41))), 0))))) && p_21) == p_21);
            for (l_48 = 0; (l_48 <= 2); l_48 += 1)
            { /* block id: 23 */
                int32_t **l_75 = &l_40;
                int i;
                g_35[1][2] = l_24[l_48];
                (*l_75) = l_38;
            }
        }
        --l_78;
    }
    return p_20;
}


/* ------------------------------------------ */
/* 
 * reads : g_30 g_26
 * writes: g_30
 */
static uint16_t  func_22(uint8_t  p_23)
{ /* block id: 2 */
    int32_t *l_25 = &g_26[0];
    int32_t *l_27 = &g_26[0];
    int32_t l_28[3][4] = {{3,0xCF1C946B,3,0xCF1C946B},{3,0xCF1C946B,3,0xCF1C946B},{3,0xCF1C946B,3,0xCF1C946B}};
    int32_t *l_29[2];
    int i, j;
    for (i = 0; i < 2; i++)
        l_29[i] = (void*)0;
    --g_30;
    return g_26[0];
}


/* ------------------------------------------ */
/* 
 * reads : g_16 g_95 g_116 g_82 g_26 g_33 g_113 g_35 g_173 g_174 g_179 g_190 g_192 g_271 g_191 g_205 g_202 g_222 g_280
 * writes: g_16 g_113 g_26 g_95 g_82 g_174 g_179 g_175 g_190 g_204 g_220 g_202 g_271 g_275
 */
static int32_t * const  func_84(int8_t  p_85, const uint32_t  p_86, uint8_t  p_87)
{ /* block id: 34 */
    uint8_t l_105 = 0x86;
    int32_t * const l_120 = &g_26[0];
    int32_t l_123 = (-1);
    int32_t l_131 = 0;
    int32_t l_132 = 0x044AB526;
    int32_t l_133[2];
    uint8_t l_134 = 0xE1;
    int32_t *l_150 = &g_26[0];
    int32_t **l_154[3][2] = {{&l_150,&l_150},{&l_150,&l_150},{&l_150,&l_150}};
    const uint16_t l_199 = 0x0EF6;
    uint16_t *l_201 = &g_202;
    uint16_t **l_200 = &l_201;
    int32_t * const l_232 = &l_133[1];
    int32_t l_243[3];
    int32_t * const l_278 = &l_123;
    int i, j;
    for (i = 0; i < 2; i++)
        l_133[i] = 9;
    for (i = 0; i < 3; i++)
        l_243[i] = (-1);
    for (g_16 = (-20); (g_16 < (-16)); g_16 = safe_add_func_uint32_t_u_u(g_16, 3))
    { /* block id: 37 */
        int32_t *l_121 = (void*)0;
        int32_t *l_122 = &g_26[0];
        int32_t *l_124 = &g_26[0];
        int32_t *l_125 = &g_26[0];
        int32_t l_126 = 0;
        int32_t *l_127 = &l_126;
        int32_t l_128 = 0xA58BC828;
        int32_t *l_129 = &g_26[0];
        int32_t *l_130[3][4] = {{&g_26[0],&g_26[0],&g_26[0],&g_26[0]},{(void*)0,(void*)0,&g_26[0],&g_26[0]},{&g_26[0],&g_26[0],&g_26[0],&g_26[0]}};
        uint32_t *l_141 = &g_82;
        uint32_t l_147[2];
        int i, j;
        for (i = 0; i < 2; i++)
            l_147[i] = 4294967289U;
        if ((safe_rshift_func_int16_t_s_u(0x3024, 13)))
        { /* block id: 38 */
            int32_t *l_103 = &g_26[0];
            int32_t *l_104 = &g_26[0];
            uint8_t *l_110 = &l_105;
            l_105--;
            g_26[0] = (safe_sub_func_int8_t_s_s((-3), (g_113[1] = ((*l_110)--))));
        }
        else
        { /* block id: 43 */
            (*g_116) = (safe_mod_func_int8_t_s_s(g_95, (-2)));
        }
        for (g_95 = 0; (g_95 >= 31); g_95 = safe_add_func_int16_t_s_s(g_95, 1))
        { /* block id: 48 */
            int32_t *l_119 = &g_26[0];
            (*l_119) = 0;
            return l_120;
        }
        l_134++;
        if ((safe_lshift_func_int8_t_s_u((0x6B != p_86), ((0x22 | 0x3C) >= (safe_div_func_uint32_t_u_u((++(*l_141)), (0x4223EEF5 | (*g_116))))))))
        { /* block id: 54 */
            volatile int32_t *l_145 = (void*)0;
            volatile int32_t **l_144 = &l_145;
            int32_t l_146[1][1];
            int i, j;
            for (i = 0; i < 1; i++)
            {
                for (j = 0; j < 1; j++)
                    l_146[i][j] = 1;
            }
            (*l_144) = &g_35[1][2];
            --l_147[0];
        }
        else
        { /* block id: 57 */
            uint16_t *l_157 = &g_95;
            int32_t l_170 = (-4);
            int32_t **l_171 = &l_124;
            l_150 = &l_133[1];
            for (g_95 = 0; (g_95 < 45); ++g_95)
            { /* block id: 61 */
                int32_t **l_153 = &l_121;
                l_154[0][1] = l_153;
            }
            if ((((*l_150) & (p_86 , ((~((~((*l_157) = p_86)) , ((safe_add_func_int8_t_s_s((safe_mod_func_int8_t_s_s((((((((safe_sub_func_uint8_t_u_u(((safe_div_func_int32_t_s_s((((p_85 , (((((((safe_lshift_func_uint16_t_u_s(((safe_add_func_int8_t_s_s((p_87 && 4294967291U), 1U)) < l_170), 4)) <= g_33) ^ 5U) ^ l_170) , &p_87) == &p_87) == g_113[2])) >= g_16) || g_16), g_16)) >= 0), 0x8A)) || p_87) & l_170) < 0x1E) , &g_116) != l_171) ^ g_16), (*l_122))), (**l_171))) <= g_95))) & g_26[0]))) > g_82))
            { /* block id: 65 */
                (*l_150) ^= (-5);
            }
            else
            { /* block id: 67 */
                int32_t ***l_176 = &g_174;
                int32_t ***l_177 = &l_154[0][1];
                int16_t *l_178 = &g_179[0];
                volatile uint16_t ** volatile *l_193 = &g_190;
                l_170 &= (safe_unary_minus_func_uint32_t_u((1 > (g_35[1][0] & ((((*l_178) = (g_173 != ((*l_177) = ((*l_176) = g_174)))) , (safe_div_func_int32_t_s_s((safe_mod_func_int8_t_s_s((safe_lshift_func_uint8_t_u_u(((safe_add_func_uint32_t_u_u(((safe_add_func_int32_t_s_s(p_85, 0xF2D61EB4)) == p_87), 4294967287U)) == g_179[0]), 1)), (-1))), (*l_150)))) >= (*l_120))))));
                (*g_174) = &l_126;
                (*l_193) = g_190;
            }
            if (p_85)
                break;
        }
    }
    if ((safe_add_func_uint16_t_u_u(p_86, ((safe_add_func_int32_t_s_s(5, p_85)) & 251U))))
    { /* block id: 78 */
        uint16_t *l_198 = &g_95;
        uint16_t ***l_203[2];
        int32_t l_206 = 0xA52224D5;
        int32_t ** const *l_218 = &l_154[2][0];
        int32_t * const l_229 = &l_206;
        int32_t * const l_233 = &l_206;
        int32_t * const l_234 = &g_26[0];
        uint32_t l_246 = 0x1AEE968A;
        int i;
        for (i = 0; i < 2; i++)
            l_203[i] = (void*)0;
        (*l_120) = (l_206 |= ((((((*l_198) |= 0x56E4) & 0x4B55) && l_199) < (((g_204[3] = l_200) == &g_205) == g_26[0])) <= 0x9B));
        for (g_82 = 0; (g_82 <= 1); g_82 += 1)
        { /* block id: 85 */
            int16_t *l_211 = &g_179[0];
            int16_t **l_212 = &l_211;
            int32_t ** const **l_219[1][2];
            int32_t *l_223 = (void*)0;
            int32_t *l_224[2];
            int32_t l_225[3][1];
            int i, j;
            for (i = 0; i < 1; i++)
            {
                for (j = 0; j < 2; j++)
                    l_219[i][j] = &l_218;
            }
            for (i = 0; i < 2; i++)
                l_224[i] = (void*)0;
            for (i = 0; i < 3; i++)
            {
                for (j = 0; j < 1; j++)
                    l_225[i][j] = 0x1B85FDC6;
            }
            for (g_16 = 0; (g_16 <= 1); g_16 += 1)
            { /* block id: 88 */
                return &g_26[0];
            }
            (*l_150) = (((safe_sub_func_int8_t_s_s((((p_85 , (safe_mul_func_int8_t_s_s((((*l_212) = l_211) == ((l_206 = ((safe_rshift_func_uint16_t_u_u(((*l_201) = (((safe_sub_func_uint16_t_u_u(((*l_198) = (!((((g_220[1] = l_218) == l_218) < p_87) != p_87))), 1U)) , 0x382E4A64) | p_86)), 3)) , 0x5ED3885C)) , (void*)0)), 0xC5))) >= g_179[0]) , g_35[1][2]), g_26[0])) > p_85) > l_225[0][0]);
        }
        for (l_123 = 0; (l_123 <= (-11)); --l_123)
        { /* block id: 100 */
            int32_t * const l_228 = &l_133[1];
            int32_t * const l_230 = &l_132;
            int32_t * const l_231 = &l_133[1];
            return l_234;
        }
        (*l_234) = ((((safe_rshift_func_int16_t_s_s(g_179[0], ((safe_mod_func_int8_t_s_s(7, (safe_add_func_int32_t_s_s(0x1BC82A2E, (((safe_div_func_uint32_t_u_u(((l_243[2] >= (safe_rshift_func_uint8_t_u_u(g_192, l_246))) < 0xF030DFCB), 4294967295U)) <= (*l_232)) ^ g_26[0]))))) ^ (-10)))) && 0xD324B573) , l_232) == l_234);
    }
    else
    { /* block id: 104 */
        int16_t l_268 = 0x6C6D;
        int32_t l_276 = 0;
        int32_t * const l_277 = &l_123;
        int32_t * const l_279[1][3] = {{&g_26[0],&g_26[0],&g_26[0]}};
        int i, j;
        for (l_105 = 0; (l_105 <= 0); l_105 += 1)
        { /* block id: 107 */
            int32_t l_269[4] = {0x9614A238,0x9614A238,0x9614A238,0x9614A238};
            int8_t l_274[4][2] = {{(-9),(-9)},{(-9),(-9)},{(-9),(-9)},{(-9),(-9)}};
            int i, j;
            if ((*g_116))
                break;
            (*l_232) = p_86;
            for (g_95 = 0; (g_95 <= 0); g_95 += 1)
            { /* block id: 112 */
                int32_t l_261 = 0x6EC9F72A;
                int8_t *l_270 = &g_271;
                uint8_t *l_272 = (void*)0;
                uint8_t *l_273[4] = {&g_113[0],&g_113[0],&g_113[0],&g_113[0]};
                int i, j;
                if (p_87)
                    break;
                l_276 = ((*g_222) = (safe_lshift_func_int8_t_s_u(4, (g_275 = (safe_mod_func_int16_t_s_s(((((*g_205) |= (((safe_add_func_int32_t_s_s((safe_mod_func_uint32_t_u_u(g_26[0], (safe_mod_func_int16_t_s_s((safe_mul_func_uint8_t_u_u(((safe_add_func_int16_t_s_s(((l_261 | (safe_rshift_func_int16_t_s_s((-1), 8))) == (g_113[2] = (((*l_270) ^= ((safe_sub_func_int32_t_s_s((safe_add_func_int8_t_s_s(l_268, g_26[0])), l_269[0])) <= p_87)) || 255U))), (**g_190))) >= 0x355910F3), 0x51)), l_261)))), 0x03BB1635)) > p_86) || l_268)) >= l_274[0][1]) > (*l_150)), 9U))))));
                if (l_261)
                    continue;
            }
        }
        return l_279[0][0];
    }
    return g_280[0];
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
    transparent_crc(g_16, "g_16", print_hash_value);
    for (i = 0; i < 1; i++)
    {
        transparent_crc(g_26[i], "g_26[i]", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    transparent_crc(g_30, "g_30", print_hash_value);
    transparent_crc(g_33, "g_33", print_hash_value);
    for (i = 0; i < 3; i++)
    {
        for (j = 0; j < 3; j++)
        {
            transparent_crc(g_35[i][j], "g_35[i][j]", print_hash_value);
            if (print_hash_value) printf("index = [%d][%d]\n", i, j);

        }
    }
    transparent_crc(g_82, "g_82", print_hash_value);
    transparent_crc(g_95, "g_95", print_hash_value);
    for (i = 0; i < 4; i++)
    {
        transparent_crc(g_113[i], "g_113[i]", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    for (i = 0; i < 3; i++)
    {
        transparent_crc(g_179[i], "g_179[i]", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    transparent_crc(g_192, "g_192", print_hash_value);
    transparent_crc(g_202, "g_202", print_hash_value);
    transparent_crc(g_271, "g_271", print_hash_value);
    transparent_crc(g_275, "g_275", print_hash_value);
    transparent_crc(g_285, "g_285", print_hash_value);
    for (i = 0; i < 4; i++)
    {
        for (j = 0; j < 3; j++)
        {
            transparent_crc(g_298[i][j], "g_298[i][j]", print_hash_value);
            if (print_hash_value) printf("index = [%d][%d]\n", i, j);

        }
    }
    platform_main_end(crc32_context ^ 0xFFFFFFFFUL, print_hash_value);
    return 0;
}

/************************ statistics *************************
XXX max struct depth: 0
breakdown:
   depth: 0, occurrence: 73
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

XXX max expression depth: 32
breakdown:
   depth: 1, occurrence: 65
   depth: 2, occurrence: 14
   depth: 4, occurrence: 3
   depth: 8, occurrence: 1
   depth: 10, occurrence: 1
   depth: 13, occurrence: 1
   depth: 14, occurrence: 1
   depth: 15, occurrence: 1
   depth: 16, occurrence: 1
   depth: 17, occurrence: 1
   depth: 21, occurrence: 1
   depth: 23, occurrence: 1
   depth: 25, occurrence: 1
   depth: 32, occurrence: 1

XXX total number of pointers: 80

XXX times a variable address is taken: 88
XXX times a pointer is dereferenced on RHS: 12
breakdown:
   depth: 1, occurrence: 10
   depth: 2, occurrence: 2
XXX times a pointer is dereferenced on LHS: 30
breakdown:
   depth: 1, occurrence: 30
XXX times a pointer is compared with null: 3
XXX times a pointer is compared with address of another variable: 0
XXX times a pointer is compared with another pointer: 0
XXX times a pointer is qualified to be dereferenced: 1291

XXX max dereference level: 3
breakdown:
   level: 0, occurrence: 0
   level: 1, occurrence: 90
   level: 2, occurrence: 10
   level: 3, occurrence: 3
XXX number of pointers point to pointers: 25
XXX number of pointers point to scalars: 55
XXX number of pointers point to structs: 0
XXX percent of pointers has null in alias set: 18.8
XXX average alias set size: 1.2

XXX times a non-volatile is read: 142
XXX times a non-volatile is write: 91
XXX times a volatile is read: 13
XXX    times read thru a pointer: 1
XXX times a volatile is write: 5
XXX    times written thru a pointer: 2
XXX times a volatile is available for access: 110
XXX percentage of non-volatile access: 92.8

XXX forward jumps: 0
XXX backward jumps: 0

XXX stmts: 62
XXX max block depth: 3
breakdown:
   depth: 0, occurrence: 16
   depth: 1, occurrence: 13
   depth: 2, occurrence: 20
   depth: 3, occurrence: 13

XXX percentage a fresh-made variable is used: 13.6
XXX percentage an existing variable is used: 86.4
********************* end of statistics **********************/

