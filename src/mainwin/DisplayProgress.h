#pragma once

#include <QObject>

class ParameterList;
class QProgressBar;
class QWidget;

// The sign of work while the parameter list is read (some 14 s at 9600 baud): the busy cursor and a
// bar under the parameter grid counting the rows read. Both go when the read ends, however it ends.
class DisplayProgress : public QObject {
    Q_OBJECT
public:
    // Adds the bar, hidden, to the main window; lives as long as the window does.
    DisplayProgress(ParameterList& list, QWidget* window);
    ~DisplayProgress() override;

private:
    void onProgress(int read, int rows);
    void onEnded();

    QProgressBar* m_bar;
    bool m_busyCursor = false;
};
