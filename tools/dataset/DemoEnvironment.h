#pragma once
// What the programs need around a data directory before they start: HALVIK.INI in the program directory
// (section Options, Halvik = a network control folder, made beside it) and the alias KIRVO pointing at
// the data directory in the engine's configuration under the settings root (PYLUNE_CONFIG_HOME).

#include <QString>

namespace dataset {

struct DemoEnvironment {
    QString programDir;
    QString netDir;        // the network control folder that HALVIK.INI names
    QString halvikIni;
    QString configFile;    // the engine configuration that holds the alias
};

inline constexpr const char* kDataAlias = "KIRVO";

// Makes the program directory and the network control folder when missing, writes HALVIK.INI, and
// (re)points the alias at `dataDir` (made absolute) in the configuration file, which the process's session
// then reads afresh: anything it held unsaved is dropped. Raises std::runtime_error or bde::EngineError
// naming what could not be written.
DemoEnvironment writeDemoEnvironment(const QString& programDir, const QString& dataDir);

} // namespace dataset
