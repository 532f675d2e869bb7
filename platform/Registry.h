#pragma once
// The machine-wide values that other programs also read and write (the installation's server path, the data
// source's database file). Kept in one profile file: KORVEX_REGISTRY names it, else "registry.ini" in the user's
// "korvex" configuration folder. Sections are key paths ("SOFTWARE\FENNMARK\KORVEX"); a key exists when its
// section exists. Every write re-reads the file, changes one value and replaces the file under a lock, so two
// programs writing different values lose neither; the last writer of one value wins.
#include <QString>

class Registry
{
public:
    static QString StorePath();

    static bool KeyExists(const QString &key);
    static void CreateKey(const QString &key);
    // The value, or "" when the key or the value is missing (found tells which).
    static QString ReadString(const QString &key, const QString &name, bool *found = nullptr);
    // Throws Exception when the store cannot be written.
    static void WriteString(const QString &key, const QString &name, const QString &value);
};
