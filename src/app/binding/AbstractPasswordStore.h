#pragma once
// Where bound password editors keep their text: never the settings file.

#include <QObject>
#include <QString>
#include <optional>

class AbstractPasswordStore : public QObject
{
    Q_OBJECT

public:
    explicit AbstractPasswordStore(QObject* parent = nullptr);

    // The text stored under `name`; nothing when there is no entry or it
    // cannot be read (the failure is logged).
    virtual std::optional<QString> read(const QString& name) = 0;
    virtual bool write(const QString& name, const QString& text) = 0;
    // True when no entry is left under `name`.
    virtual bool remove(const QString& name) = 0;
    // Short description for the log ("keychain", "file").
    virtual QString kind() const = 0;

    // The platform credential store when a Secret Service answers, otherwise
    // the encrypted file store in `dataDirectory`.
    static AbstractPasswordStore* createDefault(const QString& dataDirectory, QObject* parent = nullptr);
};
