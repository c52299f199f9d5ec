#pragma once

#include <QString>

// The generated library every benchmark reads: one million messages, made once with the
// library generator and kept in $LVT_BENCH_DIR (default /tmp/larkvault-bench).
struct BenchLibrary {
    QString root;
    QString database;

    // Generates the library on first use when it is missing (a few minutes).
    static const BenchLibrary &get();
};
