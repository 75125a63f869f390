// The packet functions of the application object, over the engine's encoder and the
// window's MIDI output; transfers themselves send through the engine.
#include "app/TarvinLoader.h"

#include "firmware/Firmware.h"
#include "transfer/midi_output.h"

void TarvinLoader::packet_init()
{
    engine.packets.Init();
}

void TarvinLoader::packet_add(unsigned char b)
{
    engine.packets.Add(b);
}

void TarvinLoader::packet_add_data(unsigned char b)
{
    engine.packets.AddData(b);
}

void TarvinLoader::packet_send()
{
    if (!midi)
        throw TransferError(TransferErrorKind::Service, "No MIDI output is available.");
    midi->Send(engine.packets.buffer);
}

void TarvinLoader::send_firmware_header()
{
    engine.packets.Header(*firmware);
    packet_send();
}

void TarvinLoader::send_firmware_data(int len, unsigned char* data)
{
    engine.packets.Data(data, len);
    packet_send();
}

void TarvinLoader::send_firmware_trailer()
{
    engine.packets.Trailer(*firmware);
    packet_send();
}
