// The texts of the store's rows ("settings", "projects", "capture_history", separated by NUL
// bytes) decoded as a reload decodes them and read by each repository's rules, with no
// database in between, so that a long run reaches millions of inputs. FuzzStoreRows puts the
// same texts in a real database and makes the first changes a user makes.
#include "FuzzSupport.h"

#include "core/storage/StoredRowText.h"
#include "features/capture/data/CaptureRepository.h"
#include "features/projects/domain/ProjectListRules.h"
#include "features/settings/data/SettingsRepository.h"

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> parts = fuzz::bytesOf(data, size).split('\0');
    std::optional<StoredRowText::Json> rows[3];
    const char* keys[] = {"settings", "projects", "capture_history"};
    for (int i = 0; i < 3 && i < parts.size(); ++i) rows[i] = StoredRowText::decode(keys[i], parts[i].toStdString());

    // Whatever decoded can be encoded again, as the store's fingerprint and writes do.
    for (const auto& row : rows) {
        if (row) (void)row->dump();
    }
    if (rows[0] && rows[0]->is_object()) (void)SettingsRepository::fromMap(*rows[0]);

    // The project list is read with every folder present, then written and read again: the
    // same list.
    const auto everyFolder = [](const QString&) { return true; };
    const ProjectList projects = ProjectListRules::reconcile(rows[1].value_or(StoredRowText::Json::array()), everyFolder);
    if (ProjectListRules::reconcile(ProjectListRules::toJson(projects), everyFolder) != projects) {
        fuzz::fail("a written project list reads back as another");
    }

    const CaptureHistory history = CaptureRepository::decodeHistory(rows[2]);
    if (CaptureRepository::decodeHistory(CaptureRepository::encodeHistory(history)) != history) {
        fuzz::fail("a written history reads back as another");
    }
    return 0;
}
