/*
 * Checks a compiled catalogue once as it is loaded, so that a lookup is a plain hash search with
 * no copying. Load gathers the file's bytes and LoadBytes validates and indexes them. The table's
 * keys and values point into bytes_, so the two members change together and a refused input leaves
 * both empty. FindCatalogueFile only picks a path, which a caller can hand to Load.
 */
#include "text/catalogue.h"

#include "platform/files.h"

#include <cstdint>
#include <system_error>

namespace {

constexpr uint32_t kMagic = 0x950412de;

// Reads four bytes as little-endian, or as big-endian when `swapped`; the caller makes sure that
// at + 3 lies inside.
uint32_t Word(const std::string& bytes, size_t at, bool swapped)
{
    const auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
    return swapped ? b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3) : b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}

} // namespace

bool Catalogue::Load(const std::filesystem::path& path)
{
    ReadOnlyFile file;
    std::string bytes;
    if (file.Open(path)) {
        char buffer[8192];
        long long n;
        while ((n = file.Read(buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(n));
        // A read error drops the part already read; LoadBytes then refuses the empty string, which
        // also clears an earlier catalogue.
        if (n < 0)
            bytes.clear();
    }
    return LoadBytes(std::move(bytes));
}

bool Catalogue::LoadBytes(std::string bytes)
{
    // The old table goes first, because its views point into the bytes replaced next.
    texts_.clear();
    bytes_ = std::move(bytes);
    const std::string& b = bytes_;
    if (b.size() < 28) {
        bytes_.clear();
        return false;
    }
    // A first word that is not the magic number is taken for the other byte order, and the next
    // test reads it again that way to confirm.
    const bool swapped = Word(b, 0, false) != kMagic;
    if (Word(b, 0, swapped) != kMagic || Word(b, 4, swapped) >> 16 != 0) {
        bytes_.clear();
        return false;
    }
    const uint64_t count = Word(b, 8, swapped);
    const uint64_t originals = Word(b, 12, swapped);
    const uint64_t translations = Word(b, 16, swapped);
    // The sums are 64-bit, so 32-bit fields from the file cannot wrap round: 2 entries at offset
    // 28 need 28 + 16 = 44 bytes.
    if (originals + count * 8 > b.size() || translations + count * 8 > b.size()) {
        bytes_.clear();
        return false;
    }
    // A string is its length and offset, and a NUL must follow it inside the file.
    const auto text_at = [&](uint64_t entry, std::string_view& text) {
        const uint64_t length = Word(b, size_t(entry), swapped);
        const uint64_t offset = Word(b, size_t(entry + 4), swapped);
        if (offset + length >= b.size() || b[size_t(offset + length)] != '\0')
            return false;
        text = std::string_view(b.data() + offset, size_t(length));
        return true;
    };
    // Filled aside, so a bad entry halfway leaves texts_ empty. Of duplicate originals the first
    // stays.
    std::unordered_map<std::string_view, const char*> texts;
    for (uint64_t i = 0; i < count; ++i) {
        std::string_view original, translation;
        if (!text_at(originals + i * 8, original) || !text_at(translations + i * 8, translation)) {
            bytes_.clear();
            return false;
        }
        // The header (empty text) and untranslated entries say nothing to look up.
        if (!original.empty() && !translation.empty())
            texts.emplace(original, translation.data());
    }
    texts_ = std::move(texts);
    return true;
}

const char* Catalogue::Find(const char* text) const
{
    // The key ends at the first NUL of `text`, so an entry whose original has a NUL inside it is
    // never matched.
    const auto found = texts_.find(std::string_view(text));
    return found == texts_.end() ? nullptr : found->second;
}

std::filesystem::path FindCatalogueFile(const std::filesystem::path& program_folder,
                                        const std::vector<std::string>& languages, const std::string& domain)
{
    const std::string file = domain + ".mo";
    const std::filesystem::path folders[] = {
        program_folder / "locale",
        program_folder / ".." / ".." / ".." / "share" / "locale",
    };
    // With an error code given, a folder that is missing or unreadable counts as not found instead
    // of throwing.
    std::error_code error;
    for (const std::string& language : languages) {
        for (const std::filesystem::path& folder : folders) {
            const std::filesystem::path path = folder / language / "LC_MESSAGES" / file;
            if (std::filesystem::is_regular_file(path, error))
                return path;
        }
        const std::filesystem::path bundle = program_folder / ".." / "Tarvin Firmware Updater.app" /
                                             "Contents" / "Resources" / (language + ".lproj") / file;
        if (std::filesystem::is_regular_file(bundle, error))
            return bundle;
    }
    return {};
}
