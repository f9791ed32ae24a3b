// Whether the effect kernels load scattered delay-line samples with the processor's gather
// instruction (AVX2) or one by one. Both give every lane exactly the stored sample; tests
// switch the gathers off to compare the two forms bit for bit.
#pragma once

struct WideLoads
{
    // The processor has gathers; asked once, when the program starts.
    static bool available() noexcept
    {
#if defined(__GNUC__) && defined(__x86_64__)
        static const bool has = []
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") != 0;
        }();
        return has;
#else
        return false;
#endif
    }

    // Read when a unit is prepared: gathers where available unless switched off.
    static inline bool enabled = true;

    static bool use() noexcept { return enabled && available(); }
};
