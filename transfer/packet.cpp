#include "transfer/packet.h"

#include "firmware/Firmware.h"
#include "transfer/transfer_output.h"

#include <ostream>

const char hexascii[17] = "0123456789ABCDEF";

PacketEncoder::PacketEncoder()
{
    buffer.reserve(kLargestMessageBytes);
}

void PacketEncoder::packet_init()
{
    buffer.clear();
}

void PacketEncoder::packet_add(unsigned char b)
{
    buffer.push_back(b);
}

void PacketEncoder::packet_add_data(unsigned char b)
{
    packet_add(hexascii[(b >> 4) & 0x0F]);
    packet_add(hexascii[b & 0x0F]);
}

void PacketEncoder::packet_send(TransferOutput& output)
{
    output.Send(buffer);
}

void PacketEncoder::send_firmware_header(const Firmware& image, TransferOutput& output)
{
    Header(image);
    packet_send(output);
}

void PacketEncoder::send_firmware_data(const unsigned char* data, int len, TransferOutput& output)
{
    Data(data, len);
    packet_send(output);
}

void PacketEncoder::send_firmware_trailer(const Firmware& image, TransferOutput& output)
{
    Trailer(image);
    packet_send(output);
}

// Frame, command and the sequence number that every message opens with.
void PacketEncoder::Begin(Command command)
{
    packet_init();
    packet_add(SYSEX_START);
    packet_add(SYSEX_ID_1);
    packet_add(SYSEX_ID_2);
    packet_add(static_cast<unsigned char>(command));
    packet_add_data(sequence++ & 0xFF);
}

const std::vector<unsigned char>& PacketEncoder::Header(const Firmware& image)
{
    sequence = 0;
    Begin(Command::CMD_HEADER);
    packet_add_data(6);
    packet_add_data(SYSEX_ID_1);
    packet_add_data(SYSEX_ID_2);
    packet_add_data(image.hdr_byte_1 & 0xFF);
    packet_add_data(image.hdr_byte_2 & 0xFF);
    packet_add_data((image.length >> 8) & 0xFF);
    packet_add_data(image.length & 0xFF);
    packet_add(SYSEX_END);
    if (console)
        *console << "Firmware Header:" << std::endl;
    return buffer;
}

const std::vector<unsigned char>& PacketEncoder::Data(const unsigned char* data, int len)
{
    Begin(Command::CMD_DATA);
    packet_add_data(len & 0xFF);
    for (int i = 0; i < len; ++i)
        packet_add_data(data[i]);
    packet_add(SYSEX_END);
    return buffer;
}

const std::vector<unsigned char>& PacketEncoder::Trailer(const Firmware& image)
{
    Begin(Command::CMD_TRAILER);
    packet_add_data(2);
    packet_add_data((image.checksum >> 8) & 0xFF);
    packet_add_data(image.checksum & 0xFF);
    packet_add(SYSEX_END);
    if (console)
        *console << "Firmware Trailer:" << std::endl;
    return buffer;
}
