#pragma once
// The base of hardware test dialogs: says when its window is closed.

#include <QDialog>

class AbstractTestDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AbstractTestDialog(QWidget* parent = nullptr);

signals:
    void signal_windowClosed();

protected:
    // The window closes without passing through reject().
    void closeEvent(QCloseEvent* event) override;
};
