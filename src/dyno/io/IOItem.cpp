/*
 * Builds the common tile that the I/O kinds fill in: child widgets stacked in one column, both
 * edits hidden at first. A derived constructor adds pins and title and may then show an edit,
 * either linked to a dyno setting's line edit (settingEditor, then attachFirstEditor or
 * attachSecondEditor) or bound to a channel's display name (bindDisplayName). Kinds with live
 * state override updateStatus and read their channel there.
 */
#include "dyno/io/IOItem.h"

#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettings.h"
#include "dyno/io/Pins.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/EditorLinks.h"
#include "widgets/buttons/VerticalLabel.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

IOItem::IOItem(QWidget* parent, int itemIndex, bool showIndex)
    : QLabel(parent)
    , index(itemIndex)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setMinimumHeight(290);

    titleLabel = new VerticalLabel(this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignCenter);
    indexLabel = new QLabel(this);
    indexLabel->setAlignment(Qt::AlignCenter);
    if (showIndex)
        indexLabel->setNum(index + 1);
    stateLabel = new QLabel(this);
    stateLabel->setAlignment(Qt::AlignCenter);
    stateLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    stateLabel->setMinimumHeight(140);
    stateLabel->setFont(AppFonts::baseSizeFont);
    firstEdit = new QLineEdit(this);
    secondEdit = new QLineEdit(this);
    firstEdit->hide();
    secondEdit->hide();
    firstCaption = new QLabel(this);
    secondCaption = new QLabel(this);
    firstCaption->setFixedHeight(22);
    secondCaption->setFixedHeight(22);
    pins = new Pins(this);

    layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 5, 1, 1);
    layout->setSpacing(2);
    layout->addWidget(pins);
    layout->addWidget(stateLabel);
    layout->addWidget(firstEdit);
    layout->addWidget(firstCaption);
    layout->addWidget(secondEdit);
    layout->addWidget(secondCaption);
    // Only the title has a stretch factor, so spare tile height goes to it.
    layout->addWidget(titleLabel, 1);
    layout->addWidget(indexLabel);
}

void IOItem::setTitle(const QString& text)
{
    titleLabel->setText(text);
}

void IOItem::attachFirstEditor(QLineEdit* editor)
{
    // settingEditor may return null, so its result can be passed on unchecked; the edit then stays
    // hidden and the caption stays in place.
    if (!editor)
        return;
    linkLineEdits(editor, firstEdit);
    firstEdit->show();
    firstCaption->hide();
}

void IOItem::attachSecondEditor(QLineEdit* editor)
{
    if (!editor)
        return;
    linkLineEdits(editor, secondEdit);
    secondEdit->show();
    secondCaption->hide();
}

int IOItem::pinCount() const
{
    return pins->count();
}

void IOItem::updateStatus() { }

QLineEdit* IOItem::settingEditor(DynoSettingId id, int instance)
{
    if (!dynoSettings)
        return nullptr;
    dynoSettings->declareIfNeeded();
    DynoSetting* setting = dynoSettings->getSetting(id, instance);
    return setting ? setting->getWidget<QLineEdit>(WidgetLineEdit) : nullptr;
}

void IOItem::bindDisplayName(QLineEdit* edit, QLabel* caption, RunChannel* channel)
{
    // Done before the channel check, so a tile without a channel or setup shows an empty edit that
    // renames nothing.
    edit->show();
    caption->hide();
    if (!channel || !channel->setup)
        return;
    const QPointer<ChannelSetup> setup = channel->setup;
    // Filled before the connections are made, so this first text does not reach the setup as a
    // rename.
    edit->setText(setup->displayName);
    connect(edit, &QLineEdit::textChanged, setup, &ChannelSetup::slot_customDisplayNameChanged);
    connect(setup, &ChannelSetup::signal_setupChanged, edit, [edit, setup] {
        // Equal text is left alone: when a typed name comes back through the setup's signal,
        // setText would move the cursor to the end while the user is typing.
        if (setup && edit->text() != setup->displayName)
            edit->setText(setup->displayName);
    });
}

bool IOItem::isOn(RunChannel* channel)
{
    // NaN != 0.0 is true, which is what makes a NaN value count as on; a test such as > 0 would
    // turn it off.
    return channel && channel->getValue() != 0.0;
}
