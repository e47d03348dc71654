/*
 * Saves and loads the viewer's editable document for an image as JSON files in a ".zentrova"
 * folder beside that image, and prepares what a save needs. Writing serialises the frame with
 * imageJson and annotationJson, then replaces the file atomically on a worker thread. Reading goes
 * the other way: _loadFrameResultNow picks between the sidecar and the recovery draft, and
 * parseFrameFromJson rebuilds the frame with the small readers below. Those readers fall back to a
 * default when a key is absent or null, and throw WrongType or OutOfRange on bad values, which
 * _tryLoadFrameFromFile turns into "no document". Parsed frames pass through
 * migrateLegacyAnnotationSpaces, and when no document is usable the frame falls back to
 * _defaultFrame, built from the image itself.
 */
#include "features/viewer/data/ViewerDocumentPersistenceService.h"

#include "core/services/FileSystemService.h"
#include "core/utils/Background.h"
#include "core/utils/Failure.h"
#include "core/utils/ImageDecoder.h"
#include "core/utils/RegularFileReader.h"
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cmath>
#include <limits>

namespace zentrova {
namespace {

using Json = ViewerDocumentPersistenceService::Json;
// Documents are read into plain (unordered) JSON: order does not matter when reading, and
// ordered objects are much slower to build.
using ReadJson = ViewerDocumentPersistenceService::ReadJson;

// A value of the wrong JSON type: the whole document is unusable.
struct WrongType : std::runtime_error {
    explicit WrongType(const char* key) : std::runtime_error(std::string("tipo invalido en ") + key) {}
};

// Geometry no editor could have made (see kMaxCoordinate): the whole document is unusable.
struct OutOfRange : std::runtime_error {
    explicit OutOfRange(const char* key) : std::runtime_error(std::string("valor fuera de rango en ") + key) {}
};

// Both a missing key and an explicit JSON null count as absent, so every reader below uses its
// fallback for either; this is what lets idOrNull write null for "none".
const ReadJson* present(const ReadJson& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Any JSON number is accepted, whole or fractional, but a string such as "5" is not converted: it
// throws and the whole document is dropped.
double number(const ReadJson& o, const char* key, double fallback) {
    const ReadJson* v = present(o, key);
    if (!v) return fallback;
    if (!v->is_number()) throw WrongType(key);
    return v->get<double>();
}

// Only values the JSON parser stored as integers pass, so a colour or zIndex written as 3.0 throws
// WrongType instead of being truncated.
std::int64_t integer(const ReadJson& o, const char* key, std::int64_t fallback) {
    const ReadJson* v = present(o, key);
    if (!v) return fallback;
    if (!v->is_number_integer()) throw WrongType(key);
    return v->get<std::int64_t>();
}

// A position, or an offset, in canvas units.
double coordinate(const ReadJson& o, const char* key, double fallback) {
    // The fallback goes through the same check as a stored value; for example x = 1e300 throws
    // OutOfRange and the whole document is rejected.
    const double v = number(o, key, fallback);
    if (!std::isfinite(v) || std::abs(v) > ViewerDocumentPersistenceService::kMaxCoordinate) throw OutOfRange(key);
    return v;
}

// A size that must not be negative.
double extent(const ReadJson& o, const char* key, double fallback) {
    // Zero passes; only negative sizes are rejected, after the range check in coordinate.
    const double v = coordinate(o, key, fallback);
    if (v < 0) throw OutOfRange(key);
    return v;
}

// A number held to a range; the bounds also take any infinite value.
double bounded(const ReadJson& o, const char* key, double fallback, double low, double high) {
    // For example an opacity of 1.5 with bounds 0 and 1 reads as 1, and a missing value gives the
    // fallback, which is clamped too.
    return std::clamp(number(o, key, fallback), low, high);
}

// Whole numbers beyond the range of int are held to it instead of wrapping round.
int boundedInt(double v) {
    // Fractions are truncated toward zero by the cast: 5.9 gives 5, and 3e10 gives the largest
    // int.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

std::uint32_t colour(const ReadJson& o, const char* key, std::uint32_t fallback) {
    // Only the low 32 bits are kept, so -1 reads as 0xFFFFFFFF and 0x1FF000000 as 0xFF000000; a
    // fractional colour throws in integer().
    return static_cast<std::uint32_t>(integer(o, key, fallback) & 0xFFFFFFFFLL);
}

// No trimming happens here: callers that need it trim the result themselves, while free text such
// as annotation text keeps its spaces.
QString text(const ReadJson& o, const char* key, const QString& fallback = {}) {
    const ReadJson* v = present(o, key);
    if (!v) return fallback;
    if (!v->is_string()) throw WrongType(key);
    return QString::fromStdString(v->get<std::string>());
}

// Only JSON true and false pass; 0 or 1 throws WrongType.
bool flag(const ReadJson& o, const char* key, bool fallback) {
    const ReadJson* v = present(o, key);
    if (!v) return fallback;
    if (!v->is_boolean()) throw WrongType(key);
    return v->get<bool>();
}

std::optional<QString> optionalId(const ReadJson& o, const char* key) {
    // A blank or whitespace-only id reads as no id at all.
    const QString id = text(o, key).trimmed();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// Absent ids are written as JSON null, which present() treats as missing when the document is read
// back.
Json idOrNull(const std::optional<QString>& id) { return id ? Json(id->toStdString()) : Json(); }

// Folder and file name of an image path, split at the platform's separator.
std::pair<QString, QString> splitPath(const QString& path) {
    // On Windows both separators split, elsewhere a backslash is part of the name. For example
    // "C:\shots\a.png" gives ("C:\shots", "a.png"), and a bare "a.png" gives (".", "a.png").
    const bool windows = platform::pathSeparator() == '\\';
    const qsizetype at = windows ? std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')) : path.lastIndexOf('/');
    if (at < 0) return {QStringLiteral("."), path};
    return {path.left(at), path.mid(at + 1)};
}

// Parts are joined with the platform's own separator, so the derived paths match splitPath's
// folder form on each platform.
QString join(std::initializer_list<QString> parts) {
    const QString separator(QChar::fromLatin1(platform::pathSeparator()));
    QStringList list(parts);
    return list.join(separator);
}

// Two spellings of one file compare equal: "C:\Img\A.png " and "c:/img/a.png" both become
// "c:/img/a.png".
QString comparablePath(const QString& path) { return path.trimmed().replace('\\', '/').toLower(); }

// An object with room for its keys: ordered objects are vectors whose pairs (const keys)
// are copied, not moved, each time they grow.
Json objectWithRoom(size_t keys) {
    Json o = Json::object();
    o.get_ref<Json::object_t&>().reserve(keys);
    return o;
}

Json imageJson(const ImageFrameComponent& i) {
    // 19 is the number of keys set below; a new key should raise it, or the vector grows and
    // copies its pairs.
    Json o = objectWithRoom(19);
    // Only the image path is stored, never the pixels; the reader sets both position and transform
    // position from the one pair x, y.
    o["kind"] = "image";
    o["id"] = i.id.toStdString();
    o["path"] = i.path.toStdString();
    o["x"] = static_cast<double>(i.position.x());
    o["y"] = static_cast<double>(i.position.y());
    o["width"] = static_cast<double>(i.transform.size.width());
    o["height"] = static_cast<double>(i.transform.size.height());
    o["contentWidth"] = static_cast<double>(i.contentSize.width());
    o["contentHeight"] = static_cast<double>(i.contentSize.height());
    o["contentOffsetX"] = static_cast<double>(i.transform.contentOffset.x());
    o["contentOffsetY"] = static_cast<double>(i.transform.contentOffset.y());
    o["parentImageId"] = idOrNull(i.parentImageId);
    o["frameBackgroundColor"] = i.style.backgroundColor;
    o["frameBackgroundOpacity"] = i.style.backgroundOpacity;
    o["frameBorderColor"] = i.style.borderColor;
    o["frameBorderWidth"] = i.style.borderWidth;
    o["framePadding"] = i.style.padding;
    o["zIndex"] = i.zIndex;
    o["isLockedBase"] = i.isLockedBase;
    return o;
}

Json annotationJson(const AnnotationElement& a) {
    Json o = objectWithRoom(25);
    o["kind"] = "annotation";
    o["id"] = a.id.toStdString();
    // Enums are stored by name; on reading, an unknown type name becomes a rectangle instead of
    // failing the document.
    o["type"] = enumName(a.type).toStdString();
    o["color"] = a.color;
    o["strokeWidth"] = a.strokeWidth;
    o["textSize"] = a.textSize;
    o["opacity"] = a.opacity;
    o["text"] = a.text.toStdString();
    // A missing delta is written as null; the reader also treats an empty or blank delta as none.
    o["richTextDelta"] = idOrNull(a.richTextDelta);
    o["fontFamily"] = a.fontFamily.toStdString();
    o["isBold"] = a.isBold;
    o["isItalic"] = a.isItalic;
    o["hasShadow"] = a.hasShadow;
    o["backgroundColor"] = a.backgroundColor;
    o["panelBorderColor"] = a.panelBorderColor;
    o["panelBorderWidth"] = a.panelBorderWidth;
    o["panelAlignment"] = enumName(a.panelAlignment).toStdString();
    o["attachedImageId"] = idOrNull(a.attachedImageId);
    o["coordinateSpace"] = enumName(a.coordinateSpace).toStdString();
    o["x"] = static_cast<double>(a.position.x());
    o["y"] = static_cast<double>(a.position.y());
    // Without an end point both keys are null; the reader restores an end point only when both are
    // present.
    o["endX"] = a.endPosition ? Json(static_cast<double>(a.endPosition->x())) : Json();
    o["endY"] = a.endPosition ? Json(static_cast<double>(a.endPosition->y())) : Json();
    Json points = Json::array();
    points.get_ref<Json::array_t&>().reserve(a.points.size());
    for (const QPointF& p : a.points) {
        Json point = objectWithRoom(2);
        point["x"] = static_cast<double>(p.x());
        point["y"] = static_cast<double>(p.y());
        points.push_back(std::move(point));
    }
    o["points"] = std::move(points);
    o["zIndex"] = a.zIndex;
    return o;
}

}  // namespace

// For "/pics/a.png" this gives "/pics/.zentrova/a.png.ztv.json"; the image's own extension is kept
// inside the name.
QString ViewerDocumentPersistenceService::sidecarPathForImage(const QString& imagePath) {
    const auto [folder, name] = splitPath(imagePath);
    return join({folder, QStringLiteral(".zentrova"), name + QStringLiteral(".ztv.json")});
}

// For "/pics/a.png" this gives "/pics/.zentrova/recovery/a.png.draft.ztv.json", so a draft never
// shares a name with the sidecar.
QString ViewerDocumentPersistenceService::recoveryDraftPathForImage(const QString& imagePath) {
    const auto [folder, name] = splitPath(imagePath);
    return join({folder, QStringLiteral(".zentrova"), QStringLiteral("recovery"), name + QStringLiteral(".draft.ztv.json")});
}

// For image "/pics/a.png" and id "../x" the copy is "/pics/.zentrova/assets/___x-a.png"; the id
// keeps copies of the same source apart.
QString ViewerDocumentPersistenceService::editableAssetPathForImage(const QString& imagePath, const QString& imageId) {
    const auto [folder, name] = splitPath(imagePath);
    // Ids come from stored documents too: only letters, digits, '-' and '_' reach the file
    // name, so an id such as "../../x" cannot place the copy outside the assets folder.
    QString safeId = imageId;
    for (QChar& c : safeId) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        if (!plain) c = u'_';
    }
    return join({folder, QStringLiteral(".zentrova"), QStringLiteral("assets"), safeId + QStringLiteral("-") + name});
}

QString ViewerDocumentPersistenceService::legacySidecarPathForImage(const QString& imagePath) {
    // The sidecar beside the image itself, with no ".zentrova" folder; _resolveSidecarFile moves
    // it into the folder when it can.
    return imagePath + QStringLiteral(".ztv.json");
}

// The dot must come after the last separator of either kind: "shot.png" gives "shot", "a.tar.gz"
// gives "a.tar", and "/dir.v2/shot" keeps its whole name.
QString ViewerDocumentPersistenceService::stripFileExtension(const QString& path) {
    const QString trimmed = path.trimmed();
    const qsizetype dot = trimmed.lastIndexOf('.');
    if (dot > trimmed.lastIndexOf('/') && dot > trimmed.lastIndexOf('\\')) return trimmed.left(dot);
    return trimmed;
}

QString ViewerDocumentPersistenceService::composedOutputNoExt(const QString& path) {
    const QString stripped = stripFileExtension(path);
    // Calling it twice adds the suffix only once, whatever its case: "shot.png" gives
    // "shot_compuesto", and "shot_Compuesto.png" gives "shot_Compuesto".
    return stripped.toLower().endsWith(QLatin1String("_compuesto")) ? stripped : stripped + QStringLiteral("_compuesto");
}

Json ViewerDocumentPersistenceService::documentJson(const char* kind, const FrameState& frame, const QString& imagePath,
                                                    double zoom, const QDateTime& savedAtUtc) {
    // Eight top-level keys are set below; "canvasSize" is a nested object and "elements" holds one
    // object per element.
    Json o = objectWithRoom(8);
    o["version"] = kFormatVersion;
    o["documentKind"] = kind;
    o["sourceImagePath"] = imagePath.toStdString();
    o["canvasZoom"] = zoom;
    // Milliseconds with a literal "Z", after conversion to UTC so the stamp reads the same from
    // any time zone.
    o["savedAtUtc"] = (savedAtUtc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z")).toStdString();
    o["canvasSize"] = {{"width", static_cast<double>(frame.canvasSize().width())},
                       {"height", static_cast<double>(frame.canvasSize().height())}};
    o["backgroundColor"] = frame.backgroundColor();
    Json elements = Json::array();
    elements.get_ref<Json::array_t&>().reserve(frame.elements().size());
    for (const auto& element : frame.elements()) {
        // Only image and annotation elements are written; any other kind of element is left out of
        // the file.
        if (const auto* image = std::get_if<ImageFrameComponent>(&element)) elements.push_back(imageJson(*image));
        if (const auto* annotation = std::get_if<AnnotationElement>(&element)) elements.push_back(annotationJson(*annotation));
    }
    o["elements"] = std::move(elements);
    return o;
}

bool ViewerDocumentPersistenceService::_writeFrameDocument(const char* kind, const QString& filePath,
                                                           const FrameState& frame, const QString& imagePath,
                                                           double zoom, bool replace) {
    // The text is built before the folder is made, so a frame that fails to serialise leaves
    // nothing on disk.
    const std::string text = documentJson(kind, frame, imagePath, zoom, QDateTime::currentDateTimeUtc()).dump();
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        throw Failure(QStringLiteral("No se pudo crear la carpeta de %1").arg(filePath));
    }
    try {
        // Replaced as a whole: a crash while saving leaves the previous document or the new one.
        return platform::writeFileAtomically(QFile::encodeName(filePath).toStdString(), text, replace) ==
               platform::WriteOutcome::Written;
    } catch (const platform::PlatformError& e) {
        throw Failure(e.what());
    }
}

// Documents are written and flushed to disk on a worker thread: a flush can take far longer
// than a frame of the interface. The frame is immutable, so the worker only reads it.
// Callers keep writes of one file in order; nothing here orders them.
QCoro::Task<> ViewerDocumentPersistenceService::saveEditableFrame(FramePtr frame, QString imagePath, double zoom) {
    // The frame pointer is moved into the lambda, which keeps the frame alive until the worker
    // finishes; the write's bool result is dropped.
    auto write = [frame = std::move(frame), imagePath, zoom] {
        _writeFrameDocument("viewer_editable_document", sidecarPathForImage(imagePath), *frame, imagePath, zoom);
    };
    co_await async::inBackground(std::move(write));
}

QCoro::Task<> ViewerDocumentPersistenceService::saveRecoveryDraft(FramePtr frame, QString imagePath, double zoom) {
    auto write = [frame = std::move(frame), imagePath, zoom] {
        _writeFrameDocument("viewer_recovery_draft", recoveryDraftPathForImage(imagePath), *frame, imagePath, zoom);
    };
    co_await async::inBackground(std::move(write));
}

// A draft that is already gone is fine; the removal fails the task only when mustGo is set and the
// file is still there afterwards.
QCoro::Task<> ViewerDocumentPersistenceService::clearRecoveryDraft(QString imagePath, bool mustGo) {
    auto remove = [imagePath, mustGo] {
        const QString draft = recoveryDraftPathForImage(imagePath);
        QFile file(draft);
        if (!file.remove() && mustGo && QFileInfo::exists(draft)) {
            throw Failure(QStringLiteral("No se pudo borrar el borrador %1: %2").arg(draft, file.errorString()));
        }
    };
    co_await async::inBackground(std::move(remove));
}

// A sidecar in ".zentrova" always wins. Only when it is missing and a legacy one exists is the
// legacy file moved in; if the rename fails the legacy path is read where it is.
QString ViewerDocumentPersistenceService::_resolveSidecarFile(const QString& imagePath) {
    const QString sidecar = sidecarPathForImage(imagePath);
    const QString legacy = legacySidecarPathForImage(imagePath);
    if (QFileInfo::exists(sidecar) || !QFileInfo::exists(legacy)) return sidecar;
    // Its result is not checked: if the folder cannot be made the rename fails and the legacy path
    // is returned.
    QDir().mkpath(QFileInfo(sidecar).absolutePath());
    return QFile::rename(legacy, sidecar) ? sidecar : legacy;
}

SharedImage ViewerDocumentPersistenceService::_loadImage(const QString& path) const {
    // The file is read through the FileSystemService, so reads can be redirected through it; a
    // bitmap that will not decode throws Failure.
    auto image = std::make_shared<QImage>(ImageDecoder::decode(_files.readFile(path)));
    if (image->isNull()) throw Failure(QStringLiteral("No se pudo decodificar la imagen %1").arg(path));
    return image;
}

// Unlike the readers above this never throws: a missing, non-numeric, infinite, zero or negative
// zoom gives none, and the caller uses 1.0.
std::optional<double> ViewerDocumentPersistenceService::_readCanvasZoom(const ReadJson& json) {
    auto it = json.find("canvasZoom");
    if (it == json.end() || !it->is_number()) return std::nullopt;
    const double zoom = it->get<double>();
    if (!std::isfinite(zoom) || zoom <= 0) return std::nullopt;
    // Held to the editor's own range: the editor never shows a document at another zoom.
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

std::optional<ViewerDocumentLoadResult> ViewerDocumentPersistenceService::_tryLoadFrameFromFile(
    const QString& path, const ViewerImageFrameDefaults& defaults, const QString& imagePath) {
    // A missing file is no document, without any attempt to read it.
    if (!QFileInfo::exists(path)) return std::nullopt;
    try {
        // A sidecar's or draft's place holds whatever was put there: a pipe or a device is no document.
        const QByteArray bytes = readRegularFile(path);
        // The last argument turns off parser exceptions, so malformed text comes back as a
        // discarded value instead of throwing.
        const auto json = ReadJson::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (json.is_discarded() || !json.is_object()) return std::nullopt;
        // parseFrameFromJson falls back to a default frame when the document has no usable
        // elements, so such a file still gives a result here.
        auto frame = parseFrameFromJson(json, defaults, imagePath);
        if (!frame || (*frame)->elements().empty()) return std::nullopt;
        // The zoom comes from the same reading of the file.
        return ViewerDocumentLoadResult{*frame, false, _readCanvasZoom(json).value_or(1.0)};
    } catch (const std::exception&) {
        return std::nullopt;  // unreadable, wrongly typed or naming an undecodable image
    }
}

std::optional<FramePtr> ViewerDocumentPersistenceService::parseFrameFromJson(const ReadJson& json,
                                                                             const ViewerImageFrameDefaults& defaults,
                                                                             const QString& imagePath) {
    // A missing version counts as 1, which sends the document through every migration step in
    // migrateLegacyAnnotationSpaces.
    const int version = boundedInt(number(json, "version", 1));  // a fraction is truncated
    QSizeF canvas(kWorkspaceWidth, kWorkspaceHeight);
    // A canvasSize that is not an object is ignored and the workspace size is kept; one with a
    // zero width or height rejects the document.
    if (const ReadJson* size = present(json, "canvasSize"); size && size->is_object()) {
        canvas = QSizeF(extent(*size, "width", kWorkspaceWidth), extent(*size, "height", kWorkspaceHeight));
        if (canvas.isEmpty()) throw OutOfRange("canvasSize");
    }
    const std::uint32_t background = colour(json, "backgroundColor", kDefaultBackground);
    const ReadJson* list = present(json, "elements");
    // Without an elements array the document is replaced by the image's default frame, which
    // decodes the image.
    if (!list || !list->is_array()) return _defaultFrame(imagePath, defaults);

    std::vector<CanvasElement> elements;
    for (const ReadJson& entry : *list) {
        if (!entry.is_object()) continue;
        const QString kind = text(entry, "kind").trimmed().toLower();
        const QString id = text(entry, "id").trimmed();
        // Entries without an id are skipped quietly, but a wrongly typed field in any entry throws
        // and discards the whole document.
        if (id.isEmpty()) continue;
        // The default zIndex is the number of elements kept so far, so entries without one stack
        // in file order; normalizeZ later rewrites all of them.
        const int z = boundedInt(static_cast<double>(integer(entry, "zIndex", static_cast<std::int64_t>(elements.size()))));
        // Position is read before the kind is checked, so an entry of unknown kind with an
        // out-of-range x still rejects the document; otherwise unknown kinds are skipped.
        const QPointF at(coordinate(entry, "x", 0), coordinate(entry, "y", 0));
        if (kind == QLatin1String("image")) {
            const QString path = text(entry, "path").trimmed();
            // An image whose file is gone is skipped, but one that exists and fails to decode
            // throws Failure and the document is dropped.
            if (path.isEmpty() || !QFileInfo::exists(path)) continue;
            ImageFrameComponent image;
            image.id = id;
            image.path = path;
            image.image = _loadImage(path);
            // Not above 0: the bitmap's own size.
            double width = coordinate(entry, "width", 0), height = coordinate(entry, "height", 0);
            // The negated test also catches zero; for example a stored width of -5 becomes the
            // bitmap's pixel width.
            if (!(width > 0)) width = image.image->width();
            if (!(height > 0)) height = image.image->height();
            // The content size defaults to the frame size chosen above, after the bitmap fallback.
            image.contentSize = QSizeF(extent(entry, "contentWidth", width), extent(entry, "contentHeight", height));
            image.transform = {at, QSizeF(width, height),
                               QPointF(coordinate(entry, "contentOffsetX", 0), coordinate(entry, "contentOffsetY", 0))};
            image.position = at;
            image.parentImageId = optionalId(entry, "parentImageId");
            // Values are held to the style's ranges: a framePadding of 500 reads as 300, a border
            // width of 25 as 20.
            image.style = {colour(entry, "frameBackgroundColor", defaults.backgroundColor),
                           std::clamp(number(entry, "frameBackgroundOpacity", defaults.backgroundOpacity), 0.0, 1.0),
                           colour(entry, "frameBorderColor", defaults.borderColor),
                           std::clamp(number(entry, "frameBorderWidth", defaults.borderWidth), 0.0, 20.0),
                           std::clamp(number(entry, "framePadding", defaults.padding), 0.0, 300.0)};
            image.isLockedBase = flag(entry, "isLockedBase", false);
            image.zIndex = z;
            elements.push_back(image);
        } else if (kind == QLatin1String("annotation")) {
            AnnotationElement a;
            a.id = id;
            a.zIndex = z;
            a.position = at;
            // Unknown or missing names fall back, here to a rectangle and below to workspace space
            // and justified panels.
            a.type = annotationTypeFromName(text(entry, "type").trimmed()).value_or(AnnotationType::rectangle);
            if (const ReadJson* points = present(entry, "points"); points && points->is_array()) {
                for (const ReadJson& p : *points) {
                    if (p.is_object()) a.points.emplace_back(coordinate(p, "x", 0), coordinate(p, "y", 0));
                }
            }
            // present() is checked first because coordinate() would otherwise use 0 for a missing
            // key and invent an end point.
            if (present(entry, "endX") && present(entry, "endY")) {
                a.endPosition = QPointF(coordinate(entry, "endX", 0), coordinate(entry, "endY", 0));
            }
            a.attachedImageId = optionalId(entry, "attachedImageId");
            a.coordinateSpace = coordinateSpaceFromName(text(entry, "coordinateSpace").trimmed())
                                    .value_or(AnnotationCoordinateSpace::workspace);
            a.panelAlignment = panelAlignmentFromName(text(entry, "panelAlignment").trimmed())
                                   .value_or(ViewerTextPanelAlignment::justify);
            a.color = colour(entry, "color", 0xFFE53935);
            a.strokeWidth = bounded(entry, "strokeWidth", 4, 0, kMaxStrokeWidth);
            a.textSize = bounded(entry, "textSize", 20, kMinTextSize, kMaxTextSize);
            a.opacity = bounded(entry, "opacity", 1, 0, 1);
            a.text = text(entry, "text");
            const QString delta = text(entry, "richTextDelta");
            // A blank delta counts as none, matching the null written for an absent one.
            if (!delta.trimmed().isEmpty()) a.richTextDelta = delta;
            const QString font = text(entry, "fontFamily").trimmed();
            a.fontFamily = font.isEmpty() ? QStringLiteral("Segoe UI") : font;
            a.isBold = flag(entry, "isBold", false);
            a.isItalic = flag(entry, "isItalic", false);
            a.hasShadow = flag(entry, "hasShadow", false);
            a.backgroundColor = colour(entry, "backgroundColor", AnnotationElement::kDefaultPanelBackground);
            // Without its own border colour a panel takes the stroke colour, and only without both
            // the default border.
            a.panelBorderColor = colour(entry, "panelBorderColor", colour(entry, "color", AnnotationElement::kDefaultPanelBorder));
            a.panelBorderWidth = bounded(entry, "panelBorderWidth", 1.2, 0, 20);
            elements.push_back(a);
        }
    }
    // A list in which every entry was skipped gives the default frame, as a missing list does.
    if (elements.empty()) return _defaultFrame(imagePath, defaults);
    // Z values are normalised before migration, and the version decides which coordinate
    // conversions run.
    return migrateLegacyAnnotationSpaces(FrameState::create(canvas, normalizeZ(elements), background), version);
}

// Rewrites annotations attached to an image into the coordinate space the editor expects.
// Rich-text panels already in image-frame space are only shifted, and only for versions before 6.
// Other rich-text panels go to image-frame space through canvas coordinates, and other annotations
// in workspace space go to image-content space. Anything else, including annotations with no
// attached image, is kept as is.
FramePtr ViewerDocumentPersistenceService::migrateLegacyAnnotationSpaces(const FramePtr& frame, int version) {
    using Space = AnnotationCoordinateSpace;
    using Helper = ViewerCompositionHelper;
    const auto& elements = frame->elements();
    std::vector<CanvasElement> migrated;
    migrated.reserve(elements.size());
    for (const auto& element : elements) {
        const auto* a = std::get_if<AnnotationElement>(&element);
        const ImageFrameComponent* image = a ? Helper::findAttachedImage(elements, *a) : nullptr;
        if (!image) {
            migrated.push_back(element);
            continue;
        }
        // An empty map means the element is kept unchanged; target stays empty when only the
        // points move and the space is kept.
        std::function<QPointF(QPointF)> map;
        std::optional<Space> target;
        if (a->type == AnnotationType::richTextPanel && a->coordinateSpace == Space::imageFrame) {
            if (version < 6) {
                // Older documents stored these panels in canvas coordinates.
                const QPointF origin = image->contentViewportRect().topLeft();
                map = [origin](QPointF p) { return p - origin; };
            }
        } else if (a->type == AnnotationType::richTextPanel) {
            target = Space::imageFrame;
            const bool fromContent = a->coordinateSpace == Space::imageContent;
            // Captures image and elements by reference; map runs only within this loop step, while
            // both are still alive.
            map = [&, fromContent](QPointF p) {
                const QPointF canvas = fromContent ? Helper::imageContentPointToCanvas(*image, p, &elements, 1) : p;
                return Helper::canvasPointToImageFrame(*image, canvas, &elements, 1);
            };
        } else if (a->coordinateSpace == Space::workspace) {
            target = Space::imageContent;
            map = [&](QPointF p) { return Helper::canvasPointToImageContent(*image, p, nullptr, 1); };
        }
        if (!map) {
            migrated.push_back(element);
            continue;
        }
        AnnotationElement moved = *a;
        moved.position = map(a->position);
        // The start point, end point and every point go through the same map, so a shape keeps its
        // form.
        if (a->endPosition) moved.endPosition = map(*a->endPosition);
        for (QPointF& p : moved.points) p = map(p);
        if (target) moved.coordinateSpace = *target;
        migrated.push_back(moved);
    }
    return frame->copyWith(std::nullopt, std::move(migrated));
}

FramePtr ViewerDocumentPersistenceService::_defaultFrame(const QString& imagePath,
                                                         const ViewerImageFrameDefaults& defaults) {
    // The image must decode here: a Failure propagates to the caller, since there is no further
    // fallback.
    const SharedImage bitmap = _loadImage(imagePath);
    const QSizeF workspace(kWorkspaceWidth, kWorkspaceHeight);
    // The bitmap is fitted inside 84% of the workspace, keeping its aspect ratio going by the name
    // of the helper.
    const QSizeF size = ImageFrameComponentService::fitImageInsideFrame(QSizeF(bitmap->size()), workspace, 0.84);
    ImageFrameComponent image;
    // A fresh random id each time, so two default frames of one image never share ids.
    image.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    image.path = imagePath;
    image.contentSize = size;
    image.style = defaults.toStyle();
    // Centres the frame: in a 1000 × 800 workspace a fitted 500 × 400 image sits at (250, 200).
    const QPointF position(workspace.width() / 2 - size.width() / 2, workspace.height() / 2 - size.height() / 2);
    image.transform = {position, size, QPointF(0, 0)};
    image.position = position;
    image.image = bitmap;
    // The source image is the frame's locked base image.
    image.isLockedBase = true;
    return FrameState::create(workspace, {image}, kDefaultBackground);
}

QCoro::Task<FramePtr> ViewerDocumentPersistenceService::buildDefaultFrame(QString imagePath,
                                                                          ViewerImageFrameDefaults defaults) {
    // Unlike the load, this work is not handed to async::inBackground.
    co_return _defaultFrame(imagePath, defaults);
}

QCoro::Task<ViewerDocumentLoadResult> ViewerDocumentPersistenceService::loadFrameResultForImage(
    ViewerImageFrameDefaults defaults, QString imagePath) {
    // Reading and decoding a large capture takes a good part of a second: it runs on a
    // worker thread, so the window shows (and stays responsive) meanwhile.
    return async::inBackground([this, defaults, imagePath] { return _loadFrameResultNow(defaults, imagePath); });
}

ViewerDocumentLoadResult ViewerDocumentPersistenceService::_loadFrameResultNow(const ViewerImageFrameDefaults& defaults,
                                                                               const QString& imagePath) {
    // This may move a legacy sidecar into ".zentrova" before it is read.
    const QString sidecar = _resolveSidecarFile(imagePath);
    const QString draft = recoveryDraftPathForImage(imagePath);
    const auto fromSidecar = _tryLoadFrameFromFile(sidecar, defaults, imagePath);
    const auto fromDraft = _tryLoadFrameFromFile(draft, defaults, imagePath);
    const QFileInfo sidecarInfo(sidecar), draftInfo(draft);
    // The draft wins when the sidecar gave nothing or when the draft is not older; for example a
    // sidecar saved at t and a draft at t + 5 s gives the draft, and equal times favour the draft
    // too.
    if (fromDraft && (!fromSidecar || !sidecarInfo.exists() || !(draftInfo.lastModified() < sidecarInfo.lastModified()))) {
        ViewerDocumentLoadResult result = *fromDraft;
        result.recovered = true;
        return result;
    }
    if (fromSidecar) return *fromSidecar;
    // With neither file usable the default frame is shown at zoom 1.
    return ViewerDocumentLoadResult{_defaultFrame(imagePath, defaults), false, 1.0};
}

void ViewerDocumentPersistenceService::_ensureEditableSourceCopy(const QString& imagePath, const QString& assetPath) {
    // An existing copy is never refreshed, so the first copy of the source is kept; with no source
    // there is nothing to copy.
    if (QFileInfo::exists(assetPath) || !QFileInfo::exists(imagePath)) return;
    // The save that follows overwrites the source: without a whole copy its pixels would be
    // gone, so a copy that fails stops the save, and a half-written copy never exists.
    QFile source(imagePath);
    if (!source.open(QIODevice::ReadOnly)) {
        throw Failure(QStringLiteral("No se pudo copiar la imagen original %1: %2").arg(imagePath, source.errorString()));
    }
    // The whole file is read into memory and written in one atomic write, without replacing an
    // existing file.
    const QByteArray bytes = source.readAll();
    if (!QDir().mkpath(QFileInfo(assetPath).absolutePath())) {
        throw Failure(QStringLiteral("No se pudo crear la carpeta %1").arg(QFileInfo(assetPath).absolutePath()));
    }
    try {
        platform::writeFileAtomically(QFile::encodeName(assetPath).toStdString(), bytes.toStdString(), false);
    } catch (const platform::PlatformError& e) {
        throw Failure(QStringLiteral("No se pudo copiar la imagen original a %1: %2")
                          .arg(assetPath, QString::fromUtf8(e.what())));
    }
}

// Image elements whose path names the source, compared by comparablePath, are pointed at their own
// copy in the assets folder; all other elements are kept as they are.
FramePtr ViewerDocumentPersistenceService::_buildEditableFrameForSingleOutput(const QString& imagePath,
                                                                              const FramePtr& frame) {
    const QString source = comparablePath(imagePath);
    std::vector<CanvasElement> elements;
    for (const auto& element : frame->elements()) {
        const auto* image = std::get_if<ImageFrameComponent>(&element);
        if (!image || comparablePath(image->path) != source) {
            elements.push_back(element);
            continue;
        }
        const QString asset = editableAssetPathForImage(imagePath, image->id);
        _ensureEditableSourceCopy(imagePath, asset);
        elements.push_back(image->copyWith({.path = asset}));
    }
    return frame->copyWith(std::nullopt, std::move(elements));
}

// Returns each matching image id with its asset path. An id is copied once even when it appears in
// several frames, and null frames are skipped.
QCoro::Task<QHash<QString, QString>> ViewerDocumentPersistenceService::copySourceForImages(
    QString imagePath, std::vector<FramePtr> frames) {
    auto copy = [imagePath, frames = std::move(frames)] {
        const QString source = comparablePath(imagePath);
        QHash<QString, QString> copies;
        for (const FramePtr& frame : frames) {
            if (!frame) continue;
            for (const auto& element : frame->elements()) {
                const auto* image = std::get_if<ImageFrameComponent>(&element);
                if (!image || copies.contains(image->id) || comparablePath(image->path) != source) continue;
                const QString asset = editableAssetPathForImage(imagePath, image->id);
                _ensureEditableSourceCopy(imagePath, asset);
                copies.insert(image->id, asset);
            }
        }
        return copies;
    };
    QHash<QString, QString> copies = co_await async::inBackground(std::move(copy));
    co_return copies;
}

// Top-level images are those without a parent. With more than one the save is composed: the output
// gets the "_compuesto" name and the frame is left unchanged. With one, or none, the output
// replaces the source name without its extension, and the frame is repointed to asset copies so
// the source pixels survive the overwrite.
QCoro::Task<ViewerDocumentSavePlan> ViewerDocumentPersistenceService::prepareSavePlan(QString imagePath,
                                                                                      FramePtr frame) {
    std::vector<QString> topLevel;
    for (const auto& element : frame->elements()) {
        if (const auto* image = std::get_if<ImageFrameComponent>(&element); image && !image->parentImageId) {
            topLevel.push_back(image->id);
        }
    }
    ViewerDocumentSavePlan plan;
    // focusImageId is set only when exactly one top-level image exists.
    if (topLevel.size() == 1) plan.focusImageId = topLevel.front();
    plan.isComposed = topLevel.size() > 1;
    if (plan.isComposed) {
        plan.outputPathWithoutExtension = composedOutputNoExt(imagePath);
        plan.frame = frame;
    } else {
        plan.outputPathWithoutExtension = stripFileExtension(imagePath);
        // The copy of the source is read, written and flushed on a worker thread.
        auto copy = [imagePath, frame] { return _buildEditableFrameForSingleOutput(imagePath, frame); };
        plan.frame = co_await async::inBackground(std::move(copy));
    }
    co_return plan;
}

}  // namespace zentrova
