#include "transfer/packet.h"

#include "firmware/Firmware.h"
#include "transfer/settings_choices.h"

#include <ostream>

int PKT_DATA_SIZE = kDefaultPacketSize;
int INTERVAL = kDefaultIntervalMs;
const char hexascii[17] = "0123456789ABCDEF";

PacketEncoder::PacketEncoder()
{
    // The longest message: a full data message, 2 x 256 + 9 bytes.
    buffer.reserve(MAX_PACKET_DATA_SIZE * 2 + 9);
}

void PacketEncoder::Init()
{
    buffer.clear();
}

void PacketEncoder::Add(unsigned char b)
{
    buffer.push_back(b);
}

void PacketEncoder::AddData(unsigned char b)
{
    Add(hexascii[(b >> 4) & 0x0F]);
    Add(hexascii[b & 0x0F]);
}

// Frame, command and the sequence number that every message opens with.
void PacketEncoder::Begin(unsigned char command)
{
    Init();
    Add(SYSEX_START);
    Add(SYSEX_ID_1);
    Add(SYSEX_ID_2);
    Add(command);
    AddData(sequence++ & 0xFF);
}

const std::vector<unsigned char>& PacketEncoder::Header(const Firmware& image)
{
    sequence = 0;
    Begin(CMD_HEADER);
    AddData(6);
    AddData(SYSEX_ID_1);
    AddData(SYSEX_ID_2);
    AddData(image.hdr_byte_1 & 0xFF);
    AddData(image.hdr_byte_2 & 0xFF);
    AddData((image.length >> 8) & 0xFF);
    AddData(image.length & 0xFF);
    Add(SYSEX_END);
    if (console)
        *console << "Firmware Header:" << std::endl;
    return buffer;
}

const std::vector<unsigned char>& PacketEncoder::Data(const unsigned char* data, int len)
{
    Begin(CMD_DATA);
    AddData(len & 0xFF);
    for (int i = 0; i < len; ++i)
        AddData(data[i]);
    Add(SYSEX_END);
    return buffer;
}

const std::vector<unsigned char>& PacketEncoder::Trailer(const Firmware& image)
{
    Begin(CMD_TRAILER);
    AddData(2);
    AddData((image.checksum >> 8) & 0xFF);
    AddData(image.checksum & 0xFF);
    Add(SYSEX_END);
    if (console)
        *console << "Firmware Trailer:" << std::endl;
    return buffer;
}
