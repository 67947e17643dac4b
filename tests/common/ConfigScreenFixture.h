#pragma once

#include "Form_unit_select.h"
#include "MainWindowFixture.h"

#include <QPointer>
#include <QStringList>
#include <QTest>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The 43 reads of a full refresh in their order, with the 4-20 mA flow indexes of the active curve.
QStringList RefreshRequests(const QString& flowAt20 = "R 025", const QString& flowAt4 = "R 026");

// The value of the last set request to an index in a log of requests ("S 048  700"), as a whole
// number; -1 when the log has none.
int LastSetValue(const QStringList& requests, int index);

// The configuration screen opened on a loaded main window at access level 2. Its live readings
// are stopped once it has opened, so that the meter's log holds only what a test causes.
// beforeConnect readies the module before the port choice's OK (a service history, say).
struct OpenScreenFixture : MainWindowFixture {
    explicit OpenScreenFixture(const QStringList& emulatorArgs = {}, const QStringList& controls = {},
                               bool factory = false,
                               EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast,
                               const std::function<void(OpenScreenFixture&)>& beforeConnect = {});

    bool ready() const { return screen && screen->isOpen(); }

    // Readies the open screen for the next row of a test: no faults, no prompts left, access level
    // 2, the page guard run out and an empty log.
    void reuse();

    QLineEdit* box(const QString& name) const;
    QComboBox* list(const QString& name) const;
    QCheckBox* check(const QString& name) const;
    QPushButton* button(const QString& name) const;
    // Picks an entry in a list's drop-down, as the user does: the list shows it and acts, whether
    // or not it was the entry shown already.
    void choose(const QString& name, int position);
    void choose(const QString& name, const QString& entry);
    // A mouse press on an edit box, then the wait for its edit to end.
    bool click(const QString& name);

    QPointer<Form_unit_select> screen;
    QStringList openingRequests;
};

// One open screen shared by the rows of one test function whose rows leave nothing behind that
// the next row depends on: opening a screen on a freshly loaded main window takes seconds.
template <class Fixture> class RowFixture {
public:
    Fixture& get() {
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        if (m_fixture && m_for == function && m_fixture->ready()) {
            m_fixture->reuse();
            return *m_fixture;
        }
        m_fixture.reset();
        m_fixture = std::make_unique<Fixture>();
        m_for = function;
        return *m_fixture;
    }
    void reset() { m_fixture.reset(); }

private:
    std::unique_ptr<Fixture> m_fixture;
    QString m_for;
};
