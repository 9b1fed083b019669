/*
 * Merges categories and entries of one library tree into another and stages the content streams
 * that belong to them. MergeCategoryTree looks for a category of the same name in the target:
 * without one the whole subtree is copied under a new number, otherwise ResolveMergeConflict
 * decides between merging, renaming and skipping. Merging goes through the children, entries by
 * MergeEntry and subcategories by recursion. Streams are addressed by the numbers along the path,
 * so they are staged under the target's numbers before the tree is changed. m_added holds the
 * nodes appended so far, which keeps them from being matched as existing ones. False ends the
 * merge at every level.
 */
#include "catalogue/transfer/CLibraryMerge.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/library/CategoryOperations.h"

#include <cstring>

namespace orbica::transfer {

using namespace orbica::library;

namespace {

constexpr int INDEX_VOLUME_LABEL = 10; // "k"
constexpr int INDEX_CAPACITY = 12;     // "m"
constexpr size_t MAX_VOLUME_LABEL_SHOWN = 60;

bool IsElement(const pugi::xml_node& node, const char* name)
{
    // The type test leaves out text and comment nodes; names must agree in case.
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

std::string ChildText(const pugi::xml_node& node, int index)
{
    // Whether the child was found is not passed on; callers that need to tell a missing text from
    // an empty one ask GetChildText themselves.
    std::string text;
    CCatalogXmlDoc::GetChildText(node, &text, index, nullptr);
    return text;
}

std::string ChildTextTrimmed(const pugi::xml_node& node, int index)
{
    std::string text;
    CCatalogXmlDoc::GetChildTextTrimmed(node, &text, index, nullptr);
    return text;
}

// Sets the text of a child element; pugixml needs no document object for it.
bool SetText(pugi::xml_node node, int index, const std::string& text)
{
    static const CCatalogXmlDoc helper;
    return helper.SetChildText(node, index, text, nullptr);
}

uint16_t NumberOf(const pugi::xml_node& node)
{
    // Zero stands for an entry without a number, which StageStreams passes over.
    uint16_t number = 0;
    CCatalogXmlDoc::GetAttributeU16(node, ATTR_NUMBER, &number);
    return number;
}

} // namespace

int EntryPartCount(const pugi::xml_node& entry)
{
    // One character that is not a digit makes the whole count 0, so "12a" gives 0 just like an
    // empty text.
    std::string text = ChildTextTrimmed(entry, INDEX_PART_COUNT);
    int count = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        count = count * 10 + (c - '0');
        // Tested after each digit, so a long row of digits ends at the limit before the int can
        // overflow.
        if (count > MAX_CONTENT_PARTS)
            return MAX_CONTENT_PARTS;
    }
    return count;
}

CLibraryMerge::CLibraryMerge(LibraryTransferJob& job, const storage::Storage& source, StreamStaging& staging,
                             int totalEntries)
    : m_job(job), m_source(source), m_staging(staging), m_totalEntries(totalEntries)
{
}

bool CLibraryMerge::FailTree(const std::string& detail)
{
    // The detail goes on a line of its own. The result is false so that callers can fail and
    // return in one statement.
    m_job.SetErrorText(m_job.texts.treeChangeFailed + (detail.empty() ? "" : "\n" + detail));
    return false;
}

void CLibraryMerge::EntryDone()
{
    // Skipped entries are counted here too, or the progress would stop short of 100. With 8
    // entries in total, the third gives 3 / 8 * 100 = 37.5, shown as 37.
    ++m_doneEntries;
    if (m_totalEntries > 0)
        m_job.SetPercentDone(static_cast<int>(static_cast<double>(m_doneEntries) / m_totalEntries * 100.0));
}

bool CLibraryMerge::TakeNumber(const pugi::xml_node& parent, uint16_t* number)
{
    // Held as an int, so a number above the limit is noticed before the cast to 16 bits could
    // change it. Nothing is reserved: the number counts as taken once a node bearing it is in the
    // tree, so the copy has to be appended before the next number is asked for under this parent.
    int next = GetNextChildNumber(parent);
    if (next > MAX_CHILD_NUMBER)
        return FailTree("a category of the target already holds the number " + std::to_string(MAX_CHILD_NUMBER));
    *number = static_cast<uint16_t>(next);
    return true;
}

bool CLibraryMerge::StageStreams(const CategoryPath& sourcePath, uint16_t sourceNumber, int partCount,
                                 const CategoryPath& targetPath, uint16_t targetNumber)
{
    if (sourceNumber == 0)
        return true; // an entry without a number has no streams to copy
    Error error = m_staging.Stage(m_source, sourcePath, sourceNumber, partCount, targetPath, targetNumber);
    if (error) {
        // A cancellation the user asked for needs no message; one reported while the job itself is
        // not cancelled is shown like any other error.
        if (error.code != ErrorCode::Cancelled || !m_job.isCancelled())
            m_job.SetErrorText(m_job.texts.streamCopyFailed + "\n" + error.message);
        return false;
    }
    return true;
}

pugi::xml_node CLibraryMerge::FindExisting(const pugi::xml_node& parent, const std::string& name, bool category) const
{
    const char* element = category ? ELEMENT_CATEGORY : ELEMENT_ENTRY;
    const int index = category ? INDEX_NAME : INDEX_LABEL;
    std::string text;
    for (pugi::xml_node child = parent.child(element); child; child = child.next_sibling(element)) {
        // Nodes added by this merge are passed over. Two source entries with the same label are
        // therefore both compared with what the target held before, and the second does not
        // collide with the first.
        if (m_added.count(child.internal_object()))
            continue;
        // The comparison is exact, including case and blanks, and a child without the text cannot
        // match. Not finding one gives an empty handle.
        if (CCatalogXmlDoc::GetChildText(child, &text, index, nullptr) && text == name)
            return child;
    }
    return {};
}

bool CLibraryMerge::MergeCategoryTree(pugi::xml_node source, pugi::xml_node target, const CategoryPath& sourcePath,
                                      const CategoryPath& targetPath, bool root)
{
    if (!source || !target)
        return false;
    // The root is shown under the library's name and goes straight into the target, with no search
    // for a namesake.
    std::string name = root ? m_job.texts.libraryName : ChildText(source, INDEX_NAME);
    m_job.SetCategoryName(name);
    m_job.SetStepPercent(0);
    m_job.Notify();
    if (root)
        return MergeIntoCategory(source, target, sourcePath, targetPath, true);

    pugi::xml_node existing = FindExisting(target, name, true);
    if (!existing)
        return CopyAsNewCategory(source, target, sourcePath, targetPath);
    MergeConflictInfo info;
    info.kind = MergeConflictInfo::CATEGORY;
    switch (ResolveMergeConflict(source, existing, target, &info)) {
    case Resolution::Stopped: return false;
    case Resolution::Skip: {
        // The entries of a skipped category, nested ones included, still belong to the total, so
        // they are counted as done.
        std::vector<pugi::xml_node> skipped;
        for (int i = SelectDiscs(source, &skipped, false); i > 0; --i)
            EntryDone();
        return true;
    }
    // The new name has already been written into source, so the copy carries it.
    case Resolution::Renamed: return CopyAsNewCategory(source, target, sourcePath, targetPath);
    case Resolution::Merge: break;
    }
    // A path is the list of category numbers from the top: target path {3} and an existing
    // category numbered 5 give {3, 5}.
    CategoryPath existingPath = targetPath;
    existingPath.push_back(NumberOf(existing));
    return MergeIntoCategory(source, existing, sourcePath, existingPath, false);
}

bool CLibraryMerge::CopyAsNewCategory(pugi::xml_node source, pugi::xml_node target, const CategoryPath& sourcePath,
                                      const CategoryPath& targetPath)
{
    // The new number is settled first because the streams are staged under it, before the category
    // itself is in the tree.
    uint16_t n = 0;
    if (!TakeNumber(target, &n))
        return false;
    std::vector<pugi::xml_node> entries;
    const int count = SelectDiscs(source, &entries, false);
    CategoryPath newPath = targetPath;
    newPath.push_back(n);
    for (int i = 0; i < count; ++i) {
        if (m_job.isCancelled())
            return false;
        const pugi::xml_node entry = entries[static_cast<size_t>(i)];
        // The numbers of the categories between the copied one and the entry.
        CategoryPath relative;
        // Climbs from the entry up to, but not including, source and puts each number in front, so
        // the outermost comes first. With source path {2}, new path {1, 7} and an entry in
        // subcategory 4, the streams go from {2, 4} to {1, 7, 4}.
        for (pugi::xml_node up = entry.parent(); up && up != source; up = up.parent())
            relative.insert(relative.begin(), NumberOf(up));
        CategoryPath sourceEntryPath = sourcePath;
        sourceEntryPath.insert(sourceEntryPath.end(), relative.begin(), relative.end());
        CategoryPath targetEntryPath = newPath;
        targetEntryPath.insert(targetEntryPath.end(), relative.begin(), relative.end());
        std::string label;
        if (CCatalogXmlDoc::GetChildText(entry, &label, INDEX_LABEL, nullptr))
            m_job.SetEntryLabel(label);
        m_job.SetStepPercent(static_cast<int>(static_cast<double>(i) / count * 100.0));
        m_job.Notify();
        // Numbers below the copied category stay as they are, so the entry has the same number on
        // both sides.
        uint16_t number = NumberOf(entry);
        if (!StageStreams(sourceEntryPath, number, EntryPartCount(entry), targetEntryPath, number))
            return false;
        EntryDone();
    }
    // The subtree is appended only after its streams are staged; a failure or cancellation above
    // leaves the target tree without a half-copied category. The copy still bears the source's
    // number, which is replaced by the new one.
    pugi::xml_node copy = target.append_copy(source);
    if (!copy || !CCatalogXmlDoc::SetAttribute(copy, ATTR_NUMBER, static_cast<int64_t>(n)))
        return FailTree({});
    // Recording the top node is enough: FindExisting passes over it, so a later merge does not
    // descend into the copy.
    m_added.insert(copy.internal_object());
    m_job.SetStepPercent(100);
    m_job.Notify();
    return true;
}

bool CLibraryMerge::MergeIntoCategory(pugi::xml_node source, pugi::xml_node existing, const CategoryPath& sourcePath,
                                      const CategoryPath& existingPath, bool root)
{
    // Below the root, the creation date and the comment are copied as well; the root is left out
    // of this.
    if (!root) {
        static const CCatalogXmlDoc helper;
        helper.CopyChildText(source, existing, INDEX_CREATED);
        helper.CopyChildText(source, existing, INDEX_COMMENT);
    }
    for (pugi::xml_node child = source.first_child(); child;) {
        // Fetched before the child is handled, so the walk does not depend on what merging does to
        // it.
        pugi::xml_node next = child.next_sibling();
        // With root set, subcategories are passed over and just the entries directly in the root
        // are merged; the caller has to hand over the categories separately.
        if (IsElement(child, ELEMENT_CATEGORY) && !root) {
            CategoryPath childPath = sourcePath;
            childPath.push_back(NumberOf(child));
            if (!MergeCategoryTree(child, existing, childPath, existingPath, false))
                return false;
            // The call above has put the subcategory's name on display, so this category's name is
            // set again for what follows.
            m_job.SetCategoryName(ChildText(source, INDEX_NAME));
        } else if (IsElement(child, ELEMENT_ENTRY)) {
            // Stopping here keeps the entries merged so far in the tree; nothing is rolled back in
            // this class.
            if (m_job.isCancelled())
                return false;
            if (!MergeEntry(child, existing, sourcePath, existingPath))
                return false;
            EntryDone();
        }
        child = next;
    }
    m_job.SetStepPercent(100);
    m_job.Notify();
    return true;
}

bool CLibraryMerge::MergeEntry(pugi::xml_node entry, pugi::xml_node existing, const CategoryPath& sourcePath,
                               const CategoryPath& existingPath)
{
    const int parts = EntryPartCount(entry);
    const uint16_t sourceNumber = NumberOf(entry);
    std::string label;
    pugi::xml_node match;
    if (CCatalogXmlDoc::GetChildText(entry, &label, INDEX_LABEL, nullptr)) {
        m_job.SetEntryLabel(label);
        m_job.Notify();
        // A search needs a label: an entry without one skips it, is counted and is added as new.
        match = FindExisting(existing, label, false);
    } else {
        m_job.SetEntryLabel({});
        ++m_unlabelled;
    }

    if (match) {
        MergeConflictInfo info;
        info.kind = MergeConflictInfo::ENTRY;
        Resolution answer = ResolveMergeConflict(entry, match, existing, &info);
        if (answer == Resolution::Stopped)
            return false;
        // True, although nothing was copied, so the caller counts the entry as done and goes on.
        if (answer == Resolution::Skip)
            return true;
        if (answer == Resolution::Merge) {
            // The incoming entry takes over the number of the one it replaces, so no new number is
            // needed.
            const uint16_t t = NumberOf(match);
            if (!StageStreams(sourcePath, sourceNumber, parts, existingPath, t))
                return false;
            // Has to come before the removal: the part count of the old entry is read from match,
            // whose handle is no longer usable once the node is gone.
            m_staging.Replace(existingPath, t, EntryPartCount(match));
            // Since the copy is appended, a replaced entry moves to the end of its category. The
            // removed node cannot be in m_added, because FindExisting passes over those, so the
            // set is left with no pointer to a deleted node.
            if (!existing.remove_child(match))
                return FailTree({});
            pugi::xml_node copy = existing.append_copy(entry);
            if (!copy || !CCatalogXmlDoc::SetAttribute(copy, ATTR_NUMBER, static_cast<int64_t>(t)))
                return FailTree({});
            m_added.insert(copy.internal_object());
            return true;
        }
    }
    // Added as a new entry: no conflict, a rename, or no label.
    uint16_t t = 0;
    // After a rename the entry already has its new label, so the copy below carries it.
    if (!TakeNumber(existing, &t))
        return false;
    // As with a replacement, streams come first: if staging fails, the tree holds no entry that
    // lacks them.
    if (!StageStreams(sourcePath, sourceNumber, parts, existingPath, t))
        return false;
    pugi::xml_node copy = existing.append_copy(entry);
    if (!copy || !CCatalogXmlDoc::SetAttribute(copy, ATTR_NUMBER, static_cast<int64_t>(t)))
        return FailTree({});
    m_added.insert(copy.internal_object());
    return true;
}

CLibraryMerge::Resolution CLibraryMerge::ResolveMergeConflict(pugi::xml_node incoming, pugi::xml_node existing,
                                                              pugi::xml_node parent, MergeConflictInfo* info)
{
    // A standing policy answers without a question. Any policy other than MergeAll and Ask means
    // skip.
    switch (m_job.conflictPolicy) {
    case ConflictPolicy::MergeAll: return Resolution::Merge;
    case ConflictPolicy::Ask: break;
    default: return Resolution::Skip;
    }
    const bool category = info->kind == MergeConflictInfo::CATEGORY;
    // The names and summaries are filled in before the question, as info is what the user gets to
    // see; if that fails, the item is skipped.
    if (category ? !DescribeCategoryConflict(incoming, existing, info) : !DescribeDiscConflict(incoming, existing, info))
        return Resolution::Skip;
    const std::string oldName = info->name;
    // The handles are captured by value, so the test can also be called from within Ask. It looks
    // among the children of parent, where the renamed item would be added.
    info->isNameTaken = [parent, category](const std::string& name) {
        return FindChildByName(parent, name, category, nullptr);
    };
    for (;;) {
        switch (m_job.Ask(*info)) {
        case ConflictAnswer::Merge: return Resolution::Merge;
        // Changing the policy of the job makes the answer hold for later categories and entries
        // alike.
        case ConflictAnswer::MergeAll: m_job.conflictPolicy = ConflictPolicy::MergeAll; return Resolution::Merge;
        case ConflictAnswer::Skip: return Resolution::Skip;
        case ConflictAnswer::SkipAll: m_job.conflictPolicy = ConflictPolicy::SkipAll; return Resolution::Skip;
        // The cancel request is made before returning, so the rest of the job sees it too; the
        // callers turn Stopped into false without setting an error text.
        case ConflictAnswer::Stop: m_job.RequestCancel(); return Resolution::Stopped;
        case ConflictAnswer::Rename:
            // A name that is empty, unchanged or borne by a sibling is asked again.
            if (info->name.empty() || info->name == oldName || info->isNameTaken(info->name)) {
                // The next question starts from the original name again. The test for cancellation
                // ends the loop, which could otherwise go on as long as unusable names come back.
                info->name = oldName;
                if (m_job.isCancelled())
                    return Resolution::Stopped;
                continue;
            }
            // The new name is written into the incoming tree, not the target, so that the later
            // append_copy takes it along.
            if (!SetText(incoming, category ? INDEX_NAME : INDEX_LABEL, info->name))
                return Resolution::Skip;
            if (category)
                m_job.SetCategoryName(info->name);
            else
                m_job.SetEntryLabel(info->name);
            return Resolution::Renamed;
        }
        return Resolution::Skip;
    }
}

bool CLibraryMerge::DescribeCategoryConflict(const pugi::xml_node& incoming, const pugi::xml_node& existing,
                                             MergeConflictInfo* info) const
{
    if (!incoming || !existing || !info)
        return false;
    info->kind = MergeConflictInfo::CATEGORY;
    info->name = ChildText(incoming, INDEX_NAME);
    auto describe = [this](const pugi::xml_node& node, std::string* summary, std::string* detail) {
        int entries = 0;
        // Counts the entries directly in the category that have a number; those in subcategories
        // are not included.
        for (pugi::xml_node e = node.child(ELEMENT_ENTRY); e; e = e.next_sibling(ELEMENT_ENTRY))
            if (e.attribute(ATTR_NUMBER))
                ++entries;
        *summary = entries == 1 ? m_job.texts.oneEntry : std::to_string(entries) + " " + m_job.texts.entriesWord;
        std::string date;
        GetCreationDateText(node, &date);
        *detail = m_job.texts.createdOn + " " + date;
    };
    describe(incoming, &info->incomingSummary, &info->incomingDetail);
    describe(existing, &info->existingSummary, &info->existingDetail);
    return true;
}

bool CLibraryMerge::DescribeDiscConflict(const pugi::xml_node& incoming, const pugi::xml_node& existing,
                                         MergeConflictInfo* info) const
{
    if (!incoming || !existing || !info)
        return false;
    info->kind = MergeConflictInfo::ENTRY;
    info->name = ChildText(incoming, INDEX_LABEL);
    // With both values present the summary reads like "700M  12 track(s)"; the unit and the word
    // are added just to values that were found.
    auto describe = [this](const pugi::xml_node& node, std::string* summary, std::string* detail) {
        std::string capacity;
        std::string tracks;
        if (CCatalogXmlDoc::GetChildTextTrimmed(node, &capacity, INDEX_CAPACITY, nullptr))
            capacity += "M";
        if (CCatalogXmlDoc::GetChildTextTrimmed(node, &tracks, INDEX_TRACKS, nullptr))
            tracks += " track(s)";
        *summary = capacity + "  " + tracks;
        std::string volume;
        // Cleared first, so an entry without a volume label shows no detail; a longer label is cut
        // to the display limit.
        detail->clear();
        if (CCatalogXmlDoc::GetChildTextTrimmed(node, &volume, INDEX_VOLUME_LABEL, nullptr))
            *detail = m_job.texts.volumeWord + " \"" + CutForDisplay(volume, MAX_VOLUME_LABEL_SHOWN) + "\"";
    };
    describe(incoming, &info->incomingSummary, &info->incomingDetail);
    describe(existing, &info->existingSummary, &info->existingDetail);
    return true;
}

} // namespace orbica::transfer
