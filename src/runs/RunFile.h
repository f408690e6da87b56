#pragma once
// The HDF5 run file of one run: opens it, reads the whole layout into the run,
// writes single values back and flushes 2 s after the last write. HDF5 is called
// from the GUI thread only. The file is opened read-only, so reading never
// changes it; the first write reopens it read-write. A file the user may not
// write (no write permission for anyone, so also when running as root), one
// that cannot be reopened for writing, or one that did not read cleanly, is
// only viewed: every write then fails without touching it.

#include "dyno/DynoSettingKind.h"
#include "runs/Hdf5ReadGate.h"
#include "runs/Hdf5Types.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/RunFileRead.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QTimer;
class RunData;
class RunFrames;
struct RunFileContents_t;

class RunFile : public QObject
{
    Q_OBJECT

public:
    explicit RunFile(RunData* parent = nullptr);
    // Knows its path before it is opened.
    RunFile(const QString& fileName, RunData* parent);
    ~RunFile() override;

    // ---- lifecycle -------------------------------------------------------
    // True on failure. A missing file fails silently and keeps the old name.
    bool open(const QString& fileName);
    void close();
    void startFlushTimer();
    int fileSizeMB() const;
    bool isOpen() const { return fileHandle >= 0; }
    // Writes are refused (permissions, or the file could not be reopened for writing).
    bool isReadOnly() const { return readOnly; }
    // Whether the handle is open read-write now.
    bool isOpenForWriting() const { return fileHandle >= 0 && writable; }
    // Reopens the file read-write unless it is only viewed or did not read
    // cleanly; 0 or -1. The writers call it themselves; callers that write
    // through their own group handles call it before opening them.
    int openForWriting();
    // Why the last open, reopening for writing, read, write or flush failed, in
    // words ("the file is read-only", the system's or the library's message).
    const QString& errorText() const { return lastError; }
    const QString& getFileName() const { return fileName; }
    hid_t getFileHandle() const { return fileHandle; }
    // The HDF5 status of a flush; negative when no file is open.
    int flush();

    // ---- reading the run ---------------------------------------------------
    // Reads the settings, project information, frames and run information and
    // hands them to the run in one piece.
    // `kindRead` hears of each frame kind once its records are read or found
    // absent, with what is read so far (the settings, the project information
    // and the frames up to that kind), on this thread.
    using KindRead = std::function<void(int kind, const RunFileContents_t& contents)>;
    int readAll(RunData* run, const KindRead& kindRead = {});
    // Whether all that reading the whole run holds fits in memory: each frame
    // dataset within Hdf5Access::datasetMemoryCap and everything read together
    // within Hdf5Access::fileMemoryCap. Checked once per open and before
    // anything is read; a file that does not fit is refused (errorText says how
    // much it would take) and readAll reads nothing of it.
    bool fitsInMemory();
    // Whether the last readAll handed the file's contents to the run, also when
    // it then reported unreadable frames (not for an incompatible file).
    bool contentsRead() const { return contentsWereRead; }
    // Reads while it lives share one budget of Hdf5ReadGate (the whole load:
    // readAll, the markers and the lists); each read on its own has a budget
    // of its own.
    Hdf5ReadGate::Read beginRead() { return Hdf5ReadGate::Read(gate); }
    // Every reader goes through gatedRead: when the gate refuses a dataset (a
    // text over its cap, a link to another file, more than the budget) the
    // refusal becomes the file's damage (errorText) and the reader hands out
    // nothing of what it read: -1 (true for the preview), or a refused result.
    RunFileRead<QString> readFile(const QString& name);
    int readMarkers(QList<double>& times, QStringList& channels);
    bool readPreviewData(QList<double>& power, QList<double>& torque, QList<double>& master, int& masterChannelId);
    int readDynoSettings(QMap<QString, QVariant>& settings);
    int readProjectInfo(QList<QVariant>& projectInfo);
    int readFrames(RunFrames& frames, const std::function<void(int kind)>& kindRead = {});
    int readRunInfo(QList<QVariant>& runInfo, bool& oldRollerNumbering);
    // One stored run information field alone, read before the frames; invalid when there is none.
    QVariant peekRunInfo(RunListFieldId id);
    int importVersion01();

    // ---- value readers of the run file's encodings (loc: a group handle) -------
    // Plain datasets are read through Hdf5Access.
    // Each passes `gate` (or one of its own); texts are names, comments or versions.
    static int readKeyList(hid_t loc, const QString& name, QStringList& out, Hdf5ReadGate* gate = nullptr);
    static QVariant readFromDataset(hid_t loc, const QString& name, SQLiteDataType type, Hdf5ReadGate* gate = nullptr);
    static QVariant readDynoSettingValue(hid_t loc, const QString& name, DynoSettingWidgetType widgetType,
                                         Hdf5ReadGate* gate = nullptr);
    static QVariant readStoredForm(hid_t loc, const QString& name, DynoSettingStoredForm form,
                                   Hdf5ReadGate* gate = nullptr);

    // Key list text form: percent-encoded UTF-8 keys joined by ";".
    static QByteArray encodeKeyList(const QStringList& keys);
    static QStringList decodeKeyList(const QByteArray& text);

    // ---- value writers (0 or -1) ---------------------------------------------
    int writeDataset(hid_t loc, const char* name, const hsize_t dims[2], hid_t memoryType, const void* data);
    int writeInt32(hid_t loc, const QString& name, int value);
    int writeInt64(hid_t loc, const QString& name, qint64 value);
    int writeDouble(hid_t loc, const QString& name, double value);
    int writeString(hid_t loc, const QString& name, const QString& value);
    int writeKeyList(hid_t loc, const QString& name, const QStringList& value);
    int writeDoubleVector(hid_t loc, const QString& name, const QList<double>& value);
    int writePointVector(hid_t loc, const QString& name, const QList<QPointF>& value);
    int writeSQLTypeData(hid_t loc, const QString& name, SQLiteDataType type, const QVariant& value);
    int writeDynoSettingValue(hid_t loc, const QString& name, DynoSettingWidgetType widgetType, const QVariant& value);
    int writeStoredForm(hid_t loc, const QString& name, DynoSettingStoredForm form, const QVariant& value);

    // ---- single values of the run ---------------------------------------------
    int writeProjectInfoField(int fieldId, const QVariant& value);
    int writeRunInfoField(int fieldId, const QVariant& value);
    int writeDynoSetting(int settingId, const QVariant& value, int instance);
    int writePreviewData(const QList<double>& power, const QList<double>& torque, const QList<double>& master,
                         int masterChannelId);
    int writeMarkers(const QList<double>& times, const QStringList& channels);

    // ---- filling a new run file -------------------------------------------------
    int writeFile(const QString& name, const QString& text);
    int createFilesGroup();
    int writeProjectInfo();
    int writeDynoSettings();
    int writeAttribute(hid_t object, const QString& name, hid_t type, const void* data);
    void logFrameWriteError();

    // False (and logged) when the HDF5 library differs from the headers we were
    // built with in major or minor version.
    static bool checkLibraryVersion();

signals:
    void signal_progress(float fraction);
    // A delayed flush failed: changes written before it may not be on disk.
    void signal_flushFailed();

public slots:
    void slot_flush();

private:
    // Opens a group of the root; creates it when absent and `create` is set
    // (never on a read-only file). -1 when neither worked.
    hid_t openGroup(const char* name, bool create);
    QMap<int, QVariant> convertVersion01Fields();
    bool refuseWrite(const char* name);
    // The result of a write of the HDF5 layer; keeps its cause when it failed.
    int keepWriteResult(int result);
    // Whether a write may spoil nothing: a clean whole read, or before one, a
    // compatible version and frame datasets whose records the file can back.
    bool readsCleanly();
    // The bodies of the readers, each run through gatedRead.
    QMap<QString, QVariant> storedDynoSettings();
    QList<QVariant> storedFields(const char* groupName, int count, const FieldCatalogueEntry_t* (*field)(int id));
    int readFrameKinds(RunFrames& frames, const std::function<void(int kind)>& kindRead);
    bool checkStructure();
    // checkStructure's read: whether the version and the frame datasets are sound.
    bool structureSound();
    // fitsInMemory's read: the bytes reading the whole file holds; -1 when a
    // frame kind alone is past its cap (damage says so).
    qint64 bytesToRead();
    // One read through the gate: `body` reads with `gate` (stopping once it
    // is refused) and gives its value. A refusal of the gate makes the file
    // one that did not read cleanly, with the refusal as its cause, and the
    // result holds no value. Nested reads share the outer one's budget.
    template<typename Body> auto gatedRead(Body&& body) -> RunFileRead<decltype(body())>
    {
        using Result = RunFileRead<decltype(body())>;
        const Hdf5ReadGate::Read read(gate);
        auto value = body();
        if (keepRefusal())
            return Result::refusedBecause(gate.refusal());
        return Result(std::move(value));
    }
    bool keepRefusal();
    RunFileRead<QString> readVersion();
    static QString notRunFileText(const QString& version);
    static QString framesDamageText(const char* dataset);
    static QString framesTooLargeText(const char* dataset, qint64 records, size_t recordSize);
    static QString fileTooLargeText(qint64 bytes);

    hid_t stringType = -1;
    hid_t scalarSpace = -1;
    QTimer* flushTimer = nullptr;
    QString fileName;
    hid_t fileHandle = -1;
    bool readOnly = false;
    QString lastError;
    bool writable = false;
    Hdf5ReadGate gate;
    enum class ReadState {
        NotRead,
        Clean,
        Failed
    };
    ReadState readState = ReadState::NotRead;
    // Why writes are refused: the read-only cause, and what did not read cleanly.
    QString readOnlyCause;
    QString damage;
    bool contentsWereRead = false;
    // fitsInMemory's verdict for the open file: -1 not checked yet, 0 too large, 1 fits.
    int memoryVerdict = -1;
    // Converted "varnix_0.1" values of a read-only file, applied in memory only.
    QMap<int, QVariant> importedRunInfo;
};
