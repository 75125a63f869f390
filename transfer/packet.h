#pragma once

#include <iosfwd>
#include <vector>

struct Firmware;
class TransferOutput;

extern const char hexascii[17];

enum
{
    SYSEX_START = 0xF0,
    SYSEX_END = 0xF7,
    SYSEX_ID_1 = 0x04,
    SYSEX_ID_2 = 0x05,
};

// The command byte of a firmware message; CMD_NONE where no message left.
enum class Command
{
    CMD_NONE = 0x00,
    CMD_HEADER = 0x01,
    CMD_DATA = 0x02,
    CMD_TRAILER = 0x03,
};

// Image bytes one data message carries at most: its count field is one byte (256 goes out as "00").
constexpr int MAX_PACKET_DATA_SIZE = 256;

// Bytes of a data message carrying `count` image bytes: F0, the two identifier bytes and the
// command, the sequence and the count as two hex digits each, two hex digits a byte, F7.
constexpr int DataMessageBytes(int count)
{
    return 2 * count + 9;
}

// The longest message there is: a full data message. Windows' own MIDI service in recent
// versions drops or splits System Exclusive messages from about 2 KB up: ours stay at 521
// bytes at most.
constexpr int kLargestMessageBytes = DataMessageBytes(MAX_PACKET_DATA_SIZE);
static_assert(kLargestMessageBytes == 521);

// Builds the firmware messages: frame, command, sequence number and a hex-ASCII payload,
// and hands each to an output. Building throws nothing (apart from std::bad_alloc); handing
// over throws what the output throws.
class PacketEncoder
{
public:
    PacketEncoder();

    // The message under construction, and once built, the one last built.
    std::vector<unsigned char> buffer;
    // Counts the messages of a transfer; the header restarts it and only its low 8 bits go out.
    int sequence = 0;
    // Where "Firmware Header:" and "Firmware Trailer:" go once their message is built; null: nowhere.
    std::ostream* console = nullptr;

    // Empties the buffer, keeping its storage.
    void packet_init();
    void packet_add(unsigned char b);
    // Two hex digits, high nibble first.
    void packet_add_data(unsigned char b);
    // Hands the message in the buffer to `output`.
    void packet_send(TransferOutput& output);

    // Each builds one message, as the builders below do, and hands it to `output`.
    void send_firmware_header(const Firmware& image, TransferOutput& output);
    void send_firmware_data(const unsigned char* data, int len, TransferOutput& output);
    void send_firmware_trailer(const Firmware& image, TransferOutput& output);

    // Each builds one whole message in the buffer and returns it.
    const std::vector<unsigned char>& Header(const Firmware& image);
    // len is 1 to MAX_PACKET_DATA_SIZE.
    const std::vector<unsigned char>& Data(const unsigned char* data, int len);
    const std::vector<unsigned char>& Trailer(const Firmware& image);

private:
    void Begin(Command command);
};
