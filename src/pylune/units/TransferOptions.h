#pragma once
// The three transfer settings that the options dialog edits and the transfer out and the merge read, in
// section "Pylune" of the contact manager's key.

namespace pylune {

struct TransferOptions {
    int transferData = 60;  // days of changes to transmit (3..180)
    int oldDate = 180;      // days of changes to keep in rollup.db (7..180)
    bool newOnly = true;    // only changes since the last merge

    static TransferOptions load();  // missing values read as the defaults above
    bool save() const;              // false when the settings could not be written
};

} // namespace pylune
