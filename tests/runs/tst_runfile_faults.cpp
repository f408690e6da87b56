#include "TestMain.h"
#include "LogCapture.h"
#include "RunFileFixture.h"

#include "runs/RunData.h"
#include "runs/RunFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Run files that are damaged, or whose writer was killed: reading changes
// nothing, and what was written reads back whole.
class TestRunFileFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_counter = 0;

    QString newPath() { return m_dir.filePath(QStringLiteral("fault%1.h5").arg(++m_counter)); }

    // A small run with information, markers, preview, an attached list and a
    // few kilobytes of frames.
    QString makeRun()
    {
        const QString path = newPath();
        RunFileFixture fx(path);
        fx.writeMinimalRun();
        fx.writeText("/runInfo", "comment", "recorded comment");
        fx.writeText("/runInfo", "name", "recorded name");
        fx.writeDouble("/projectInfo", "mass", 1325.0);
        fx.writeDoubles("/markers", "times", {1.0, 2.0});
        fx.writeText("/markers", "channels", "roller_0_speed;engineSpeed");
        fx.writeDoubles("/previewData", "power", QList<double>(50, 1.0));
        fx.writeDoubles("/previewData", "torque", QList<double>(50, 2.0));
        fx.writeDoubles("/previewData", "master", QList<double>(50, 3.0));
        fx.writeInt32("/previewData", "masterChannelId", 1);
        fx.writeText("/files", "functionsSetup", "<functions/>");
        const size_t recordSize = RunFileFixture::frameRecordSize("loadCellV2");
        QByteArray records(qsizetype(recordSize) * 400, '\0');
        for (qsizetype i = 0; i < records.size(); ++i)
            records[i] = char(i * 31 % 251);
        fx.writeFrames("loadCellV2", records.constData(), 400, 1, 500);
        const bool valid = fx.isValid();
        fx.close();
        return valid ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Cut and flipped copies of a good file: whether or not a copy reads, it
    // keeps its bytes, and one that does not read refuses writes.
    void damagedFilesKeepTheirBytes()
    {
        const QString base = makeRun();
        QVERIFY(!base.isEmpty());
        QFile baseFile(base);
        QVERIFY(baseFile.open(QIODevice::ReadOnly));
        const QByteArray good = baseFile.readAll();
        baseFile.close();
        const qsizetype size = good.size();
        QVERIFY(size > 4096);

        QList<QPair<QString, QByteArray>> copies;
        copies.append({QStringLiteral("unchanged"), good});
        // Bytes past the end the superblock records: a read-write close cuts them off.
        copies.append({QStringLiteral("4 KiB appended"), good + QByteArray(4096, '\0')});
        for (qsizetype cut : {qsizetype(2048), size / 2, size * 9 / 10, size - 1})
            copies.append({QStringLiteral("cut to %1").arg(cut), good.left(cut)});
        // The superblock's end-of-file address (bytes 40 to 47) made smaller and
        // larger, then single bits flipped all over the file.
        QList<QPair<qsizetype, quint8>> flips = {{40, 0x40}, {41, 0x01}, {40, 0x80}, {42, 0x01}};
        for (int k = 0; k < 80; ++k)
            flips.append({(qsizetype(k) * 7919 + 13) % size, quint8(1u << (k % 8))});
        for (const auto& [at, mask] : std::as_const(flips)) {
            QByteArray flipped = good;
            flipped[at] = char(quint8(flipped.at(at)) ^ mask);
            copies.append({QStringLiteral("byte %1 ^ 0x%2").arg(at).arg(mask, 2, 16, QLatin1Char('0')), flipped});
        }

        int readFine = 0;
        int readFailed = 0;
        for (const auto& copy : std::as_const(copies)) {
            const QString path = newPath();
            QVERIFY(writeBytes(path, copy.second));
            const QByteArray before = fileHash(path);
            {
                LogCapture log;
                RunData run(path);
                if (run.openFile()) {
                    ++readFailed;
                } else if (run.loadAllRunData()) {
                    ++readFailed;
                    QVERIFY2(!run.getRunFile()->isOpenForWriting(), qPrintable(copy.first));
                    QVERIFY2(run.setRunInfo(RunField_comment, QStringLiteral("edited")) != 0, qPrintable(copy.first));
                    QVERIFY2(run.getRunFile()->openForWriting() < 0, qPrintable(copy.first));
                } else {
                    ++readFine;
                    QVERIFY2(!run.getRunFile()->isOpenForWriting(), qPrintable(copy.first));
                }
            }
            QVERIFY2(fileHash(path) == before, qPrintable(copy.first + QStringLiteral(": bytes changed")));
        }
        // Both kinds of outcome were met, or the copies test less than they claim.
        QVERIFY(readFine > 1);
        QVERIFY(readFailed > 1);
    }

    // A good file is reopened for its first write and keeps the value.
    void firstWriteReopens()
    {
        const QString path = makeRun();
        QVERIFY(!path.isEmpty());
        {
            RunData run(path);
            QVERIFY(!run.openFile());
            QVERIFY(!run.loadAllRunData());
            RunFile* rf = run.getRunFile();
            QVERIFY(!rf->isOpenForWriting());
            QCOMPARE(run.setRunInfo(RunField_comment, QStringLiteral("edited")), 0);
            QVERIFY(rf->isOpenForWriting());
            QVERIFY(!rf->isReadOnly());
        }
        RunData again(path);
        QVERIFY(!again.openFile());
        QVERIFY(!again.loadRunInfo());
        QCOMPARE(again.getRunInfo(RunField_comment), QVariant(QStringLiteral("edited")));
    }
};

VARNIX_TEST_MAIN(TestRunFileFaults)
#include "tst_runfile_faults.moc"
