#pragma once
// The options dialog: days of changes to transmit, days to keep, and new-only or all changes.

#include <QDialog>

class QRadioButton;
class QSpinBox;

namespace pylune {

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    QSpinBox* edRecent = nullptr;
    QSpinBox* edOld = nullptr;
    QRadioButton* rbNew = nullptr;
    QRadioButton* rbAll = nullptr;

    void FormShow();               // loads the settings into the controls
    void RzDialogButtons1ClickOk();

private:
    void updateNewCaption();
};

} // namespace pylune
