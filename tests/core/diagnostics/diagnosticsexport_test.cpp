#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <zip.h>

#include "diagnosticsfixture.h"

#include <sys/stat.h>
#include <sys/utsname.h>

using namespace qv;
using qv::test::HeldClock;

namespace {

// Every entry of a ZIP archive, read back with libzip: name to content (folders map to empty).
std::map<QString, QByteArray> readArchive(const QString &path)
{
    std::map<QString, QByteArray> entries;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        QByteArray data(qsizetype(stat.size), '\0');
        if (zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            zip_fread(file, data.data(), stat.size);
            zip_fclose(file);
        }
        entries[QString::fromUtf8(stat.name)] = data;
    }
    zip_close(archive);
    return entries;
}

// The Unix mode each entry unpacks with (0 when the archive names no Unix attributes).
std::map<QString, unsigned> archiveModes(const QString &path)
{
    std::map<QString, unsigned> modes;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return modes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes) != 0)
            continue;
        modes[QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0))] =
            system == ZIP_OPSYS_UNIX ? (attributes >> 16) & 07777 : 0;
    }
    zip_close(archive);
    return modes;
}

QSet<QString> temporaryExportFolders()
{
    const QStringList names = QDir::temp().entryList({QStringLiteral("QuorvantisDiag_*")}, QDir::Dirs);
    return QSet<QString>(names.begin(), names.end());
}

class DiagnosticsExport : public qv::test::DiagnosticsFixture
{
protected:
    void SetUp() override
    {
        makeManager(true);
        QDir().mkpath(root.path() + QStringLiteral("/out"));
        foldersBefore = temporaryExportFolders();
    }
    // Answers the save dialog with `destination` and runs the job and what it hands back.
    void exportTo(const QString &destination)
    {
        dialogs.answers = {destination};
        manager->exportDiagnostics();
        scheduler.runPending();
    }
    QStringList errors() const
    {
        QStringList out;
        for (const auto &event : manager->recentEvents()) {
            if (event.name == DiagEvents::exportError)
                out.append(event.detail);
        }
        return out;
    }
    QString archivePath() const { return root.path() + QStringLiteral("/out/diagnostics.zip"); }

    QSet<QString> foldersBefore;
};

} // namespace

TEST_F(DiagnosticsExport, ArchiveHoldsTheFourEntriesSanitisedAndIsRevealed)
{
    settings.registerDefaults({{QStringLiteral("launchAtLogin"), true}});
    settings.set(Settings::popupEdge, QStringLiteral("top"));
    settings.set(Settings::isRecordingShortcut, false); // stored, but not among the exported keys
    manager->log(QStringLiteral("hotkey_all"), QStringLiteral("keyCode=48"));
    manager->log(QStringLiteral("net"), QStringLiteral("Authorization: Bearer abc123"));
    scheduler.runPending();
    writeFile(logDir() + QStringLiteral("/quorvantis_20200101_000000.log"),
              "-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n");
    writeFile(archivePath(), "an older file of the same name");
    manager->setBuildVersion(QStringLiteral("0.1.0"), QStringLiteral("1a2b3c4d5e6f"));

    exportTo(archivePath());

    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(dialogs.saveRequests[0].suggestedName,
              QStringLiteral("Quorvantis_Diagnostics_") +
                  QDateTime::fromMSecsSinceEpoch(1700000000123).toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                  QStringLiteral(".zip"));
    EXPECT_EQ(dialogs.saveRequests[0].suffix, QStringLiteral("zip"));
    EXPECT_EQ(revealer.revealed, QStringList{archivePath()});
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(temporaryExportFolders(), foldersBefore);

    const auto entries = readArchive(archivePath());
    QStringList names;
    for (const auto &[name, data] : entries)
        names.append(name);
    const QString current = logFiles().last();
    EXPECT_EQ(names, QStringList({"README.txt", "logs/", "logs/quorvantis_20200101_000000.log",
                                  "logs/" + current, "recent_events.json", "settings.json"}));

    EXPECT_EQ(entries.at("logs/quorvantis_20200101_000000.log"), QByteArray("[REDACTED_PEM]\n"));
    const QByteArray log = entries.at("logs/" + current);
    EXPECT_TRUE(log.contains("] hotkey_all | keyCode=48\n"));
    EXPECT_TRUE(log.contains("] net | Authorization=[REDACTED_SECRET] [REDACTED_TOKEN]\n"));
    EXPECT_FALSE(log.contains("abc123"));

    const QJsonArray events = QJsonDocument::fromJson(entries.at("recent_events.json")).array();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].toObject(),
              (QJsonObject{{"timestamp", "2023-11-14T22:13:20.123Z"},
                           {"name", "net"},
                           {"detail", "Authorization=[REDACTED_SECRET] [REDACTED_TOKEN]"}}));
    EXPECT_TRUE(entries.at("recent_events.json").contains("\n    ")); // pretty-printed

    EXPECT_EQ(QJsonDocument::fromJson(entries.at("settings.json")).object(),
              (QJsonObject{{"launchAtLogin", true}, {"popupEdge", "top"}, {"diagnosticsEnabled", true}}));

    const QStringList readme = QString::fromUtf8(entries.at("README.txt")).split(QLatin1Char('\n'));
    ASSERT_EQ(readme.size(), 11);
    EXPECT_EQ(readme[0], QStringLiteral("Quorvantis Diagnostics Export"));
    EXPECT_EQ(readme[1], QString(29, QLatin1Char('=')));
    EXPECT_EQ(readme[2], QStringLiteral("Export Time: 2023-11-14T22:13:20Z"));
    EXPECT_EQ(readme[3], QStringLiteral("App Version: 0.1.0 (1a2b3c4d5e6f)"));
    struct utsname system;
    ASSERT_EQ(::uname(&system), 0);
    EXPECT_TRUE(readme[4].startsWith(QStringLiteral("System: ")) &&
                readme[4].endsWith(QStringLiteral(", Linux ") + QString::fromUtf8(system.release)))
        << readme[4].toStdString();
    EXPECT_EQ(readme.mid(5),
              QStringList({"", "Contents:", "- logs/           Recent log files",
                           "- recent_events.json   Last 50 diagnostic events",
                           "- settings.json   App settings (sanitized)", "- README.txt      This file"}));
}

// The README named the system "macOS: Debian GNU/Linux 12" and the version "0.1.0 (?)".
// The entries were stored as 0666 and 0777, so unpacking the archive made them world-writable.
TEST_F(DiagnosticsExport, EntriesUnpackWritableByTheOwnerOnly)
{
    manager->log(QStringLiteral("hotkey_all"));
    scheduler.runPending();
    exportTo(archivePath());
    const auto modes = archiveModes(archivePath());
    ASSERT_EQ(modes.size(), 5u); // README, logs/, the log, the events, the settings
    for (const auto &[name, mode] : modes)
        EXPECT_EQ(mode, name.endsWith(QLatin1Char('/')) ? 0755u : 0644u) << name.toStdString();
}

TEST(DiagnosticsReadme, NamesTheSystemAsLinuxDoesAndTheBuildWithoutQuestionMarks)
{
    const std::pair<QByteArray, QString> rows[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm), "},
        {"# comment\nPRETTY_NAME='Arch Linux'\n", "Arch Linux, "},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\\\\\x01\"\nNAME=Other\n", "Say \"hi\"\\, "},
        {"NAME=Fedora\nPRETTY_NAME=\n", "Fedora, "},
        {"", ""},
    };
    for (const auto &[osRelease, name] : rows)
        EXPECT_EQ(DiagnosticsManager::systemLine(osRelease, "Linux 6.1.0"),
                  "System: " + name + "Linux 6.1.0");
    EXPECT_EQ(DiagnosticsManager::systemLine("", QString()), "System: Linux");
    EXPECT_EQ(DiagnosticsManager::versionLine(QStringLiteral("0.1.0"), QString()), "App Version: 0.1.0");
}

TEST_F(DiagnosticsExport, TakesAtMostTheTenNewestLogsAndAnEmptyRingIsAnEmptyArray)
{
    for (const int present : {0, 12}) {
        const QString folder = root.path() + QStringLiteral("/logs%1").arg(present);
        const QString destination = root.path() + QStringLiteral("/export%1.zip").arg(present);
        DiagnosticsManager fresh(settings, scheduler, queues, dialogs, revealer, folder);
        writeOldLogs(folder, present, "line\n");
        fresh.runExport(destination);

        const auto entries = readArchive(destination);
        QStringList logs;
        for (const auto &[name, data] : entries) {
            if (name.startsWith(QLatin1String("logs/")))
                logs.append(name);
        }
        EXPECT_EQ(logs.size(), present ? 11 : 1) << present; // the folder itself and its files
        EXPECT_FALSE(logs.contains(QStringLiteral("logs/quorvantis_20200101_000001.log")));
        EXPECT_EQ(logs.contains(QStringLiteral("logs/quorvantis_20200101_000002.log")), present > 0);
        ASSERT_EQ(entries.count("recent_events.json"), 1u);
        EXPECT_EQ(QJsonDocument::fromJson(entries.at("recent_events.json")).array(), QJsonArray());
    }
}

// Regression: a log linked to /dev/zero was read until 3 GB were held, and a 400 MB log whole. Only
// regular files within a bound are taken; the export's memory stays bounded.
TEST_F(DiagnosticsExport, LogsThatAreNotFilesOrFarTooLargeAreLeftOut)
{
    writeFile(logDir() + QStringLiteral("/quorvantis_20200101_000000.log"), "kept\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"),
                            logDir() + QStringLiteral("/quorvantis_20200101_000001.log")));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(logDir() + QStringLiteral("/quorvantis_20200101_000002.log")).constData(),
                 0600),
        0);
    QFile huge(logDir() + QStringLiteral("/quorvantis_20200101_000003.log"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(400LL * 1024 * 1024)); // sparse: takes no disk
    huge.close();

    exportTo(archivePath());

    EXPECT_TRUE(errors().isEmpty());
    QStringList logs;
    for (const auto &[name, data] : readArchive(archivePath())) {
        if (name.startsWith(QLatin1String("logs/quorvantis_2020")))
            logs.append(name);
    }
    EXPECT_EQ(logs, QStringList{QStringLiteral("logs/quorvantis_20200101_000000.log")});
}

// Fault: a log that was not valid UTF-8 was copied into the archive byte for byte, and events that
// did not parse back (or held a lone surrogate, which the rules could not match in) were written as
// they were: secrets in either left the machine unredacted.
TEST_F(DiagnosticsExport, DamagedLogsAndOddEventsAreStillSanitised)
{
    QString detail = QStringLiteral("token: abc123 ");
    detail.append(QChar(0xD800)); // a lone surrogate has no UTF-8 form
    manager->log(QStringLiteral("odd"), detail);
    scheduler.runPending();
    writeFile(logDir() + QStringLiteral("/quorvantis_20200101_000000.log"),
              QByteArray("\xff\xfe garbage password=hunter2 \xc3\n"));

    exportTo(archivePath());

    const auto entries = readArchive(archivePath());
    ASSERT_EQ(entries.count("logs/quorvantis_20200101_000000.log"), 1u);
    const QByteArray damaged = entries.at("logs/quorvantis_20200101_000000.log");
    EXPECT_TRUE(damaged.contains("password=[REDACTED_SECRET]"));
    EXPECT_FALSE(damaged.contains("hunter2"));
    for (const auto &[name, data] : entries)
        EXPECT_FALSE(data.contains("abc123")) << name.toStdString();
    const QJsonArray events = QJsonDocument::fromJson(entries.at("recent_events.json")).array();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].toObject().value("detail").toString().startsWith("token=[REDACTED_SECRET] "));
}

// Fault: when the archive could not be copied to the chosen place the export still counted as a
// success and revealed a file that was not there.
TEST_F(DiagnosticsExport, AnArchiveThatCannotBeWrittenIsAFailure)
{
    const QString destination = root.path() + QStringLiteral("/missing/token=abc123/diagnostics.zip");
    exportTo(destination);

    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(revealer.revealed.isEmpty());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("token=[REDACTED_SECRET]")) << errors()[0].toStdString();
    EXPECT_FALSE(errors()[0].contains("abc123"));
    EXPECT_EQ(temporaryExportFolders(), foldersBefore);
}

// Regression guard: the message of a write that failed inside the export named the reason where the
// path belongs and the path where the reason belongs. A temporary folder so deep that the log's path
// inside it is longer than the system allows makes that write fail, and nothing else.
TEST_F(DiagnosticsExport, AFailedWriteNamesThePathAndThenTheReason)
{
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // The export's folder is "QuorvantisDiag_" and a UUID (51 characters) in the temporary folder;
    // its "logs" folder can still be made, a log's path in it (30 characters more) cannot.
    QString temp = root.path() + QStringLiteral("/temp");
    while (temp.size() < 4029 - 20)
        temp += QStringLiteral("/nested-folder");
    temp += QLatin1Char('/') + QString(4029 - temp.size() - 1, QLatin1Char('t'));
    ASSERT_EQ(temp.size(), 4029);
    ASSERT_TRUE(QDir().mkpath(temp));
    qputenv("TMPDIR", temp.toUtf8());
    exportTo(archivePath());
    qputenv("TMPDIR", oldTemp);
    if (oldTemp.isEmpty())
        qunsetenv("TMPDIR");

    EXPECT_TRUE(revealer.revealed.isEmpty());
    ASSERT_EQ(errors().size(), 1);
    const QString error = errors()[0];
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not write "))) << error.toStdString();
    const QString path = error.section(QStringLiteral(": "), 0, -2).mid(16);
    const QString reason = error.section(QStringLiteral(": "), -1);
    EXPECT_TRUE(path.contains(QStringLiteral("/logs/")) && path.endsWith(QStringLiteral(".log")))
        << "the path is not where the message names it: " << error.toStdString();
    EXPECT_FALSE(reason.isEmpty() || reason.contains(QLatin1Char('/')))
        << "the reason is not where the message gives it: " << error.toStdString();
}

namespace {

class DiagnosticsExportLifetime : public qv::test::DiagnosticsFixture
{
};

// Log work on a thread of its own that outlives the recorder's hold on it; exports on the test's.
struct LingeringLogQueue final : WorkQueueFactory
{
    explicit LingeringLogQueue(Scheduler &scheduler) : posted(scheduler) {}
    std::shared_ptr<WorkQueue> makeQueue(const QString &label, QueueKind kind) override
    {
        return kind == QueueKind::Concurrent ? posted.makeQueue(label, kind)
                                             : (log = ThreadQueueFactory().makeQueue(label, kind));
    }
    SchedulerQueueFactory posted;
    std::shared_ptr<WorkQueue> log;
};

} // namespace

// Fault: quitting while an export ran destroyed the recorder at once; the job went on reading the
// settings and the clock and posting to the revealer, all destroyed right after the recorder.
TEST_F(DiagnosticsExportLifetime, TheRecorderLetsARunningExportFinishBeforeItGoes)
{
    settings.set(Settings::diagnosticsEnabled, false);
    HeldClock clock(scheduler);
    ThreadQueueFactory threads;
    const QString destination = root.path() + QStringLiteral("/diagnostics.zip");
    auto recorder =
        std::make_unique<DiagnosticsManager>(settings, clock, threads, dialogs, revealer, logDir());
    clock.hold();
    dialogs.answers = {destination};
    recorder->exportDiagnostics();
    ASSERT_TRUE(clock.waitUntilHeld()); // the job is writing the README

    std::thread releaser([&clock] {
        // Time enough for a recorder that does not wait to be gone before the job goes on.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        clock.release();
    });
    // Quit on a thread of its own, so that a recorder that never stops waiting fails the test
    // instead of hanging it.
    std::promise<bool> quit;
    std::future<bool> quitEnded = quit.get_future();
    std::thread quitter([&recorder, &destination, &quit] {
        recorder.reset();
        quit.set_value(QFileInfo::exists(destination));
    });
    releaser.join();
    // Far past the 200 ms the job is held.
    if (quitEnded.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        quitter.detach(); // blocked for good; the process ends it
        FAIL() << "quitting during an export never ends: the recorder still waits for the job after it ended";
    }
    quitter.join();
    const bool finishedFirst = quitEnded.get();
    // Should the recorder not have waited, let the job end before the fixture goes.
    QDeadlineTimer deadline(5000);
    while (!QFileInfo::exists(destination) && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(finishedFirst);
}

// Fault: an export job that found the recorder's state still held (by a log line being written)
// after finishWrites() ran anyway, at quit, on settings and a clock about to be destroyed.
TEST_F(DiagnosticsExportLifetime, AnExportStartingAfterFinishWritesDoesNothing)
{
    settings.set(Settings::diagnosticsEnabled, true);
    HeldClock clock(scheduler);
    LingeringLogQueue lingering(clock);
    const QString destination = root.path() + QStringLiteral("/diagnostics.zip");
    clock.hold();
    DiagnosticsManager recorder(settings, clock, lingering, dialogs, revealer, logDir());
    ASSERT_TRUE(clock.waitUntilHeld()); // the log thread is opening the file
    dialogs.answers = {destination};
    recorder.exportDiagnostics();
    recorder.finishWrites();
    recorder.log(QStringLiteral("late"));
    scheduler.runPending();
    clock.release();
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(recorder.recentEvents().isEmpty());
}

TEST_F(DiagnosticsExportLifetime, AnAnswerArrivingAfterTheRecorderWentDoesNothing)
{
    const QString destination = root.path() + QStringLiteral("/diagnostics.zip");
    makeManager(true);
    dialogs.deferAnswers = true;
    dialogs.answers = {destination};
    manager->exportDiagnostics();
    manager.reset();
    dialogs.answerPending();
    scheduler.runPending();
    EXPECT_FALSE(QFileInfo::exists(destination));
}
