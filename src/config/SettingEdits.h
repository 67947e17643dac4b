#pragma once

#include <QObject>
#include <QString>

class ConfigScreen;
struct SettingEdit;

// The edit boxes of the configuration screen as one family: a mouse press on a member's box, or
// Enter or Space while it has the keyboard focus, asks for a new value, writes it to the meter,
// reads it back and rewrites the box. What differs between members lives in one table; the flow is
// the same for all of them.
class SettingEdits : public QObject {
    Q_OBJECT
public:
    // Finds the member boxes among the screen window's children and watches them; lives as long as
    // the window does.
    explicit SettingEdits(ConfigScreen& screen);

    // Runs the edit of one box as its click does. False when the box is no member or another edit
    // of this family is still running.
    bool edit(const QString& box);
    bool isEditing() const { return m_editing; }

signals:
    // An edit has ended, whatever its outcome.
    void editFinished(const QString& box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run(const SettingEdit& member);

    ConfigScreen& m_screen;
    bool m_editing = false;
};
