// Merges categories and entries of one library document into another: the
// engine of the library export and import.
//
// Both trees are the caller's working copies: nodes of the source are copied
// into the target, which the caller installs only when the whole transfer
// has succeeded. Entry streams go through a StreamStaging, so the target
// storage changes only at its commit.
//
// Rules of a merge:
//  1. A source category whose name equals (whole, letter case counting) a
//     target category that existed before this merge is a conflict; so is an
//     entry whose label equals such an entry. Items this merge added never
//     conflict, so two equal labels of one source never overwrite each other.
//  2. A conflict is answered by the job's policy, or by asking: merge (into
//     the category, over the entry), skip, rename (the incoming item is added
//     under a new name that no sibling bears) or stop (the job is cancelled).
//  3. A category without conflict is copied whole under the next free number;
//     its subtree keeps its inner numbers. An added entry gets the next free
//     number of its category; a merged one the number of the entry it replaces.
//  4. An entry without a label cannot conflict: it is added as new and
//     counted (unlabelledCount()), so the caller can say so.
//  5. A number beyond 65535, a stream name beyond 31 characters or a failed
//     stream copy fails the merge with the job's error text.
#pragma once

#include "catalogue/transfer/LibraryTransferJob.h"
#include "catalogue/transfer/StreamStaging.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/storage/Storage.h"

#include <pugixml.hpp>

#include <unordered_set>

namespace orbica::transfer {

class CLibraryMerge {
public:
    // source: the storage the source entries' streams are read from;
    // staging: where they are copied to. totalEntries: the entries of the
    // whole job, for the first progress bar.
    CLibraryMerge(LibraryTransferJob& job, const storage::Storage& source, StreamStaging& staging,
                  int totalEntries);

    // Merges source (a category "b", or with root the document element "a"
    // of the source, whose direct entries are then merged) into target (a
    // category or the root of the target). The paths are those of the two
    // nodes in their libraries. False when cancelled or failed (the text is
    // in the job).
    bool MergeCategoryTree(pugi::xml_node source, pugi::xml_node target, const library::CategoryPath& sourcePath,
                           const library::CategoryPath& targetPath, bool root);

    enum class Resolution { Merge, Skip, Renamed, Stopped };
    // Rule 2 for one conflict; parent is the target node whose children
    // must not bear a new name.
    Resolution ResolveMergeConflict(pugi::xml_node incoming, pugi::xml_node existing, pugi::xml_node parent,
                                    MergeConflictInfo* info);

    // The texts of a conflict record. False when a node is missing.
    bool DescribeCategoryConflict(const pugi::xml_node& incoming, const pugi::xml_node& existing,
                                  MergeConflictInfo* info) const;
    bool DescribeDiscConflict(const pugi::xml_node& incoming, const pugi::xml_node& existing,
                              MergeConflictInfo* info) const;

    int unlabelledCount() const { return m_unlabelled; }
    int mergedEntries() const { return m_doneEntries; }

private:
    bool CopyAsNewCategory(pugi::xml_node source, pugi::xml_node target, const library::CategoryPath& sourcePath,
                           const library::CategoryPath& targetPath);
    bool MergeIntoCategory(pugi::xml_node source, pugi::xml_node existing, const library::CategoryPath& sourcePath,
                           const library::CategoryPath& existingPath, bool root);
    bool MergeEntry(pugi::xml_node entry, pugi::xml_node existing, const library::CategoryPath& sourcePath,
                    const library::CategoryPath& existingPath);
    // The first child of parent that existed before the merge and is a
    // category named name (category) or an entry labelled name.
    pugi::xml_node FindExisting(const pugi::xml_node& parent, const std::string& name, bool category) const;
    bool StageStreams(const library::CategoryPath& sourcePath, uint16_t sourceNumber, int partCount,
                      const library::CategoryPath& targetPath, uint16_t targetNumber);
    bool TakeNumber(const pugi::xml_node& parent, uint16_t* number);
    bool FailTree(const std::string& detail);
    void EntryDone();

    LibraryTransferJob& m_job;
    storage::Storage m_source;
    StreamStaging& m_staging;
    std::unordered_set<pugi::xml_node_struct*> m_added; // target nodes this merge added
    int m_totalEntries = 0;
    int m_doneEntries = 0;
    int m_unlabelled = 0;
};

// The part count "x" of an entry, 0 when missing or not a number.
int EntryPartCount(const pugi::xml_node& entry);

} // namespace orbica::transfer
