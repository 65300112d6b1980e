#include "RollbackImage.h"

#include "FileOps.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace bde {
namespace {

constexpr std::string_view kMagic = "PYLROLL2";
constexpr std::string_view kFirstMagic = "PYLROLL1";  // byte-by-byte checksum
constexpr std::size_t kPiece = 256 << 10;             // written to the journal at a time
constexpr std::string_view kEndMark = "ROLLEND1";
constexpr std::size_t kTrailerSize = 8 + 8 + kEndMark.size();
constexpr std::uint64_t kExisted = 1, kRemoved = 2, kAside = 4, kRenamedIn = 8;

constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;

std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t hash = kFnvStart;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

// FNV-1a over eight-byte little-endian words, fed in pieces of any length: a journal of a hundred
// megabytes is checked in a fraction of the byte-by-byte time.
class WordChecksum {
public:
    void add(std::string_view bytes)
    {
        std::size_t at = 0;
        while (pendingSize_ > 0 && at < bytes.size()) {
            pending_[pendingSize_++] = bytes[at++];
            if (pendingSize_ == 8) {
                mix(pending_);
                pendingSize_ = 0;
            }
        }
        for (; at + 8 <= bytes.size(); at += 8)
            mix(bytes.data() + at);
        while (at < bytes.size())
            pending_[pendingSize_++] = bytes[at++];
    }
    std::uint64_t value() const
    {
        std::uint64_t hash = hash_;
        for (std::size_t i = 0; i < pendingSize_; ++i) {
            hash ^= static_cast<unsigned char>(pending_[i]);
            hash *= kFnvPrime;
        }
        return hash;
    }

private:
    void mix(const char* word)
    {
        // The eight bytes as a little-endian number, in one load where the machine is little-endian.
        std::uint64_t w = 0;
        std::memcpy(&w, word, sizeof w);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        hash_ ^= w;
        hash_ *= kFnvPrime;
    }

    std::uint64_t hash_ = kFnvStart;
    char pending_[8] = {};
    std::size_t pendingSize_ = 0;
};

void putUnsigned(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t getUnsigned(std::string_view in, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

// Reads the body of a whole journal, every length checked against what is left.
class Reader {
public:
    Reader(std::string_view body, const std::string& what) : body_(body), what_(what) {}
    std::uint64_t number(int bytes) { return getUnsigned(take(bytes), 0, bytes); }
    std::string_view take(std::uint64_t n)
    {
        if (n > body_.size() - at_)
            throw std::runtime_error("the journal \"" + what_ + "\" is damaged: it ends inside an entry");
        const auto out = body_.substr(at_, n);
        at_ += n;
        return out;
    }
    bool atEnd() const { return at_ == body_.size(); }

private:
    std::string_view body_;
    std::size_t at_ = 0;
    const std::string& what_;
};

} // namespace

void RollbackImage::write(FileOps& ops, const fs::path& journal, const OldBytes& readOld) const
{
    // The journal goes out a piece at a time. An old range is read straight into the piece (or, when long,
    // into bytes of its own that go out as they are): a commit of a hundred megabytes of blocks would
    // otherwise clear each range's bytes before reading them and copy them behind the piece after.
    const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
    std::size_t used = 0;
    std::uint64_t written = 0;
    WordChecksum checksum;
    const auto sendBytes = [&](std::string_view bytes) {
        if (written == 0)
            ops.writeFile(journal, std::string(bytes));
        else
            ops.writePiecesAt(journal, written, {bytes});
        written += bytes.size();
    };
    const auto send = [&] {
        if (used > 0)
            sendBytes({piece.get(), used});
        used = 0;
    };
    // Bytes behind the piece, sent whenever it fills; `summed` when the checksum covers them.
    const auto append = [&](std::string_view bytes, bool summed) {
        if (summed)
            checksum.add(bytes);
        while (!bytes.empty()) {
            const std::size_t n = std::min(kPiece - used, bytes.size());
            std::memcpy(piece.get() + used, bytes.data(), n);
            used += n;
            bytes.remove_prefix(n);
            if (used == kPiece)
                send();
        }
    };
    const auto body = [&](std::string_view bytes) { append(bytes, true); };
    const auto number = [&](std::uint64_t value, int bytes) {
        std::string out;
        putUnsigned(out, value, bytes);
        body(out);
    };

    body(kMagic);
    number(synced ? 1 : 0, 1);
    number(files.size(), 4);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SavedFile& f = files[i];
        const std::string path = f.file.string();
        number(path.size(), 4);
        body(path);
        number((f.existed ? kExisted : 0) | (f.removed ? kRemoved : 0) | (f.aside.empty() ? 0 : kAside) |
                   (f.renamedFrom.empty() ? 0 : kRenamedIn),
               1);
        number(f.oldSize, 8);
        number(f.oldBytes.size(), 4);
        for (const auto& range : f.oldBytes) {
            number(range.offset, 8);
            number(range.length, 8);
            if (range.length < kPiece) {
                if (range.length > kPiece - used)
                    send();
                char* at = piece.get() + used;
                readOld(i, range, at);
                checksum.add({at, range.length});
                used += range.length;
                continue;
            }
            // A long run goes out as it came, not copied behind the piece first.
            const auto bytes = std::make_unique_for_overwrite<char[]>(range.length);
            readOld(i, range, bytes.get());
            checksum.add({bytes.get(), range.length});
            send();
            sendBytes({bytes.get(), range.length});
        }
        for (const fs::path& other : {f.aside, f.renamedFrom})
            if (!other.empty()) {
                number(other.string().size(), 4);
                body(other.string());
            }
    }
    std::string trailer;
    putUnsigned(trailer, written + used, 8);
    putUnsigned(trailer, checksum.value(), 8);
    trailer += kEndMark;
    append(trailer, false);
    send();
}

std::optional<RollbackImage> RollbackImage::parse(std::string_view bytes, const std::string& what)
{
    if (bytes.size() < kMagic.size() + kTrailerSize || !bytes.ends_with(kEndMark))
        return std::nullopt;
    const std::size_t trailer = bytes.size() - kTrailerSize;
    const std::string_view body = bytes.substr(0, trailer);
    if (getUnsigned(bytes, trailer, 8) != body.size())
        return std::nullopt;
    const bool first = body.starts_with(kFirstMagic);
    std::uint64_t sum = 0;
    if (first) {
        sum = fnv1a(body);
    } else {
        WordChecksum words;
        words.add(body);
        sum = words.value();
    }
    if (getUnsigned(bytes, trailer + 8, 8) != sum)
        return std::nullopt;

    Reader in(body, what);
    if (const std::string_view magic = in.take(kMagic.size()); magic != kMagic && magic != kFirstMagic)
        throw std::runtime_error("the journal \"" + what + "\" is of an unknown kind");
    RollbackImage image;
    image.synced = in.number(1) != 0;
    for (std::uint64_t files = in.number(4); files > 0; --files) {
        SavedFile f;
        f.file = std::string(in.take(in.number(4)));
        const std::uint64_t flags = in.number(1);
        f.existed = flags & kExisted;
        f.removed = flags & kRemoved;
        f.oldSize = in.number(8);
        for (std::uint64_t ranges = in.number(4); ranges > 0; --ranges) {
            OldRange range;
            range.offset = in.number(8);
            range.length = in.number(8);
            range.bytes = std::string(in.take(range.length));
            f.oldBytes.push_back(std::move(range));
        }
        if (flags & kAside)
            f.aside = std::string(in.take(in.number(4)));
        if (flags & kRenamedIn)
            f.renamedFrom = std::string(in.take(in.number(4)));
        // A file moved aside was removed, one renamed in did not exist; both paths are the journal's own.
        const bool asideSane = !(flags & kAside) || (f.removed && !f.aside.empty() && !f.aside.is_absolute());
        const bool renamedSane = !(flags & kRenamedIn) || (!f.existed && !f.renamedFrom.empty() && !f.renamedFrom.is_absolute());
        if (f.file.empty() || f.file.is_absolute() || flags > (kExisted | kRemoved | kAside | kRenamedIn) || !asideSane ||
            !renamedSane)
            throw std::runtime_error("the journal \"" + what + "\" is damaged: its entry of \"" + f.file.string() + "\" makes no sense");
        image.files.push_back(std::move(f));
    }
    if (!in.atEnd())
        throw std::runtime_error("the journal \"" + what + "\" is damaged: it runs on past its entries");
    return image;
}

} // namespace bde
