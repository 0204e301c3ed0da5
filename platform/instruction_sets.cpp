#include "platform/instruction_sets.h"

bool processor_runs(InstructionSet set)
{
    switch (set) {
#if INTRO_AVX2_LOOPS
    case InstructionSet::AVX2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
#endif
    case InstructionSet::BASELINE: return true;
    default: return false;
    }
}
