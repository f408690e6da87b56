#pragma once
// A mail address with an optional display name.

#include <QByteArray>
#include <QString>

class EmailAddress
{
public:
    explicit EmailAddress(const QString& address = QString(), const QString& name = QString());

    const QString& getAddress() const { return address; }
    const QString& getName() const { return name; }
    // Whether the address can go into a command or header line unchanged.
    bool isSafe() const;
    // The header form: "<a@b>" or "name <a@b>" with the name encoded when needed.
    QByteArray toHeader() const;

private:
    QString address;
    QString name;
};
