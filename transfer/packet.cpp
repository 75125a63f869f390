#include "transfer/packet.h"

#include "app/TarvinLoader.h"
#include "firmware/Firmware.h"
#include "transfer/midi_output.h"

#include <iostream>

int PKT_DATA_SIZE = 256;
int INTERVAL = 250;
// Sized once for the largest message at the start-up packet size; grows if ever needed.
std::vector<unsigned char> pkt_buffer(PKT_DATA_SIZE * 2 + 7, 0);
const char hexascii[17] = "0123456789ABCDEF";

void TarvinLoader::packet_init()
{
    pkt_buffer.clear();
}

void TarvinLoader::packet_add(unsigned char b)
{
    pkt_buffer.push_back(b);
}

void TarvinLoader::packet_add_data(unsigned char b)
{
    packet_add(hexascii[(b >> 4) & 0x0F]);
    packet_add(hexascii[b & 0x0F]);
}

void TarvinLoader::packet_send()
{
    SendMidiMessage(midi, pkt_buffer);
}

// Frame, command and the sequence number that every message opens with.
static void begin_packet(TarvinLoader& app, unsigned char command)
{
    app.packet_init();
    app.packet_add(SYSEX_START);
    app.packet_add(SYSEX_ID_1);
    app.packet_add(SYSEX_ID_2);
    app.packet_add(command);
    app.packet_add_data(app.sequence++ & 0xFF);
}

void TarvinLoader::send_firmware_header()
{
    sequence = 0;
    begin_packet(*this, CMD_HEADER);
    packet_add_data(6);
    packet_add_data(SYSEX_ID_1);
    packet_add_data(SYSEX_ID_2);
    packet_add_data(firmware->hdr_byte_1 & 0xFF);
    packet_add_data(firmware->hdr_byte_2 & 0xFF);
    packet_add_data((firmware->length >> 8) & 0xFF);
    packet_add_data(firmware->length & 0xFF);
    packet_add(SYSEX_END);
    std::cout << "Firmware Header:" << std::endl;
    packet_send();
}

void TarvinLoader::send_firmware_data(int len, unsigned char* data)
{
    begin_packet(*this, CMD_DATA);
    packet_add_data(len & 0xFF);
    for (int i = 0; i < len; ++i)
        packet_add_data(data[i]);
    packet_add(SYSEX_END);
    packet_send();
}

void TarvinLoader::send_firmware_trailer()
{
    begin_packet(*this, CMD_TRAILER);
    packet_add_data(2);
    packet_add_data((firmware->checksum >> 8) & 0xFF);
    packet_add_data(firmware->checksum & 0xFF);
    packet_add(SYSEX_END);
    std::cout << "Firmware Trailer:" << std::endl;
    packet_send();
}
