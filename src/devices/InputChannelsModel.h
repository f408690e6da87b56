#pragma once
// The table of input channels ("inputChannels.xml"). The program-wide one is
// built on first use with the analysis flag off and ticks its channels when a
// host calls slot_tickInputs; each opened run builds its own from the run
// file's text and turns the run's records into series (the record id is the
// low 16 bits of a channel's unique number).

#include "devices/InputChannel.h"
#include "runs/AbstractRunDefinitionList.h"
#include "runs/RunFrameRecords.h"
#include "tables/AbstractChannelTableModelTemplate.h"

#include <QList>
#include <QString>

class InputChannelsModel : public AbstractChannelTableModelTemplate<InputChannel>, public AbstractRunDefinitionList
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 8;
    static constexpr int ValueColumn = 6;
    static constexpr int NameColumn = 7;

    explicit InputChannelsModel(bool analyzeMode);
    ~InputChannelsModel() override;

    // The program-wide table; built on first use.
    static InputChannelsModel* programWide();
    // Registers the channel lookups and the run's loader ("inputChannelsSetup")
    // and takes over the approvals of the user's own file (once).
    static void registerExtensions();
    // At the first start of this version the commands already in the user's
    // own file count as approved, once. Returns how many were approved.
    static int migrateShellCommandApprovals(const QString& filePath);
    static QStringList commandsInFile(const QString& filePath);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void beginItemsChange() override;
    void endItemsChange() override;
    // Imported channels that carry shell commands are listed first; their
    // commands stay unapproved either way.
    bool acceptImportedXml(const QString& text, QWidget* parent) override;

    // The caller passes a valid row.
    InputChannel* channelAt(int row) const;
    void vectorsFromFrames(const QList<channelFrame_t>& records, QList<QList<double>>& times,
                           QList<QList<double>>& values) const;

    int runChannelCount() const override;
    AbstractChannel* runChannelAt(int index) const override;
    int runChannelVehicleParameter(int index) const override;
    QList<RunRawSeries_t> buildRunVectors(const RunFrames& frames) const override;

public slots:
    void slot_channelDataChanged();
    void slot_tickInputs();
};
