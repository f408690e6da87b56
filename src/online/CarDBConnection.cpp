/*
 * Opens one TLS connection to a MySQL server and runs prepared statements on it, returning their
 * rows as text. The handle is the shared state: open() sets it, every failing step of open()
 * closes it again, and select() needs it. So a non-null handle means that the login and the cipher
 * check both succeeded. A failed select() keeps the connection open, so the caller may go on with
 * another statement.
 */
#include "online/CarDBConnection.h"

#include <mysql.h>

#include <memory>
#include <vector>

namespace {

// Lets unique_ptr close the statement on every return path of select().
struct CarDBStatementCloser
{
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};

// Most names and values fit; a longer one is fetched again whole.
constexpr unsigned long carDbColumnBuffer = 256;
// Names and values are short texts: a longer column fails the statement.
constexpr unsigned long carDbColumnLimit = 1 << 20;

} // namespace

CarDBConnection::~CarDBConnection()
{
    close();
}

void CarDBConnection::close()
{
    if (handle)
        mysql_close(handle);
    // The null handle makes a second close(), such as the destructor's, do nothing.
    handle = nullptr;
}

bool CarDBConnection::open(const Endpoint_t& endpoint)
{
    // Opening again drops the earlier connection first, so its handle is not leaked.
    close();
    error.clear();
    handle = mysql_init(nullptr);
    if (!handle) {
        error = QStringLiteral("out of memory");
        return false;
    }
    const unsigned int timeout = TimeoutSeconds;
    // "localhost" would otherwise mean the local socket.
    const unsigned int protocol = MYSQL_PROTOCOL_TCP;
    // The server cannot ask for local files.
    const unsigned int localFiles = 0;
    const my_bool required = 1;
    // The path goes to the C library as a file name, hence the local encoding; the login texts
    // below are UTF-8.
    const QByteArray ca = endpoint.caFile.toLocal8Bit();
    // Options act only on a later connect, so all are set before mysql_real_connect. The chain
    // stops at the first refusal, and then no connection is tried.
    const bool set = mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout) == 0
        && mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &timeout) == 0
        && mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &timeout) == 0
        && mysql_options(handle, MYSQL_OPT_PROTOCOL, &protocol) == 0
        && mysql_options(handle, MYSQL_OPT_LOCAL_INFILE, &localFiles) == 0
        && mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4") == 0
        && mysql_options(handle, MYSQL_OPT_SSL_CA, ca.constData()) == 0
        // Without the TLS capability in the server's greeting the library
        // stops before the login packet.
        && mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &required) == 0
        // Chain to the CA and the host name in the certificate.
        && mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &required) == 0;
    if (!set) {
        error = QStringLiteral("the client library refused a TLS option");
        close();
        return false;
    }
    const QByteArray host = endpoint.host.toUtf8();
    const QByteArray user = endpoint.user.toUtf8();
    const QByteArray password = endpoint.password.toUtf8();
    const QByteArray database = endpoint.database.toUtf8();
    if (!mysql_real_connect(handle, host.constData(), user.constData(), password.constData(), database.constData(),
                            static_cast<unsigned int>(endpoint.port), nullptr, 0)) {
        // The message belongs to the handle, so it is copied before close() frees it.
        error = QString::fromUtf8(mysql_error(handle));
        close();
        return false;
    }
    // What the options promise, checked on our side of the link.
    if (!mysql_get_ssl_cipher(handle)) {
        error = QStringLiteral("the link is not encrypted");
        close();
        return false;
    }
    return true;
}

std::optional<QList<QStringList>> CarDBConnection::select(const QString& sql, const QList<int>& ids)
{
    if (!handle)
        return std::nullopt;
    const std::unique_ptr<MYSQL_STMT, CarDBStatementCloser> statement(mysql_stmt_init(handle));
    if (!statement)
        return std::nullopt;
    MYSQL_STMT* stmt = statement.get();
    const QByteArray text = sql.toUtf8();
    // The count must match because mysql_stmt_bind_param reads one MYSQL_BIND for each "?" in the
    // statement, however long our array is.
    if (mysql_stmt_prepare(stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0
        || mysql_stmt_param_count(stmt) != static_cast<unsigned long>(ids.size())) {
        error = QString::fromUtf8(mysql_stmt_error(stmt));
        return std::nullopt;
    }
    // The binds point into this copy, so it must neither move nor shrink before the execute below.
    std::vector<int> values(ids.begin(), ids.end());
    std::vector<MYSQL_BIND> parameters(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        parameters[i] = MYSQL_BIND();
        parameters[i].buffer_type = MYSQL_TYPE_LONG;
        parameters[i].buffer = &values[i];
    }
    if ((!parameters.empty() && mysql_stmt_bind_param(stmt, parameters.data()) != 0) || mysql_stmt_execute(stmt) != 0) {
        error = QString::fromUtf8(mysql_stmt_error(stmt));
        return std::nullopt;
    }

    const unsigned int columns = mysql_stmt_field_count(stmt);
    QList<QStringList> rows;
    // A statement without a result set succeeds with an empty list, unlike a failure's nullopt.
    if (columns == 0)
        return rows;
    std::vector<QByteArray> buffers(columns, QByteArray(int(carDbColumnBuffer), '\0'));
    std::vector<unsigned long> lengths(columns, 0);
    std::vector<my_bool> nulls(columns, 0);
    std::vector<MYSQL_BIND> results(columns);
    for (unsigned int c = 0; c < columns; ++c) {
        results[c] = MYSQL_BIND();
        results[c].buffer_type = MYSQL_TYPE_STRING;
        // The copies in the vector share one block until data() detaches them; this call gives
        // each column its own memory.
        results[c].buffer = buffers[c].data();
        results[c].buffer_length = carDbColumnBuffer;
        results[c].length = &lengths[c];
        results[c].is_null = &nulls[c];
    }
    if (mysql_stmt_bind_result(stmt, results.data()) != 0) {
        error = QString::fromUtf8(mysql_stmt_error(stmt));
        return std::nullopt;
    }
    for (;;) {
        const int fetched = mysql_stmt_fetch(stmt);
        if (fetched == MYSQL_NO_DATA)
            break;
        // Truncation is no failure here: the row has arrived, and lengths tells which columns need
        // a second fetch.
        if (fetched != 0 && fetched != MYSQL_DATA_TRUNCATED) {
            error = QString::fromUtf8(mysql_stmt_error(stmt));
            return std::nullopt;
        }
        QStringList row;
        for (unsigned int c = 0; c < columns; ++c) {
            if (nulls[c]) {
                row << QString();
                continue;
            }
            // Exactly 256 bytes still fit, since the length is passed along and no terminator is
            // needed.
            if (lengths[c] <= carDbColumnBuffer) {
                row << QString::fromUtf8(buffers[c].constData(), int(lengths[c]));
                continue;
            }
            // Checked before allocating, so a reported length above 1048576 bytes never sizes a
            // buffer.
            if (lengths[c] > carDbColumnLimit) {
                error = QStringLiteral("a column of %1 bytes").arg(lengths[c]);
                return std::nullopt;
            }
            QByteArray whole(int(lengths[c]), '\0');
            unsigned long length = 0;
            MYSQL_BIND column = MYSQL_BIND();
            column.buffer_type = MYSQL_TYPE_STRING;
            column.buffer = whole.data();
            column.buffer_length = lengths[c];
            column.length = &length;
            // Reads the column again from offset 0. This works on the current row only, so it must
            // come before the next mysql_stmt_fetch.
            if (mysql_stmt_fetch_column(stmt, &column, c, 0) != 0) {
                error = QString::fromUtf8(mysql_stmt_error(stmt));
                return std::nullopt;
            }
            row << QString::fromUtf8(whole);
        }
        rows << row;
    }
    return rows;
}
