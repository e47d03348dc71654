/*
 * Keeps one JSON file per clip session under a hidden folder inside the folder of its captures,
 * and reads those files back. appendStep reads the current file, or starts a new object with the
 * header keys, adds the step and replaces the file in one write. readSession parses a single file
 * and skips whatever it does not understand. stepsForImages scans the session folders of the given
 * captures and keeps one step for each capture. Captures are matched through key, so different
 * spellings of the same path meet.
 */
#include "features/step_report/data/ClipSessionFiles.h"

#include "core/utils/Failure.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zentrova {

namespace {

using Json = nlohmann::ordered_json;

// readSession returns no steps for a file whose "kind" is not exactly this text.
constexpr const char* kKind = "zentrova_clip_session";
// A session file larger than this was not written by us: thousands of steps fit in it.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

QString sessionsFolder(const QString& captureFolder) {
    return QDir(captureFolder).filePath(QStringLiteral(".zentrova/clip-sessions"));
}

// Session ids are ours (UUIDs); anything else that reaches a file name is made plain.
QString safeName(const QString& id) {
    QString name = id;
    // Every character other than an ASCII letter, a digit, '-' or '_' becomes '_'. For example,
    // "a/b.c" becomes "a_b_c", so a slash or dot in an id never reaches the file name.
    for (QChar& c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        if (!plain) c = u'_';
    }
    // An empty id becomes "_", so the file name is never just ".json".
    return name.isEmpty() ? QStringLiteral("_") : name;
}

std::optional<Json> readJson(const QString& path) {
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded. A missing file or
    // one that cannot be opened also gives nullopt.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // With exceptions off, malformed text yields a discarded value instead of throwing. A
    // top-level array or scalar is rejected as well.
    Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

}  // namespace

QString ClipSessionFiles::pathFor(const QString& captureFolder, const QString& sessionId) {
    return QDir(sessionsFolder(captureFolder)).filePath(safeName(sessionId) + QStringLiteral(".json"));
}

QString ClipSessionFiles::key(const QString& imagePath) {
    // Makes the path absolute and removes "." and ".." parts; for example "shots/../shots/a.png"
    // becomes the working folder plus "/shots/a.png". Links are not resolved and case is kept.
    return QDir::cleanPath(QFileInfo(imagePath).absoluteFilePath());
}

void ClipSessionFiles::appendStep(const ClipStep& step, const QString& projectName) {
    // The file is chosen by the folder of this step's image. Steps of one session saved to
    // different folders therefore go to different files.
    const QString folder = QFileInfo(step.imagePath).absolutePath();
    const QString path = pathFor(folder, step.sessionId);
    Json session;
    if (QFileInfo::exists(path)) {
        auto existing = readJson(path);
        // A damaged file is not added to blindly: what it holds would be lost for good.
        if (!existing) throw Failure(QStringLiteral("No se pudo leer la sesión clip %1").arg(path));
        session = std::move(*existing);
    } else {
        // The header is written only for a new file; an existing file keeps its header as read.
        session = Json::object();
        session["kind"] = kKind;
        session["version"] = kFormatVersion;
        session["sessionId"] = step.sessionId.toStdString();
        session["projectName"] = projectName.toStdString();
        session["steps"] = Json::array();
    }
    // A "steps" value of another type is replaced by an empty list, so push_back always has an
    // array to add to.
    if (!session.contains("steps") || !session["steps"].is_array()) session["steps"] = Json::array();
    session["steps"].push_back(step.toJson());
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw Failure(QStringLiteral("No se pudo crear la carpeta %1").arg(QFileInfo(path).absolutePath()));
    }
    try {
        platform::writeFileAtomically(QFile::encodeName(path).toStdString(), session.dump(2), true);
    } catch (const platform::PlatformError& e) {
        // The platform error is turned into a Failure that names the file and gives the platform's
        // reason.
        throw Failure(QStringLiteral("No se pudo guardar la sesión clip %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

std::vector<ClipStep> ClipSessionFiles::readSession(const QString& path) {
    std::vector<ClipStep> steps;
    const auto json = readJson(path);
    if (!json) return steps;
    const auto kind = json->find("kind");
    if (kind == json->end() || *kind != kKind) return steps;
    const auto id = json->find("sessionId");
    // When sessionId is missing or not a string, the file name without its last suffix is used
    // instead: "abc.json" gives "abc".
    const QString sessionId = id != json->end() && id->is_string() ? QString::fromStdString(id->get<std::string>())
                                                                    : QFileInfo(path).completeBaseName();
    const auto list = json->find("steps");
    if (list == json->end() || !list->is_array()) return steps;
    // The captures lie two folders up from the session file.
    const QString folder = QFileInfo(path).dir().absoluteFilePath(QStringLiteral("../.."));
    for (const auto& entry : *list) {
        // Entries that fromJson rejects are skipped; the rest keep the order they have in the
        // file.
        if (auto step = ClipStep::fromJson(entry, QDir::cleanPath(folder), sessionId)) steps.push_back(*step);
    }
    return steps;
}

QHash<QString, ClipStep> ClipSessionFiles::stepsForImages(const QStringList& imagePaths) {
    // The folders form a set, so each session folder is scanned once however many captures share
    // it.
    QSet<QString> wanted, folders;
    for (const QString& path : imagePaths) {
        wanted.insert(key(path));
        folders.insert(QFileInfo(path).absolutePath());
    }
    QHash<QString, ClipStep> found;
    for (const QString& folder : folders) {
        const QDir sessions(sessionsFolder(folder));
        // A folder with no sessions gives an empty list, so nothing is read for it.
        for (const QString& name : sessions.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            for (ClipStep& step : readSession(sessions.filePath(name))) {
                const QString k = key(step.imagePath);
                if (!wanted.contains(k)) continue;
                const auto it = found.find(k);
                // The step with the later clickedAt replaces the one held. When the times are
                // equal, the step read first is kept.
                if (it == found.end() || it->clickedAt < step.clickedAt) found.insert(k, std::move(step));
            }
        }
    }
    return found;
}

}  // namespace zentrova
