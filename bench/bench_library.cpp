#include "bench_library.h"

#include "mklibrary/library_generator.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

const BenchLibrary &BenchLibrary::get()
{
    static const BenchLibrary library = [] {
        const QString given = qEnvironmentVariable("LVT_BENCH_LIBRARY");
        if (!given.isEmpty())
            return BenchLibrary{QDir::cleanPath(given + QStringLiteral("/../../..")), given};
        const QString dir = qEnvironmentVariable("LVT_BENCH_DIR", QStringLiteral("/tmp/larkvault-bench"));
        BenchLibrary made{dir + QStringLiteral("/lib1m"),
                          dir + QStringLiteral("/lib1m/Library/Messages/chat.db")};
        // The manifest is written last: without it the library is incomplete.
        if (!QFileInfo::exists(made.root + QStringLiteral("/manifest.json"))) {
            std::fprintf(stderr, "Generating the benchmark library in %s …\n", qPrintable(made.root));
            mklibrary::GeneratorOptions options;
            options.outDir = made.root;
            options.messages = 1000000;
            mklibrary::generateLibrary(options);
        }
        return made;
    }();
    return library;
}
