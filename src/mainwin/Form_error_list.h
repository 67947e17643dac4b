#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The fixed list of the meter's error codes. "Exit" only hides it, so edits stay until the end.
class Form_error_list : public QWidget {
    Q_OBJECT
public:
    explicit Form_error_list(QWidget* parent = nullptr);

    static const QStringList& ErrorCodeLines();

    QPlainTextEdit* Text_error_list;
    QPushButton* Command_exit;
};
