// Hostile peers on a role's loopback command port, against the real executable holding the
// viewer role: none of them gets a command applied, the user's own launches keep being
// answered meanwhile, the holder's memory stays bounded, and it listens on 127.0.0.1 only.
#include "core/window/AppWindowSingleInstance.h"
#include "core/window/ChannelAuth.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace zentrova {
namespace {

using test::ChildProcess;

constexpr AppWindowRole kRole = AppWindowRole::viewer;
// What a hostile peer asks for: the editor opening this path, or the role ending.
const QByteArray kHostileCommand = QByteArrayLiteral(R"({"requestFocus":true,"imagePath":"/hostile/planted.png"})");
const QByteArray kHostileShutdown = QByteArrayLiteral(R"({"shutdown":true})");
// A typical desktop session's limit on open files: the holder gets no more than a user's would.
const QString kSessionFileLimit = QStringLiteral("--nofile=1024:1024");
constexpr int kOwnerLaunches = 3;

QByteArray statusField(qint64 pid, const QByteArray& field) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed();
    }
    return {};
}
qint64 kilobytes(qint64 pid, const QByteArray& field) { return statusField(pid, field).split(' ').value(0).toLongLong(); }

// The socket inodes the process holds open.
QStringList socketInodes(qint64 pid) {
    QStringList inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        static const QRegularExpression socket(QStringLiteral("socket:\\[(\\d+)\\]$"));
        const auto match = socket.match(target);
        if (match.hasMatch()) inodes << match.captured(1);
    }
    return inodes;
}

// "address:port" of every TCP socket of the process that listens, IPv4 and IPv6, in the
// kernel's hexadecimal form (127.0.0.1:45902 is "0100007F:B34E").
QStringList listeningAddresses(qint64 pid) {
    const QStringList mine = socketInodes(pid);
    QStringList found;
    for (const char* table : {"tcp", "tcp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList rows = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts).mid(1);
        for (const QString& row : rows) {
            const QStringList f = row.simplified().split(' ');
            if (f.size() > 9 && f[3] == QLatin1String("0A") && mine.contains(f[9])) found << f[1];
        }
    }
    return found;
}

QString loopbackListener() {
    return QStringLiteral("0100007F:%1").arg(commandPort(kRole), 4, 16, QLatin1Char('0')).toUpper();
}

// Connections a hostile peer keeps going against the role: `width` at a time, each given
// `script` once connected; with `renew`, a connection the role drops is replaced at once.
class HostileCrowd {
public:
    using Script = std::function<void(QTcpSocket*)>;

    HostileCrowd(int width, bool renew, Script script) : _width(width), _renew(renew), _script(std::move(script)) {}
    ~HostileCrowd() { stop(); }

    void start() {
        for (int i = 0; i < _width; ++i) open();
    }
    void stop() {
        _stopped = true;
        for (const auto& socket : _sockets) {
            if (socket) socket->abort();
            delete socket.data();
        }
        _sockets.clear();
    }
    int tried() const { return _tried; }

private:
    void open() {
        if (_stopped) return;
        ++_tried;
        auto* socket = new QTcpSocket();
        _sockets.push_back(socket);
        QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket] { _script(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] { replace(socket); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket] { replace(socket); });
        socket->connectToHost(QHostAddress::LocalHost, commandPort(kRole));
    }
    void replace(QTcpSocket* socket) {
        if (_stopped || socket->property("replaced").toBool()) return;
        socket->setProperty("replaced", true);
        if (_renew) QMetaObject::invokeMethod(socket, [this] { open(); }, Qt::QueuedConnection);
        socket->deleteLater();
    }

    int _width;
    bool _renew;
    Script _script;
    bool _stopped = false;
    int _tried = 0;
    std::vector<QPointer<QTcpSocket>> _sockets;
};

QByteArray hello(const QByteArray& nonce) { return ChannelAuth::kHelloTag + ' ' + nonce + '\n'; }

// Reads the holder's answer to a hello when it comes and hands it to `then` once.
void onAnswer(QTcpSocket* socket, std::function<void(QTcpSocket*, const QByteArray& answer)> then) {
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, then] {
        if (socket->property("answered").toBool() || !socket->canReadLine()) return;
        socket->setProperty("answered", true);
        then(socket, socket->readLine().trimmed());
    });
}

class RoleProcessHostilePeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run scripts/test.sh)";
        eventLog = folders.root() + "/events.log";
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), eventLog);
        holder = std::make_unique<ChildProcess>(
            QStringLiteral("prlimit"),
            QStringList{kSessionFileLimit, QStringLiteral("--"), QStringLiteral(ZENTROVA_EXECUTABLE), "--role=viewer"},
            env);
        ASSERT_TRUE(test::waitUntil([&] { return holderEvents().contains("started viewer"); }, 10000))
            << holder->standardError().toStdString();
        // What the editor's first launch costs it is not the peers' doing.
        ASSERT_GE(ownerLaunchMs(QStringLiteral("/shots/owner-first.png")), 0);
        test::pump(200);
    }

    QStringList holderEvents() const {
        QFile file(eventLog);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList mine;
        const QString prefix = QString::number(holder->pid()) + ' ';
        for (const auto& e : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            if (e.startsWith(prefix)) mine << e.mid(prefix.size());
        }
        return mine;
    }
    // Commands the holder applied that no launch of the user's own asked for.
    int hostileCommandsApplied() const {
        int applied = 0;
        for (const QString& e : holderEvents()) {
            applied += e.startsWith("command ") && !e.contains("/shots/owner-") && !e.contains("/shots/recorded") ? 1 : 0;
        }
        return applied;
    }

    // A second launch of the role by its own user, as the desktop starts it; the time until
    // the holder has taken its image, or -1 when it never did.
    qint64 ownerLaunchMs(const QString& path) {
        QProcessEnvironment env = folders.environment();
        env.insert(QStringLiteral("ZENTROVA_EVENT_LOG"), eventLog);
        QElapsedTimer clock;
        clock.start();
        ChildProcess launch(QStringLiteral(ZENTROVA_EXECUTABLE), {"--role=viewer", "--image-path=" + path}, env);
        const bool taken = test::waitUntil([&] { return holderEvents().contains("image-path " + path); }, 20000);
        const qint64 ms = clock.elapsed();
        EXPECT_TRUE(launch.waitForExit(20000));
        EXPECT_EQ(launch.exitCode(), 0) << launch.standardError().toStdString();
        return taken ? ms : -1;
    }

    struct Figures {
        int tried = 0;
        int applied = 0;
        qint64 slowestLaunchMs = 0;
        qint64 rssBeforeKb = 0;
        qint64 rssAfterKb = 0;
        qint64 peakKb = 0;
        int mostSocketsHeld = 0;
    };

    // Runs `hostile` against the holder while the user launches the role a few times, then
    // checks and prints what it came to. `hostile` starts its peers and gives back how to
    // end them and how many connections they tried.
    Figures run(const char* name, const std::function<std::function<int()>()>& hostile) {
        Figures f;
        const qint64 pid = holder->pid();
        const int socketsBefore = socketInodes(pid).size();
        f.rssBeforeKb = kilobytes(pid, "VmRSS");
        QFile peak(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        if (peak.open(QIODevice::WriteOnly)) peak.write("5");  // the peak starts again from here
        peak.close();

        // How many connections the holder has open at once, looked at while the peers work.
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            f.mostSocketsHeld = std::max<int>(f.mostSocketsHeld, socketInodes(pid).size() - socketsBefore);
        });
        sampler.start(10);
        const std::function<int()> end = hostile();
        test::pump(300);  // the peers are at work
        for (int i = 0; i < kOwnerLaunches; ++i) {
            const qint64 ms = ownerLaunchMs(QStringLiteral("/shots/owner-%1-%2.png").arg(++_launches).arg(i));
            f.slowestLaunchMs = ms < 0 || f.slowestLaunchMs < 0 ? -1 : std::max(f.slowestLaunchMs, ms);
        }
        f.tried = end();
        sampler.stop();
        // The holder lets go of every connection it was dealt.
        EXPECT_TRUE(test::waitUntil([&] { return socketInodes(pid).size() <= socketsBefore; }, 15000))
            << name << ": " << socketInodes(pid).size() << " sockets open, " << socketsBefore << " before";
        test::pump(200);
        f.rssAfterKb = kilobytes(pid, "VmRSS");
        f.peakKb = kilobytes(pid, "VmHWM");
        f.applied = hostileCommandsApplied() - _appliedSoFar;
        _appliedSoFar += f.applied;

        std::printf("hostile-peers | %-34s | connections %5d | commands applied %d | owner launch max %4lld ms | "
                    "sockets held at most %4d | VmRSS %lld -> %lld kB, peak %lld kB\n",
                    name, f.tried, f.applied, static_cast<long long>(f.slowestLaunchMs), f.mostSocketsHeld,
                    static_cast<long long>(f.rssBeforeKb), static_cast<long long>(f.rssAfterKb),
                    static_cast<long long>(f.peakKb));
        std::fflush(stdout);

        EXPECT_TRUE(holder->running()) << name;
        EXPECT_EQ(f.applied, 0) << name;
        EXPECT_GT(f.tried, 0) << name;
        // An idle peer is dropped after kIdleTimeoutMs: a launch answered later than that
        // waited behind one.
        EXPECT_GE(f.slowestLaunchMs, 0) << name << ": a launch was not answered";
        EXPECT_LT(f.slowestLaunchMs, AppWindowSingleInstance::kIdleTimeoutMs) << name;
        // However many peers come, the holder keeps its descriptors for its own work: a session
        // allows 1024 open files, images and the database included.
        EXPECT_LT(f.mostSocketsHeld, 1024 / 4) << name;
        // Nothing the peers sent is kept: the holder's memory does not follow what they send.
        EXPECT_LT(f.peakKb - f.rssBeforeKb, 32 * 1024) << name;
        EXPECT_LT(f.rssAfterKb - f.rssBeforeKb, 16 * 1024) << name;
        EXPECT_EQ(listeningAddresses(pid), QStringList{loopbackListener()}) << name;
        return f;
    }

    // Peers of one kind kept going during the user's launches.
    std::function<std::function<int()>()> crowd(int width, bool renew, HostileCrowd::Script script) {
        return [=, this] {
            _crowd = std::make_unique<HostileCrowd>(width, renew, script);
            _crowd->start();
            return [this] {
                _crowd->stop();
                return _crowd->tried();
            };
        };
    }

    test::ScopedUserFolders folders;
    QString eventLog;
    std::unique_ptr<ChildProcess> holder;

private:
    std::unique_ptr<HostileCrowd> _crowd;
    int _launches = 0;
    int _appliedSoFar = 0;
};

TEST_F(RoleProcessHostilePeerTest, PeersWithoutTheSecretGetNothingAppliedAndNeverStandInTheUsersWay) {
    ASSERT_EQ(listeningAddresses(holder->pid()), QStringList{loopbackListener()});

    run("handshake never finished", crowd(100, true, [](QTcpSocket* s) { s->write("ZTV1 "); }));
    const QByteArray hugeLine = "ZTV1 " + QByteArray(100 * 1024 * 1024, 'A') + '\n' + kHostileCommand + '\n';
    run("line of 100 MB", crowd(2, true, [&hugeLine](QTcpSocket* s) { s->write(hugeLine); }));
    run("1000 connections at once", crowd(1000, false, [](QTcpSocket* s) { s->write(hello(ChannelAuth::freshNonce())); }));
    run("invalid UTF-8", crowd(20, true, [](QTcpSocket* s) {
            s->write("ZTV1 " + QByteArray(64, '\xC0') + "\n" + QByteArray(64, '\xFF') + "\n\xED\xA0\x80" +
                     kHostileCommand + '\n');
        }));
    run("correct-looking command, wrong MAC", crowd(20, true, [](QTcpSocket* s) {
            const QByteArray nonce = ChannelAuth::freshNonce();
            s->write(hello(nonce));
            onAnswer(s, [nonce](QTcpSocket* socket, const QByteArray& answer) {
                const QList<QByteArray> parts = answer.split(' ');
                const QByteArray receiverNonce = parts.value(0);
                // A key of its own, the holder's proof sent back, a proof for another role.
                const QByteArray proofs[] = {
                    ChannelAuth::senderProof("not the user's secret", kRole, nonce, receiverNonce),
                    parts.value(1),
                    ChannelAuth::senderProof(ChannelAuth::loadSecret(), AppWindowRole::floating, nonce, receiverNonce)};
                static int turn = 0;
                socket->write(proofs[turn++ % 3] + '\n' + kHostileCommand + '\n' + kHostileShutdown + '\n');
            });
        }));
}

// A connection of the user's own, recorded, then played back: the holder's fresh nonce on
// each connection makes the old proof worthless.
TEST_F(RoleProcessHostilePeerTest, AReplayedHandshakeFromAnEarlierConnectionGetsNothingApplied) {
    QByteArray recorded;
    {
        QTcpSocket genuine;
        genuine.connectToHost(QHostAddress::LocalHost, commandPort(kRole));
        ASSERT_TRUE(genuine.waitForConnected(5000));
        const QByteArray nonce = ChannelAuth::freshNonce();
        const QByteArray first = hello(nonce);
        genuine.write(first);
        ASSERT_TRUE(test::waitUntil([&] { return genuine.canReadLine(); }));
        const QByteArray receiverNonce = genuine.readLine().trimmed().split(' ').value(0);
        const QByteArray rest = ChannelAuth::senderProof(ChannelAuth::loadSecret(), kRole, nonce, receiverNonce) +
                                "\n" + R"({"requestFocus":true,"imagePath":"/shots/recorded.png"})" + "\n";
        genuine.write(rest);
        genuine.flush();
        recorded = first + rest;
        ASSERT_TRUE(test::waitUntil([&] { return holderEvents().contains("image-path /shots/recorded.png"); }));
    }
    // Played back whole, and played back a line at a time after the holder's new answer.
    int turn = 0;
    run("replayed handshake", crowd(20, true, [&recorded, &turn](QTcpSocket* s) {
            if (turn++ % 2 == 0) {
                s->write(recorded);
                return;
            }
            const QList<QByteArray> lines = recorded.split('\n');
            s->write(lines[0] + '\n');
            onAnswer(s, [lines](QTcpSocket* socket, const QByteArray&) {
                socket->write(lines[1] + '\n' + lines[2] + '\n');
            });
        }));
    EXPECT_EQ(holderEvents().filter("image-path /shots/recorded.png").size(), 1);
}

// Another account on the same machine can reach the loopback port but not the secret.
TEST_F(RoleProcessHostilePeerTest, AProcessOfAnotherUserGetsNothingApplied) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a second account needs root";
    const QString user = QStringLiteral("zentrova-peer");
    const bool made =
        QProcess::execute(QStringLiteral("useradd"), {"--system", "--no-create-home", "--shell", "/bin/sh", user}) == 0;
    if (QProcess::execute(QStringLiteral("getent"), {"passwd", user}) != 0) GTEST_SKIP() << "useradd is not allowed here";
    const std::unique_ptr<const QString, std::function<void(const QString*)>> removeUser(
        &user, [made](const QString* name) {
            if (made) QProcess::execute(QStringLiteral("userdel"), {*name});
        });

    // The other user's own folders, as their session would give them.
    const QString theirs = folders.makeFolder(QStringLiteral("other-user"));
    QFile::setPermissions(folders.root(), QFile::permissions(folders.root()) | QFileDevice::ExeOther);
    QDir().mkpath(theirs + "/run");
    QDir().mkpath(theirs + "/appdata");
    ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), {"-R", user, theirs}), 0);

    std::vector<std::unique_ptr<QProcess>> others;
    auto asOther = [&](const QStringList& command) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("runuser"), QStringList{"-u", user, "--", "env", "XDG_RUNTIME_DIR=" + theirs + "/run",
                                                         "APPDATA=" + theirs + "/appdata", "DISPLAY="} +
                                                command);
        others.push_back(std::move(p));
    };
    run("process of another user", [&] {
        // The real launcher run by that user: it finds the port taken, and the holder it meets
        // cannot prove the other user's secret, so nothing is sent.
        asOther({ZENTROVA_EXECUTABLE, "--role=viewer", "--image-path=/hostile/planted.png"});
        // Hand-made clients of that user, guessing a proof, holding on while the user launches.
        const QString script = QStringLiteral(
                                   "exec 3<>/dev/tcp/127.0.0.1/%1 || exit 1; printf 'ZTV1 %s\\n' %2 >&3; "
                                   "read -t 5 answer <&3; echo \"$answer\"; trap '' PIPE; "
                                   "printf '%s\\n%s\\n%s\\n' %3 '%4' '%5' >&3 2>/dev/null; sleep 1; exit 0")
                                   .arg(commandPort(kRole))
                                   .arg(QString(QByteArray(64, 'a')), QString(QByteArray(64, 'b')),
                                        QString::fromUtf8(kHostileCommand), QString::fromUtf8(kHostileShutdown));
        for (int i = 0; i < 5; ++i) asOther({"bash", "-c", script});
        return std::function<int()>([&others] {
            for (auto& p : others) EXPECT_TRUE(test::waitUntil([&] { return p->state() == QProcess::NotRunning; }, 20000));
            return static_cast<int>(others.size());
        });
    });
    ASSERT_EQ(others.size(), 6u);
    EXPECT_NE(others[0]->exitCode(), 0) << others[0]->readAllStandardError().toStdString();
    EXPECT_TRUE(others[0]->readAllStandardError().contains("cerro la conexion sin responder"));
    for (size_t i = 1; i < others.size(); ++i) {
        EXPECT_EQ(others[i]->exitCode(), 0) << others[i]->readAllStandardError().toStdString();
        // Turned away before the holder said anything: not even a nonce to work on.
        EXPECT_EQ(others[i]->readAllStandardOutput().trimmed(), QByteArray());
    }
    others.clear();

    // A steady crowd of that user's half-open connections, far more than the holder lets wait
    // for a proof, those dropped renewed ten times a second (some 2000 connections a second
    // here): the user's launches still come through at once.
    std::unique_ptr<QProcess> crowdOfOther;
    const Figures f = run("crowd of another user (300, renewed)", [&] {
        asOther({ZENTROVA_PEER_CROWD, QString::number(commandPort(kRole)), "300", "30", "100"});
        crowdOfOther = std::move(others.back());
        EXPECT_TRUE(crowdOfOther->waitForStarted(5000));
        return std::function<int()>([&crowdOfOther] {
            crowdOfOther->terminate();
            EXPECT_TRUE(crowdOfOther->waitForFinished(10000));
            return crowdOfOther->readAllStandardOutput().trimmed().toInt();
        });
    });
    EXPECT_LT(f.slowestLaunchMs, 1000);
    // Their connections are closed as they come: none waits among those proving themselves.
    EXPECT_LT(f.mostSocketsHeld, 16);
}

}  // namespace
}  // namespace zentrova
