/*
 * Turns the texts of a property page into child values of a catalogue node. A table for each page
 * kind says which element ids can be edited, which child index an id maps to and which rule
 * converts its text. The commit goes over that table once to convert and collect, and then writes
 * what was collected.
 */
#include "panes/properties/PropertyWriteBack.h"

#include <optional>

namespace orbica::panes {

namespace {

// Counts from 'a' as 0, so Short('f') is 5 and Short('s') is 18. The result is the nameIndex for
// both reading and writing, so the letter must be lower case.
constexpr int Short(char letter) { return letter - 'a'; }

const EditableField COMMENT{"comment", Short('f'), FieldRule::Text};
const EditableField LOCATION{"loc", Short('i'), FieldRule::Text};
const EditableField PRICE{"price", Short('s'), FieldRule::Price};

const std::vector<EditableField> AUDIO_FIELDS = {
    {"album", Short('r'), FieldRule::Text},      {"artist", Short('q'), FieldRule::Text},
    {"genre", Short('v'), FieldRule::Text},      {"year", Short('j'), FieldRule::Year},
    {"catalognbr", Short('t'), FieldRule::Text}, LOCATION,
    PRICE,                                       COMMENT,
};

// The text to store for a field, or nothing when the field is unchanged.
Error ConvertField(const EditableField& field, const pugi::xml_node& node, const std::string& typed,
                   const NumberLocale& locale, std::optional<std::string>* store)
{
    store->reset();
    std::string stored;
    CCatalogXmlDoc::GetChildText(node, &stored, field.nameIndex, nullptr);
    std::string converted;
    switch (field.rule) {
    case FieldRule::Text:
        // Compared exactly, blanks included: one added blank is a change and is stored.
        if (typed != stored)
            *store = typed;
        return {};
    case FieldRule::Price:
        // This test comes before the parse, so a stored price left as shown never reaches
        // ParsePrice and cannot refuse the commit.
        if (TrimBlanks(typed) == PriceForDisplay(stored, locale))
            return {};
        if (Error error = ParsePrice(typed, locale, &converted))
            return error;
        break;
    case FieldRule::Year:
        if (TrimBlanks(typed) == YearForDisplay(stored))
            return {};
        if (Error error = ParseYear(typed, &converted))
            return error;
        break;
    }
    // A text typed differently can still convert to the value already stored; that writes nothing.
    if (converted != TrimBlanks(stored))
        *store = converted;
    return {};
}

} // namespace

const std::vector<EditableField>& EditableFields(PropertyPageKind kind)
{
    // The tables are static because callers keep references and pointers into them, as the commit
    // does in its list of writes.
    static const std::vector<EditableField> none;
    static const std::vector<EditableField> category = {COMMENT};
    static const std::vector<EditableField> dataDisc = {LOCATION, PRICE, COMMENT};
    static const std::vector<EditableField> folder = {LOCATION, COMMENT};
    switch (kind) {
    case PropertyPageKind::Library: return none;
    case PropertyPageKind::Category: return category;
    case PropertyPageKind::DataDisc: return dataDisc;
    case PropertyPageKind::AudioDisc:
    case PropertyPageKind::ExtraDisc: return AUDIO_FIELDS;
    case PropertyPageKind::Folder: return folder;
    }
    return none;
}

const EditableField* FindEditableField(PropertyPageKind kind, std::string_view id)
{
    for (const EditableField& field : EditableFields(kind))
        if (id == field.id)
            return &field;
    return nullptr;
}

Error CommitPropertyPage(CCatalogXmlDoc& doc, const CTreePosition& position, PropertyPageKind pageKind,
                         const std::map<std::string, std::string>& pageTexts, const NumberLocale& locale,
                         bool readOnly, CommitResult* result)
{
    *result = {};
    // Tested before readOnly, so the library page, which has no fields, succeeds in a read-only
    // library too.
    if (pageKind == PropertyPageKind::Library)
        return {};
    if (readOnly)
        return Error(ErrorCode::AccessDenied, "the library is open read-only; the changes cannot be kept");
    const PropertyNode target = ResolvePropertyNode(doc, position);
    if (!target.found || !target.node)
        return Error(ErrorCode::NotFound, "the category or entry of this page no longer exists");
    // Another kind has another set of fields, so writing by this page's indices could fill
    // children that the node's own page does not edit.
    if (target.kind != pageKind)
        return Error(ErrorCode::InvalidArgument, "the entry now has the page " +
                                                     std::string(PropertyPageName(target.kind)));

    std::vector<std::pair<const EditableField*, std::string>> writes;
    for (const EditableField& field : EditableFields(pageKind)) {
        const auto typed = pageTexts.find(field.id);
        if (typed == pageTexts.end())
            continue;
        std::optional<std::string> store;
        if (Error error = ConvertField(field, target.node, typed->second, locale, &store)) {
            error.message = std::string(field.id) + ": " + error.message;
            return error;
        }
        if (store)
            writes.emplace_back(&field, std::move(*store));
    }
    for (const auto& [field, text] : writes) {
        if (!doc.SetChildText(target.node, field->nameIndex, text, nullptr))
            return Error(ErrorCode::IoError, std::string(field->id) + ": the value could not be stored");
        // Recorded after each successful write, so when a later field fails the result names
        // exactly the fields already in the document.
        result->changed = true;
        result->writtenIds.push_back(field->id);
    }
    return {};
}

} // namespace orbica::panes
