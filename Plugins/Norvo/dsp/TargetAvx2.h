#pragma once

// Everything between NORVO_BEGIN_AVX2 and NORVO_END_AVX2 is compiled for
// AVX2 (without FMA, so that every lane rounds as the SSE2 lanes do). Such
// code runs only after VoiceLaneGroup has checked the CPU; headers shared with
// other files must be included before NORVO_BEGIN_AVX2, so that their inline
// functions are never built for AVX2 alone.

#if defined(__clang__)
#define NORVO_BEGIN_AVX2 _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define NORVO_END_AVX2 _Pragma("clang attribute pop")
#else
#define NORVO_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define NORVO_END_AVX2 _Pragma("GCC pop_options")
#endif
