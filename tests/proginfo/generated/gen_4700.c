/*
 * This is a RANDOMLY GENERATED PROGRAM.
 *
 * Generator: csmith 2.3.0
 * Git version: 30dccd7
 * Options:   --seed 4700 --no-longlong --max-funcs 6 --max-array-dim 2 --max-array-len-per-dim 4 --max-block-depth 3 --max-struct-fields 5 --max-expr-complexity 6 -o /tmp/gen4700/gen_4700.c
 * Seed:      4700
 */


#define NO_LONGLONG

#include "csmith.h"


static long __undefined;

/* --- Struct/Union Declarations --- */
#pragma pack(push)
#pragma pack(1)
struct S0 {
   signed f0 : 28;
   int32_t  f1;
   volatile unsigned f2 : 25;
   signed f3 : 23;
   volatile unsigned : 0;
};
#pragma pack(pop)

#pragma pack(push)
#pragma pack(1)
struct S1 {
   volatile signed f0 : 18;
   const volatile signed f1 : 1;
   signed f2 : 4;
   volatile signed f3 : 20;
   volatile unsigned f4 : 16;
};
#pragma pack(pop)

struct S2 {
   volatile signed f0 : 4;
   volatile unsigned f1 : 13;
   signed f2 : 7;
};

/* --- GLOBAL VARIABLES --- */
static int32_t g_9 = 0xDA7EF5D8;
static int32_t *g_8[1][3] = {{&g_9,&g_9,&g_9}};
static struct S1 g_16 = {186,0,3,-197,43};/* VOLATILE GLOBAL g_16 */
static int32_t g_23 = (-10);
static struct S1 g_28 = {231,-0,3,452,249};/* VOLATILE GLOBAL g_28 */
static struct S1 *g_27 = &g_28;
static uint16_t g_46 = 0xA86D;
static const int32_t *g_49 = (void*)0;
static const int32_t ** volatile g_48 = &g_49;/* VOLATILE GLOBAL g_48 */
static int32_t g_71[4] = {0x16D9CD53,0x16D9CD53,0x16D9CD53,0x16D9CD53};
static uint32_t g_73 = 4294967295U;
static struct S0 g_75 = {1842,0x849B7D65,4221,-1922};/* VOLATILE GLOBAL g_75 */
static struct S0 g_83 = {-14515,8,660,731};/* VOLATILE GLOBAL g_83 */
static int8_t g_87 = 6;
static uint32_t g_95 = 0x0A869343;
static int32_t g_96 = 0;
static uint32_t g_98 = 4294967294U;
static int32_t * volatile g_99 = (void*)0;/* VOLATILE GLOBAL g_99 */
static int32_t * volatile g_100 = (void*)0;/* VOLATILE GLOBAL g_100 */
static struct S2 g_102 = {3,33,-1};/* VOLATILE GLOBAL g_102 */
static struct S2 * volatile g_103[3] = {&g_102,&g_102,&g_102};
static int32_t * volatile g_111[4] = {&g_96,&g_96,&g_96,&g_96};
static struct S0 g_113 = {5307,0x4BBF6D4B,4941,-560};/* VOLATILE GLOBAL g_113 */
static volatile struct S0 g_141 = {-13911,-2,4154,-749};/* VOLATILE GLOBAL g_141 */
static volatile int32_t g_168 = 0x2EEB9F0D;/* VOLATILE GLOBAL g_168 */
static uint8_t g_181 = 0x50;
static int8_t *g_194 = &g_87;
static struct S0 g_195[1][2] = {{{-9394,0xB1C4E8F1,5444,-283},{-9394,0xB1C4E8F1,5444,-283}}};
static volatile int32_t * volatile * volatile g_197 = (void*)0;/* VOLATILE GLOBAL g_197 */
static volatile int32_t * volatile * volatile *g_196 = &g_197;
static int32_t ** volatile g_200 = &g_8[0][0];/* VOLATILE GLOBAL g_200 */
static uint8_t *g_214[1] = {(void*)0};
static int32_t g_217 = 1;
static int16_t g_232[2][4] = {{(-7),(-7),(-7),(-7)},{(-7),(-7),(-7),(-7)}};
static uint8_t g_233[2][1] = {{7U},{7U}};
static volatile struct S0 g_256 = {12813,0xC3C4A111,3125,-2156};/* VOLATILE GLOBAL g_256 */
static volatile struct S1 g_286 = {263,-0,0,1020,120};/* VOLATILE GLOBAL g_286 */
static int32_t ** volatile g_290 = &g_8[0][2];/* VOLATILE GLOBAL g_290 */
static volatile struct S2 g_291 = {1,12,-9};/* VOLATILE GLOBAL g_291 */
static volatile struct S2 * volatile g_292[3][1] = {{&g_291},{&g_291},{&g_291}};
static volatile struct S2 g_293 = {-2,13,7};/* VOLATILE GLOBAL g_293 */
static const struct S1 g_313[3] = {{-86,-0,0,652,178},{-86,-0,0,652,178},{-86,-0,0,652,178}};


/* --- FORWARD DECLARATIONS --- */
static const struct S1  func_1(void);
static int32_t * func_2(int32_t * p_3, uint32_t  p_4, uint16_t  p_5);
static int32_t * func_6(int32_t * p_7);
static struct S0  func_10(uint32_t  p_11, int32_t  p_12, int32_t * p_13);
static struct S0  func_14(const int32_t * p_15);
static const int32_t * func_17(int32_t  p_18, int32_t * p_19);


/* --- FUNCTIONS --- */
/* ------------------------------------------ */
/* 
 * reads : g_8 g_9 g_16 g_23 g_28.f4 g_46 g_48 g_71 g_75 g_28.f2 g_83 g_102 g_87 g_96 g_113 g_141 g_98 g_49 g_95 g_195 g_200 g_217 g_232 g_256 g_286 g_290 g_291 g_28.f0 g_313
 * writes: g_23 g_27 g_46 g_49 g_71 g_73 g_95 g_96 g_98 g_102 g_87 g_181 g_113 g_194 g_9 g_196 g_8 g_214 g_217 g_232 g_233 g_293
 */
static const struct S1  func_1(void)
{ /* block id: 0 */
    uint32_t l_198 = 4294967289U;
    int32_t l_294 = (-7);
    int32_t *l_295 = &g_9;
    int32_t *l_296 = &l_294;
    int32_t *l_297 = (void*)0;
    int32_t *l_298 = &l_294;
    int32_t *l_299 = &l_294;
    int32_t *l_300[4][3] = {{&g_217,&g_217,&g_217},{&g_217,&g_217,&g_217},{&g_217,&g_217,&g_217},{&g_217,&g_217,&g_217}};
    int32_t l_301 = 5;
    uint32_t l_302 = 1U;
    uint16_t *l_307 = (void*)0;
    uint8_t l_310[1][3];
    int8_t l_311 = 5;
    int32_t **l_312 = &l_300[1][1];
    int i, j;
    for (i = 0; i < 1; i++)
    {
        for (j = 0; j < 3; j++)
            l_310[i][j] = 0xE3;
    }
    (*g_290) = func_2(func_6(g_8[0][2]), l_198, l_198);
    g_293 = g_291;
    ++l_302;
    (*g_48) = ((*l_312) = func_2(&l_294, g_102.f2, ((safe_lshift_func_uint8_t_u_s((l_307 == &g_46), 2)) , (safe_add_func_int16_t_s_s(((g_28.f0 >= l_310[0][1]) ^ l_311), g_217)))));
    return g_313[1];
}


/* ------------------------------------------ */
/* 
 * reads : g_9 g_16 g_23 g_28.f4 g_46 g_48 g_71 g_75 g_28.f2 g_83 g_102 g_96 g_113 g_141 g_98 g_49 g_95 g_195 g_200 g_217 g_232 g_256 g_286 g_8
 * writes: g_23 g_27 g_46 g_49 g_71 g_73 g_95 g_96 g_98 g_102 g_87 g_181 g_113 g_194 g_196 g_8 g_214 g_9 g_217 g_232 g_233
 */
static int32_t * func_2(int32_t * p_3, uint32_t  p_4, uint16_t  p_5)
{ /* block id: 85 */
    int32_t *l_199 = &g_96;
    int32_t l_212 = 0;
    uint8_t *l_213 = &g_181;
    int32_t l_241 = 1;
    int32_t l_248 = 0;
    int32_t l_250 = (-7);
    struct S0 *l_266 = &g_83;
    int32_t l_268 = 0xCBD086D4;
    int32_t l_269 = 0x92A51A42;
    int32_t l_270 = (-3);
    int32_t l_271 = (-1);
    int32_t l_272[3][2] = {{(-7),(-7)},{(-7),(-7)},{(-7),(-7)}};
    int16_t l_273 = 0x2FDA;
    uint32_t l_277 = 4294967295U;
    int i, j;
    (*g_200) = func_6(func_6(l_199));
    for (g_96 = 22; (g_96 > 10); g_96--)
    { /* block id: 89 */
        uint32_t l_209 = 4294967295U;
        uint32_t *l_210[1][2];
        int32_t l_211 = (-1);
        int32_t *l_215 = &g_9;
        int32_t *l_216 = &g_217;
        int32_t l_238[4];
        int32_t *l_267[3];
        int8_t l_274 = 5;
        int16_t l_275[1];
        int32_t l_276 = 0xFEFF61B5;
        int i, j;
        for (i = 0; i < 1; i++)
        {
            for (j = 0; j < 2; j++)
                l_210[i][j] = &l_209;
        }
        for (i = 0; i < 4; i++)
            l_238[i] = 2;
        for (i = 0; i < 3; i++)
            l_267[i] = &l_250;
        for (i = 0; i < 1; i++)
            l_275[i] = 0xFA98;
        (*l_216) = ((*l_215) ^= (safe_lshift_func_int16_t_s_u((safe_rshift_func_int16_t_s_u(((1U || ((-7) >= ((g_214[0] = ((((g_141 , g_75) , ((l_212 ^= ((*p_3) = (safe_rshift_func_uint16_t_u_s(((l_211 = (l_209 , 7U)) , g_195[0][1].f1), l_209)))) < p_4)) ^ g_83.f3) , l_213)) != (void*)0))) < p_5), p_4)), 3)));
        for (g_217 = (-2); (g_217 < 18); g_217++)
        { /* block id: 98 */
            uint8_t l_220 = 0x24;
            int16_t *l_231 = &g_232[1][0];
            int16_t l_239 = 0x7F57;
            int32_t l_240 = 9;
            int32_t l_243 = 0x8B076AB3;
            int32_t l_247 = 0x6056CC7C;
            int32_t l_249 = 0xAC968387;
            int32_t l_251[4];
            int i;
            for (i = 0; i < 4; i++)
                l_251[i] = 1;
            (*p_3) &= ((*l_215) |= l_220);
            if (((g_233[0][0] = ((*l_231) ^= ((safe_lshift_func_uint8_t_u_u((((void*)0 != &g_181) ^ ((safe_add_func_uint8_t_u_u(((((*l_199) | (safe_add_func_int8_t_s_s((-1), (safe_sub_func_int8_t_s_s((&p_3 != &p_3), (*l_216)))))) == p_5) || 0x1BE7), 254U)) < p_5)), 5)) >= g_113.f3))) && (-1)))
            { /* block id: 103 */
                int32_t *l_234 = &l_212;
                int32_t *l_235 = (void*)0;
                int32_t *l_236 = &l_212;
                int32_t *l_237[4] = {(void*)0,(void*)0,(void*)0,(void*)0};
                int8_t l_242 = 0xF8;
                uint8_t l_244 = 0U;
                uint32_t l_252 = 4294967292U;
                int i;
                l_244--;
                l_252--;
                if ((*l_216))
                    continue;
            }
            else
            { /* block id: 107 */
                int8_t l_255[3];
                int8_t *l_263 = (void*)0;
                int8_t *l_264 = &l_255[0];
                int8_t *l_265 = &g_87;
                int i;
                for (i = 0; i < 3; i++)
                    l_255[i] = 0x0A;
                (*l_215) &= ((((l_255[0] = (l_243 = (&g_197 != (void*)0))) , ((*l_265) = ((*l_264) = ((((g_256 , ((((*p_3) > (safe_rshift_func_int16_t_s_u((safe_sub_func_int8_t_s_s((safe_div_func_uint8_t_u_u(p_5, (*l_199))), 0x16)), 0))) || 0) >= g_141.f1)) >= 0x969B) > g_113.f0) && l_255[0])))) , l_266) != (void*)0);
            }
        }
        if ((*p_3))
            break;
        ++l_277;
    }
    (*p_3) = (((*p_3) & (safe_div_func_int32_t_s_s(((safe_sub_func_uint16_t_u_u((safe_div_func_int8_t_s_s(((((g_286 , g_113.f1) & ((*l_199) = (*l_199))) , (((safe_mod_func_int32_t_s_s(((*l_199) = (~(250U | (*l_199)))), g_28.f2)) , (void*)0) != &g_27)) <= 8U), p_5)), g_83.f0)) || (*l_199)), (*p_3)))) > g_75.f0);
    return (*g_200);
}


/* ------------------------------------------ */
/* 
 * reads : g_9 g_16 g_23 g_28.f4 g_46 g_48 g_71 g_75 g_28.f2 g_83 g_102 g_87 g_96 g_113 g_141 g_98 g_49 g_95 g_195
 * writes: g_23 g_27 g_46 g_49 g_71 g_73 g_95 g_96 g_98 g_102 g_87 g_181 g_113 g_194 g_9 g_196
 */
static int32_t * func_6(int32_t * p_7)
{ /* block id: 1 */
    int16_t l_20 = 0xAA23;
    const int32_t *l_21 = &g_9;
    int32_t *l_22 = &g_23;
    (*p_7) = (func_10(g_9, (func_14((g_16 , func_17(((*l_22) ^= (l_20 | (&g_9 != l_21))), p_7))) , (*l_21)), l_22) , (*p_7));
    g_196 = (void*)0;
    return l_22;
}


/* ------------------------------------------ */
/* 
 * reads : g_28.f2 g_71 g_46 g_16.f1 g_141 g_9 g_16.f0 g_28.f4 g_48 g_16.f2 g_75 g_83 g_102 g_87 g_96 g_113 g_98 g_49 g_95 g_23 g_195
 * writes: g_46 g_27 g_23 g_49 g_71 g_73 g_95 g_96 g_98 g_102 g_87 g_181 g_113 g_194
 */
static struct S0  func_10(uint32_t  p_11, int32_t  p_12, int32_t * p_13)
{ /* block id: 53 */
    int16_t l_127 = (-9);
    int32_t l_128 = 0x3051342B;
    uint32_t l_129 = 0x0DF63A0E;
    struct S1 *l_140 = (void*)0;
    int32_t l_154 = 0xBA12D9EC;
    int32_t l_156 = (-6);
    int32_t l_158 = (-1);
    int32_t l_159 = (-7);
    int32_t l_162 = 0xA3A5B7F6;
    int32_t l_166 = 0xE4B1711A;
    int32_t l_167 = 1;
    int32_t l_169 = 0x500523DC;
    int32_t l_170 = 0xEA6DD21D;
    int32_t l_171 = 0x946632E4;
    int32_t l_172[2];
    uint16_t l_186 = 0x050F;
    int8_t **l_191 = (void*)0;
    int8_t *l_193[2];
    int8_t **l_192[2];
    int i;
    for (i = 0; i < 2; i++)
        l_172[i] = 0xC464EAFE;
    for (i = 0; i < 2; i++)
        l_193[i] = (void*)0;
    for (i = 0; i < 2; i++)
        l_192[i] = &l_193[1];
    if ((g_28.f2 == g_71[0]))
    { /* block id: 54 */
        int16_t l_114 = (-8);
        int32_t *l_115 = (void*)0;
        int32_t l_116 = 0xF121BC9A;
        int32_t *l_117 = &g_9;
        int32_t *l_118 = &g_9;
        int32_t *l_119 = (void*)0;
        int32_t l_120 = 0xEFF28014;
        int32_t *l_121 = &l_120;
        int32_t l_122 = (-1);
        int32_t *l_123 = &g_96;
        int32_t *l_124 = &g_9;
        int32_t *l_125 = &g_96;
        int32_t *l_126[1][1];
        uint32_t *l_142 = (void*)0;
        uint32_t *l_143 = &g_98;
        int32_t **l_144 = &l_118;
        int i, j;
        for (i = 0; i < 1; i++)
        {
            for (j = 0; j < 1; j++)
                l_126[i][j] = &g_9;
        }
        l_129--;
        l_128 ^= (safe_mod_func_uint32_t_u_u(((*l_143) = (0x0219 <= (safe_add_func_uint16_t_u_u(((g_46 ^= 0x74B4) , ((safe_mod_func_int16_t_s_s((safe_rshift_func_uint8_t_u_u(((func_14((g_16.f1 , func_17((l_140 == (g_141 , l_140)), p_13))) , p_12) == 249U), p_12)), p_12)) , 0x09B1)), p_11)))), 0x22E0D368));
        (*l_144) = p_13;
    }
    else
    { /* block id: 60 */
        int32_t *l_145 = &l_128;
        int32_t **l_146[1];
        uint32_t l_173 = 4294967295U;
        uint8_t *l_180 = &g_181;
        int32_t l_184 = (-5);
        struct S0 *l_185 = &g_113;
        int i;
        for (i = 0; i < 1; i++)
            l_146[i] = (void*)0;
        (*g_48) = l_145;
        for (l_128 = 0; (l_128 >= 0); l_128 -= 1)
        { /* block id: 64 */
            int8_t l_153 = 5;
            int32_t l_155 = (-2);
            int32_t l_157 = 0x626D82A5;
            int32_t l_160 = 0;
            int32_t l_161 = 1;
            int32_t l_163 = 0xA24AF2DF;
            int32_t l_164 = 0xB315FCE8;
            int32_t l_165[2][3] = {{6,6,0x149CD5C7},{6,6,0x149CD5C7}};
            int i, j;
            for (l_127 = 0; (l_127 >= 0); l_127 -= 1)
            { /* block id: 67 */
                int i;
                (*p_13) = (g_71[(l_128 + 1)] || p_11);
                (*p_13) = (safe_lshift_func_uint8_t_u_u((safe_add_func_int8_t_s_s((-7), g_98)), (p_12 && ((((safe_sub_func_int8_t_s_s(l_153, (1 ^ g_16.f2))) , 0x7D) | g_75.f0) == (*g_49)))));
                return g_141;
            }
            l_173--;
        }
        (*p_13) |= (((&p_12 == &g_71[1]) , l_167) < (safe_rshift_func_uint8_t_u_s(((*l_180) = 0U), ((safe_sub_func_uint16_t_u_u(((*l_145) = (((p_12 , g_141.f3) >= l_154) , g_95)), l_184)) <= p_12))));
        (*l_185) = g_75;
    }
    l_170 ^= ((p_11 & (l_186 ^ (*p_13))) & ((((safe_sub_func_uint8_t_u_u((safe_add_func_uint32_t_u_u((((g_194 = (void*)0) == &g_87) | g_102.f2), l_154)), l_128)) & 9U) | p_12) , g_16.f2));
    return g_195[0][1];
}


/* ------------------------------------------ */
/* 
 * reads : g_23 g_9 g_16.f0 g_28.f4 g_46 g_48 g_16.f2 g_71 g_75 g_28.f2 g_83 g_16.f1 g_102 g_87 g_96 g_113
 * writes: g_23 g_46 g_27 g_49 g_71 g_73 g_95 g_96 g_98 g_102 g_87
 */
static struct S0  func_14(const int32_t * p_15)
{ /* block id: 6 */
    int16_t l_31 = (-8);
    int32_t l_40 = 0xBB5C02AC;
    int32_t **l_92 = (void*)0;
    int8_t *l_109 = &g_87;
    for (g_23 = (-27); (g_23 >= (-21)); g_23 = safe_add_func_int8_t_s_s(g_23, 3))
    { /* block id: 9 */
        int32_t l_32 = 0;
        int32_t *l_47 = &l_40;
        int32_t l_68[1][2];
        struct S2 *l_104 = &g_102;
        int i, j;
        for (i = 0; i < 1; i++)
        {
            for (j = 0; j < 2; j++)
                l_68[i][j] = 0x915CED7C;
        }
        if (l_31)
            break;
        for (l_31 = 0; (l_31 >= 0); l_31 -= 1)
        { /* block id: 13 */
            int32_t l_39[3];
            int i, j;
            for (i = 0; i < 3; i++)
                l_39[i] = 1;
            if ((*p_15))
            { /* block id: 14 */
                int32_t l_37 = (-2);
                int32_t *l_38[4][1];
                uint16_t *l_45[3][3];
                int i, j;
                for (i = 0; i < 4; i++)
                {
                    for (j = 0; j < 1; j++)
                        l_38[i][j] = &l_37;
                }
                for (i = 0; i < 3; i++)
                {
                    for (j = 0; j < 3; j++)
                        l_45[i][j] = &g_46;
                }
                l_32 &= 0;
                l_40 = (l_39[1] = (safe_mul_func_uint8_t_u_u(0xF3, (safe_div_func_uint8_t_u_u((0xF4AEDF2F == l_37), g_16.f0)))));
                (*g_48) = func_17(g_28.f4, (l_38[1][0] = ((g_46 |= (g_9 && ((safe_lshift_func_int8_t_s_s(g_9, 4)) >= (*p_15)))) , l_47)));
                (*l_47) |= 0x962DA72D;
            }
            else
            { /* block id: 22 */
                int32_t l_63 = 0xF83943CD;
                uint16_t *l_69 = &g_46;
                int32_t *l_70[4];
                uint32_t *l_72 = &g_73;
                int32_t *l_74[1];
                int i;
                for (i = 0; i < 4; i++)
                    l_70[i] = &l_32;
                for (i = 0; i < 1; i++)
                    l_74[i] = &l_39[0];
                l_39[0] = (safe_lshift_func_uint16_t_u_s(((((safe_rshift_func_uint16_t_u_u(((((*l_72) = (safe_mul_func_int8_t_s_s(0x48, ((g_71[1] &= ((safe_unary_minus_func_uint8_t_u((((((*l_69) = (safe_sub_func_int32_t_s_s((safe_sub_func_int32_t_s_s((safe_add_func_int32_t_s_s(((*l_47) = l_63), (l_31 != ((safe_add_func_uint8_t_u_u(l_63, (((l_68[0][1] = (safe_add_func_uint32_t_u_u(l_63, (*p_15)))) <= 4294967292U) >= 0xFC))) && g_16.f2)))), 0xC03C79A3)), (*p_15)))) ^ g_16.f0) && 0xA1071FCC) && 0x9EE48480))) | g_16.f2)) , 0x26)))) , (*l_47)) & g_9), g_9)) && g_9) , g_71[1]) | g_9), 0));
            }
            if (l_40)
            { /* block id: 30 */
                return g_75;
            }
            else
            { /* block id: 32 */
                uint16_t *l_78 = &g_46;
                int8_t *l_86[3];
                int32_t l_93[1];
                uint32_t *l_94 = &g_95;
                uint32_t *l_97 = &g_98;
                int32_t *l_101 = &l_39[1];
                int i;
                for (i = 0; i < 3; i++)
                    l_86[i] = &g_87;
                for (i = 0; i < 1; i++)
                    l_93[i] = 0xD6DB513C;
                (*l_47) ^= (safe_rshift_func_uint16_t_u_u(((*l_78) = g_28.f2), 1));
                (*l_101) = ((l_68[0][1] = (l_93[0] = ((safe_add_func_uint32_t_u_u(((((((*l_97) = (safe_rshift_func_uint8_t_u_u((g_83 , (g_16.f1 >= (g_96 = ((*l_94) = (safe_mod_func_int8_t_s_s(((*l_47) = g_75.f1), (safe_lshift_func_int16_t_s_u((safe_div_func_int16_t_s_s(((&g_8[0][2] == l_92) <= g_71[2]), g_83.f0)), l_93[0])))))))), g_83.f3))) >= (*p_15)) <= l_93[0]) > l_31) & l_93[0]), 0xA0D0093E)) | 0x01BB24D4))) != 0xAE);
            }
        }
        (*l_104) = g_102;
    }
    for (g_87 = 0; (g_87 <= 4); g_87 = safe_add_func_int8_t_s_s(g_87, 7))
    { /* block id: 48 */
        int8_t * const l_110 = &g_87;
        int32_t *l_112 = &g_96;
        if ((*p_15))
            break;
        (*l_112) |= (safe_mod_func_uint16_t_u_u((l_109 != l_110), 0x0B01));
    }
    return g_113;
}


/* ------------------------------------------ */
/* 
 * reads :
 * writes: g_27
 */
static const int32_t * func_17(int32_t  p_18, int32_t * p_19)
{ /* block id: 3 */
    struct S1 *l_24 = &g_16;
    struct S1 **l_25 = (void*)0;
    struct S1 **l_26[2][1];
    int i, j;
    for (i = 0; i < 2; i++)
    {
        for (j = 0; j < 1; j++)
            l_26[i][j] = &l_24;
    }
    g_27 = l_24;
    return &g_9;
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
    transparent_crc(g_9, "g_9", print_hash_value);
    transparent_crc(g_16.f0, "g_16.f0", print_hash_value);
    transparent_crc(g_16.f1, "g_16.f1", print_hash_value);
    transparent_crc(g_16.f2, "g_16.f2", print_hash_value);
    transparent_crc(g_16.f3, "g_16.f3", print_hash_value);
    transparent_crc(g_16.f4, "g_16.f4", print_hash_value);
    transparent_crc(g_23, "g_23", print_hash_value);
    transparent_crc(g_28.f0, "g_28.f0", print_hash_value);
    transparent_crc(g_28.f1, "g_28.f1", print_hash_value);
    transparent_crc(g_28.f2, "g_28.f2", print_hash_value);
    transparent_crc(g_28.f3, "g_28.f3", print_hash_value);
    transparent_crc(g_28.f4, "g_28.f4", print_hash_value);
    transparent_crc(g_46, "g_46", print_hash_value);
    for (i = 0; i < 4; i++)
    {
        transparent_crc(g_71[i], "g_71[i]", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    transparent_crc(g_73, "g_73", print_hash_value);
    transparent_crc(g_75.f0, "g_75.f0", print_hash_value);
    transparent_crc(g_75.f1, "g_75.f1", print_hash_value);
    transparent_crc(g_75.f2, "g_75.f2", print_hash_value);
    transparent_crc(g_75.f3, "g_75.f3", print_hash_value);
    transparent_crc(g_83.f0, "g_83.f0", print_hash_value);
    transparent_crc(g_83.f1, "g_83.f1", print_hash_value);
    transparent_crc(g_83.f2, "g_83.f2", print_hash_value);
    transparent_crc(g_83.f3, "g_83.f3", print_hash_value);
    transparent_crc(g_87, "g_87", print_hash_value);
    transparent_crc(g_95, "g_95", print_hash_value);
    transparent_crc(g_96, "g_96", print_hash_value);
    transparent_crc(g_98, "g_98", print_hash_value);
    transparent_crc(g_102.f0, "g_102.f0", print_hash_value);
    transparent_crc(g_102.f1, "g_102.f1", print_hash_value);
    transparent_crc(g_102.f2, "g_102.f2", print_hash_value);
    transparent_crc(g_113.f0, "g_113.f0", print_hash_value);
    transparent_crc(g_113.f1, "g_113.f1", print_hash_value);
    transparent_crc(g_113.f2, "g_113.f2", print_hash_value);
    transparent_crc(g_113.f3, "g_113.f3", print_hash_value);
    transparent_crc(g_141.f0, "g_141.f0", print_hash_value);
    transparent_crc(g_141.f1, "g_141.f1", print_hash_value);
    transparent_crc(g_141.f2, "g_141.f2", print_hash_value);
    transparent_crc(g_141.f3, "g_141.f3", print_hash_value);
    transparent_crc(g_168, "g_168", print_hash_value);
    transparent_crc(g_181, "g_181", print_hash_value);
    for (i = 0; i < 1; i++)
    {
        for (j = 0; j < 2; j++)
        {
            transparent_crc(g_195[i][j].f0, "g_195[i][j].f0", print_hash_value);
            transparent_crc(g_195[i][j].f1, "g_195[i][j].f1", print_hash_value);
            transparent_crc(g_195[i][j].f2, "g_195[i][j].f2", print_hash_value);
            transparent_crc(g_195[i][j].f3, "g_195[i][j].f3", print_hash_value);
            if (print_hash_value) printf("index = [%d][%d]\n", i, j);

        }
    }
    transparent_crc(g_217, "g_217", print_hash_value);
    for (i = 0; i < 2; i++)
    {
        for (j = 0; j < 4; j++)
        {
            transparent_crc(g_232[i][j], "g_232[i][j]", print_hash_value);
            if (print_hash_value) printf("index = [%d][%d]\n", i, j);

        }
    }
    for (i = 0; i < 2; i++)
    {
        for (j = 0; j < 1; j++)
        {
            transparent_crc(g_233[i][j], "g_233[i][j]", print_hash_value);
            if (print_hash_value) printf("index = [%d][%d]\n", i, j);

        }
    }
    transparent_crc(g_256.f0, "g_256.f0", print_hash_value);
    transparent_crc(g_256.f1, "g_256.f1", print_hash_value);
    transparent_crc(g_256.f2, "g_256.f2", print_hash_value);
    transparent_crc(g_256.f3, "g_256.f3", print_hash_value);
    transparent_crc(g_286.f0, "g_286.f0", print_hash_value);
    transparent_crc(g_286.f1, "g_286.f1", print_hash_value);
    transparent_crc(g_286.f2, "g_286.f2", print_hash_value);
    transparent_crc(g_286.f3, "g_286.f3", print_hash_value);
    transparent_crc(g_286.f4, "g_286.f4", print_hash_value);
    transparent_crc(g_291.f0, "g_291.f0", print_hash_value);
    transparent_crc(g_291.f1, "g_291.f1", print_hash_value);
    transparent_crc(g_291.f2, "g_291.f2", print_hash_value);
    transparent_crc(g_293.f0, "g_293.f0", print_hash_value);
    transparent_crc(g_293.f1, "g_293.f1", print_hash_value);
    transparent_crc(g_293.f2, "g_293.f2", print_hash_value);
    for (i = 0; i < 3; i++)
    {
        transparent_crc(g_313[i].f0, "g_313[i].f0", print_hash_value);
        transparent_crc(g_313[i].f1, "g_313[i].f1", print_hash_value);
        transparent_crc(g_313[i].f2, "g_313[i].f2", print_hash_value);
        transparent_crc(g_313[i].f3, "g_313[i].f3", print_hash_value);
        transparent_crc(g_313[i].f4, "g_313[i].f4", print_hash_value);
        if (print_hash_value) printf("index = [%d]\n", i);

    }
    platform_main_end(crc32_context ^ 0xFFFFFFFFUL, print_hash_value);
    return 0;
}

/************************ statistics *************************
XXX max struct depth: 1
breakdown:
   depth: 0, occurrence: 93
   depth: 1, occurrence: 12
XXX total union variables: 0

XXX non-zero bitfields defined in structs: 12
XXX zero bitfields defined in structs: 1
XXX const bitfields defined in structs: 1
XXX volatile bitfields defined in structs: 8
XXX structs with bitfields in the program: 16
breakdown:
   indirect level: 0, occurrence: 12
   indirect level: 1, occurrence: 4
XXX full-bitfields structs in the program: 6
breakdown:
   indirect level: 0, occurrence: 6
XXX times a bitfields struct's address is taken: 7
XXX times a bitfields struct on LHS: 1
XXX times a bitfields struct on RHS: 15
XXX times a single bitfield on LHS: 0
XXX times a single bitfield on RHS: 24

XXX max expression depth: 28
breakdown:
   depth: 1, occurrence: 63
   depth: 2, occurrence: 10
   depth: 3, occurrence: 3
   depth: 5, occurrence: 2
   depth: 9, occurrence: 2
   depth: 11, occurrence: 1
   depth: 12, occurrence: 2
   depth: 13, occurrence: 1
   depth: 16, occurrence: 1
   depth: 17, occurrence: 1
   depth: 18, occurrence: 1
   depth: 19, occurrence: 1
   depth: 20, occurrence: 1
   depth: 22, occurrence: 1
   depth: 28, occurrence: 1

XXX total number of pointers: 88

XXX times a variable address is taken: 76
XXX times a pointer is dereferenced on RHS: 23
breakdown:
   depth: 1, occurrence: 23
XXX times a pointer is dereferenced on LHS: 40
breakdown:
   depth: 1, occurrence: 40
XXX times a pointer is compared with null: 2
XXX times a pointer is compared with address of another variable: 3
XXX times a pointer is compared with another pointer: 3
XXX times a pointer is qualified to be dereferenced: 1902

XXX max dereference level: 2
breakdown:
   level: 0, occurrence: 0
   level: 1, occurrence: 247
   level: 2, occurrence: 2
XXX number of pointers point to pointers: 13
XXX number of pointers point to scalars: 67
XXX number of pointers point to structs: 8
XXX percent of pointers has null in alias set: 23.9
XXX average alias set size: 1.23

XXX times a non-volatile is read: 159
XXX times a non-volatile is write: 111
XXX times a volatile is read: 15
XXX    times read thru a pointer: 0
XXX times a volatile is write: 6
XXX    times written thru a pointer: 0
XXX times a volatile is available for access: 1.48e+03
XXX percentage of non-volatile access: 92.8

XXX forward jumps: 0
XXX backward jumps: 0

XXX stmts: 57
XXX max block depth: 3
breakdown:
   depth: 0, occurrence: 20
   depth: 1, occurrence: 16
   depth: 2, occurrence: 6
   depth: 3, occurrence: 15

XXX percentage a fresh-made variable is used: 18
XXX percentage an existing variable is used: 82
FYI: the random generator makes assumptions about the integer size. See platform.info for more details.
********************* end of statistics **********************/

