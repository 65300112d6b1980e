#include "RollbackImage.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace bde {
namespace {

constexpr std::string_view kMagic = "PYLROLL1";
constexpr std::string_view kEndMark = "ROLLEND1";
constexpr std::size_t kTrailerSize = 8 + 8 + kEndMark.size();
constexpr std::uint64_t kExisted = 1, kRemoved = 2, kAside = 4, kRenamedIn = 8;

std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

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

std::string RollbackImage::bytes() const
{
    // Sized first: the journal of a large commit is built without growing its buffer again and again.
    std::size_t size = kMagic.size() + 1 + 4 + kTrailerSize;
    for (const auto& f : files) {
        size += 4 + f.file.string().size() + 1 + 8 + 4 + 8 + f.aside.string().size() + f.renamedFrom.string().size();
        for (const auto& range : f.oldBytes)
            size += 16 + range.bytes.size();
    }
    std::string out;
    out.reserve(size);
    out += kMagic;
    putUnsigned(out, synced ? 1 : 0, 1);
    putUnsigned(out, files.size(), 4);
    for (const auto& f : files) {
        const std::string path = f.file.string();
        putUnsigned(out, path.size(), 4);
        out += path;
        putUnsigned(out, (f.existed ? kExisted : 0) | (f.removed ? kRemoved : 0) | (f.aside.empty() ? 0 : kAside) |
                             (f.renamedFrom.empty() ? 0 : kRenamedIn),
                    1);
        putUnsigned(out, f.oldSize, 8);
        putUnsigned(out, f.oldBytes.size(), 4);
        for (const auto& range : f.oldBytes) {
            putUnsigned(out, range.offset, 8);
            putUnsigned(out, range.bytes.size(), 8);
            out += range.bytes;
        }
        for (const fs::path& other : {f.aside, f.renamedFrom})
            if (!other.empty()) {
                putUnsigned(out, other.string().size(), 4);
                out += other.string();
            }
    }
    const std::uint64_t length = out.size();
    const std::uint64_t checksum = fnv1a(out);
    putUnsigned(out, length, 8);
    putUnsigned(out, checksum, 8);
    out += kEndMark;
    return out;
}

std::optional<RollbackImage> RollbackImage::parse(std::string_view bytes, const std::string& what)
{
    if (bytes.size() < kMagic.size() + kTrailerSize || !bytes.ends_with(kEndMark))
        return std::nullopt;
    const std::size_t trailer = bytes.size() - kTrailerSize;
    const std::string_view body = bytes.substr(0, trailer);
    if (getUnsigned(bytes, trailer, 8) != body.size() || getUnsigned(bytes, trailer + 8, 8) != fnv1a(body))
        return std::nullopt;

    Reader in(body, what);
    if (in.take(kMagic.size()) != kMagic)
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
            paradox::FileWrite range;
            range.offset = in.number(8);
            range.bytes = std::string(in.take(in.number(8)));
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
