// The instruction sets that the hot loops (the mixer's frame loops, the software device's pixel
// loops) are built for, and the run-time choice among them. Each set of loops is one source
// file per library, built with the set's compiler flags; every set gives the same output as
// the baseline one, so the choice only changes the speed.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

enum class InstructionSet { AVX2, BASELINE };

// The sets that this build holds loops for, fastest first. CMake builds the AVX2 loops in
// builds for x86-64 machines (INTRO_AVX2_LOOPS); every processor of the build's target runs
// the baseline ones.
constexpr InstructionSet BUILT_INSTRUCTION_SETS[] = {
#if INTRO_AVX2_LOOPS
    InstructionSet::AVX2,
#endif
    InstructionSet::BASELINE,
};

// Whether this processor runs code built for set.
bool processor_runs(InstructionSet set);

// The loops of kind Loops built for SET: the set's source file of each library defines it.
template <typename Loops, InstructionSet SET>
const Loops& loops_for();

// The set of loops of kind Loops in use: the fastest that the processor runs, unless choose
// took another (the tests and benchmarks compare them).
template <typename Loops>
class LoopChoice {
public:
    // The sets that this processor runs, the fastest first, up to a null.
    const Loops* const* runnable()
    {
        if (runnable_[0] == nullptr) find_runnable(std::make_index_sequence<BUILT_COUNT>{});
        return runnable_.data();
    }

    const Loops& chosen()
    {
        if (chosen_ == nullptr) chosen_ = runnable()[0];
        return *chosen_;
    }

    // null: the fastest runnable set again.
    void choose(const Loops* loops) { chosen_ = loops; }

private:
    static constexpr size_t BUILT_COUNT = std::size(BUILT_INSTRUCTION_SETS);

    template <size_t... I>
    void find_runnable(std::index_sequence<I...>)
    {
        size_t found = 0;
        ((processor_runs(BUILT_INSTRUCTION_SETS[I])
              ? void(runnable_[found++] = &loops_for<Loops, BUILT_INSTRUCTION_SETS[I]>())
              : void()),
         ...);
    }

    std::array<const Loops*, BUILT_COUNT + 1> runnable_ = {};
    const Loops* chosen_ = nullptr;
};
