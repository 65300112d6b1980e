// The benchmark program: its tables live in a temporary folder for the run, and so does the engine's
// configuration, so a run never touches the user's settings.

#include "BenchData.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::prepareBenchFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::removeBenchFolder();
    return 0;
}
