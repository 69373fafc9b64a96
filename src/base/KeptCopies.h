#pragma once

#include <filesystem>
#include <optional>
#include <vector>

// The old bytes of a file that is written over in place, kept until its new
// bytes are complete and on the disk. A copy sits in the program's state
// folder (or, where that cannot be written, in the user's runtime folder)
// beside a marker naming the file; a marker found later means that the
// write over the file was interrupted, and the copy holds what the file
// held before it.
struct CKeptCopy {
    std::filesystem::path target; // the file written in place
    std::filesystem::path copy;   // its old bytes
    std::filesystem::path marker; // names the target; there while the write is unfinished
    bool operator==(const CKeptCopy&) const = default;
};

// Syncs the folder's entries, so that a rename or a removal in it survives
// a power loss, not only the files' contents.
void SyncFolder(const std::filesystem::path& folder);

// The folder in which copies are kept first (the program's state folder).
void SetKeptCopyFolder(const std::filesystem::path& folder);

// Keeps the target's bytes, synced, before it is written over; nothing when
// no folder takes them (errno says why). A copy kept by an earlier write that
// did not finish is kept on: it holds the file as it was before that write.
std::optional<CKeptCopy> KeepCopy(const std::filesystem::path& target);
// The write over the target is complete and synced: the marker goes, then
// the copy.
void DropKeptCopy(const CKeptCopy& kept);
// Writes the kept bytes back over the target, syncs them and drops the copy;
// false (errno says why) when the target cannot be written, the copy is then
// kept.
bool RestoreKeptCopy(const CKeptCopy& kept);

// The copy kept for an unfinished write over the target, if any.
std::optional<CKeptCopy> FindKeptCopy(const std::filesystem::path& target);
// Every copy of an unfinished write, in all folders.
std::vector<CKeptCopy> FindKeptCopies();
