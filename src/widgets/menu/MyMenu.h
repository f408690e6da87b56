#pragma once
// The menu of every context menu: the shared menu font, the main window's
// style sheet, and a right-button release inside the menu does nothing.

#include <QMenu>

class QComboBox;

class MyMenu : public QMenu
{
    Q_OBJECT
public:
    explicit MyMenu(QWidget* parent = nullptr);
    MyMenu(const QString& title, QWidget* parent = nullptr);

    // One action per visible item of the combo box; triggering one makes its
    // text current. The combo box owns the menu.
    static MyMenu* fromComboBox(const QString& title, QComboBox* comboBox);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUp();
};
