#pragma once

#include <QObject>

class ConfigScreen;
struct ListBehaviour;

// The selection lists of the configuration screen as one family: an entry chosen by the user (the
// one already shown too) is written to the meter as the setting's code, then the list's own
// after-write steps run. A list positioned by code writes nothing. The simulation switch writes the
// mask of the three simulation check boxes instead.
class SelectionLists : public QObject {
    Q_OBJECT
public:
    // Connects the twelve lists found among the screen window's children; lives as long as the
    // window does.
    explicit SelectionLists(ConfigScreen& screen);

private:
    void chosen(const ListBehaviour& list, int position);
    void runChosen(const ListBehaviour& list, int position);
    void simulation(int position);

    ConfigScreen& m_screen;
};
