#pragma once
// The tables the benchmarks work on, made once per run in a temporary folder that goes at exit:
// change rows of the change-row layout (one in five a memo change with a text of 60 to 600 characters,
// which goes to the .mb file), a data set's contacts, and rows of a keyless kind (the actions layout).

#include "dataset/ChangeLog.h"

#include <QString>
#include <filesystem>
#include <vector>

namespace bench {

// Makes the run's folder and points PYLUNE_CONFIG_HOME into it; call first.
void prepareBenchFolder();
void removeBenchFolder();
QString benchFolder();

// `count` change rows in date order over a year, of three users.
const std::vector<dataset::ChangeRecord>& changeRecords(int count);
// merge.db holding changeRecords(count); the folder it lies in.
QString changeTableFolder(int count);
// An office data set of `contacts` contacts without older change rows; its folder.
QString contactSetFolder(int contacts);
// actions.db with `count` rows; the folder it lies in.
QString keylessTableFolder(int count);

// The program folder (HALVIK.INI) that the data sets below share.
QString programFolder();
// A field computer's data set (user FLD) of `contacts` contacts and `changes` older change rows, made in
// the run's folder under `name` with its demo environment; the data folder and the user are set for a
// transfer out of it. Its folder.
QString makeFieldSet(const QString& name, int contacts, int changes);

// Drops the images that the engine keeps of the closed tables in `folder`, so that the next open reads the
// files, as the first open in a new process does.
void forgetKeptImages(const QString& folder);

// Writes `records` into a new table of the change-row layout named `name` in `folder`.
void writeChangeTable(const QString& folder, const QString& name, const std::vector<dataset::ChangeRecord>& records);

} // namespace bench
