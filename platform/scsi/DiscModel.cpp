/*
 * Turns the JSON description of a fake drive and its disc into a DiscModel, from text in memory or
 * from a file of limited size. Parse walks the keys and fills the model, while the small readers
 * before it check the kind and range of each value. A reader that meets a bad value throws
 * ModelError, which ParseDiscModel catches and hands on as an Error with a false return. Keys that
 * are absent leave a default. After a failure the model may be partly filled.
 */
#include "platform/scsi/DiscModel.h"

#include "platform/core/HexDigit.h"
#include "platform/core/RegularFile.h"

#include <nlohmann/json.hpp>

namespace orbica::scsi {

namespace {

using nlohmann::json;

// A CD numbers its tracks from 1 to 99; the toc and isrc lists share this limit.
constexpr size_t MAX_TRACKS = 99;

// Carries the message of the first bad value out of the nested readers; ParseDiscModel turns it
// into the caller's Error.
struct ModelError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& message)
{
    throw ModelError {message};
}

uint8_t Byte(const json& value, const char* what)
{
    // Fractions are refused, even 3.0, because the parser stores them as floating point. An
    // integer beyond the signed 64-bit range turns negative in the conversion and fails the lower
    // bound.
    if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 255)
        Fail(std::string(what) + " must be a number from 0 to 255");
    return static_cast<uint8_t>(value.get<int64_t>());
}

uint32_t Sector(const json& object, const char* key, uint32_t fallback)
{
    // The presence test must come first: operator[] on a const json object may not be used with an
    // absent key.
    if (!object.contains(key))
        return fallback;
    const json& value = object[key];
    // The upper bound is the largest uint32_t, so the cast below loses no bits.
    if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 0xFFFFFFFFLL)
        Fail(std::string(key) + " must be a sector number");
    return static_cast<uint32_t>(value.get<int64_t>());
}

std::string Text(const json& object, const char* key)
{
    // An absent key and an empty text look the same to the caller; where the difference matters,
    // Parse tests contains itself.
    if (!object.contains(key))
        return {};
    if (!object[key].is_string())
        Fail(std::string(key) + " must be a text");
    return object[key].get<std::string>();
}

bool Flag(const json& object, const char* key, bool fallback)
{
    if (!object.contains(key))
        return fallback;
    if (!object[key].is_boolean())
        Fail(std::string(key) + " must be true or false");
    return object[key].get<bool>();
}

std::vector<uint8_t> Hex(const json& object, const char* key)
{
    std::vector<uint8_t> bytes;
    if (!object.contains(key))
        return bytes;
    if (!object[key].is_string() || !ParseHexBytes(object[key].get<std::string>(), &bytes))
        Fail(std::string(key) + " must be a text of hexadecimal bytes");
    return bytes;
}

// The JSON array holds only the time, so the caller supplies track and control. Only the byte
// range is checked: 75 frames or more pass.
TocEntryModel Msf(const json& value, uint8_t track, uint8_t control, const char* what)
{
    if (!value.is_array() || value.size() != 3)
        Fail(std::string(what) + " must be [minutes, seconds, frames]");
    return {track, control, Byte(value[0], what), Byte(value[1], what), Byte(value[2], what)};
}

SubChannelCode Code(const json& value, const char* what)
{
    if (!value.is_object())
        Fail(std::string(what) + " must be {\"value\": ..., \"valid\": ...}");
    // A code that is written down counts as valid unless it says otherwise, unlike a default
    // SubChannelCode, whose flag is false.
    return {Text(value, "value"), Flag(value, "valid", true)};
}

// Stops at the first fault and leaves the fields set until then. Keys it does not know are
// ignored.
void Parse(const json& root, DiscModel& model)
{
    if (!root.is_object())
        Fail("the disc model must be an object");
    if (root.contains("inquiry")) {
        const json& inquiry = root["inquiry"];
        if (!inquiry.is_object())
            Fail("inquiry must be an object");
        model.vendor = Text(inquiry, "vendor");
        model.product = Text(inquiry, "product");
        model.revision = Text(inquiry, "revision");
    }
    if (root.contains("capabilities")) {
        const json& capabilities = root["capabilities"];
        if (capabilities.is_string() && capabilities.get<std::string>() == "none")
            model.capabilityPage = false;
        else if (capabilities.is_object() && capabilities.contains("byte7"))
            model.capabilityByte7 = Byte(capabilities["byte7"], "capabilities.byte7");
        else
            Fail("capabilities must be \"none\" or {\"byte7\": n}");
    }
    model.eventStatus = Flag(root, "event_status", true);
    model.mediaChanged = Flag(root, "media_changed", false);
    // The default is chosen here because the empty result of Text for an absent key would end in
    // the failure below.
    const std::string tray = root.contains("tray") ? Text(root, "tray") : "closed";
    if (tray == "closed")
        model.tray = TrayState::Closed;
    else if (tray == "open")
        model.tray = TrayState::Open;
    else if (tray == "empty")
        model.tray = TrayState::Empty;
    else
        Fail("tray must be \"closed\", \"open\" or \"empty\"");
    const std::string type = root.contains("type") ? Text(root, "type") : "cd";
    if (type == "cd")
        model.type = DiscType::Cd;
    else if (type == "dvd")
        model.type = DiscType::Dvd;
    else if (type == "none")
        model.type = DiscType::None;
    else
        Fail("type must be \"cd\", \"dvd\" or \"none\"");
    if (root.contains("disc_type"))
        model.discInformationType = Byte(root["disc_type"], "disc_type");

    if (root.contains("toc")) {
        const json& toc = root["toc"];
        if (!toc.is_array() || toc.size() > MAX_TRACKS)
            Fail("toc must be a list of at most 99 tracks");
        for (const json& entry : toc) {
            if (!entry.is_array() || entry.size() != 5)
                Fail("a toc entry must be [track, control, minutes, seconds, frames]");
            // Entries are stored as given: neither rising track numbers nor plausible times are
            // checked.
            model.toc.push_back({Byte(entry[0], "toc track"), Byte(entry[1], "toc control"),
                                 Byte(entry[2], "toc minutes"), Byte(entry[3], "toc seconds"),
                                 Byte(entry[4], "toc frames")});
        }
    }
    // This must follow the toc, because the lead-out borrows the control bits of the last track,
    // or 0 when there are no tracks.
    if (root.contains("leadout"))
        model.leadout = Msf(root["leadout"], 0xAA, model.toc.empty() ? 0 : model.toc.back().control, "leadout");
    model.tocRaw = Hex(root, "toc_raw");
    if (root.contains("mcn"))
        model.mcn = Code(root["mcn"], "mcn");
    if (root.contains("isrc")) {
        const json& isrc = root["isrc"];
        if (!isrc.is_array() || isrc.size() > MAX_TRACKS)
            Fail("isrc must be a list of at most 99 entries");
        for (const json& entry : isrc) {
            // A null keeps its place as an empty optional, so later codes stay lined up with their
            // tracks: in [a, null, b], b belongs to the third track of the toc.
            if (entry.is_null())
                model.isrc.emplace_back();
            else
                model.isrc.emplace_back(Code(entry, "isrc"));
        }
    }
    model.cdText = Hex(root, "cdtext");
    // Presence is kept apart from the bytes, since a key with no packs still makes the drive
    // answer the CD-Text request with a bare header.
    model.cdTextPresent = root.contains("cdtext");
    if (root.contains("pfi")) {
        const json& pfi = root["pfi"];
        if (!pfi.is_object())
            Fail("pfi must be an object");
        // Only the low four bits are kept, because the book type later fills the upper half of a
        // byte: 0x12 becomes 2.
        if (pfi.contains("book_type"))
            model.bookType = Byte(pfi["book_type"], "pfi.book_type") & 0x0F;
        if (pfi.contains("layers"))
            model.layers = Byte(pfi["layers"], "pfi.layers");
        const std::string path = Text(pfi, "track_path");
        if (!path.empty() && path != "parallel" && path != "opposite")
            Fail("pfi.track_path must be \"parallel\" or \"opposite\"");
        model.oppositeTrackPath = path == "opposite";
        // The default of 0x30000 (196608) applies only when pfi is given; without pfi the start
        // sector stays 0.
        model.startSector = Sector(pfi, "start", 0x30000);
        model.endSector = Sector(pfi, "end", 0);
        model.endLayer0 = Sector(pfi, "end_layer0", 0);
    }
    if (root.contains("capacity"))
        model.capacity = Sector(root, "capacity", 0);
    model.sector16 = Flag(root, "sector16", true);
    if (root.contains("label"))
        model.label = Text(root, "label");
}

} // namespace

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* out)
{
    out->clear();
    // The first digit of a pair waits here, and -1 means that none is waiting. For "1a" it becomes
    // 1, and the next digit gives 1 << 4 | 10 = 0x1A. Blanks are skipped even inside a pair, so "1
    // a" reads the same.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
            continue;
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        if (high < 0) {
            high = digit;
        } else {
            out->push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // A digit still waiting means an odd count; the bytes completed before it remain in out.
    return high < 0;
}

bool ParseDiscModel(std::string_view text, DiscModel* model, Error* error)
{
    *model = DiscModel {};
    if (text.size() > MAX_DISC_MODEL_BYTES) {
        *error = Error(ErrorCode::OutOfMemory, "the disc model is larger than 1 MB");
        return false;
    }
    // With exceptions turned off, the parser reports bad syntax as a discarded value instead of
    // throwing.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        *error = Error(ErrorCode::Corrupt, "the disc model is not valid JSON");
        return false;
    }
    try {
        Parse(root, *model);
    } catch (const ModelError& fault) {
        *error = Error(ErrorCode::Corrupt, fault.message);
        return false;
    } catch (const json::exception& fault) {
        *error = Error(ErrorCode::Corrupt, fault.what());
        return false;
    }
    return true;
}

bool LoadDiscModel(const std::string& path, DiscModel* model, Error* error)
{
    std::vector<uint8_t> bytes;
    // An Error tests true when it holds a failure, so this body runs only if reading failed.
    if (Error read = RegularFile::ReadAll(path, bytes, MAX_DISC_MODEL_BYTES)) {
        *error = read;
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParseDiscModel(text, model, error)) {
        error->message = path + ": " + error->message;
        return false;
    }
    return true;
}

} // namespace orbica::scsi
