/*
 * Tests the platform folder opener against a shell script named xdg-open placed first on PATH,
 * reading back from files the script leaves which argument lists it was started with. The fixture
 * saves and restores PATH and the working directory, which the tests change. starts() parses the
 * script's output files, and waitForStarts() polls because the script may finish after openFolder
 * returns. The tests check that awkward names arrive as one intact argument, that anything other
 * than an existing absolute local folder is refused by each entry point, and that relative or
 * empty search path entries are not searched.
 */
#include "platform/FolderOpener.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrova::platform {
namespace {

// A stand-in for the desktop's xdg-open on a search path of the test's own: every start leaves a file holding its
// argument count and its arguments, each ended by a NUL, so that any byte of a folder's name can be compared.
class FolderOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // PATH and the working directory are process-wide, so both are saved here and put back in
        // TearDown; otherwise later tests would run with the script's folder on the search path.
        _oldPath = qgetenv("PATH");
        _oldCurrent = QDir::currentPath();
        QDir().mkpath(bin());
        QDir().mkpath(calls());
        QFile script(bin() + "/xdg-open");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes to a .part file named after its own process id and renames it only
        // after printf succeeds, so starts() never reads a half-written record.
        script.write("#!/bin/sh\nout=\"" + calls().toUtf8() +
                     "/$$\"\nprintf '%s\\0' \"$#\" \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script's folder comes first so its xdg-open is found before any installed one;
        // /usr/bin and /bin stay so the script can still find mv.
        usePath(bin() + ":/usr/bin:/bin");
    }
    void TearDown() override {
        qputenv("PATH", _oldPath);
        QDir::setCurrent(_oldCurrent);
    }

    QString bin() const { return _folders.root() + "/bin"; }
    QString calls() const { return _folders.root() + "/calls"; }
    static void usePath(const QString& path) { qputenv("PATH", path.toUtf8()); }

    std::string makeFolder(const std::string& name) const {
        const std::string path = _folders.root().toStdString() + "/" + name;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(path))) << path;
        return path;
    }

    // The argument lists of every finished start of the stand-in so far.
    std::vector<std::vector<std::string>> starts() const {
        std::vector<std::vector<std::string>> seen;
        for (const QString& name : QDir(calls()).entryList(QDir::Files)) {
            if (name.endsWith(".part")) continue;
            QFile file(calls() + "/" + name);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            std::vector<std::string> fields;
            qsizetype from = 0;
            // Splits at every NUL and drops any bytes after the last one: a start on /r/Proyecto
            // leaves 1, NUL, /r/Proyecto, NUL, giving fields {"1", "/r/Proyecto"}.
            for (qsizetype end = bytes.indexOf('\0'); end >= 0; from = end + 1, end = bytes.indexOf('\0', from)) {
                fields.emplace_back(bytes.constData() + from, static_cast<size_t>(end - from));
            }
            if (fields.empty()) continue;
            seen.push_back(std::vector<std::string>(fields.begin() + 1, fields.end()));
            // The first field is the script's $#, so with one argument "1" is compared with
            // to_string(1).
            EXPECT_EQ(fields.front(), std::to_string(fields.size() - 1)) << "argument count";
        }
        return seen;
    }

    std::vector<std::vector<std::string>> waitForStarts(size_t count) const {
        // The wait's result is ignored: on a timeout the starts seen so far are returned and the
        // caller's size check reports the shortfall.
        test::waitUntil([&] { return starts().size() >= count; });
        return starts();
    }

    void clearStarts() const {
        QDir dir(calls());
        dir.removeRecursively();
        QDir().mkpath(calls());
    }

    test::ScopedUserFolders _folders;
    QByteArray _oldPath;
    QString _oldCurrent;
};

TEST_F(FolderOpenerTest, TheFolderArrivesWholeAsTheOnlyArgumentWithNoShellBetween) {
    // Run from the test's folder, so that a command a shell found in a name would leave its file here.
    QDir::setCurrent(_folders.root());
    const std::vector<std::string> names = {
        "Capturas QA 2024",
        "it's \"quoted\"",
        "$(touch injected) `touch injected` ; touch injected & | > x",
        "line\nbreak",
        "-n",
        "ñandú * ?",
        "trailing/",
    };
    auto opener = createFolderOpener();
    for (const std::string& name : names) {
        clearStarts();
        const std::string folder = makeFolder(name);
        ASSERT_TRUE(opener->openFolder(folder)) << name;
        const auto seen = waitForStarts(1);
        ASSERT_EQ(seen.size(), 1u) << name;
        // The one argument must equal the path byte for byte, trailing slash included; a newline
        // or quote split or stripped by a shell would show here.
        EXPECT_EQ(seen[0], std::vector<std::string>{folder}) << name;
    }
    // A shell that ran the command substitution, backquotes, ; or & would have created injected
    // here, and > would have created x.
    EXPECT_FALSE(QFileInfo::exists(_folders.root() + "/injected"));
    EXPECT_FALSE(QFileInfo::exists(_folders.root() + "/x"));
}

TEST_F(FolderOpenerTest, WhatIsNotAnExistingLocalFolderIsNeverHandedOver) {
    const std::string folder = makeFolder("Proyecto");
    makeFolder("relative");
    QDir::setCurrent(_folders.root());
    const std::string file = _folders.root().toStdString() + "/capture.png";
    {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
    }
    ASSERT_TRUE(QFile::link(QString::fromStdString(file), _folders.root() + "/link-to-file"));
    // Refused: relative names and a .. path even where they reach a real folder, a regular file
    // and a link to one, a missing path, URLs, an option-like word, and a path whose bytes before
    // an embedded NUL name an existing folder.
    const std::vector<std::string> refused = {
        "",
        "relative",  // a folder of the working directory, by a relative name
        ".",
        "Proyecto/../relative",
        file,
        _folders.root().toStdString() + "/link-to-file",
        _folders.root().toStdString() + "/missing",
        "file://" + folder,
        "https://example.com/",
        "--help",
        folder + std::string(1, '\0') + "/../missing",
    };
    auto opener = createFolderOpener();
    for (const std::string& path : refused) {
        EXPECT_FALSE(folderToOpen(path).has_value()) << path;
        EXPECT_FALSE(opener->openFolder(path)) << path;
        EXPECT_FALSE(openFolderWith((bin() + "/xdg-open").toStdString(), path)) << path;
    }
    // One folder that may be handed over, so that any start the refused ones made would be in by the time it is.
    ASSERT_TRUE(opener->openFolder(folder));
    const auto seen = waitForStarts(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::vector<std::string>{folder});
}

TEST_F(FolderOpenerTest, AnOpenerOnlyOnARelativeOrNoSearchPathIsNotStarted) {
    const std::string folder = makeFolder("Proyecto");
    // The opener is made once and PATH changed afterwards; the differing results show PATH is
    // consulted at each openFolder call.
    auto opener = createFolderOpener();
    QDir::setCurrent(_folders.root());
    // From the test's root, bin and ./bin would reach the script, and an empty entry means the
    // current directory to a shell.
    for (const QString& path : {QStringLiteral("bin"), QStringLiteral("./bin:"), QStringLiteral(":")}) {
        usePath(path);
        EXPECT_FALSE(opener->openFolder(folder)) << path.toStdString();
    }
    qunsetenv("PATH");
    EXPECT_FALSE(opener->openFolder(folder));
    usePath("/nonexistent:" + bin() + ":/usr/bin:/bin");
    ASSERT_TRUE(opener->openFolder(folder));
    EXPECT_EQ(waitForStarts(1).size(), 1u);
}

}  // namespace
}  // namespace zentrova::platform
