#pragma once
// A view of the transfer that shows nothing: a benchmark times the work, not a window.

#include "pylune/units/TransferOut.h"

namespace bench {

struct QuietTransferView : pylune::TransferView {
    void progressText(const QString&) override {}
    void recordCount(const QString&) override {}
    void showAbort(bool) override {}
    void busy(bool) override {}
    archive::ArchiveProgress archiveProgress(const QString&) override { return {}; }
    void archiveDone() override {}
    void idle() override {}
};

} // namespace bench
