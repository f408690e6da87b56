/*
 * Sets RegularFile and XmlInput against real file system objects made in a temporary folder. Each
 * row of refusals() names a kind of path; the test creates it, then puts it through
 * RegularFile::read, refusal and open and through XmlInput::read, which must agree on whether it
 * is accepted. A refused path must leave the caller's buffer alone and give an error with the
 * reason and the path. pictures() checks the same rule for readImage, and that a picture is known
 * by its bytes and not by its suffix. In both tests the FifoGuard is asked last, once the calls
 * under test are through.
 */
#include "TestMain.h"

// Only regular files of a bounded size are read: a FIFO, a folder or a file
// far too large comes back at once with a reason naming the path.

#include "TestUtil.h"

#include "lib/RegularFile.h"
#include "lib/XmlInput.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: read
        QTest::newRow("regular file") << QStringLiteral("file") << QString();
        QTest::newRow("resource") << QStringLiteral("resource") << QString();
        QTest::newRow("link to a file") << QStringLiteral("link") << QString();
        QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("is not a regular file");
        QTest::newRow("link to a FIFO") << QStringLiteral("fifolink") << QStringLiteral("is not a regular file");
        QTest::newRow("socket") << QStringLiteral("socket") << QStringLiteral("is not a regular file");
        QTest::newRow("device") << QStringLiteral("device") << QStringLiteral("is not a regular file");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("is not a regular file");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("cannot be found");
        QTest::newRow("above the cap") << QStringLiteral("large") << QStringLiteral("is too large");
    }

    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        TestUtil::FifoGuard guard;
        const QString file = dir.filePath(QStringLiteral("file.txt"));
        {
            // The block destroys the QFile, which flushes and closes it. Left open, the seven
            // bytes might still sit in its buffer and the file would look empty below.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("content");
        }
        // The kind doubles as the entry's name in the folder. "missing" has no branch below, so
        // its path stays uncreated.
        QString path = dir.filePath(kind);
        if (kind == QLatin1String("file")) {
            path = file;
        } else if (kind == QLatin1String("resource")) {
            path = QStringLiteral(":/resources/about.txt");
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(file, path));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(guard.make(path));
        } else if (kind == QLatin1String("fifolink")) {
            QVERIFY(guard.make(dir.filePath(QStringLiteral("pipe"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("pipe")), path));
        } else if (kind == QLatin1String("socket")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            // sun_path is a short fixed array and qstrcpy does not check its length. The strict
            // comparison leaves room for the ending zero, so a long temporary path fails here
            // instead of writing past the array.
            QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
            qstrcpy(address.sun_path, name.constData());
            // bind() creates the socket's entry in the folder. Closing the descriptor does not
            // remove it, so the path still names a socket when it is read.
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            ::close(fd);
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("large")) {
            path = file;
        }
        // The cap shrinks instead of the file growing: "content" has 7 bytes, above a cap of 3.
        const qint64 cap = kind == QLatin1String("large") ? 3 : RegularFile::defaultSizeCap;
        // A marker value: after a refusal it must still be there.
        QByteArray content = "before";
        QString error;
        const bool read = RegularFile::read(path, &content, &error, cap);
        QCOMPARE(read, reason.isEmpty());
        QCOMPARE(RegularFile::refusal(path, cap).isEmpty(), reason.isEmpty());
        if (reason.isEmpty()) {
            QVERIFY(!content.isEmpty());
            QVERIFY(error.isEmpty());
        } else {
            QCOMPARE(content, QByteArray("before")); // nothing read
            QVERIFY2(error.contains(reason) && error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
            QFile stream;
            // The error pointer may be null; the refusal then shows in the result alone.
            QVERIFY(!RegularFile::open(stream, path, nullptr, cap));
            QVERIFY(!stream.isOpen());
        }
        // The XML reader refuses the same files when handed them closed.
        QFile device(path);
        QString xmlError;
        const bool xmlRead = XmlInput::read(&device, path, &content, &xmlError, cap);
        // "content" is not XML, yet true is expected for it: success here means the bytes were
        // read, not that they parse.
        QCOMPARE(xmlRead, reason.isEmpty());
        QVERIFY(!guard.released());
    }

    void pictures()
    {
        QTemporaryDir dir;
        TestUtil::FifoGuard guard;
        // A PNG by another name still loads; a FIFO named ".png" is refused.
        const QString png = dir.filePath(QStringLiteral("picture.jpg"));
        // Width and height differ, so swapped sides would show.
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(png, "PNG"));
        QString error;
        QCOMPARE(RegularFile::readImage(png, &error).size(), QSize(8, 4));
        QVERIFY(error.isEmpty());
        const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
        QVERIFY(guard.make(pipe));
        QVERIFY(RegularFile::readImage(pipe, &error).isNull());
        QVERIFY2(error.contains(QStringLiteral("is not a regular file")), qPrintable(error));
        const QString text = dir.filePath(QStringLiteral("text.png"));
        QFile out(text);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("no picture");
        // Closing writes the buffered text to disk; readImage opens the path on its own.
        out.close();
        // error still holds the FIFO's message here, so the next check passes only if this call
        // puts in its own reason.
        QVERIFY(RegularFile::readImage(text, &error).isNull());
        QVERIFY2(error.contains(QStringLiteral("not a picture")), qPrintable(error));
        QVERIFY(!guard.released());
    }
};

VARNIX_TEST_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
