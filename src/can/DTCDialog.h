#pragma once
// The trouble codes read from a vehicle, each with its category, subsystem and
// description from the catalogue, as editable text that can be saved.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

class DTCDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DTCDialog(const QStringList& codes, QWidget* parent = nullptr);

public slots:
    void slot_saveToFile();

private:
    // One block per code, in list order.
    static QString codesText(const QStringList& codes);

    QPlainTextEdit* textView = nullptr;
};
