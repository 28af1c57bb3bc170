#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

// Every benchmark program's body: an application object for the widgets and fonts, then the
// registered benchmarks.
inline int runBenchmarks(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
