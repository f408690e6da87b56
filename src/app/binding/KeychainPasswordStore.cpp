/*
 * Reads, writes and deletes named passwords through QtKeychain, whose jobs are asynchronous. Each
 * operation builds a job on the stack, sets its key and hands it to runJob, which spins a local
 * event loop until the job finishes or ten seconds pass. Callers therefore block, while other
 * events of the thread are still handled.
 */
#include "app/binding/KeychainPasswordStore.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const char* const serviceName = "varnix";
const int answerTimeoutMs = 10000;

// Runs the job to its end; false when the store did not answer in time.
bool runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    // The job fails rather than keep the password in plain text when no credential store is there.
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(answerTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job may finish inside start(). Its quit() would then come before exec() and be lost, and
    // the loop would wait for the timer.
    if (!finished)
        loop.exec();
    return finished;
}

} // namespace

KeychainPasswordStore::KeychainPasswordStore(QObject* parent)
    : AbstractPasswordStore(parent)
{ }

bool KeychainPasswordStore::isAvailable()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QKeychain::ReadPasswordJob job(serviceName);
    job.setKey(QStringLiteral("availability-probe"));
    if (!runJob(job))
        return false;
    // A missing probe entry still proves that the store answered.
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

std::optional<QString> KeychainPasswordStore::read(const QString& name)
{
    QKeychain::ReadPasswordJob job(serviceName);
    job.setKey(name);
    if (!runJob(job)) {
        qDebug() << Q_FUNC_INFO << "no answer for" << name;
        return std::nullopt;
    }
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    if (job.error() != QKeychain::NoError) {
        qDebug() << Q_FUNC_INFO << name << job.errorString();
        return std::nullopt;
    }
    return job.textData();
}

bool KeychainPasswordStore::write(const QString& name, const QString& text)
{
    QKeychain::WritePasswordJob job(serviceName);
    job.setKey(name);
    job.setTextData(text);
    if (!runJob(job) || job.error() != QKeychain::NoError) {
        qDebug() << Q_FUNC_INFO << name << job.errorString();
        return false;
    }
    return true;
}

bool KeychainPasswordStore::remove(const QString& name)
{
    QKeychain::DeletePasswordJob job(serviceName);
    job.setKey(name);
    if (!runJob(job))
        return false;
    // Removing a name that has no entry counts as success.
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}
