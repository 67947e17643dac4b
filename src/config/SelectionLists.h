#pragma once

#include <QObject>

class ConfigScreen;
struct ListBehaviour;

// The selection lists of the configuration screen as one family: a change of a list's position,
// chosen by the user or set in code, writes the position to the meter as the setting's code and
// then runs the list's own after-write steps. The simulation switch writes the mask of the three
// simulation check boxes instead.
class SelectionLists : public QObject {
    Q_OBJECT
public:
    // Connects the twelve lists found among the screen window's children; lives as long as the
    // window does. The lists must hold their entries already, so that filling them writes nothing.
    explicit SelectionLists(ConfigScreen& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chosen(const ListBehaviour& list, int position);
    void runChosen(const ListBehaviour& list, int position);
    void simulation(int position);

    ConfigScreen& m_screen;
    // A list's event runs inside the list's own position change; the window is not deleted under
    // it but once the outermost event has ended.
    int m_running = 0;
    bool m_deletePending = false;
};
