/*
 * Plays the part of an optical drive by answering each command block from a DiscModel. Execute
 * takes the lock, applies a due fault, lets Dispatch build an Answer, logs the command and copies
 * the answer into the caller's buffer. The model is only read after construction; what commands
 * change, such as the tray, the disc's presence, the pending unit attention and the two locks,
 * lives in separate members and carries over from one command to the next. Dispatch and
 * MediumPresent take no lock themselves: they rely on Execute holding the mutex, which is not
 * recursive, so they must not call the public methods that lock it.
 */
#include "platform/scsi/FakeDriveTransport.h"

#include "platform/scsi/MmcOpcodes.h"

#include <algorithm>
#include <cstring>

namespace orbica::scsi {

namespace {

using namespace mmc;

// Distance between a time address and a sector number: 00:02:00 is 2 * 75 = 150 frames and stands
// for sector 0.
constexpr uint32_t CD_LEAD_IN_FRAMES = 150;

// The command block length that the group code (top three bits) implies.
uint8_t GroupLength(uint8_t opcode)
{
    // INQUIRY, 0x12, falls in group 0 and takes 6 bytes; READ TOC, 0x43, in group 2 takes 10; READ
    // CD, 0xBE, in group 5 takes 12. The 0 for the other groups makes Dispatch refuse the command.
    switch (opcode >> 5) {
    case 0: return 6;
    case 1: case 2: return 10;
    case 4: return 16;
    case 5: return 12;
    default: return 0;
    }
}

void PadCopy(uint8_t* out, const std::string& text, size_t width)
{
    // INQUIRY texts have a fixed width, are padded with blanks and have no terminator: "1.0" in
    // width 4 becomes "1.0 ". Longer texts are cut.
    std::memset(out, ' ', width);
    std::memcpy(out, text.data(), std::min(width, text.size()));
}

uint32_t Frames(const TocEntryModel& entry)
{
    // A minute is 60 * 75 = 4500 frames, so 45:30:20 gives 202500 + 2250 + 20 = 204770.
    return entry.minutes * 4500u + entry.seconds * 75u + entry.frames;
}

void Put24(uint8_t* p, uint32_t value)
{
    // The 24-bit number sits in a four-byte field whose first byte is zero: 0x30000 is written as
    // 00 03 00 00. Bits above the 24th are dropped.
    p[0] = 0;
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

} // namespace

// What Dispatch hands back to Execute: either GOOD with the data, or CHECK CONDITION with sense
// and no data.
struct FakeDriveTransport::Answer {
    std::vector<uint8_t> bytes;
    uint8_t status = STATUS_GOOD;
    SenseData sense;

    void Check(uint8_t key, uint8_t asc, uint8_t ascq = 0)
    {
        status = STATUS_CHECK_CONDITION;
        sense = {true, key, asc, ascq};
        // Data built before the refusal must not reach the caller.
        bytes.clear();
    }
    bool good() const { return status == STATUS_GOOD; }
};

FakeDriveTransport::FakeDriveTransport(DiscModel model, std::string name)
    : m_model(std::move(model)), m_name(std::move(name))
{
    m_trayOpen = m_model.tray == TrayState::Open;
    // An open tray may still hold a disc, which becomes readable once the tray closes. "empty"
    // wins over the disc type.
    m_discInside = m_model.tray != TrayState::Empty && m_model.type != DiscType::None;
    m_unitAttention = m_model.mediaChanged;
}

void FakeDriveTransport::InjectFault(FakeFault fault, int commandsFromNow)
{
    std::lock_guard lock(m_mutex);
    // A new fault replaces one still waiting. A count of 0 or less disarms it, as Execute counts
    // down only from positive values.
    m_fault = fault;
    m_faultCountdown = commandsFromNow;
}

std::vector<FakeCommandRecord> FakeDriveTransport::Log() const
{
    std::lock_guard lock(m_mutex);
    // The caller gets a copy, which later commands do not change.
    return m_log;
}

void FakeDriveTransport::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

std::vector<uint8_t> FakeDriveTransport::LoggedOpcodes() const
{
    std::lock_guard lock(m_mutex);
    std::vector<uint8_t> opcodes;
    for (const FakeCommandRecord& record : m_log)
        opcodes.push_back(record.cdb.empty() ? 0 : record.cdb[0]);
    return opcodes;
}

bool FakeDriveTransport::TrayLocked() const
{
    std::lock_guard lock(m_mutex);
    // Either lock alone is enough, the same test that START STOP UNIT makes before it opens the
    // tray.
    return m_prevent || m_persistentPrevent;
}

bool FakeDriveTransport::TrayOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_trayOpen;
}

bool FakeDriveTransport::MediumPresent(Answer& answer) const
{
    // The tray is tested first, so a disc lying in an open tray is reported as absent with 3A/02.
    // On false the answer already holds the sense, and the caller only has to return it.
    if (m_trayOpen) {
        answer.Check(SENSE_NOT_READY, 0x3A, 0x02); // medium not present, tray open
        return false;
    }
    if (!m_discInside) {
        answer.Check(SENSE_NOT_READY, 0x3A, 0x01); // medium not present, tray closed
        return false;
    }
    return true;
}

ScsiResult FakeDriveTransport::Execute(ScsiCommand& command)
{
    std::lock_guard lock(m_mutex);
    FakeCommandRecord record;
    // Only the bytes in use are logged, and a length beyond MAX_CDB_LENGTH is capped.
    record.cdb.assign(command.cdb.begin(), command.cdb.begin() + std::min<size_t>(command.cdbLength, MAX_CDB_LENGTH));
    record.transferLength = command.transferLength;
    ScsiResult result;

    // With a count of 2, the first command lowers it to 1 and runs normally; the second lowers it
    // to 0 and is struck. At 0 the counter rests, so a fault strikes once.
    if (m_faultCountdown > 0 && --m_faultCountdown == 0) {
        // Taking the disc out is not a transport failure: the command goes on to Dispatch and is
        // answered as by an empty drive, so INQUIRY still succeeds. Nothing puts the disc back
        // afterwards.
        if (m_fault == FakeFault::NoMedium) {
            m_discInside = false;
        } else {
            record.faulted = true;
            // The struck command never reaches Dispatch, so it changes no drive state and leaves a
            // pending unit attention in place. It is logged here because the normal logging is
            // skipped.
            m_log.push_back(record);
            result.timedOut = m_fault == FakeFault::Timeout;
            result.error = result.timedOut ? Error(ErrorCode::IoError, m_name + ": the command timed out")
                                           : Error::FromErrno(5 /* EIO */, "SG_IO on " + m_name);
            return result;
        }
    }

    Answer answer = Dispatch(command);
    record.status = answer.status;
    record.sense = answer.sense;
    m_log.push_back(record);

    result.status = answer.status;
    result.sense = answer.sense;
    if (!answer.good()) {
        result.error = Error(ErrorCode::IoError, m_name + ": check condition " + DescribeSense(answer.sense));
        return result;
    }
    // Dispatch has already cut the answer to the allocation length; this second limit keeps the
    // copy within the caller's transfer length.
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(answer.bytes.size(), command.transferLength));
    if (count && command.data && command.direction == DataDirection::In)
        std::memcpy(command.data, answer.bytes.data(), count);
    result.transferred = count;
    result.ok = true;
    return result;
}

FakeDriveTransport::Answer FakeDriveTransport::Dispatch(const ScsiCommand& command)
{
    Answer answer;
    const uint8_t* cdb = command.cdb.data();
    const uint8_t opcode = cdb[0];
    // Codes in groups without a length, such as 0xC0 (group 6), end here with 24 and not with the
    // 20 of the default case. A new command from such a group needs an entry in GroupLength first.
    if (GroupLength(opcode) == 0 || command.cdbLength != GroupLength(opcode)) {
        answer.Check(SENSE_ILLEGAL_REQUEST, 0x24); // invalid field in the command block
        return answer;
    }
    // The command that meets the unit attention is not carried out and has to be sent again.
    // INQUIRY passes without using it up, and so does a block refused above for its length.
    if (opcode != OP_INQUIRY && m_unitAttention) {
        m_unitAttention = false;
        answer.Check(SENSE_UNIT_ATTENTION, 0x28); // not ready to ready change, medium may have changed
        return answer;
    }
    // A case that builds data must set this before it breaks, or the cut at the end would leave
    // nothing.
    uint32_t allocation = 0;
    switch (opcode) {
    case OP_TEST_UNIT_READY:
        MediumPresent(answer);
        return answer;

    case OP_INQUIRY: {
        allocation = cdb[3] << 8 | cdb[4];
        answer.bytes.assign(96, 0);
        answer.bytes[0] = 0x05;  // CD/DVD device
        answer.bytes[1] = 0x80;  // removable medium
        answer.bytes[3] = 0x02;  // response data format
        // The additional length counts the bytes that follow it: 96 - 5 = 91.
        answer.bytes[4] = 96 - 5;
        PadCopy(&answer.bytes[8], m_model.vendor, 8);
        PadCopy(&answer.bytes[16], m_model.product, 16);
        PadCopy(&answer.bytes[32], m_model.revision, 4);
        break;
    }

    case OP_MODE_SENSE_6:
    case OP_MODE_SENSE_10: {
        // The low six bits of byte 2 are the page code. The upper two, which choose current,
        // changeable, default or saved values, make no difference to the answer.
        if (!m_model.capabilityPage || (cdb[2] & 0x3F) != 0x2A) {
            answer.Check(SENSE_ILLEGAL_REQUEST, 0x24);
            return answer;
        }
        const bool six = opcode == OP_MODE_SENSE_6;
        // The two forms differ in header size and in the width of the length fields. Each length
        // leaves out its own field: 4 + 28 - 1 = 31 for the short form, 8 + 28 - 2 = 34 for the
        // long one.
        const size_t header = six ? 4 : 8;
        constexpr size_t PAGE_LENGTH = 28;
        answer.bytes.assign(header + PAGE_LENGTH, 0);
        if (six) {
            answer.bytes[0] = static_cast<uint8_t>(answer.bytes.size() - 1);
            allocation = cdb[4];
        } else {
            WriteBE16(&answer.bytes[0], static_cast<uint16_t>(answer.bytes.size() - 2));
            allocation = ReadBE16(cdb + 7);
        }
        uint8_t* page = &answer.bytes[header];
        page[0] = 0x2A;
        page[1] = PAGE_LENGTH - 2;
        page[2] = 0x3F;  // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R, DVD-RAM
        page[6] = 0x29;  // lock, eject, tray loading
        page[7] = m_model.capabilityByte7;
        break;
    }

    case OP_GET_EVENT_STATUS: {
        if (!m_model.eventStatus) {
            answer.Check(SENSE_ILLEGAL_REQUEST, 0x20);
            return answer;
        }
        if (!(cdb[1] & 0x01)) { // only the polled form
            answer.Check(SENSE_ILLEGAL_REQUEST, 0x24);
            return answer;
        }
        allocation = ReadBE16(cdb + 7);
        answer.bytes.assign(8, 0);
        WriteBE16(&answer.bytes[0], 6);
        answer.bytes[2] = 0x04;  // media class
        answer.bytes[3] = 0x10;  // supported: media
        // Bit 0 tells of an open tray, bit 1 of a disc ready inside. A disc in an open tray gives
        // 0x01, a closed tray with a disc 0x02, and a closed empty one 0.
        answer.bytes[5] = static_cast<uint8_t>((m_trayOpen ? 0x01 : 0) | (m_discInside && !m_trayOpen ? 0x02 : 0));
        break;
    }

    case OP_START_STOP_UNIT: {
        const bool loadEject = cdb[4] & 0x02;
        const bool start = cdb[4] & 0x01;
        // A value of 2 in the low bits ejects and 3 loads. Without the load/eject bit the command
        // only starts or stops the disc, which changes nothing here.
        if (loadEject && !start) {
            if (m_prevent || m_persistentPrevent) {
                answer.Check(SENSE_ILLEGAL_REQUEST, 0x53, 0x02); // medium removal prevented
                return answer;
            }
            m_trayOpen = true;
        } else if (loadEject && start && m_trayOpen) {
            m_trayOpen = false;
            // Closing the tray on a disc looks like a medium change, so the next command other
            // than INQUIRY gets 06/28. An empty tray raises nothing.
            if (m_discInside)
                m_unitAttention = true;
        }
        return answer;
    }

    case OP_PREVENT_ALLOW:
        // Bit 1 selects the persistent lock and bit 0 sets or releases it. The two are
        // independent: after 3, a 0 leaves the tray locked until 2 is sent.
        switch (cdb[4] & 0x03) {
        case 0: m_prevent = false; break;
        case 1: m_prevent = true; break;
        case 2: m_persistentPrevent = false; break;
        case 3: m_persistentPrevent = true; break;
        }
        return answer;

    case OP_READ_DISC_INFORMATION: {
        if (!MediumPresent(answer))
            return answer;
        allocation = ReadBE16(cdb + 7);
        answer.bytes.assign(34, 0);
        WriteBE16(&answer.bytes[0], 32);
        answer.bytes[2] = 0x0E;  // complete disc, last session complete
        answer.bytes[3] = 1;
        answer.bytes[4] = 1;
        answer.bytes[5] = 1;
        answer.bytes[6] = m_model.toc.empty() ? 1 : m_model.toc.back().track;
        answer.bytes[8] = m_model.discInformationType;
        break;
    }

    case OP_READ_TOC: {
        if (!MediumPresent(answer))
            return answer;
        allocation = ReadBE16(cdb + 7);
        const uint8_t format = cdb[2] & 0x0F;
        const bool msf = cdb[1] & 0x02;
        if (format == 0 && !m_model.tocRaw.empty()) {
            // The stored bytes go out as they are, whatever address form was asked for and even if
            // their length field is wrong. Only the cut to the allocation length still applies.
            answer.bytes = m_model.tocRaw;
        } else if (format == 0) {
            // A copy is taken because the lead-out is appended to it. The first and last track
            // numbers below come from the model's own list, so the last one is not the lead-out's
            // 0xAA.
            std::vector<TocEntryModel> entries = m_model.toc;
            if (entries.empty()) {
                answer.Check(SENSE_ILLEGAL_REQUEST, 0x24);
                return answer;
            }
            entries.push_back(m_model.leadout);
            answer.bytes.assign(4 + 8 * entries.size(), 0);
            // Twelve tracks and the lead-out make 4 + 8 * 13 = 108 bytes, and the length field
            // says 106.
            WriteBE16(&answer.bytes[0], static_cast<uint16_t>(answer.bytes.size() - 2));
            answer.bytes[2] = m_model.toc.front().track;
            answer.bytes[3] = m_model.toc.back().track;
            for (size_t i = 0; i < entries.size(); ++i) {
                uint8_t* d = &answer.bytes[4 + 8 * i];
                d[1] = static_cast<uint8_t>(0x10 | (entries[i].control & 0x0F));
                d[2] = entries[i].track;
                if (msf) {
                    d[5] = entries[i].minutes;
                    d[6] = entries[i].seconds;
                    d[7] = entries[i].frames;
                } else {
                    const uint32_t frames = Frames(entries[i]);
                    // A time before 00:02:00 would wrap round in unsigned arithmetic, so it is
                    // reported as sector 0.
                    WriteBE32(d + 4, frames >= CD_LEAD_IN_FRAMES ? frames - CD_LEAD_IN_FRAMES : 0);
                }
            }
        } else if (format == 5 && m_model.cdTextPresent) {
            answer.bytes.assign(4, 0);
            answer.bytes.insert(answer.bytes.end(), m_model.cdText.begin(), m_model.cdText.end());
            // The length field has 16 bits, so larger pack lists are reported as 0xFFFF. One pack
            // of 18 bytes gives 4 + 18 - 2 = 20.
            WriteBE16(&answer.bytes[0], static_cast<uint16_t>(std::min<size_t>(answer.bytes.size() - 2, 0xFFFF)));
        } else {
            answer.Check(SENSE_ILLEGAL_REQUEST, 0x24);
            return answer;
        }
        break;
    }

    case OP_READ_SUB_CHANNEL: {
        if (!MediumPresent(answer))
            return answer;
        allocation = ReadBE16(cdb + 7);
        const uint8_t format = cdb[3];
        const uint8_t track = cdb[6];
        // The request must ask for Q sub-channel data, bit 0x40, in format 2 (MCN) or 3 (ISRC).
        if (!(cdb[2] & 0x40) || (format != 2 && format != 3)) {
            answer.Check(SENSE_ILLEGAL_REQUEST, 0x24);
            return answer;
        }
        answer.bytes.assign(24, 0);
        answer.bytes[1] = 0x15;  // no audio status
        WriteBE16(&answer.bytes[2], 20);
        answer.bytes[4] = format;
        const SubChannelCode* code = nullptr;
        if (format == 2) {
            if (m_model.mcn)
                code = &*m_model.mcn;
        } else {
            if (m_model.toc.empty() || track < m_model.toc.front().track || track > m_model.toc.back().track) {
                answer.Check(SENSE_ILLEGAL_REQUEST, 0x24);
                return answer;
            }
            answer.bytes[6] = track;
            // The isrc list counts from the first track of the toc: if that is 5, track 7 reads
            // entry 2. The list may be shorter than the toc, hence the bound below.
            const size_t index = static_cast<size_t>(track - m_model.toc.front().track);
            if (index < m_model.isrc.size() && m_model.isrc[index])
                code = &*m_model.isrc[index];
        }
        // A missing code is no error: the command ends GOOD with the valid bit clear and the text
        // left zero. The copy is limited to 13 or 12 characters, which fits the 24 bytes even from
        // offset 9.
        if (code) {
            answer.bytes[8] = code->valid ? 0x80 : 0x00;
            std::memcpy(&answer.bytes[9], code->value.data(), std::min<size_t>(code->value.size(), format == 2 ? 13 : 12));
        }
        break;
    }

    case OP_READ_DVD_STRUCTURE: {
        if (!MediumPresent(answer))
            return answer;
        if (m_model.type != DiscType::Dvd) {
            answer.Check(SENSE_ILLEGAL_REQUEST, 0x30, 0x02); // cannot read medium, incompatible format
            return answer;
        }
        if (cdb[7] != 0) {
            answer.Check(SENSE_ILLEGAL_REQUEST, 0x24);
            return answer;
        }
        allocation = ReadBE16(cdb + 8);
        answer.bytes.assign(4 + 2048, 0);
        // The length counts the two header bytes after it and the 2048 bytes of the structure.
        WriteBE16(&answer.bytes[0], 2050);
        uint8_t* pfi = &answer.bytes[4];
        pfi[0] = static_cast<uint8_t>(m_model.bookType << 4 | 0x01);
        pfi[1] = 0x02;
        // Bit 5 marks more than one layer and bit 4 the opposite track path, so a two-layer disc
        // with opposite paths gives 0x20 | 0x10 | 0x01 = 0x31.
        pfi[2] = static_cast<uint8_t>(((m_model.layers > 1 ? 1 : 0) << 5) | (m_model.oppositeTrackPath ? 0x10 : 0) | 0x01);
        Put24(pfi + 4, m_model.startSector);
        Put24(pfi + 8, m_model.endSector);
        Put24(pfi + 12, m_model.endLayer0);
        break;
    }

    case OP_READ_CAPACITY: {
        if (!MediumPresent(answer))
            return answer;
        uint32_t sectors = 0;
        // A capacity in the model wins; otherwise a CD with tracks uses its lead-out, where
        // 45:30:20 gives 204770 - 150 = 204620 sectors. A DVD without a capacity is refused.
        if (m_model.capacity)
            sectors = *m_model.capacity;
        else if (m_model.type == DiscType::Cd && !m_model.toc.empty())
            sectors = Frames(m_model.leadout) - CD_LEAD_IN_FRAMES;
        if (sectors == 0) {
            answer.Check(SENSE_ILLEGAL_REQUEST, 0x24);
            return answer;
        }
        // The command block has no allocation length, and the answer is always 8 bytes. Its first
        // field is the last sector's number, one less than the count.
        allocation = 8;
        answer.bytes.assign(8, 0);
        WriteBE32(&answer.bytes[0], sectors - 1);
        WriteBE32(&answer.bytes[4], 2048);
        break;
    }

    case OP_READ_CD:
    case OP_READ_10: {
        if (!MediumPresent(answer))
            return answer;
        const uint32_t block = ReadBE32(cdb + 2);
        const uint32_t count = opcode == OP_READ_CD ? (cdb[6] << 16 | cdb[7] << 8 | cdb[8]) : ReadBE16(cdb + 7);
        // The range must contain block 16: from block 10, 6 sectors end at 15 and pass, while 7
        // reach 16 and fail.
        if (block <= 16 && block + count > 16 && !m_model.sector16) {
            answer.Check(SENSE_MEDIUM_ERROR, 0x11); // unrecovered read error
            return answer;
        }
        allocation = command.transferLength;
        // The sector data are zeros. The cap applies before the buffer is made, since a 24-bit
        // count could otherwise ask for about 39 GB.
        answer.bytes.assign(std::min<size_t>(static_cast<size_t>(count) * 2352, command.transferLength), 0);
        break;
    }

    default:
        answer.Check(SENSE_ILLEGAL_REQUEST, 0x20); // invalid operation code
        return answer;
    }
    // Length fields were written before this cut, so a caller can fetch just the header, read the
    // full size and ask again.
    if (answer.bytes.size() > allocation)
        answer.bytes.resize(allocation);
    return answer;
}

} // namespace orbica::scsi
