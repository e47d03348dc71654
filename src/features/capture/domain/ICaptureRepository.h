#pragma once

#include "features/capture/domain/CaptureEntity.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace zentrova {

using CaptureHistory = std::vector<CaptureEntity>;

class ICaptureRepository {
public:
    static constexpr int kMaxHistory = 50;
    virtual ~ICaptureRepository() = default;
    virtual QCoro::Task<CaptureHistory> getHistory() = 0;
    // Puts the record first and keeps the newest 50.
    virtual QCoro::Task<> saveCapture(CaptureEntity capture) = 0;
    // Removes every record with the id; the image file stays.
    virtual QCoro::Task<> deleteCapture(QString id) = 0;
};

}  // namespace zentrova
