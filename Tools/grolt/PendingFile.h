// An output written beside its final place under a temporary name and renamed at
// the end, so a failed run never leaves a truncated file or damages an older one.
#pragma once

#include <filesystem>

namespace grolt::tool
{
class PendingFile
{
public:
    // Creates "<target>.tmp-XXXXXX" in the target's folder; throws BadInput when it cannot.
    explicit PendingFile(std::filesystem::path target);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& target() const { return mTarget; }
    const std::filesystem::path& temporary() const { return mTemporary; }
    // The open descriptor; whoever takes it closes it (libsndfile does, for audio).
    int takeDescriptor();
    // Writes all bytes to the descriptor and closes it; throws ProcessingFailure.
    void writeAllAndClose(const void* data, size_t size);
    // Renames the temporary file to the target; throws ProcessingFailure.
    void commit();

private:
    std::filesystem::path mTarget;
    std::filesystem::path mTemporary;
    int mDescriptor = -1;
    bool mCommitted = false;
};
} // namespace grolt::tool
