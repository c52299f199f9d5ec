/*
 * Runs the floor and then our operation in each iteration, collects wall and CPU samples for both,
 * and turns them into counters after the loop. Only our wall time becomes the iteration time, so
 * benchmarks have to be registered with UseManualTime.
 */
#include "against_floor.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // 2 s and 500,000,000 ns give 2000 + 500 = 2500 ms.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Sample timed(const std::function<void()> &work)
{
    const double cpu = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    return {wall.count(), processCpuMs() - cpu};
}

// Sorts its own copy and needs at least one value. An even count averages the middle two: {4, 1,
// 3, 2} gives 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

void againstFloor(benchmark::State &state, double budgetMs, const std::function<void()> &ours,
                  const std::function<void()> &floor)
{
    std::vector<double> oursWall, oursCpu, floorWall, floorCpu;
    for (auto _ : state) {
        const Sample base = timed(floor);
        const Sample mine = timed(ours);
        // Google Benchmark expects seconds here.
        state.SetIterationTime(mine.wallMs / 1e3);
        floorWall.push_back(base.wallMs);
        floorCpu.push_back(base.cpuMs);
        oursWall.push_back(mine.wallMs);
        oursCpu.push_back(mine.cpuMs);
    }
    const auto [low, high] = std::minmax_element(oursWall.begin(), oursWall.end());
    state.counters["median_ms"] = median(oursWall);
    state.counters["min_ms"] = *low;
    state.counters["max_ms"] = *high;
    if (budgetMs > 0)
        state.counters["budget_ms"] = budgetMs;
    state.counters["floor_ms"] = median(floorWall);
    state.counters["ratio"] = median(oursWall) / median(floorWall);
    // The floor's CPU time counts as at least 0.001 ms, which prevents division by zero.
    state.counters["cpu_ratio"] = median(oursCpu) / std::max(median(floorCpu), 1e-3);
}
