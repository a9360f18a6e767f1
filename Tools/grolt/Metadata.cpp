// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Metadata.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace grolt::tool
{
namespace
{
// Carries tags, cue points, loops and broadcast records from one sound file to another through
// libsndfile, and tells what got lost. readMetadata collects them, addFlacFields adds what
// libsndfile does not read, movedMetadata adjusts positions to a new rate or start, and
// writeMetadata sets them on the output. Reading the output back and passing both sets to
// droppedMetadata then gives the list of losses in words.
struct SndFileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// libsndfile's ids have a gap between track number (9) and genre (16), so a loop from first to
// last meets numbers that are no tag; tagName gives empty text for those.
bool isStringId(int id)
{
    return tagName(id)[0] != '\0';
}

// A position moved as movedMetadata says, kept within 32 bits as the chunks hold it.
uint32_t moved32(uint32_t position, double ratio, long long shift)
{
    // The ratio applies first and the shift is in frames of the new rate: position 1000 with ratio
    // 2 and shift -100 gives 1900. The limits are tested before the cast, because converting a
    // double outside the range of uint32_t is undefined.
    const double at = std::round(double(position) * ratio) + double(shift);
    return at <= 0.0 ? 0u : at >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(at);
}

std::string plural(size_t count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}
} // namespace

const char* tagName(int id)
{
    switch (id)
    {
    case SF_STR_TITLE:
        return "title";
    case SF_STR_COPYRIGHT:
        return "copyright";
    case SF_STR_SOFTWARE:
        return "software";
    case SF_STR_ARTIST:
        return "artist";
    case SF_STR_COMMENT:
        return "comment";
    case SF_STR_DATE:
        return "date";
    case SF_STR_ALBUM:
        return "album";
    case SF_STR_LICENSE:
        return "license";
    case SF_STR_TRACKNUMBER:
        return "track number";
    case SF_STR_GENRE:
        return "genre";
    default:
        return "";
    }
}

// A null file gives empty metadata. Each query that libsndfile declines leaves its member unset,
// so a member that is set means the file really had that record.
Metadata readMetadata(SNDFILE* file)
{
    Metadata metadata;
    if (!file) return metadata;
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
        if (isStringId(id))
            if (const char* text = sf_get_string(file, id); text && *text)
                metadata.strings[size_t(id)] = text;
    auto broadcast = std::make_shared<BroadcastInfo>();
    if (sf_command(file, SFC_GET_BROADCAST_INFO, broadcast.get(), sizeof *broadcast) == SF_TRUE)
        metadata.broadcast = std::move(broadcast);
    uint32_t cueCount = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &cueCount, sizeof cueCount) == SF_TRUE && cueCount > 0)
    {
        // The cue record: a count, then the points, each 4-byte aligned.
        const size_t bytes = sizeof(uint32_t) + size_t(cueCount) * sizeof(SF_CUE_POINT);
        // Words of 32 bits give the alignment, rounded up to cover all bytes. One point of 280
        // bytes needs 4 + 280 = 284 bytes, which is 71 words.
        std::vector<uint32_t> record((bytes + 3) / 4);
        if (sf_command(file, SFC_GET_CUE, record.data(), int(bytes)) == SF_TRUE)
        {
            // The copy is limited to the number of points the buffer was sized for, even if the
            // record reports more.
            const uint32_t count = std::min(record[0], cueCount);
            metadata.cues.resize(count);
            std::memcpy(metadata.cues.data(), record.data() + 1, count * sizeof(SF_CUE_POINT));
        }
    }
    SF_INSTRUMENT instrument{};
    if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE)
        metadata.instrument = instrument;
    SF_LOOP_INFO loop{};
    if (sf_command(file, SFC_GET_LOOP_INFO, &loop, sizeof loop) == SF_TRUE) metadata.loop = loop;
    auto cart = std::make_shared<CartInfo>();
    if (sf_command(file, SFC_GET_CART_INFO, cart.get(), sizeof *cart) == SF_TRUE)
        metadata.cart = std::move(cart);
    return metadata;
}

std::optional<Metadata> readMetadataOf(const std::string& path)
{
    // libsndfile wants this structure zeroed before it opens a file for reading. An unreadable
    // file gives nullopt, which differs from a file that merely has no metadata.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) return std::nullopt;
    return readMetadata(file.get());
}

void addFlacFields(Metadata& metadata, const std::vector<FlacField>& fields)
{
    // The fields libsndfile reads as tags of its own; the encoder's name is replaced by grolt's.
    static const char* const kRead[] = {"TITLE", "COPYRIGHT", "SOFTWARE",    "ARTIST", "COMMENT", "DATE",
                                        "ALBUM", "LICENSE",   "TRACKNUMBER", "GENRE",  "ENCODER"};
    std::string description;
    for (const auto& [name, value] : fields)
    {
        std::string upper = name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (std::find_if(std::begin(kRead), std::end(kRead),
                         [&](const char* known) { return upper == known; }) != std::end(kRead))
            continue;
        // Several DESCRIPTION fields are joined by newlines, in order, and empty ones are skipped.
        if (upper == "DESCRIPTION")
        {
            if (!value.empty()) description += (description.empty() ? "" : "\n") + value;
            continue;
        }
        // Names are kept as written and listed once however often they occur; "Mood" and "MOOD"
        // count as two, since only the upper-case copy ignores case.
        if (std::find(metadata.unwritable.begin(), metadata.unwritable.end(), name) ==
            metadata.unwritable.end())
            metadata.unwritable.push_back(name);
    }
    if (description.empty()) return;
    // The description goes into the comment tag: alone if there was no comment, after it on a new
    // line if they differ, and not at all if both say the same.
    std::optional<std::string>& comment = metadata.strings[SF_STR_COMMENT];
    if (!comment)
        comment = description;
    else if (*comment != description)
        *comment += "\n" + description;
}

Metadata movedMetadata(Metadata metadata, double ratio, long long shift)
{
    if (ratio == 1.0 && shift == 0) return metadata;
    if (metadata.broadcast)
    {
        // Copies of Metadata share this record through the pointer, so a fresh one is changed and
        // the caller's stays as it was.
        auto broadcast = std::make_shared<BroadcastInfo>(*metadata.broadcast);
        // The time reference counts samples since midnight at the file's own rate.
        const uint64_t reference =
            (uint64_t(broadcast->time_reference_high) << 32) | uint64_t(broadcast->time_reference_low);
        const double at = std::round(double(reference) * ratio) + double(shift);
        const uint64_t moved = at <= 0.0 ? 0 : uint64_t(at);
        // The 64-bit count is stored in two halves: 2^32 at ratio 2 and no shift becomes 2^33,
        // which is high 2 and low 0.
        broadcast->time_reference_low = uint32_t(moved & 0xFFFFFFFFu);
        broadcast->time_reference_high = uint32_t(moved >> 32);
        metadata.broadcast = std::move(broadcast);
    }
    for (SF_CUE_POINT& cue : metadata.cues)
    {
        cue.position = moved32(cue.position, ratio, shift);
        cue.sample_offset = moved32(cue.sample_offset, ratio, shift);
    }
    // The structure has room for 16 loops, so a larger count from the file must not lead past the
    // array.
    if (metadata.instrument)
        for (int i = 0; i < std::min(metadata.instrument->loop_count, 16); ++i)
        {
            metadata.instrument->loops[i].start = moved32(metadata.instrument->loops[i].start, ratio, shift);
            metadata.instrument->loops[i].end = moved32(metadata.instrument->loops[i].end, ratio, shift);
        }
    return metadata;
}

// The software tag is not carried over but replaced by the given text. Call this before any audio
// is written, because libsndfile refuses new broadcast and cart records after that. The records
// are copied first since sf_command takes a pointer to non-const data.
void writeMetadata(SNDFILE* file, const Metadata& metadata, const std::string& software)
{
    // Each refused call is a format that cannot hold it; the read-back names what was lost.
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
        if (id != SF_STR_SOFTWARE && metadata.strings[size_t(id)])
            sf_set_string(file, id, metadata.strings[size_t(id)]->c_str());
    sf_set_string(file, SF_STR_SOFTWARE, software.c_str());
    if (metadata.broadcast)
    {
        // libsndfile takes the record as long as its coding history, no longer.
        BroadcastInfo broadcast = *metadata.broadcast;
        // The size is capped to the array, so the length passed below never exceeds the structure.
        broadcast.coding_history_size =
            std::min<uint32_t>(broadcast.coding_history_size, sizeof broadcast.coding_history);
        sf_command(file, SFC_SET_BROADCAST_INFO, &broadcast,
                   int(offsetof(BroadcastInfo, coding_history) + broadcast.coding_history_size));
    }
    if (!metadata.cues.empty())
    {
        const size_t bytes = sizeof(uint32_t) + metadata.cues.size() * sizeof(SF_CUE_POINT);
        std::vector<uint32_t> record((bytes + 3) / 4);
        record[0] = uint32_t(metadata.cues.size());
        std::memcpy(record.data() + 1, metadata.cues.data(), metadata.cues.size() * sizeof(SF_CUE_POINT));
        sf_command(file, SFC_SET_CUE, record.data(), int(bytes));
    }
    if (metadata.instrument)
    {
        SF_INSTRUMENT instrument = *metadata.instrument;
        sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
    }
    if (metadata.cart)
    {
        CartInfo cart = *metadata.cart;
        cart.tag_text_size = std::min<uint32_t>(cart.tag_text_size, sizeof cart.tag_text);
        sf_command(file, SFC_SET_CART_INFO, &cart, int(offsetof(CartInfo, tag_text) + cart.tag_text_size));
    }
}

std::vector<std::string> droppedMetadata(const Metadata& wanted, const Metadata& written)
{
    std::vector<std::string> dropped;
    // Compares the text and not just its presence, so a tag the format shortened is reported too.
    // The software tag is left out because writeMetadata replaces it.
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
        if (id != SF_STR_SOFTWARE && wanted.strings[size_t(id)] &&
            written.strings[size_t(id)] != wanted.strings[size_t(id)])
            dropped.push_back(std::string("the ") + tagName(id) + " tag");
    if (wanted.broadcast && !written.broadcast)
        dropped.push_back("the bext chunk (description, originator, time reference)");
    // Only the number of points is compared: 5 wanted and 3 written gives "2 cue points".
    if (written.cues.size() < wanted.cues.size())
        dropped.push_back(plural(wanted.cues.size() - written.cues.size(), "cue point"));
    if (wanted.instrument && !written.instrument) dropped.push_back("the instrument's notes and loops");
    // libsndfile reads the loop (tempo) information but writes none.
    if (wanted.loop && !written.loop) dropped.push_back("the loop's tempo and beats");
    if (wanted.cart && !written.cart) dropped.push_back("the cart chunk");
    // These never had a place in any tag, so they are reported whatever was written.
    if (!wanted.unwritable.empty())
    {
        std::string names;
        for (size_t i = 0; i < wanted.unwritable.size(); ++i)
            names += (i ? ", " : "") + wanted.unwritable[i];
        dropped.push_back("the field" + std::string(wanted.unwritable.size() == 1 ? " " : "s ") + names +
                          " (no tag of a sound file holds " +
                          (wanted.unwritable.size() == 1 ? "it" : "them") + ")");
    }
    return dropped;
}

std::vector<std::string> allMetadata(const Metadata& wanted)
{
    // Against empty metadata everything counts as lost, which makes the list of losses a list of
    // all there is, except the software tag.
    return droppedMetadata(wanted, Metadata{});
}
} // namespace grolt::tool
