// Start-up cost of the dyno settings schema: the whole declaration pass on device
// code 1, in fresh registries over fresh homes, and the cost of one editor of each
// kind, to show where the time goes.

#include "DynoTestFixture.h"
#include "app/AppModule.h"
#include "channels/Channels.h"
#include "channels/ChannelsModule.h"
#include "lib/ProcessObject.h"
#include "dyno/DynoSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstdio>

namespace {

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

const char* kindName(int kind)
{
    static const char* names[]
        = {"QSpinBox",  "QDoubleSpinBox",    "SpinBoxWithUnit", "QLineEdit",        "QComboBox",
           "QCheckBox", "PointVectorEditor", "LossModelEditor", "QuantityComboBox", "ArgumentWidget"};
    return kind >= 0 && kind < 10 ? names[kind] : "?";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppModule::createObjects();
    ChannelsModule::createObjects();
    struct ObjectsEnd_t
    {
        ~ObjectsEnd_t() { ProcessObjects::destroyAll(); }
    } objectsEnd;
    // The pass logs; the figures should not drown in it.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));

    // "cold" first times one editor of each kind in this fresh process, to show
    // what the first pass pays once per process.
    const bool coldKinds = argc > 2 && qstrcmp(argv[2], "cold") == 0;
    const int repetitions = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    if (coldKinds) {
        std::printf("first editor of each kind in a fresh process (ms)\n");
        DynoTestFixture fixture(1);
        DynoSettings& s = fixture.registry();
        DynoSettingsTestAccess::settings(s) = QList<QList<DynoSetting*>>(DynoSettingCount);
        for (int kind = 0; kind < 10; ++kind) {
            QElapsedTimer t;
            t.start();
            s.addSetting(kind, QStringLiteral("cold_%1_value"), QStringLiteral("Value %1"), QString(), 1,
                         DynoSettingWidgetType(kind), QVariant(), DynoSettings::NoMinimum, DynoSettings::NoMaximum,
                         kind == WidgetArgumentWidget ? 10 : 1);
            std::printf("  %-17s %.1f\n", kindName(kind), msSince(t));
        }
    }
    std::printf("slot_initChannelsAndSettings, device code 1, fresh registry and home per run\n");
    double total = 0.0, best = 1e300, worst = 0.0;
    for (int r = 0; r < repetitions; ++r) {
        DynoTestFixture fixture(1);
        QElapsedTimer t;
        t.start();
        fixture.registry().slot_initChannelsAndSettings();
        const double ms = msSince(t);
        std::printf("  run %d: %.1f ms\n", r + 1, ms);
        total += ms;
        best = qMin(best, ms);
        worst = qMax(worst, ms);
    }
    std::printf("  mean %.1f ms, best %.1f ms, worst %.1f ms over %d runs\n", total / repetitions, best, worst,
                repetitions);

    {
        QElapsedTimer t;
        t.start();
        channels.initChannels();
        std::printf("Channels::initChannels alone: %.1f ms\n", msSince(t));
    }

    // Per editor kind: 100 instances of one setting on a fresh registry (id 0, no option list).
    std::printf("addSetting, 100 instances of one kind (ms per instance)\n");
    for (int kind = 0; kind < 10; ++kind) {
        DynoTestFixture fixture(1);
        DynoSettings& s = fixture.registry();
        DynoSettingsTestAccess::settings(s) = QList<QList<DynoSetting*>>(DynoSettingCount);
        QElapsedTimer t;
        t.start();
        s.addSetting(0, QStringLiteral("bench_%1_value"), QStringLiteral("Value %1"), QString(), 100,
                     DynoSettingWidgetType(kind), QVariant(), DynoSettings::NoMinimum, DynoSettings::NoMaximum,
                     kind == WidgetArgumentWidget ? 10 : 1);
        std::printf("  %-17s %.3f\n", kindName(kind), msSince(t) / 100.0);
    }
    return 0;
}
