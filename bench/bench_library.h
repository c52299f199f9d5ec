#pragma once

#include <QString>

// The generated library every benchmark reads: one million messages, made once with the
// library generator and kept in $LVT_BENCH_DIR (default /tmp/larkvault-bench), or the
// chat.db named by $LVT_BENCH_LIBRARY.
struct BenchLibrary {
    QString root;
    QString database;

    // Generates the library on first use when it is missing (a few minutes).
    static const BenchLibrary &get();
};
