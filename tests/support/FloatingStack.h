#pragma once

// The floating role's state machines and the services under them, as the role builds them, on
// user folders of the test's own (made first: the store opens in them).
#include "core/services/CaptureService.h"
#include "core/services/ClipboardService.h"
#include "core/services/FileSystemService.h"
#include "core/services/NativeScreenCaptureService.h"
#include "core/storage/StorageService.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/capture/presentation/CaptureBloc.h"
#include "features/floating_button/presentation/FloatingButtonBloc.h"
#include "features/projects/data/ProjectFolderWatchService.h"
#include "features/projects/data/ProjectRepository.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "platform/ScreenGrabber.h"
#include "support/TestEnvironment.h"

namespace zentrova::test {

struct FloatingStack {
    ScopedUserFolders folders;
    StorageService storage;
    FileSystemService files;
    ProjectRepository repository{storage, files};
    ProjectFolderWatchService watcher{3000};
    ProjectBloc projectBloc{repository, storage, watcher};
    CaptureRepository history{storage};
    NativeScreenCaptureService screen{nullptr};
    CaptureService capture{files, screen};
    ClipboardService clipboard;
    CaptureBloc captureBloc{history, capture, clipboard};
    FloatingButtonBloc floating{captureBloc, projectBloc, repository};
};

}  // namespace zentrova::test
