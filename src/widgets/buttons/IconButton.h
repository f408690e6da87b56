#pragma once
// Push button showing one icon of the user icon set; a click opens a chooser,
// the context menu clears it.

#include <QIcon>
#include <QPushButton>
#include <QString>

class QDialog;
class QListWidgetItem;

class IconButton : public QPushButton
{
    Q_OBJECT

public:
    explicit IconButton(QWidget* parent = nullptr);

    QString iconName() const { return m_iconName; }
    // Shows the user icon of that name (none when unknown or empty) and always
    // emits both signals, even for an unchanged name.
    void setIconName(const QString& name);

signals:
    void signal_iconChanged(QIcon icon);
    void signal_iconNameChanged(QString iconName);

private slots:
    void slot_changeIcon();
    void slot_newIconSelected(QListWidgetItem* iconItem);
    void slot_contextMenuRequested(QPoint pos);

private:
    QString m_iconName;
    QDialog* m_iconDialog = nullptr; // the chooser while it runs
};
