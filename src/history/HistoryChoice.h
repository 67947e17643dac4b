#pragma once

#include <QString>

// Where this run keeps its history, as the command line chose: the default file, another file
// (--history PATH) or none (--no-history).
struct HistoryChoice {
    bool off = false;
    QString path; // empty: the default file

    // The file used: path, or history.sqlite in the application's data folder.
    QString filePath() const;
    static QString DefaultPath();
};
