#pragma once
// The .mb file written and read whole (its layout: BlobLayout.h): a table written whole gets a new memo
// file with its blobs laid out one after the other; a table read whole reads the blobs its records
// point at from the file's bytes.

#include "BlobLayout.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace paradox {

class BlobWriter {
public:
    BlobWriter();
    // Stores a blob and returns the pointer a record keeps for it.
    std::uint32_t add(std::string_view data);
    const std::string& bytes() const { return file_; }
    std::string release() { return std::move(file_); }  // the file's bytes; the writer is spent

private:
    std::string file_;
    std::size_t subBlock_ = 0;  // offset of the sub-allocated block being filled, 0 = none
    int nextEntry_ = 0;
    int nextChunk_ = 0;
};

class BlobReader {
public:
    // `what` names the file in error messages.
    BlobReader(std::string bytes, std::string what);
    bool empty() const { return file_.empty(); }
    // The blob a record points at; a FormatError when the pointer or the block it reaches is damaged.
    std::string read(std::uint32_t pointer, std::uint32_t length) const;

private:
    std::string file_;
    std::string what_;
};

} // namespace paradox
