// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What a sound file says about its audio besides the samples, carried from the input to the
// output: the text tags, the broadcast (bext) chunk with its time reference, cue points, the
// instrument's loops and notes, the loop (tempo) information and the cart chunk. The written
// file names grolt as its software. What the output's container cannot hold is found by reading
// the written file back, so the warning names exactly what was lost.
#pragma once

#include "FlacTags.h"

#include <sndfile.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grolt::tool
{
// Room for the longest coding history and cart tag text grolt carries.
typedef SF_BROADCAST_INFO_VAR(16384) BroadcastInfo;
typedef SF_CART_INFO_VAR(16384) CartInfo;

struct Metadata
{
    // By libsndfile's string id (SF_STR_TITLE ... SF_STR_GENRE), none where the file has none.
    std::array<std::optional<std::string>, SF_STR_LAST + 1> strings;
    std::shared_ptr<const BroadcastInfo> broadcast;
    std::vector<SF_CUE_POINT> cues;
    std::optional<SF_INSTRUMENT> instrument;
    std::optional<SF_LOOP_INFO> loop;
    std::shared_ptr<const CartInfo> cart;
    // Fields of the input that no tag of libsndfile's holds, which no output can carry.
    std::vector<std::string> unwritable;
};

// Everything libsndfile reads of the file's metadata.
Metadata readMetadata(SNDFILE* file);
// The metadata of a written file, or none when it cannot be opened again.
std::optional<Metadata> readMetadataOf(const std::string& path);

// A FLAC input's comment fields beyond what libsndfile read: DESCRIPTION joins the comment
// (after it, on a line of its own, when both are there), and fields with no tag of their own
// are noted as unwritable.
void addFlacFields(Metadata& metadata, const std::vector<FlacField>& fields);

// The positions in it (time reference, cue points, loops) moved to where the output holds them:
// position x ratio + shift, for a render at another rate, or with the latency left in.
Metadata movedMetadata(Metadata metadata, double ratio, long long shift);

// Puts the metadata into a file opened for writing, before any sample; formats refuse what
// they cannot hold, which droppedMetadata finds afterwards. The software tag is `software`.
void writeMetadata(SNDFILE* file, const Metadata& metadata, const std::string& software);

// What of `wanted` is not in `written`, each as a phrase: "the bext chunk (description,
// originator, time reference)", "2 cue points", "the comment tag". The software tag does not
// count: grolt writes its own.
std::vector<std::string> droppedMetadata(const Metadata& wanted, const Metadata& written);
// The same for an output that holds none (a stream).
std::vector<std::string> allMetadata(const Metadata& wanted);

// The name of a string id as users know the tag: "title", "comment", ...
const char* tagName(int id);
} // namespace grolt::tool
