#pragma once

#include <benchmark/benchmark.h>

#include <functional>

// Times our operation and its floor alternately, iteration by iteration, so both see the
// same machine. Reports our median (wall clock), its min–max, the floor's median, the
// ratio of the medians, the same ratio over process CPU time (all threads; steadier on
// a busy machine), and the budget written next to the benchmark (none when 0).
void againstFloor(benchmark::State &state, double budgetMs, const std::function<void()> &ours,
                  const std::function<void()> &floor);
