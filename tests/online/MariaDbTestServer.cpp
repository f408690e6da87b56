/*
 * Sets up a throwaway MariaDB server in a temporary folder and controls it from the test. start()
 * makes the certificates, installs an empty data folder, launches the server and loads the
 * databases and the reader as root through the command-line client. Every later change and query
 * goes the same way, over the socket in that folder, so it works whatever the TCP port or the TLS
 * state is. The data folder outlives a stop, which lets restartWithoutTls() launch again on the
 * same data. Nothing but start() makes that folder and the password, so it has to come first.
 */
#include "MariaDbTestServer.h"

#include "HttpsTestServer.h"
#include "TestUtil.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

// The account that runs the tests, for the --user option of the installer and the server. An
// account without a passwd entry is given by its number instead.
QString mariaDbUser()
{
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(getuid());
}

const char* const mariaDbFixture = R"SQL(
CREATE DATABASE vdb_car; CREATE DATABASE vdb_moto; CREATE DATABASE vdb_truck;
)SQL";

// The same seven tables for each of the three databases; %1 is the database name. The fixture
// inserts rows without naming columns, so the column order here has to match the order of the
// values in start().
QString mariaDbSchema(const QString& db)
{
    return QStringLiteral(
               "USE %1;"
               "CREATE TABLE car_make (id_car_make INT PRIMARY KEY, name VARCHAR(255));"
               "CREATE TABLE car_model (id_car_model INT PRIMARY KEY, name VARCHAR(255), id_car_make INT);"
               "CREATE TABLE car_generation (id_car_generation INT PRIMARY KEY, name VARCHAR(255), year_begin "
               "VARCHAR(4), year_end VARCHAR(4), id_car_model INT);"
               "CREATE TABLE car_serie (id_car_serie INT PRIMARY KEY, name VARCHAR(255), id_car_model INT, "
               "id_car_generation INT);"
               "CREATE TABLE car_trim (id_car_trim INT PRIMARY KEY, name VARCHAR(255), id_car_serie INT);"
               "CREATE TABLE car_specification (id_car_specification INT PRIMARY KEY, name VARCHAR(255));"
               "CREATE TABLE car_specification_value (id_car_specification INT, value VARCHAR(255), unit "
               "VARCHAR(255), id_car_trim INT);")
        .arg(db);
}

} // namespace

// The server stops before the members go, so its data folder is still there while it shuts down.
MariaDbTestServer::~MariaDbTestServer()
{
    stop();
}

// Each line, the last included, ends with lineEnd, so a test can add blanks or CR LF to all five
// at once. The password is empty until start() has made one.
QByteArray MariaDbTestServer::loginData(const QByteArray& lineEnd) const
{
    return "reader" + lineEnd + readerPassword.toUtf8() + lineEnd + "vdb_car" + lineEnd + "vdb_moto" + lineEnd
        + "vdb_truck" + lineEnd;
}

// The SQL goes to the client's standard input, so its length is not bound by the limits of a
// command line. Output and error text share one channel, which puts the server's message into the
// warning when a statement fails.
bool MariaDbTestServer::runSql(const QString& sql, QByteArray* output) const
{
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("mariadb"),
                 {"--no-defaults", "--socket=" + folder.path() + "/mysqld.sock", "-u", "root", "-N", "-B"});
    if (!client.waitForStarted())
        return false;
    client.write(sql.toUtf8());
    // The end of input makes the client finish; without it the client would wait for more SQL
    // until the timeout.
    client.closeWriteChannel();
    if (!client.waitForFinished(60000) || client.exitCode() != 0) {
        qWarning().noquote() << "mariadb:" << client.readAll();
        return false;
    }
    if (output)
        *output = client.readAll();
    return true;
}

// Copies the pair to served.pem and served.key, the fixed names given to the server at launch. A
// running server has to be told to read them again; during start() nothing runs yet, so the copy
// alone is enough.
bool MariaDbTestServer::useCertificate(const QString& name)
{
    const QString dir = folder.path();
    for (const char* suffix : {".pem", ".key"}) {
        const QString served = dir + "/served" + suffix;
        // QFile::copy() does not overwrite, so the files of the previous certificate go first.
        QFile::remove(served);
        if (!QFile::copy(dir + "/" + name + suffix, served))
            return false;
    }
    // Reloads the files the server was started with.
    return server.state() == QProcess::NotRunning || runSql(QStringLiteral("FLUSH SSL;"));
}

int MariaDbTestServer::sessionsOf(const QString& user) const
{
    QByteArray output;
    // Asked as root, who sees the sessions of other users too. Without column names the output is
    // one number and a line end, such as "3\n".
    if (!runSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '%1';").arg(user),
                &output))
        return -1;
    bool ok = false;
    const int count = output.trimmed().toInt(&ok);
    return ok ? count : -1;
}

QString MariaDbTestServer::start()
{
    // The PATH is searched first, then the system folders: the server program is often in
    // /usr/sbin, which the PATH of a normal user may lack.
    for (const char* program : {"mariadbd", "mariadb-install-db", "mariadb"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()
            && QStandardPaths::findExecutable(QString::fromLatin1(program), {"/usr/sbin", "/usr/bin"}).isEmpty())
            return QStringLiteral("skip: %1 is missing (Debian mariadb-server-core, mariadb-client-core)")
                .arg(QString::fromLatin1(program));
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return QStringLiteral("skip: openssl is missing");
    if (!folder.isValid())
        return QStringLiteral("no temporary folder");
    const QString dir = folder.path();
    // The order matters: makeServer() needs the files of "dbca", and useCertificate() copies those
    // of "dbserver". Both server certificates come from the same CA, so "dbwrong" differs by its
    // host names and not by its signer.
    if (!TestCertificates::makeCa(openssl, dir, "dbca") || !TestCertificates::makeCa(openssl, dir, "dbother")
        || !TestCertificates::makeServer(openssl, dir, "dbserver", "dbca", "127.0.0.1", "IP:127.0.0.1,DNS:localhost")
        || !TestCertificates::makeServer(openssl, dir, "dbwrong", "dbca", "wrong.invalid", "DNS:wrong.invalid")
        || !useCertificate(QStringLiteral("dbserver")))
        return QStringLiteral("openssl failed");

    // Temporary tables in the server's own folder, not in /tmp beside another server's.
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // The "normal" method gives root an account without a password, which is how runSql() logs in.
    // The default method would tie root to the system account of the same name.
    install.start(QStringLiteral("mariadb-install-db"),
                  {"--no-defaults", "--datadir=" + dir + "/data", "--tmpdir=" + dir, "--user=" + mariaDbUser(),
                   "--auth-root-authentication-method=normal", "--skip-test-db", "--innodb-log-file-size=4M",
                   "--innodb-buffer-pool-size=16M"});
    // The whole start of the server took 14.5 s alone on two cores.
    if (!install.waitForFinished(int(TestUtil::hangBoundMs(20 * 14500))) || install.exitCode() != 0)
        return QStringLiteral("mariadb-install-db failed: ") + QString::fromUtf8(install.readAll());

    const QString failure = launch(true);
    if (!failure.isEmpty())
        return failure;

    // New for each start: "pw" and up to 16 hexadecimal digits. Letters and digits need no
    // escaping, neither in the SQL string nor in a line of the login data.
    readerPassword = QStringLiteral("pw%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QString sql = QString::fromLatin1(mariaDbFixture);
    for (const char* db : {"vdb_car", "vdb_moto", "vdb_truck"})
        sql += mariaDbSchema(QString::fromLatin1(db));
    // The tests check these very rows. Trim 5000 has 4 cylinders and 4 valves per cylinder for a
    // count of 16, and the motorcycle and truck series have no generation. The reader may only
    // select, and only over TLS.
    sql += QStringLiteral(
               "USE vdb_car;"
               "INSERT INTO car_make VALUES (1,'Alpha'),(2,'Beta');"
               "INSERT INTO car_model VALUES (10,'Roadster',1),(11,'Coupe',1),(12,'Van',2);"
               "INSERT INTO car_generation VALUES (100,'II','2010',NULL,10),(101,'I','2004','2010',10);"
               "INSERT INTO car_serie VALUES (1000,'Hatchback',10,100),(1001,'Estate',10,101);"
               "INSERT INTO car_trim VALUES (5000,'1.6 (110 hp) (150 hp)',1000);"
               "INSERT INTO car_specification VALUES (8,'Wheelbase'),(13,'Displacement'),(14,'Power'),(15,'Power rpm'),"
               "(20,'Cylinders'),(27,'Drive wheels'),(39,'Valves per cylinder');"
               "INSERT INTO car_specification_value VALUES (14,'150','hp',5000),(15,'5000-6000','rpm',5000),"
               "(13,'1598','cm3',5000),(8,'2600','mm',5000),(27,'All wheel drive (AWD)','',5000),(20,'4','',5000),"
               "(39,'4','',5000);"
               "USE vdb_moto;"
               "INSERT INTO car_make VALUES (1,'Moto');"
               "INSERT INTO car_model VALUES (20,'Racer',1);"
               "INSERT INTO car_serie VALUES (2000,'R',20,NULL);"
               "INSERT INTO car_trim VALUES (6000,'R 600',2000);"
               "INSERT INTO car_specification VALUES (996,'Max power'),(998,'Gearbox');"
               "INSERT INTO car_specification_value VALUES (996,'120/11000','hp',6000),(998,'6-speed','',6000);"
               "USE vdb_truck;"
               "INSERT INTO car_make VALUES (1,'Hauler'),(2,'Tow');"
               "INSERT INTO car_model VALUES (30,'Big',1);"
               "INSERT INTO car_serie VALUES (3000,'Long',30,NULL);"
               "INSERT INTO car_trim VALUES (7000,'T 400',3000);"
               "INSERT INTO car_specification VALUES (380,'Power');"
               "INSERT INTO car_specification_value VALUES (380,'400','kW',7000);"
               "CREATE USER 'reader'@'127.0.0.1' IDENTIFIED BY '%1' REQUIRE SSL;"
               "GRANT SELECT ON vdb_car.* TO 'reader'@'127.0.0.1';"
               "GRANT SELECT ON vdb_moto.* TO 'reader'@'127.0.0.1';"
               "GRANT SELECT ON vdb_truck.* TO 'reader'@'127.0.0.1';")
               .arg(readerPassword);
    if (!runSql(sql))
        return QStringLiteral("the fixture did not load");
    return QString();
}

// Starts the server on the existing data folder and returns once its log says it is ready. Each
// launch takes a new port, so callers must read port() again afterwards.
QString MariaDbTestServer::launch(bool tls)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return QStringLiteral("no free port");
    serverPort = probe.serverPort();
    // The system chose this free port for the probe; the probe must let go of it before the server
    // can bind it.
    probe.close();
    const QString dir = folder.path();
    const QString log = dir + QStringLiteral("/error.log");
    // A log left by an earlier launch already holds "ready for connections" and would end the wait
    // below at once.
    QFile::remove(log);
    // Its own temporary tables, as at the install: two suites start servers side by side.
    QStringList arguments{"--no-defaults",
                          "--datadir=" + dir + "/data",
                          "--tmpdir=" + dir,
                          "--socket=" + dir + "/mysqld.sock",
                          "--port=" + QString::number(serverPort),
                          "--bind-address=127.0.0.1",
                          "--skip-name-resolve",
                          "--user=" + mariaDbUser(),
                          "--pid-file=" + dir + "/mariadbd.pid",
                          "--log-error=" + log,
                          "--innodb-log-file-size=4M",
                          "--innodb-buffer-pool-size=16M"};
    if (tls)
        arguments << "--ssl-ca=" + dir + "/dbca.pem"
                  << "--ssl-cert=" + dir + "/served.pem"
                  << "--ssl-key=" + dir + "/served.key";
    else
        arguments << "--skip-ssl";
    QString program = QStandardPaths::findExecutable(QStringLiteral("mariadbd"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("mariadbd"), {"/usr/sbin"});
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(program, arguments);
    if (!server.waitForStarted())
        return QStringLiteral("mariadbd did not start");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < TestUtil::hangBoundMs(20 * 14500)) {
        // The log is read whole on each round, since the ready line can come at any time.
        QFile file(log);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("ready for connections"))
            return QString();
        // A server that has ended will not get ready, so the wait stops here and the log tells
        // why.
        if (server.state() == QProcess::NotRunning)
            break;
        // Serves as the pause between two looks at the log, and returns early when the server
        // ends.
        server.waitForFinished(100);
    }
    QFile file(log);
    file.open(QIODevice::ReadOnly);
    return QStringLiteral("mariadbd is not ready: ") + QString::fromUtf8(file.readAll().right(2000));
}

QString MariaDbTestServer::restartWithoutTls()
{
    // Has to run while the server is still up; the change is kept in the data folder. Afterwards
    // the server itself would accept the reader in plain text, so a refusal can come from the
    // client alone.
    if (!runSql(QStringLiteral("ALTER USER 'reader'@'127.0.0.1' REQUIRE NONE;")))
        return QStringLiteral("cannot alter the reader");
    stop();
    return launch(false);
}

void MariaDbTestServer::stop()
{
    if (server.state() != QProcess::NotRunning) {
        // A terminated server shuts down in order and leaves its data ready for the next launch.
        // It is killed only if that takes longer than 30 s.
        server.terminate();
        if (!server.waitForFinished(30000)) {
            server.kill();
            server.waitForFinished();
        }
    }
}
