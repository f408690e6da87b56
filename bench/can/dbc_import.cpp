// DBC import: writes a DBC of 1000 messages with 8 signals each, a comment and
// a value table per message, and times CanInputsModel::action_importDBC (the
// file dialog answered through PathSaver's runner) up to the finished "Add"
// step, unique names included: every message name comes twice, so half the
// 8000 inputs are renamed. Prints seconds and the ratio to the 1 s target.
// With --same-name every message has one name, so each signal name comes N times
// (the case of thousands of copies of one name).
//
//   bench_can_dbc_import [--messages N] [--repeat N] [--same-name]
#include "BenchProcessObjects.h"
#include "TestUtil.h"
#include "app/paths/PathSaver.h"
#include "can/CanInputsModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr double TargetSeconds = 1.0;

QByteArray benchDbc(int messages, bool sameName)
{
    QByteArray text = "VERSION \"\"\n\nBU_: ECU\n\n";
    QByteArray tail;
    for (int m = 0; m < messages; ++m) {
        const QByteArray id = QByteArray::number(quint32(0x80000000u | (0x18FE0000u + quint32(m))));
        text += "BO_ " + id + " Message" + QByteArray::number(sameName ? 0 : m / 2) + ": 8 ECU\n";
        for (int s = 0; s < 8; ++s) {
            const QByteArray start = QByteArray::number(s % 2 ? 8 * s + 7 : 8 * s);
            const QByteArray order = s % 2 ? "@0" : "@1";
            text += " SG_ Signal" + QByteArray::number(s) + " : " + start + "|8" + order + (s % 3 ? "+" : "-")
                + " (0.5,-10) [-10|117.5] \"" + (s % 2 ? "km/h" : "°C") + "\" Vector__XXX\n";
        }
        text += "\n";
        tail += "CM_ SG_ " + id + " Signal1 \"Signal one of message " + QByteArray::number(m) + "\";\n";
        tail += "VAL_ " + id + " Signal2 0 \"Off\" 1 \"On\" 2 \"Error\" ;\n";
    }
    return text + tail;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    BenchProcessObjects::initChannels();
    // The importer logs its file line; keep the figures readable.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const QStringList args = app.arguments();
    auto option = [&](const char* name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int messages = option("--messages", 1000);
    const int repeat = qMax(1, option("--repeat", 3));
    const bool sameName = args.contains(QLatin1String("--same-name"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.dbc"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(benchDbc(messages, sameName)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 2;
        }
    }
    PathSaver::setFileDialogRunner([&path](QFileDialog& dialog) {
        dialog.selectFile(path);
        return int(QDialog::Accepted);
    });

    double best = 1e300;
    int rows = 0;
    int renamed = 0;
    for (int i = 0; i < repeat; ++i) {
        CanInputsModel model(false);
        QElapsedTimer timer;
        timer.start();
        model.action_importDBC();
        best = qMin(best, timer.nsecsElapsed() / 1e9);
        rows = model.rowCount();
        renamed = 0;
        for (int row = 0; row < rows; ++row)
            if (model.channelAt(row)->name().count(QLatin1Char(' ')) > 2)
                ++renamed;
        if (model.undoStack.count() != 1) {
            std::fprintf(stderr, "expected one Add step\n");
            return 1;
        }
    }
    std::printf("DBC import: %d messages, %d inputs (%d renamed), %.1f KiB\n", messages, rows, renamed,
                QFileInfo(path).size() / 1024.0);
    std::printf("action_importDBC up to the Add step: %.3f s (best of %d), %.3f of the %.1f s target\n", best, repeat,
                best / TargetSeconds, TargetSeconds);
    return best <= TargetSeconds ? 0 : 1;
}
