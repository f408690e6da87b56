#pragma once
// A labelled button that runs a shell command when clicked. The command runs
// only when the user has seen it: OK in the configuration approves the text of
// its "Command" field (Cancel or closing keeps the earlier setup), and a click on
// a command that came with a loaded, pasted or downloaded desktop asks first.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

class QDialog;
class QLineEdit;
class QPushButton;

class RMdiCommandButton : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    explicit RMdiCommandButton(AbstractMdi* mdi);

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    void selectItem() override;
    void configureWidget() override;

    QPushButton* button() const { return pushButton; }
    QString command() const;
    QDialog* configurationDialog() const { return dialog; }
    QLineEdit* labelEditor() const { return labelEdit; }
    QLineEdit* commandEditor() const { return commandEdit; }

    // The command as the question before an unapproved run shows it: blank lines
    // around it and the rows beyond the first few stand as marks, long lines are
    // broken into marked rows, control characters show as their symbols.
    // `shortened` tells whether that differs from the command (then the box has
    // it in full as its details).
    static QString shownCommand(const QString& command, bool* shortened = nullptr);

public slots:
    void slot_buttonClicked();

private:
    QPushButton* pushButton = nullptr;
    QDialog* dialog = nullptr;
    QLineEdit* labelEdit = nullptr;
    QLineEdit* commandEdit = nullptr;
};
