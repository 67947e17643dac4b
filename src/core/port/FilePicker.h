#pragma once

#include <QString>

#include <functional>

// Where the link asks the user for a file name. The desktop tool shows its file name picker; a
// program without windows has none.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen name, or the empty text when the user gave none or stop() turned true meanwhile.
    virtual QString PickFileName(const QString& initial, const std::function<bool()>& stop) = 0;
};
