#pragma once

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <optional>

// The configuration file: one line per parameter index, each the meter's reply to the read of that
// index ("R", a blank, the index, a blank, the value), ending in CR LF; a line is empty where the
// meter did not answer. Latin-1 text.

inline constexpr int kPasswordIndex = 42;
// Far more than 93 lines of at most 30 characters; anything larger is no configuration file.
inline constexpr qint64 kMaxConfigFileSize = 64 * 1024;

// One line of a file, checked: it begins with "R" and a blank, the index (one to three digits) is
// one of the configuration indexes and ends at the second blank, and the value follows.
struct ConfigLine {
    QString text; // as in the file
    int index = 0;
    QString readRequest; // the text before the second blank: "R", a blank and the index
    QString value;       // the text after the second blank
};

// The indexes of a comma-separated index list.
QList<int> ConfigIndexes(const QString& indexList);
// The parameter indexes a configuration file holds, comma-separated (the configuration screen's
// ConfigIndexList).
QString ConfigFileIndexList();

// Every line of a file's content checked; nothing when the file is larger than any configuration
// file, holds no line, or any line fails the check. A line ends at LF, and a CR just before it goes
// with it; a last line without its end counts.
std::optional<QList<ConfigLine>> CheckConfigFile(const QByteArray& content, const QList<int>& indexes);

// The text after a reply's or a line's second blank; empty when it has none.
QString ValueAfterSecondBlank(const QString& line);

// The line as the screen may show it: the password's value as one star per character, control
// characters as <hex>.
QString ShownConfigLine(const QString& line);

// Whether a file value and a meter value are the same setting: the same text, or two numbers of
// equal value (the meter writes its own number of decimals).
bool SameConfigValue(const QString& fileValue, const QString& meterValue);

// The content of a file, up to one byte more than kMaxConfigFileSize; nothing, and error says why,
// when it cannot be read.
std::optional<QByteArray> ReadConfigFile(const QString& name, QString* error);

// Writes a configuration file beside its name and puts it in place only when complete, so a save
// that fails or stops half-way leaves any earlier file of that name as it was. The file holds the
// meter password and is readable by its owner only.
class ConfigFileWriter {
public:
    // False, with error(), when name cannot be written: a wildcard in it, a missing folder, no right
    // to write there.
    bool open(const QString& name);
    void writeLine(const QString& line);
    // Puts the file in place; false, with error(), when that fails.
    bool commit();
    QString error() const { return m_error; }

private:
    QSaveFile m_file;
    QString m_error;
};
