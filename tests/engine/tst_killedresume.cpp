// A segmented download killed with SIGKILL at random moments and resumed: the file must equal
// the server's every time. The download runs in download-bench, so the kill is a real one.

#include "tests/peers/nginxpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class tst_KilledResume : public QObject {
    Q_OBJECT

private slots:
    void killedTenTimesAndResumed();
    void fileWithoutPlanStartsOver();
};

namespace {

constexpr qint64 fileSize = 3 * 1024 * 1024 + 12345;
constexpr int runLimitMs = 60000;

QString benchPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bench/download-bench"));
}

QStringList benchArguments(const QString& url, const QString& target, bool resume)
{
    QStringList arguments{url, target, "--segments", "4", "--timeout", "60", "--set", "Retries=5", "--set",
        "Timeout=10"};
    if (resume)
        arguments << "--resume";
    return arguments;
}

// The bench's exit code and its error output when it ran to its end.
struct BenchRun {
    int exitCode = -1;
    QByteArray errors;
};

BenchRun runToEnd(const QStringList& arguments)
{
    QProcess bench;
    bench.start(benchPath(), arguments);
    if (!bench.waitForFinished(runLimitMs)) {
        bench.kill();
        bench.waitForFinished();
        return {-1, "did not end"};
    }
    return {bench.exitStatus() == QProcess::NormalExit ? bench.exitCode() : -1, bench.readAllStandardError()};
}

// Starts a run and kills it with SIGKILL after delayMs, wherever it is.
void runAndKill(const QStringList& arguments, int delayMs)
{
    QProcess bench;
    bench.start(benchPath(), arguments);
    bench.waitForStarted();
    QTest::qWait(delayMs);
    bench.kill();
    bench.waitForFinished();
}

} // namespace

void tst_KilledResume::killedTenTimesAndResumed()
{
    QVERIFY2(QFile::exists(benchPath()), qPrintable(benchPath()));
    QTemporaryDir root;
    QVERIFY(makeTestFile(root.filePath("file.bin"), fileSize, 41));
    NginxOptions options{root.path()};
    options.limitRate = 768 * 1024;
    NginxPeer nginx(options);
    QVERIFY_PEER(nginx);
    const QByteArray expected = sha256OfFile(root.filePath("file.bin"));
    const QString url = nginx.url("/slow/file.bin");

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    QTemporaryDir work;
    int killedWithHoles = 0;
    for (int round = 0; round < 10; ++round) {
        const QString target = work.filePath(QStringLiteral("round%1.bin").arg(round));
        const QString state = work.filePath(QStringLiteral(".round%1.bin.download-state").arg(round));
        // Killed in the first run and again while it resumes, then resumed to the end.
        runAndKill(benchArguments(url, target, false), random.bounded(200, 1400));
        killedWithHoles += QFile::exists(state) ? 1 : 0;
        runAndKill(benchArguments(url, target, true), random.bounded(200, 1400));
        const BenchRun last = runToEnd(benchArguments(url, target, true));
        QVERIFY2(last.exitCode == 0, last.errors.constData());
        QVERIFY2(sha256OfFile(target) == expected, qPrintable(QStringLiteral("round %1, seed %2").arg(round).arg(seed)));
        QVERIFY(!QFile::exists(state));
    }
    // The kills came while segments were open, not only before or after the download.
    QVERIFY(killedWithHoles > 0);
}

void tst_KilledResume::fileWithoutPlanStartsOver()
{
    // A file of the right length full of zeros, with no plan beside it, is no prefix: the
    // resume fetches it all.
    QTemporaryDir root;
    QVERIFY(makeTestFile(root.filePath("file.bin"), fileSize, 42));
    NginxPeer nginx({root.path()});
    QVERIFY_PEER(nginx);
    QTemporaryDir work;
    const QString target = work.filePath("file.bin");
    QFile holes(target);
    QVERIFY(holes.open(QIODevice::WriteOnly) && holes.resize(fileSize / 2));
    holes.close();
    // A damaged plan counts as none.
    QFile damaged(work.filePath(".file.bin.download-state"));
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("download-state 1\nsize x\n") > 0);
    damaged.close();
    const BenchRun run = runToEnd(benchArguments(nginx.url("/file.bin"), target, true));
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QCOMPARE(sha256OfFile(target), sha256OfFile(root.filePath("file.bin")));
}

QUENMAR_TEST_MAIN(tst_KilledResume)
#include "tst_killedresume.moc"
