#pragma once
// One connection to a vehicle database over the MariaDB client library. The
// library is told to refuse a server that offers no TLS before it sends the
// login, to verify the server's certificate chain against the given CA file
// and its name against the host name; Qt's MySQL driver cannot ask for either.
// Statements take their values as bound integers.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct st_mysql;

class CarDBConnection
{
public:
    struct Endpoint_t
    {
        QString host;
        int port = 0;
        QString caFile; // the certificates the server's chain must end in
        QString user;
        QString password;
        QString database;
    };
    // Each of connect, read and write.
    static constexpr unsigned int TimeoutSeconds = 5;

    CarDBConnection() = default;
    ~CarDBConnection();
    CarDBConnection(const CarDBConnection&) = delete;
    CarDBConnection& operator=(const CarDBConnection&) = delete;

    // False, with lastError(), unless the login went over TLS to that server.
    bool open(const Endpoint_t& endpoint);
    void close();
    bool isOpen() const { return handle != nullptr; }
    QString lastError() const { return error; }

    // The rows of a statement whose "?" take the ids in order, every column as
    // text (NULL: a null string); nullopt when it fails.
    std::optional<QList<QStringList>> select(const QString& sql, const QList<int>& ids = {});

private:
    st_mysql* handle = nullptr;
    QString error;
};
