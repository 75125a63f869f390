#include "tools/instrument/sysex_verifier.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

static const unsigned char kStart = 0xF0;
static const unsigned char kEnd = 0xF7;
static const unsigned char kIdFirst = 0x04;
static const unsigned char kIdSecond = 0x05;
static const unsigned char kHeader = 0x01;
static const unsigned char kData = 0x02;
static const unsigned char kTrailer = 0x03;

static std::string Hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

static std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
    return text;
}

// Digits as the bootloader accepts them: upper case only.
static int DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

struct DecodedMessage
{
    unsigned command = 0;
    unsigned sequence = 0;
    unsigned count = 0;
    std::vector<unsigned char> payload;
};

} // namespace

// Checks what every message shares: frame, identifier, command, hex body, count.
// Returns the reason it is malformed, or an empty string.
static std::string Decode(const std::vector<unsigned char>& m, DecodedMessage* out)
{
    if (m.empty())
        return "bad frame: empty message";
    if (m[0] != kStart)
        return "bad frame: starts with " + Hex2(m[0]) + ", not 0xF0";
    if (m.back() != kEnd)
        return "bad frame: ends with " + Hex2(m.back()) + ", not 0xF7";
    if (m.size() < 9)
        return "bad frame: only " + std::to_string(m.size()) + " bytes";
    if (m[1] != kIdFirst || m[2] != kIdSecond) {
        return "wrong manufacturer id " + Hex2(m[1]) + " " + Hex2(m[2]) + ", expected 0x04 0x05";
    }
    if (m[3] != kHeader && m[3] != kData && m[3] != kTrailer)
        return "unknown command " + Hex2(m[3]);

    const size_t body_begin = 4;
    const size_t body_end = m.size() - 1;
    for (size_t i = body_begin; i < body_end; ++i) {
        unsigned char c = m[i];
        if (c >= 'a' && c <= 'f') {
            return std::string("lower-case hex digit '") + static_cast<char>(c) + "' at offset " +
                   std::to_string(i);
        }
        if (DigitValue(c) < 0)
            return "non-hex character " + Hex2(c) + " at offset " + std::to_string(i);
    }
    const size_t chars = body_end - body_begin;
    if (chars % 2 != 0)
        return "odd number of hex characters (" + std::to_string(chars) + ")";

    std::vector<unsigned char> values;
    for (size_t i = body_begin; i < body_end; i += 2) {
        values.push_back(static_cast<unsigned char>(DigitValue(m[i]) * 16 + DigitValue(m[i + 1])));
    }
    out->command = m[3];
    out->sequence = values[0];
    out->count = values[1];
    out->payload.assign(values.begin() + 2, values.end());
    if (out->payload.size() % 256 != out->count) {
        return "count " + Hex2(out->count) + " but " + std::to_string(out->payload.size()) + " bytes present";
    }
    return "";
}

static std::string GapSummary(std::vector<double> gaps)
{
    if (gaps.empty())
        return "gaps ms none";
    std::sort(gaps.begin(), gaps.end());
    const size_t n = gaps.size();
    const double median = n % 2 ? gaps[n / 2] : (gaps[n / 2 - 1] + gaps[n / 2]) / 2;
    char text[96];
    std::snprintf(text, sizeof text, "gaps ms min %.1f median %.1f max %.1f", gaps.front(), median,
                  gaps.back());
    return text;
}

FeedResult SysexVerifier::Feed(const std::vector<unsigned char>& message, Clock::time_point arrival)
{
    FeedResult result;
    const bool header = message.size() >= 4 && message[0] == kStart && message[1] == kIdFirst &&
                        message[2] == kIdSecond && message[3] == kHeader;

    if (header) {
        if (state_ == State::kTransfer)
            result.verdicts.push_back(Incomplete());
        state_ = State::kTransfer;
        messages_ = 1;
        image_.clear();
        data_messages_ = 0;
        gaps_ms_.clear();
        header_arrival_ = arrival;
        last_arrival_ = arrival;

        DecodedMessage d;
        std::string error = Decode(message, &d);
        if (!error.empty()) {
            result.verdicts.push_back(Fail("header: " + error));
        } else if (d.sequence != 0) {
            result.verdicts.push_back(Fail("header: sequence " + Hex2(d.sequence) + ", expected 0x00"));
        } else if (d.payload.size() != 6) {
            result.verdicts.push_back(
                Fail("header: " + std::to_string(d.payload.size()) + " payload bytes, expected 6"));
        } else if (d.payload[0] != kIdFirst || d.payload[1] != kIdSecond) {
            result.verdicts.push_back(Fail("header: identifier bytes " + Hex2(d.payload[0]) + " " +
                                           Hex2(d.payload[1]) + ", expected 0x04 0x05"));
        } else {
            header_byte_1_ = d.payload[2];
            header_byte_2_ = d.payload[3];
            length_ = d.payload[4] * 256u + d.payload[5];
            result.notes.push_back("header: header bytes " + Hex2(header_byte_1_) + " " +
                                   Hex2(header_byte_2_) + ", length " + std::to_string(length_));
        }
        return result;
    }

    if (state_ == State::kDiscarding)
        return result;

    DecodedMessage d;
    std::string error = Decode(message, &d);
    if (state_ == State::kIdle) {
        if (!error.empty()) {
            result.verdicts.push_back(Fail("message outside a transfer: " + error));
        } else {
            result.verdicts.push_back(Fail(std::string(d.command == kData ? "data" : "trailer") +
                                           " message with no header before it"));
        }
        return result;
    }

    ++messages_;
    const double gap_ms = std::chrono::duration<double, std::milli>(arrival - last_arrival_).count();
    last_arrival_ = arrival;
    const std::string where = "message " + std::to_string(messages_);
    if (!error.empty()) {
        result.verdicts.push_back(Fail(where + ": " + error));
        return result;
    }
    const unsigned expected_sequence = static_cast<unsigned>(messages_ - 1) & 0xFFu;
    if (gap_ms < minimum_gap_ms_) {
        char gaps[96];
        std::snprintf(gaps, sizeof gaps, "came %.1f ms after the message before, sooner than the %g ms",
                      gap_ms, minimum_gap_ms_);
        const std::string name =
            where + (d.command == kData ? " (data " + std::to_string(data_messages_ + 1) + ")"
                                        : std::string(" (trailer)"));
        result.verdicts.push_back(Fail(name + ": " + gaps + " the bootloader takes to write one"));
        return result;
    }

    if (d.command == kData) {
        ++data_messages_;
        gaps_ms_.push_back(gap_ms);
        const std::string name = where + " (data " + std::to_string(data_messages_) + ")";
        const size_t n = d.payload.size();
        if (d.sequence != expected_sequence) {
            result.verdicts.push_back(
                Fail(name + ": sequence " + Hex2(d.sequence) + ", expected " + Hex2(expected_sequence)));
        } else if (n == 0) {
            result.verdicts.push_back(Fail(name + ": carries no bytes"));
        } else if (n > 256) {
            result.verdicts.push_back(Fail(name + ": carries " + std::to_string(n) + " bytes, at most 256"));
        } else if (image_.size() + n > length_) {
            result.verdicts.push_back(Fail(name + ": brings the total to " +
                                           std::to_string(image_.size() + n) +
                                           " bytes, beyond the header's length " + std::to_string(length_)));
        } else {
            image_.insert(image_.end(), d.payload.begin(), d.payload.end());
        }
        return result;
    }

    if (d.command == kTrailer) {
        const std::string name = where + " (trailer)";
        if (d.sequence != expected_sequence) {
            result.verdicts.push_back(
                Fail(name + ": sequence " + Hex2(d.sequence) + ", expected " + Hex2(expected_sequence)));
        } else if (d.payload.size() != 2) {
            result.verdicts.push_back(
                Fail(name + ": " + std::to_string(d.payload.size()) + " payload bytes, expected 2"));
        } else {
            result.verdicts.push_back(Judge(d.payload[0] * 256u + d.payload[1]));
        }
        return result;
    }

    // A well-formed header never gets here; Decode admits only the three commands.
    result.verdicts.push_back(Fail(where + ": unexpected command " + Hex2(d.command)));
    return result;
}

FeedResult SysexVerifier::Finish()
{
    FeedResult result;
    if (state_ == State::kTransfer)
        result.verdicts.push_back(Incomplete());
    return result;
}

TransferVerdict SysexVerifier::Fail(const std::string& reason)
{
    TransferVerdict v;
    v.pass = false;
    v.line = "FAIL: " + reason;
    v.image = image_;
    v.data_messages = data_messages_;
    v.gaps_ms = gaps_ms_;
    state_ = State::kDiscarding;
    return v;
}

TransferVerdict SysexVerifier::Incomplete()
{
    TransferVerdict v = Fail("no trailer after " + std::to_string(data_messages_) + " data messages (" +
                             std::to_string(image_.size()) + " bytes)");
    state_ = State::kIdle;
    return v;
}

TransferVerdict SysexVerifier::Judge(unsigned trailer_checksum)
{
    const std::string after = "trailer after " + std::to_string(data_messages_) + " data messages: ";
    const size_t size = image_.size();
    TransferVerdict v;
    if (size != length_) {
        v = Fail(after + "received " + std::to_string(size) + " bytes, header length " +
                 std::to_string(length_));
    } else if (size > 2 && image_[2] != header_byte_1_) {
        v = Fail(after + "image byte 2 is " + Hex2(image_[2]) + ", header byte 1 is " + Hex2(header_byte_1_));
    } else if (size > 3 && image_[3] != header_byte_2_) {
        v = Fail(after + "image byte 3 is " + Hex2(image_[3]) + ", header byte 2 is " + Hex2(header_byte_2_));
    } else if (size > 4 && image_[4] != (length_ >> 8)) {
        v = Fail(after + "image byte 4 is " + Hex2(image_[4]) + ", length high byte is " +
                 Hex2(length_ >> 8));
    } else if (size > 5 && image_[5] != (length_ & 0xFFu)) {
        v = Fail(after + "image byte 5 is " + Hex2(image_[5]) + ", length low byte is " + Hex2(length_));
    } else {
        uint32_t sum = 0;
        for (unsigned char b : image_)
            sum += b;
        const unsigned computed = ~sum & 0xFFFFu;
        if (computed != trailer_checksum) {
            v = Fail(after + "checksum " + Hex4(trailer_checksum) + " in trailer, " + Hex4(computed) +
                     " computed over the " + std::to_string(size) + " bytes received");
        } else {
            v.pass = true;
            v.line = "PASS: received " + std::to_string(size) + " bytes in " +
                     std::to_string(data_messages_) + " data messages, checksum " + Hex4(computed) + ", " +
                     GapSummary(gaps_ms_);
            v.image = image_;
            v.data_messages = data_messages_;
            v.checksum = computed;
            v.gaps_ms = gaps_ms_;
            v.span_ms = std::chrono::duration<double, std::milli>(last_arrival_ - header_arrival_).count();
        }
    }
    state_ = State::kIdle;
    return v;
}
