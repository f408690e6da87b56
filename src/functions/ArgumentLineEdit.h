#pragma once
// The value field of an operand row: a line edit whose double-click opens the
// row's chooser instead of selecting a word.

#include <QLineEdit>

class ArgumentLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ArgumentLineEdit(QWidget* parent = nullptr);

signals:
    void signal_mouseDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
