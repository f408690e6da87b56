#pragma once
// Picks one file of an online list and downloads it: the list address answers one
// name per line, the file is fetched from the files address + name + "." + extension.
// Runs modally inside the constructor; text() is the downloaded file, empty when
// cancelled or failed (errors were shown). The caller destroys it after use.

#include "lib/Hook.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

class NetworkFileBrowser : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxListBytes = 1 << 20;
    static constexpr qint64 MaxFileBytes = 8 << 20;

    NetworkFileBrowser(const QString& listUrl, const QString& filesUrl, const QString& extension,
                       QWidget* parent = nullptr);

    QString text() const { return downloaded; }

    // The names offered from a list answer: empty lines dropped, names holding a
    // path separator left out.
    static QStringList namesFromList(const QByteArray& body);

    // Tests: chooses from the offered names instead of the dialog (empty: cancel).
    using PickerHook = Hook<QString(const QStringList& names)>;
    static PickerHook& picker();

private:
    QString pickName(const QStringList& names, QWidget* parent);

    QString downloaded;
};
