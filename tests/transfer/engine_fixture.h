#pragma once

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/Firmware.h"
#include "transfer/transfer.h"
#include "transfer/transfer_output.h"

// Messages as they go on the wire.
using WireBytes = std::vector<unsigned char>;

// An output that keeps what it is handed, and fails where a test says.
class RecordingOutput : public TransferOutput
{
public:
    std::vector<WireBytes> sent;
    int closes = 0;       // close calls, failed ones included
    int fail_on_send = 0; // the n-th message (from 1) throws; 0: none does
    bool fail_on_close = false;
    TransferErrorKind close_error = TransferErrorKind::Library; // what a failed close throws
    int not_taken = 0; // what NotTaken says, as of a MIDI service that died
    // What the end of the watch finds: times the service fell behind, or, when set, what
    // spoiled the transfer (thrown).
    int fell_behind = 0;
    std::string spoiled;
    int end_watches = 0;
    // When set, what the console held at each message handed over.
    const std::ostringstream* console = nullptr;
    std::vector<std::string> console_at_send;

    void Send(const WireBytes& message) override
    {
        if (console)
            console_at_send.push_back(console->str());
        if (int(sent.size()) + 1 == fail_on_send)
            throw TransferError(TransferErrorKind::Library,
                                "The output failed at message " + std::to_string(fail_on_send) + ".");
        sent.push_back(message);
    }
    void Close() override
    {
        ++closes;
        if (fail_on_close)
            throw TransferError(close_error, "The output failed to close.");
    }
    int NotTaken() const override { return not_taken; }
    int EndWatch() override
    {
        ++end_watches;
        if (!spoiled.empty())
            throw TransferError(TransferErrorKind::OtherSender, spoiled);
        return fell_behind;
    }
};

// An image as a load leaves it: `bytes` from 0x1000 on.
inline std::unique_ptr<Firmware> LoadedImage(const WireBytes& bytes, uint32_t checksum = 0x5A3C,
                                             int hdr_byte_1 = 0, int hdr_byte_2 = 0)
{
    auto image = std::make_unique<Firmware>();
    image->bytes = bytes;
    image->start_address = FIRMWARE_START;
    image->length = int32_t(bytes.size());
    image->checksum = checksum;
    image->hdr_byte_1 = hdr_byte_1;
    image->hdr_byte_2 = hdr_byte_2;
    return image;
}

// n bytes whose byte k is k's low byte.
inline WireBytes Counting(int n)
{
    WireBytes bytes(n);
    for (int k = 0; k < n; ++k)
        bytes[k] = static_cast<unsigned char>(k);
    return bytes;
}

// The reports of a whole transfer: the start's, then each tick's up to the one that ends it.
inline std::vector<TransferStep> RunTransfer(TransferEngine& engine, const Firmware& image,
                                             TransferOutput& output, int limit = 2000)
{
    std::vector<TransferStep> steps{engine.Start(image, output)};
    while (steps.back().next_delay_ms >= 0 && int(steps.size()) < limit)
        steps.push_back(engine.Tick());
    return steps;
}

// The characters of a message between its command byte and its payload: sequence and count.
inline std::string SequenceAndCount(const WireBytes& message)
{
    return message.size() < 8 ? std::string() : std::string(message.begin() + 4, message.begin() + 8);
}

// The values of a message's hex-ASCII payload, read apart from the encoder.
inline WireBytes Payload(const WireBytes& message)
{
    auto digit = [](unsigned char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    WireBytes values;
    for (size_t i = 8; i + 2 < message.size(); i += 2)
        values.push_back(static_cast<unsigned char>(digit(message[i]) * 16 + digit(message[i + 1])));
    return values;
}
