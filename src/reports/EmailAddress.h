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
    // Whether the address can go into a command or header line unchanged: no
    // line break (a command of its own) and no "<" or ">" (which would end the
    // path and append parameters, as in "a@x> NOTIFY=SUCCESS").
    bool isSafe() const;
    // The address for a message naming it, its line breaks shown as \r and \n.
    QString shown() const;
    // The header form: "<a@b>" or "name <a@b>" with the name encoded when needed.
    QByteArray toHeader() const;

private:
    QString address;
    QString name;
};
