#include "bench_support.h"

#include "mklibrary/library_generator.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace bench {

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir folder;
    return folder;
}

} // namespace

QString scratchFolder()
{
    return scratch().path();
}

QString largeLibrary()
{
    static const QString path = [] {
        const QString given = qEnvironmentVariable("LVT_BENCH_LIBRARY");
        if (!given.isEmpty())
            return given;
        std::fprintf(stderr, "generating the large library (set LVT_BENCH_LIBRARY to reuse one)...\n");
        mklibrary::GeneratorOptions options;
        options.outDir = scratchFolder() + QStringLiteral("/large");
        options.messages = 300000;
        options.attachments = 50000;
        return mklibrary::generateLibrary(options).database;
    }();
    return path;
}

int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the application's executable does (host/main.cpp).
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
