#pragma once
// The reset dialog: empties merge.db or rollup.db after a confirmation, through the merge wizard's
// change-table handle, which it leaves closed and pointed at the table it emptied.

#include <QDialog>

class QPushButton;

namespace bde {
class Table;
}

namespace pylune {

class TfrmReset : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReset(bde::Table& wwTblMerge, QWidget* parent = nullptr);

    QPushButton* btReset = nullptr;
    QPushButton* btResetRollup = nullptr;
    QPushButton* btCancel = nullptr;

    void btResetClick();
    void btResetRollupClick();

private:
    void resetTable(const QString& question, const QString& tableName, const QString& done);

    bde::Table& table_;
};

} // namespace pylune
