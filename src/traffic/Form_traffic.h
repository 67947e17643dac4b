#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class Module1;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TrafficFilter;
class TrafficModel;

// The traffic window: every line that goes over the meter link as it happens, with reply times and
// failures, kept to the recorder's limit. It only shows the link's record and forwards the user's
// Pause, filter, Copy and Save; closing it hides it, and it keeps its state until the program ends.
class Form_traffic : public QWidget {
    Q_OBJECT
public:
    explicit Form_traffic(Module1& module, QWidget* parent = nullptr);

    // The lines shown, whole as they are copied and saved: the selected ones when selectedOnly and
    // there is a selection, all shown ones otherwise.
    QStringList ShownLines(bool selectedOnly) const;
    // Puts the selected lines, or all shown, on the clipboard.
    void Copy();
    // Asks for a file name and writes all shown lines into it.
    void Save();

    TrafficModel& model() const { return *m_model; }
    TrafficFilter& filter() const { return *m_filter; }

    QLineEdit* Text_filter;
    QPushButton* Command_pause;
    QPushButton* Command_copy;
    QPushButton* Command_save;
    QLabel* Label_count;
    QTableView* List_traffic;

    // New lines are taken in at most this often, so a busy link never costs a repaint per line.
    static constexpr int kRefreshMs = 100;
    static constexpr int kWidthTwips = 11055;
    static constexpr int kHeightTwips = 7680;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showCount();
    // The view stands at its newest line, and so goes on to show each new one.
    bool isFollowing() const;

    Module1& m_module;
    TrafficModel* m_model;
    TrafficFilter* m_filter;
    QTimer m_refresh;
    QMetaObject::Connection m_watch;
};
