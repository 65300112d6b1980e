#pragma once
// The progress dialog shown (not modally) while an archive is written or read: one gauge for the current
// member, one for the whole archive, and Abort, which sets ProgressAborted.

#include "archive/ArchiveProgress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pylune {

class Tfrmprogress : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmprogress(QWidget* parent = nullptr);

    // Fed from the archive's progress events; lets the event loop run once so Abort can be pressed.
    void showProgress(int archivePercent, int memberPercent, const QString& memberName);
    void reset();
    int majorPercent() const;
    int minorPercent() const;

    QProgressBar* minor = nullptr;
    QLabel* minorlabel = nullptr;
    QProgressBar* major = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    void BitBtn1Click();
};

// Shows `dialog` (when there is one) under `caption` and returns the archive hooks that feed its gauges; the
// abort question is ProgressAborted, asked after letting waiting events run so that Abort can be pressed.
archive::ArchiveProgress archiveProgressHooks(Tfrmprogress* dialog, const QString& caption);

} // namespace pylune
