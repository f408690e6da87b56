#pragma once
// A choice box of the vehicle database dialog: the movement keys never change
// its entry (they go on to the parent), so a stray key does not start a query.

#include <QComboBox>

class CarDBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CarDBComboBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
