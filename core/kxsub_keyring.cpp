/*
 * Turns asynchronous keychain jobs into blocking calls that read, store or delete one password.
 * Each call builds its job on the stack and passes it to RunJob, which folds the job's error into
 * a status; a failure text is set only for Unavailable.
 */
#include "core/kxsub_keyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace {

TKeyringResult RunJob(QKeychain::Job& job) {
    // The job lives on the caller's stack, so it must not delete itself after finishing.
    job.setAutoDelete(false);
    // Without a keyring the job fails instead of storing the password unencrypted.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input stays queued until the job ends, so no click can re-enter the caller.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    TKeyringResult result;
    switch (job.error()) {
        case QKeychain::NoError:
            result.Status = TKeyringStatus::Ok;
            break;
        case QKeychain::EntryNotFound:
            result.Status = TKeyringStatus::NotFound;
            break;
        default:
            result.Status = TKeyringStatus::Unavailable;
            result.ErrorText = job.errorString();
            break;
    }
    return result;
}

}  // namespace

TKeyringResult KeyringRead(const QString& Key) {
    QKeychain::ReadPasswordJob job(QString::fromLatin1(KeyringService));
    job.setKey(Key);
    TKeyringResult result = RunJob(job);
    if (result.Ok()) result.Value = job.textData();
    return result;
}

TKeyringResult KeyringWrite(const QString& Key, const QString& Password) {
    QKeychain::WritePasswordJob job(QString::fromLatin1(KeyringService));
    job.setKey(Key);
    job.setTextData(Password);
    return RunJob(job);
}

TKeyringResult KeyringDelete(const QString& Key) {
    QKeychain::DeletePasswordJob job(QString::fromLatin1(KeyringService));
    job.setKey(Key);
    TKeyringResult result = RunJob(job);
    if (result.Status == TKeyringStatus::NotFound) result.Status = TKeyringStatus::Ok;
    return result;
}
