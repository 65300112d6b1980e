#pragma once
// A private world for one pylune test: settings root, program folder and data folder in a temp dir, the
// engine's session reading its configuration from there, and a scripted Ui installed.

#include "ScopedEnv.h"
#include "TempDir.h"

#include "platform/ScriptedUi.h"

#include <QString>
#include <QStringList>

class PyluneTestEnv {
public:
    PyluneTestEnv();
    ~PyluneTestEnv();

    QString configDir() const;
    QString programDir() const;
    QString dataDir() const;

    void writeHalvikIni(const QString& value);          // Options/Halvik in HALVIK.INI beside the program
    void addKirvoAlias(const QString& path);             // alias KIRVO -> path, saved
    // USERPREF.DB in the data folder with (Who, Password) rows.
    void makeUserPref(const QList<QPair<QString, QString>>& users);

    platform::ScriptedUi ui;

private:
    TempDir root_;
    ScopedEnv config_;
    ScopedEnv program_;
    platform::ScopedUi scope_;
};
