#pragma once
// The byte loop under CopyFileRaw, on open devices, so that read and write failures can be injected.

class QIODevice;

namespace shared {

// Copies everything `from` still holds to `to`. False on a failed read, a failed write or a short write.
bool CopyAllBytes(QIODevice& from, QIODevice& to);

} // namespace shared
