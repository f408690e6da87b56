#include "ToolsScenes.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "tools/BrakeControllerFF.h"
#include "tools/TunePID.h"
#include "widgets/numbers/SafeSpinBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

FeedForwardScene::FeedForwardScene()
{
    QList<RunChannel*> arguments;
    for (int i = 0; i < 3; ++i) {
        auto channel = std::make_shared<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
        channel->setup->key = QStringLiteral("I_demo%1").arg(i);
        channel->setup->displayName = QStringLiteral("Demo input %1").arg(i + 1);
        emit channel->setup->signal_setupChanged();
        channel->setValue(40.0 + 10 * i, QDateTime::currentMSecsSinceEpoch());
        inputs.push_back(channel);
        arguments << channel.get();
    }
    auto* column = new QVBoxLayout(&window);
    feedForward = new BrakeControllerFF(&window, QStringLiteral("demoBrakeFF"), QStringLiteral("Brake feed forward"),
                                        QStringLiteral("1"), arguments,
                                        {{{0, 0.5}, {100, 1.0}}, {{0, 1.0}, {100, 2.0}}, {{0, 1.0}, {100, 1.0}}});
    column->addWidget(feedForward);
    feedForward->enableBox()->setChecked(true);
    feedForward->baseValueEditor()->slot_setValueSI(0.8);
    feedForward->multiplierBox(0)->setChecked(true);
    feedForward->multiplierBox(1)->setChecked(false);
    window.resize(320, 60);
}

FeedForwardScene::~FeedForwardScene() = default;

void FeedForwardScene::show()
{
    window.show();
    setupDialog()->show();
    setupDialog()->move(400, 100);
}

QWidget* FeedForwardScene::setupDialog() const
{
    return feedForward->setupDialog();
}

PidTuningScene::PidTuningScene()
    : setPoint(std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityTorque))
    , processValue(std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityTorque))
{
    const auto editor = [this](double value, int decimals) {
        auto* box = new SafeSpinBox(&page);
        box->setDecimals(decimals);
        box->setRange(0.0, 1000.0);
        box->slot_setValueSI(value);
        return box;
    };
    auto* relay = editor(0.2, 3);
    tune = std::make_unique<TunePID>(nullptr, setPoint.get(), processValue.get(), editor(20.0, 1), relay,
                                     editor(0.1, 4), editor(1.5, 4), editor(0.8, 4), editor(0.05, 4), editor(0.0, 4),
                                     nullptr, editor(50.0, 1), editor(30.0, 1), nullptr, QStringLiteral("Torque PID"),
                                     QStringLiteral("Torque"), QStringLiteral("e1"), nullptr, QStringLiteral("e2"),
                                     nullptr);
    t = QDateTime::currentMSecsSinceEpoch();
    setPoint->setValue(200.0, t);
    QObject::connect(&loop, &QTimer::timeout, [this] { step(); });
    loop.start(10);
}

void PidTuningScene::step()
{
    t += 10;
    setPoint->setValue(200.0, t);
    processValue->setValue(200.0 + 50.0 * std::sin(2.0 * M_PI * (t % 500) / 500.0), t);
}

void PidTuningScene::simulate(int ms)
{
    for (int i = 0; i < ms / 10; ++i)
        step();
}

void PidTuningScene::show()
{
    tune->show();
    tune->relayButton()->setChecked(true);
}

PidTuningScene::~PidTuningScene()
{
    loop.stop();
    tune.reset();
}
