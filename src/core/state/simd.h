#pragma once
// Where the hot loops may use the x86 vector units: a kernel is built twice, for AVX2 and for the
// baseline, and the processor picks one at run time. On other processors, or with
// ZEVA_PLAIN_KERNELS defined, the plain loops alone are built: the same results everywhere.

#if (defined(__x86_64__) || defined(__i386__)) && !defined(ZEVA_PLAIN_KERNELS)
#define ZEVA_X86_KERNELS 1
#define ZEVA_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#define ZEVA_WIDE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ZEVA_X86_KERNELS 0
#define ZEVA_AVX2_CLONES
#define ZEVA_WIDE_CLONES
#endif
