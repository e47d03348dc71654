#include "core/services/NativeScreenCaptureService.h"

#include "core/services/PngEncoder.h"
#include "core/utils/Failure.h"
#include "platform/PlatformError.h"
#include "platform/ScreenGrabber.h"

#include <algorithm>
#include <cmath>

namespace zentrova {

NativeScreenCaptureService::NativeScreenCaptureService() : _grabber(platform::ScreenGrabber::create()) {}

NativeScreenCaptureService::NativeScreenCaptureService(std::unique_ptr<platform::ScreenGrabber> grabber)
    : _grabber(std::move(grabber)) {}

NativeScreenCaptureService::~NativeScreenCaptureService() = default;

QRect NativeScreenCaptureService::cropSafe(QSize image, QRectF rect) {
    const auto round = [](double v) { return static_cast<int>(std::round(v)); };  // halves away from zero
    const int x = std::clamp(round(rect.left()), 0, image.width() - 1);
    const int y = std::clamp(round(rect.top()), 0, image.height() - 1);
    const int w = std::clamp(round(rect.right() - rect.left()), 1, image.width() - x);
    const int h = std::clamp(round(rect.bottom() - rect.top()), 1, image.height() - y);
    return {x, y, w, h};
}

QCoro::Task<QByteArray> NativeScreenCaptureService::capturePngBytes(std::optional<QRectF> rect) {
    if (rect) {
        std::optional<QByteArray> area = _captureArea(*rect);
        if (area) co_return *area;
    }
    platform::GrabbedFrame frame;
    try {
        frame = _grabber->grab();
    } catch (const platform::PlatformError& e) {
        throw Failure(e.what());
    }
    QRect area(0, 0, frame.width, frame.height);
    if (rect) area = cropSafe(area.size(), rect->translated(-frame.left, -frame.top));
    // The crop is encoded straight from the grab: no copy of the pixels is made.
    const std::uint8_t* origin = frame.pixels + static_cast<size_t>(area.y()) * frame.stride + area.x() * 4;
    co_return QByteArray::fromStdString(PngEncoder::encodeBgrx(origin, area.width(), area.height(), frame.stride));
}

std::optional<QByteArray> NativeScreenCaptureService::_captureArea(QRectF rect) {
    // An area that one request can bring is grabbed alone and encoded as it comes: a series of
    // region captures (a clip session) neither grabs nor holds the whole desktop. A larger
    // one would come in several requests, with whatever changed on the screen in between, so
    // it is cut from a grab of the whole desktop, as is any area the grabber fails to bring
    // alone (that grab has ways round a failing fast path).
    try {
        const platform::GrabbedFrame desktop = _grabber->geometry();
        if (desktop.width <= 0 || desktop.height <= 0) return std::nullopt;
        const QRect area = cropSafe(QSize(desktop.width, desktop.height), rect.translated(-desktop.left, -desktop.top));
        if (static_cast<qint64>(area.width()) * area.height() * 4 > kSingleRequestBytes) return std::nullopt;
        PngEncoder encoder;
        encoder.begin(area.width(), area.height());
        _grabber->grabStrips(area.x(), area.y(), area.width(), area.height(),
                             [&encoder](const std::uint8_t* pixels, int rows, int stride) {
                                 encoder.addRows(pixels, rows, stride);
                             });
        return QByteArray::fromStdString(encoder.finish());
    } catch (const platform::PlatformError&) {
        return std::nullopt;
    }
}

}  // namespace zentrova
